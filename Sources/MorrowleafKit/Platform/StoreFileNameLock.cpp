#include "Platform/StoreFileNameLock.h"

#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileOpening.h"
#include "Platform/SqliteDatabase.h"
#include "Platform/SqliteFileImage.h"
#include "Platform/StoreFileNameRecord.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

struct StoreFileNameLock::LockedFile {
    FileIdentity identity;
    FileDescriptor file;
    // The byte of the name it is locked under; absent when nothing could be locked.
    std::optional<off_t> nameByte;
    // That name: its folder (found, not opened), its name there, and the full path it was opened by.
    FileDescriptor folder;
    std::string fileName;
    std::string path;
    // Whether the file's record names it, set or found so by this process, and what it holds as this process knows it.
    bool recorded = false;
    StoreFileNameRecord::Name record;
    // The -wal beside the name that holds, or will hold, the file's changes: the salts of its header.
    std::optional<StoreFileNameRecord::Log> current;

    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
};

struct StoreFileNameLock::LogElsewhere {
    // The -wal: its folder (found, not opened), its name there, its full path, and the file open for reading.
    FileDescriptor folder;
    std::string name;
    std::string path;
    FileDescriptor log;
    StoreFileNameRecord::Log salts;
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

// The largest -wal brought in from another name: far more than a store's changes between two merges.
constexpr std::uint64_t largestLogBroughtIn = std::uint64_t{1} << 30;

// The folder of the full path `path` and its name there.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const std::filesystem::path name(path);
    return {name.has_parent_path() ? name.parent_path().string() : std::string("."), name.filename().string()};
}

// A folder found, not opened: nothing there is waited on.
int findFolder(const std::string& folder) {
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// What `name` in `folder` is itself (a link is not followed).
std::optional<FileIdentity> identityAt(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return FileIdentity::of(status);
}

// How `folder` spells `name`, which leads to `file` there: the name itself, unless the folder looks names up without
// regard to case and keeps the name spelled otherwise. Asked of the folder itself: another spelling of the name leads
// to the file too, and its listing holds one of the two only.
std::string spelledInFolder(int folder, const std::string& name, const FileIdentity& file) {
    std::string otherSpelling = Text::caseFolded(name);
    if (otherSpelling == name) {
        std::transform(otherSpelling.begin(), otherSpelling.end(), otherSpelling.begin(), [](char character) {
            return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
        });
    }
    if (otherSpelling == name || identityAt(folder, otherSpelling) != file) {
        return name;
    }
    DIR* listing = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing == nullptr) {
        return name;
    }
    const std::string folded = Text::caseFolded(name);
    std::optional<std::string> spelled;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string listed = entry->d_name;
        if (listed == name) {
            spelled = name;
            break;
        }
        if (!spelled && Text::caseFolded(listed) == folded && identityAt(folder, listed) == file) {
            spelled = listed;
        }
    }
    ::closedir(listing);
    return spelled.value_or(name);
}

