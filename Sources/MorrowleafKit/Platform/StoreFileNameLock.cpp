#include "Platform/StoreFileNameLock.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileOpening.h"
#include "Platform/SqliteFileImage.h"
#include "Platform/StoreFileNameRecord.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

struct StoreFileNameLock::LockedFile {
    FileIdentity identity;
    FileDescriptor file;
    // The byte of the name it is locked under; absent when nothing could be locked.
    std::optional<off_t> nameByte;
    // That name: its folder (found, not opened), its name there, and how the record spells it.
    FileDescriptor folder;
    std::string fileName;
    StoreFileNameRecord::Name name;
    // Whether the file's record names it, set or found so by this process.
    bool recorded = false;

    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
};

namespace {

// Far past any data and clear of the bytes SQLite locks (from 1 GiB on) and of the window's lock (2 GiB): the byte
// taken in turn while a name is looked for and locked, and the bytes that stand for names.
constexpr off_t turnByte = (off_t{1} << 31) + 1;
constexpr off_t firstNameByte = off_t{1} << 32;
constexpr std::uint64_t nameByteCount = std::uint64_t{1} << 60;

// How long an opening waits for another to finish its turn before it goes on without one: a turn takes a moment, and
// only a process stopped in it keeps it longer.
constexpr std::chrono::milliseconds turnWait{2000};

// The folder of the full path `path` and its name there.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const std::filesystem::path name(path);
    return {name.has_parent_path() ? name.parent_path().string() : std::string("."), name.filename().string()};
}

// A folder found, not opened: nothing there is waited on.
int findFolder(const std::string& folder) {
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The byte that stands for `fileName` in the open `folder` (absent when it could not be found): the folder's device and
// inode and the name there, so that every spelling of one folder (links, "..", bind mounts) gives the same byte, and
// another folder or another name another one.
std::optional<off_t> nameByteOf(int folder, const std::string& fileName) {
    const std::optional<FileIdentity> identity = FileIdentity::of(folder);
    if (!identity) {
        return std::nullopt;
    }
    const QByteArray key = QByteArray::number(static_cast<qulonglong>(identity->device)) + ':' +
                           QByteArray::number(static_cast<qulonglong>(identity->inode)) + '/' +
                           QByteArray::fromStdString(fileName);
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    std::uint64_t value = 0;
    for (int index = 0; index < 8; ++index) {
        value = value << 8 | static_cast<unsigned char>(digest[index]);
    }
    return firstNameByte + static_cast<off_t>(value % nameByteCount);
}

// The record's key of `fileName` in the open `folder`. Device numbers of some file systems change from one mount to the
// next, and a record outlives a boot: the folder's inode alone tells apart the folders of one file's names.
std::optional<std::string> recordKeyOf(int folder, const std::string& fileName) {
    const std::optional<FileIdentity> identity = FileIdentity::of(folder);
    if (!identity) {
        return std::nullopt;
    }
    return std::to_string(identity->inode) + '/' + fileName;
}

bool setLock(int file, short type, off_t byte) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(file, F_OFD_SETLK, &lock) == 0;
}

// Whether another open file, in this process or another, holds a lock on `length` bytes from `start` (0: to the end).
bool isLockedElsewhere(int file, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(file, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

enum class Turn { taken, busy, unavailable };

// Asked for again and again, never waited for in the kernel, so that the wait keeps its bound.
Turn takeTurn(int file) {
    const auto deadline = std::chrono::steady_clock::now() + turnWait;
    while (!setLock(file, F_WRLCK, turnByte)) {
        if (errno != EAGAIN && errno != EACCES) {
            return Turn::unavailable;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Turn::busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Turn::taken;
}

// What the -wal `logName` in `folder` may hold, found without being opened and opened only as a regular file.
struct LogLook {
    enum class Holds { nothing, changes, unknown };
    Holds holds = Holds::nothing;
    // For `unknown`: why ("it is a FIFO, not a regular file", "Permission denied").
    std::string why;
};

LogLook lookAtLog(int folder, const std::string& logName) {
    const auto unknown = [](std::string why) { return LogLook{LogLook::Holds::unknown, std::move(why)}; };
    const FileDescriptor found(::openat(folder, logName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (found.get() < 0) {
        return errno == ENOENT ? LogLook{} : unknown(std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(found.get(), &status) != 0) {
        return unknown(std::strerror(errno));
    }
    if (S_ISLNK(status.st_mode)) {
        return unknown("it is a symbolic link, not a regular file");
    }
    if (const std::optional<std::string> kind = FileOpening::kindOfFile(status.st_mode)) {
        return unknown("it is " + *kind + ", not a regular file");
    }
    if (status.st_size == 0) {
        return LogLook{};
    }
    const FileDescriptor log(FileOpening::reopen(found.get(), folder, logName, O_RDONLY | O_CLOEXEC));
    if (log.get() < 0) {
        return unknown(std::strerror(errno));
    }
    const std::optional<bool> holds = SqliteFileImage::holdsCommittedFrames(log.get());
    if (!holds) {
        return unknown("it cannot be read as SQLite reads it");
    }
    return LogLook{*holds ? LogLook::Holds::changes : LogLook::Holds::nothing, {}};
}

// A record of another name, left by an opening under it that ended without closing the store file `store`: why a
// start under that name must come first, when the -wal beside it may hold changes that such a start would lay over the
// file, over whatever was written since under another name.
std::optional<StoreFileNameLock::LeftName> leftChanges(const StoreFileNameRecord::Name& other,
                                                       const FileIdentity& store) {
    const auto [folderPath, fileName] = folderAndName(other.path);
    const FileDescriptor folder(findFolder(folderPath));
    if (folder.get() < 0 || recordKeyOf(folder.get(), fileName) != other.key) {
        return StoreFileNameLock::LeftName{other.path, "its folder is no longer at " + folderPath +
                                                           ", so whether the changes saved under it are still "
                                                           "beside it cannot be told"};
    }
    // A name that leads to another file by now, or to none, keeps its -wal for that one; SQLite follows a link there to
    // the name at its end.
    struct stat status {};
    if (::fstatat(folder.get(), fileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        FileIdentity::of(status) != store) {
        return std::nullopt;
    }
    const std::string log = other.path + "-wal";
    const LogLook look = lookAtLog(folder.get(), fileName + "-wal");
    switch (look.holds) {
    case LogLook::Holds::nothing:
        return std::nullopt;
    case LogLook::Holds::changes:
        return StoreFileNameLock::LeftName{other.path, "the changes saved under it are still in " + log + " beside it"};
    case LogLook::Holds::unknown:
        break;
    }
    return StoreFileNameLock::LeftName{other.path, log +
                                                       " beside it cannot be read to tell whether it holds changes "
                                                       "saved under it (" +
                                                       look.why + ")"};
}

// With the name's byte held: a record of another name, whose byte nobody holds, was left by an opening that ended
// without closing the file; absent when the opening may go on.
std::optional<StoreFileNameLock::LeftName> checkRecord(const StoreFileNameLock::LockedFile& locked) {
    const StoreFileNameRecord::Reading reading = StoreFileNameRecord::read(locked.file.get());
    if (!reading.name || reading.name->key == locked.name.key) {
        return std::nullopt;
    }
    return leftChanges(*reading.name, locked.identity);
}

std::mutex lockedFilesMutex;
std::vector<std::weak_ptr<StoreFileNameLock::LockedFile>> lockedFiles;

} // namespace

// Every connection of this process under the name has closed, and the record goes, unless another process is open
// under the name too or the -wal beside it still holds changes (SQLite could not merge them). The byte is held until
// the record is gone, so that no opening under another name reads it meanwhile.
StoreFileNameLock::LockedFile::~LockedFile() {
    if (!nameByte || !recorded) {
        return;
    }
    const int descriptor = file.get();
    if (isLockedElsewhere(descriptor, *nameByte, 1) ||
        lookAtLog(folder.get(), fileName + "-wal").holds != LogLook::Holds::nothing) {
        return;
    }
    const StoreFileNameRecord::Reading reading = StoreFileNameRecord::read(descriptor);
    if (!reading.name || reading.name->key != name.key) {
        return;
    }
    StoreFileNameRecord::remove(descriptor);
    // An opening under the same name that took its byte since the look above may have found the record still there.
    if (isLockedElsewhere(descriptor, *nameByte, 1)) {
        StoreFileNameRecord::write(descriptor, name);
    }
}

StoreFileNameLock::~StoreFileNameLock() = default;

StoreFileNameLock::State StoreFileNameLock::take(const std::string& fileName) {
    const std::lock_guard guard(lockedFilesMutex);
    std::erase_if(lockedFiles, [](const auto& file) { return file.expired(); });
    m_leftName.reset();
    const auto [folderPath, name] = folderAndName(fileName);
    FileDescriptor folder(findFolder(folderPath));
    const std::optional<off_t> nameByte = nameByteOf(folder.get(), name);
    const std::optional<std::string> recordKey = recordKeyOf(folder.get(), name);
    // A file this process has open already: its descriptor serves, and none is opened or closed beside it.
    if (const std::optional<FileIdentity> identity = FileIdentity::at(AT_FDCWD, fileName.c_str())) {
        for (const auto& weak : lockedFiles) {
            const std::shared_ptr<LockedFile> locked = weak.lock();
            if (!locked || locked->identity != *identity) {
                continue;
            }
            if (locked->nameByte && locked->nameByte != nameByte) {
                return State::openUnderAnotherName;
            }
            m_locked = locked;
            return locked->nameByte ? State::taken : State::unavailable;
        }
    }

    auto locked = std::make_shared<LockedFile>();
    locked->file.reset(FileOpening::openRegular(fileName.c_str(), O_RDWR | O_CLOEXEC));
    if (locked->file.get() < 0) {
        return errno == ENXIO || errno == EISDIR ? State::refused : State::unavailable;
    }
    // Kept from here on, whatever the outcome: the descriptor must live as long as SQLite's.
    m_locked = locked;
    const std::optional<FileIdentity> identity = FileIdentity::of(locked->file.get());
    const bool knownHere = identity && std::any_of(lockedFiles.begin(), lockedFiles.end(), [&](const auto& weak) {
                               const std::shared_ptr<LockedFile> other = weak.lock();
                               return other && other->identity == *identity;
                           });
    // Without a name's byte, or when the name has come to lead to another file of this process's since it was looked
    // at, nothing is locked.
    if (!identity || knownHere || !nameByte || !recordKey) {
        return State::unavailable;
    }
    locked->identity = *identity;
    locked->folder.reset(folder.release());
    locked->fileName = name;
    locked->name = StoreFileNameRecord::Name{*recordKey, fileName};
    lockedFiles.push_back(locked);

    const int file = locked->file.get();
    const Turn turn = takeTurn(file);
    if (turn == Turn::unavailable) {
        return State::unavailable;
    }
    // Locked first and looked for after: of two openings under two names that both miss their turn, the later one to
    // look always finds the other's name locked, so that both may end but never both go on.
    const off_t byte = *nameByte;
    const bool taken = setLock(file, F_RDLCK, byte);
    const bool elsewhere =
        taken && ((byte > firstNameByte && isLockedElsewhere(file, firstNameByte, byte - firstNameByte)) ||
                  isLockedElsewhere(file, byte + 1, 0));
    if (taken && !elsewhere) {
        m_leftName = checkRecord(*locked);
    }
    if (elsewhere || m_leftName) {
        setLock(file, F_UNLCK, byte);
    }
    if (turn == Turn::taken) {
        setLock(file, F_UNLCK, turnByte);
    }
    if (elsewhere) {
        return State::openUnderAnotherName;
    }
    if (m_leftName) {
        return State::leftUnderAnotherName;
    }
    if (!taken) {
        return State::unavailable;
    }
    locked->nameByte = byte;
    return State::taken;
}

void StoreFileNameLock::recordName() {
    const std::lock_guard guard(lockedFilesMutex);
    if (!m_locked || !m_locked->nameByte || m_locked->recorded) {
        return;
    }
    LockedFile& locked = *m_locked;
    const int file = locked.file.get();
    const StoreFileNameRecord::Reading reading = StoreFileNameRecord::read(file);
    if (!reading.supported) {
        return;
    }
    // A record of this name left by an opening under it that ended without closing, whose -wal SQLite reads; its
    // folder may have moved since, and the record then names it by the path that leads there now.
    if (reading.name && reading.name->key == locked.name.key) {
        if (reading.name->path != locked.name.path) {
            StoreFileNameRecord::write(file, locked.name);
        }
        locked.recorded = true;
        return;
    }
    // None, or one of another name that left nothing beside it, as `take` found.
    locked.recorded = StoreFileNameRecord::write(file, locked.name);
    if (!locked.recorded) {
        // A record of another name left in place would outlive this opening's changes.
        StoreFileNameRecord::remove(file);
    }
}