// The byte that stands for the name `spelled` (as its folder spells it) in the folder `folder`: the folder's device and
// inode and the name there, so that every road to one folder (links, "..", bind mounts) gives the same byte, and
// another folder or another name another one.
off_t nameByteOf(const FileIdentity& folder, const std::string& spelled) {
    const QByteArray key = QByteArray::number(static_cast<qulonglong>(folder.device)) + ':' +
                           QByteArray::number(static_cast<qulonglong>(folder.inode)) + '/' +
                           QByteArray::fromStdString(spelled);
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    std::uint64_t value = 0;
    for (int index = 0; index < 8; ++index) {
        value = value << 8 | static_cast<unsigned char>(digest[index]);
    }
    return firstNameByte + static_cast<off_t>(value % nameByteCount);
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

// What the -wal `logName` in `folder` holds, found without being opened and opened only as a regular file.
struct LogLook {
    enum class Holds { nothing, changes, unknown };
    Holds holds = Holds::nothing;
    // For `changes`: its salts, and the -wal open for reading.
    StoreFileNameRecord::Log salts;
    FileDescriptor log;
    // For `unknown`: why ("it is a FIFO, not a regular file", "Permission denied"), and what lies there when it is no
    // regular file ("a FIFO").
    std::string why;
    std::optional<std::string> kind;
};

LogLook lookAtLog(int folder, const std::string& logName) {
    const auto unknown = [](std::string why) {
        LogLook look;
        look.holds = LogLook::Holds::unknown;
        look.why = std::move(why);
        return look;
    };
    const FileDescriptor found(::openat(folder, logName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (found.get() < 0) {
        return errno == ENOENT ? LogLook() : unknown(std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(found.get(), &status) != 0) {
        return unknown(std::strerror(errno));
    }
    if (S_ISLNK(status.st_mode)) {
        return unknown("it is a symbolic link, not a regular file");
    }
    const auto noRegularFile = [&](const std::string& kind) {
        LogLook look = unknown("it is " + kind + ", not a regular file");
        look.kind = kind;
        return look;
    };
    if (const std::optional<std::string> kind = FileOpening::kindOfFile(status.st_mode)) {
        return noRegularFile(*kind);
    }
    if (status.st_size == 0) {
        return LogLook();
    }
    FileDescriptor log(FileOpening::reopen(found.get(), folder, logName, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (log.get() < 0) {
        const int error = errno;
        // What took the name since the look (without /proc) is told as the look tells it: left for the opening's error,
        // the refusal would name it by `logName` alone, without its folder.
        if (const std::optional<FileOpening::Refusal> refused = FileOpening::takeRefusal()) {
            return noRegularFile(refused->kind);
        }
        return unknown(std::strerror(error));
    }
    const std::optional<SqliteFileImage::LogLook> look = SqliteFileImage::lookAt(log.get());
    if (!look) {
        return unknown("it cannot be read as SQLite reads it");
    }
    LogLook result;
    if (look->holdsChanges) {
        result.holds = LogLook::Holds::changes;
        result.salts = StoreFileNameRecord::Log{look->salt1, look->salt2};
        result.log = std::move(log);
    }
    return result;
}

// Whether the file open as `file` holds nothing.
bool isEmpty(int file) {
    struct stat status {};
    return ::fstat(file, &status) == 0 && status.st_size == 0;
}

// Whether `path` names the name `locked` is open under: the same path, or a name in the same folder that the folder
// spells as it spells that one.
bool isNameOf(const StoreFileNameLock::LockedFile& locked, const std::string& path) {
    if (path == locked.path) {
        return true;
    }
    const auto [folderPath, fileName] = folderAndName(path);
    const FileDescriptor folder(findFolder(folderPath));
    const std::optional<FileIdentity> folderIdentity = FileIdentity::of(folder.get());
    if (folder.get() < 0 || !folderIdentity || folderIdentity != FileIdentity::of(locked.folder.get()) ||
        identityAt(folder.get(), fileName) != locked.identity) {
        return false;
    }
    return spelledInFolder(folder.get(), fileName, locked.identity) ==
           spelledInFolder(folder.get(), locked.fileName, locked.identity);
}

// The whole of the file open as `file`, of at most `maximumSize` bytes; absent when it cannot be read.
std::optional<std::string> readWhole(int file, std::uint64_t maximumSize) {
    struct stat status {};
    if (::fstat(file, &status) != 0 || static_cast<std::uint64_t>(status.st_size) > maximumSize) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(file, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(count);
    }
    return bytes;
}

// Removes the -wal brought in from its name, if that name still holds the very file that was read: it is first moved
// aside, judged there and put back when it is not.
void removeBroughtIn(const StoreFileNameLock::LogElsewhere& brought) {
    const std::optional<FileIdentity> read = FileIdentity::of(brought.log.get());
    const std::string aside = "." + brought.name + "." + Uuid::random().uuidString() + ".tmp";
    if (!read || ::renameat2(brought.folder.get(), brought.name.c_str(), brought.folder.get(), aside.c_str(),
                             RENAME_NOREPLACE) != 0) {
        return;
    }
    if (identityAt(brought.folder.get(), aside) == read) {
        ::unlinkat(brought.folder.get(), aside.c_str(), 0);
    } else {
        ::renameat2(brought.folder.get(), aside.c_str(), brought.folder.get(), brought.name.c_str(), RENAME_NOREPLACE);
    }
}

std::mutex lockedFilesMutex;
std::vector<std::weak_ptr<StoreFileNameLock::LockedFile>> lockedFiles;

} // namespace

// Every connection of this process under the name has closed. Unless another process is open under the name too, or
// the -wal beside it still holds changes (SQLite could not merge them), the record keeps only where the file was last
// open, with no -wal: one with changes that turns up beside a name later is none of this file's. Decided in turn, so
// that no opening under this name starts meanwhile.
StoreFileNameLock::LockedFile::~LockedFile() {
    if (!nameByte || !recorded) {
        return;
    }
    const int descriptor = file.get();
    const Turn turn = takeTurn(descriptor);
    if (turn == Turn::taken && !isLockedElsewhere(descriptor, *nameByte, 1) &&
        lookAtLog(folder.get(), fileName + "-wal").holds == LogLook::Holds::nothing) {
        const StoreFileNameRecord::Reading reading = StoreFileNameRecord::read(descriptor);
        // The record may spell the name otherwise (another opening under it started the -wal): a folder that ignores
        // case, or another road to the folder.
        if (reading.name && isNameOf(*this, reading.name->path) && reading.name->log) {
            StoreFileNameRecord::write(descriptor, {path, std::nullopt, false});
        }
    }
    if (turn == Turn::taken) {
        setLock(descriptor, F_UNLCK, turnByte);
    }
}

StoreFileNameLock::StoreFileNameLock() = default;

StoreFileNameLock::~StoreFileNameLock() = default;

StoreFileNameLock::State StoreFileNameLock::take(const std::string& fileName) {
    const std::lock_guard guard(lockedFilesMutex);
    std::erase_if(lockedFiles, [](const auto& file) { return file.expired(); });
    m_otherName.reset();
    m_leftName.reset();
    m_unreadableReason.clear();
    m_unreadableKind.reset();
    m_logToBringIn.reset();
    const auto [folderPath, name] = folderAndName(fileName);
    FileDescriptor folder(findFolder(folderPath));
    const std::optional<FileIdentity> folderIdentity = FileIdentity::of(folder.get());
    const std::optional<FileIdentity> found = FileIdentity::at(AT_FDCWD, fileName.c_str());
    // 0 where the name has no byte: its folder or the file cannot be found.
    const off_t nameByte = folder.get() >= 0 && folderIdentity && found
                               ? nameByteOf(*folderIdentity, spelledInFolder(folder.get(), name, *found))
                               : 0;
    // A file this process has open already: its descriptor serves, and none is opened or closed beside it.
    if (found) {
        for (const auto& weak : lockedFiles) {
            const std::shared_ptr<LockedFile> locked = weak.lock();
            if (!locked || locked->identity != *found) {
                continue;
            }
            if (locked->nameByte && *locked->nameByte != nameByte) {
                m_otherName = locked->path;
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
    // Without a name's byte, or when the name has come to lead to another file since it was looked at, nothing is
    // locked.
    if (!identity || knownHere || nameByte == 0 || identity != found) {
        return State::unavailable;
    }
    locked->identity = *identity;
    locked->folder.reset(folder.release());
    locked->fileName = name;
    locked->path = fileName;
    lockedFiles.push_back(locked);

    const int file = locked->file.get();
    const Turn turn = takeTurn(file);
    if (turn == Turn::unavailable) {
        return State::unavailable;
    }
    // Locked first and looked for after: of two openings under two names that both miss their turn, the later one to
    // look always finds the other's name locked, so that both may end but never both go on.
    const off_t byte = nameByte;
    const bool taken = setLock(file, F_RDLCK, byte);
    const bool elsewhere =
        taken && ((byte > firstNameByte && isLockedElsewhere(file, firstNameByte, byte - firstNameByte)) ||
                  isLockedElsewhere(file, byte + 1, 0));
    State state = State::unavailable;
    if (elsewhere) {
        state = State::openUnderAnotherName;
        const StoreFileNameRecord::Reading reading = StoreFileNameRecord::read(file);
        if (reading.name && !isNameOf(*locked, reading.name->path)) {
            m_otherName = reading.name->path;
        }
    } else if (taken) {
        locked->nameByte = byte;
        state = judge(*locked);
    }
    if (state != State::taken && taken) {
        locked->nameByte.reset();
        setLock(file, F_UNLCK, byte);
    }
    if (turn == Turn::taken) {
        setLock(file, F_UNLCK, turnByte);
    }
    return state;
}

// With the name's byte held and the turn taken: what lies beside this name, and beside the name the record names, is
// judged by the record.
StoreFileNameLock::State StoreFileNameLock::judge(LockedFile& locked) {
    const int file = locked.file.get();
    // Another process open under this name keeps what lies beside it as it goes.
    if (isLockedElsewhere(file, *locked.nameByte, 1)) {
        return State::taken;
    }
    const StoreFileNameRecord::Reading reading = StoreFileNameRecord::read(file);
    if (!reading.supported || !SqliteDatabase::logHeadersObserved()) {
        return State::taken;
    }
    const std::optional<StoreFileNameRecord::Name>& recorded = reading.name;
    LogLook own = lookAtLog(locked.folder.get(), locked.fileName + "-wal");
    switch (own.holds) {
    case LogLook::Holds::unknown:
        m_unreadableReason = own.why;
        m_unreadableKind = own.kind;
        return State::unreadableLog;
    case LogLook::Holds::changes:
        // The recorded -wal, wherever the file was when it was started: the folder moved, copied or put back whole. A
        // file without a record (copied without its attributes, or never recorded) tells nothing against it, unless
        // it is empty: made where a store file lay before, whose -wal that is.
        if ((!recorded && !isEmpty(file)) || (recorded && StoreFileNameRecord::admits(*recorded, own.salts)) ||
            (recorded && recorded->isLegacy && isNameOf(locked, recorded->path))) {
            locked.current = own.salts;
            return State::taken;
        }
        return State::unprovenLog;
    case LogLook::Holds::nothing:
        break;
    }
    if (!recorded || isNameOf(locked, recorded->path) || (!recorded->log && !recorded->isLegacy)) {
        return State::taken;
    }

    // Last open under another name: the -wal there may hold the changes of an opening that ended without closing.
    const auto [folderPath, fileName] = folderAndName(recorded->path);
    const std::string logPath = recorded->path + "-wal";
    FileDescriptor folder(findFolder(folderPath));
    LogLook other = folder.get() >= 0 ? lookAtLog(folder.get(), fileName + "-wal") : LogLook();
    switch (other.holds) {
    case LogLook::Holds::nothing:
        return State::taken;
    case LogLook::Holds::unknown:
        m_leftName = LeftName{recorded->path,
                              logPath + ", which may hold the changes it saved then, cannot be read (" + other.why + ")",
                              recorded->isLegacy};
        return State::leftUnderAnotherName;
    case LogLook::Holds::changes:
        break;
    }
    if (recorded->isLegacy) {
        m_leftName = LeftName{recorded->path, "the changes it saved then are still in " + logPath, true};
        return State::leftUnderAnotherName;
    }
    // Another -wal is another file's: one that took the name since.
    if (!StoreFileNameRecord::admits(*recorded, other.salts)) {
        return State::taken;
    }
    m_logToBringIn = std::make_unique<LogElsewhere>();
    m_logToBringIn->folder.reset(folder.release());
    m_logToBringIn->name = fileName + "-wal";
    m_logToBringIn->path = logPath;
    m_logToBringIn->log.reset(other.log.release());
    m_logToBringIn->salts = other.salts;
    return State::taken;
}

std::string StoreFileNameLock::logToBringInPath() const {
    return m_logToBringIn ? m_logToBringIn->path : std::string();
}

int StoreFileNameLock::logToBringInDescriptor() const {
    return m_logToBringIn ? m_logToBringIn->log.get() : -1;
}

std::optional<std::string> StoreFileNameLock::bringInLog() {
    const std::unique_ptr<LogElsewhere> brought = std::move(m_logToBringIn);
    if (!brought || !m_locked) {
        return std::nullopt;
    }
    const std::lock_guard guard(lockedFilesMutex);
    LockedFile& locked = *m_locked;
    const std::optional<std::string> bytes = readWhole(brought->log.get(), largestLogBroughtIn);
    if (!bytes) {
        return brought->path + " could not be read whole";
    }
    // Only nothing, or a -wal that holds no change, makes way for it.
    const FileContents::Judgement judgement = [](int folder, const std::string& name) -> std::optional<std::string> {
        switch (lookAtLog(folder, name).holds) {
        case LogLook::Holds::nothing:
            return std::nullopt;
        case LogLook::Holds::changes:
            return "it holds changes by now";
        case LogLook::Holds::unknown:
            break;
        }
        return "what lies there cannot be read to tell what it holds";
    };
    // Another opening under this name may have brought them in meanwhile.
    const LogLook beside = lookAtLog(locked.folder.get(), locked.fileName + "-wal");
    if (beside.holds != LogLook::Holds::changes || !(beside.salts == brought->salts)) {
        try {
            FileContents::replaceJudged(locked.folder.get(), locked.fileName + "-wal", *bytes, judgement);
        } catch (const FileContentsError& error) {
            return locked.path + "-wal could not take them: " + error.reason();
        }
    }
    const StoreFileNameRecord::Name here{locked.path, brought->salts, false, false};
    locked.recorded = StoreFileNameRecord::write(locked.file.get(), here);
    if (!locked.recorded) {
        return "the store file could not record where they are now: " + std::string(std::strerror(errno));
    }
    locked.record = here;
    locked.current = brought->salts;
    removeBroughtIn(*brought);
    return std::nullopt;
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
    // Another process open under this name keeps the record up to date; it is never taken back from it.
    if (isLockedElsewhere(file, *locked.nameByte, 1) && reading.name && isNameOf(locked, reading.name->path)) {
        locked.recorded = true;
        locked.record = *reading.name;
        locked.current = reading.name->log;
        return;
    }
    locked.record = {locked.path, locked.current, false, false};
    locked.recorded = StoreFileNameRecord::write(file, locked.record);
    if (!locked.recorded) {
        // A record of another name left in place would outlive this opening's changes.
        StoreFileNameRecord::remove(file);
    }
}

std::optional<std::string> StoreFileNameLock::currentPath() const {
    if (!m_locked || m_locked->file.get() < 0) {
        return std::nullopt;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(m_locked->file.get());
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    const std::string path(target, static_cast<std::size_t>(length));
    if (path.front() != '/' || path.ends_with(" (deleted)")) {
        return std::nullopt;
    }
    return path;
}

bool StoreFileNameLock::beforeLogHeader(int log, std::uint32_t salt1, std::uint32_t salt2) {
    const std::optional<FileIdentity> identity = FileIdentity::of(log);
    if (!identity) {
        return true;
    }
    const StoreFileNameRecord::Log salts{salt1, salt2};
    const std::lock_guard guard(lockedFilesMutex);
    for (const auto& weak : lockedFiles) {
        const std::shared_ptr<LockedFile> locked = weak.lock();
        if (!locked || !locked->nameByte || !locked->recorded ||
            identityAt(locked->folder.get(), locked->fileName + "-wal") != identity) {
            continue;
        }
        locked->current = salts;
        // Usually the -wal after one merged whole, which the record admits already.
        if (StoreFileNameRecord::admits(locked->record, salts)) {
            return true;
        }
        const StoreFileNameRecord::Name name{locked->path, salts, false, false};
        if (!StoreFileNameRecord::write(locked->file.get(), name)) {
            return false;
        }
        locked->record = name;
        return true;
    }
    return true;
}

void StoreFileNameLock::recordMerged() {
    const std::lock_guard guard(lockedFilesMutex);
    if (!m_locked || !m_locked->nameByte || !m_locked->recorded || !m_locked->current) {
        return;
    }
    LockedFile& locked = *m_locked;
    if (locked.record.log == locked.current && locked.record.orNext) {
        return;
    }
    const StoreFileNameRecord::Name name{locked.path, locked.current, true, false};
    if (StoreFileNameRecord::write(locked.file.get(), name)) {
        locked.record = name;
    }
}
