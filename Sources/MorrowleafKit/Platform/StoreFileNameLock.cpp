#include "Platform/StoreFileNameLock.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileOpening.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct StoreFileNameLock::LockedFile {
    FileIdentity identity;
    FileDescriptor file;
    // The byte of the name it is locked under; absent when nothing could be locked.
    std::optional<off_t> nameByte;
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

// The byte that stands for `fileName`: its folder's device and inode and its name there, so that every spelling of one
// folder (links, "..", bind mounts) gives the same byte, and another folder or another name another one.
std::optional<off_t> nameByteOf(const std::string& fileName) {
    const std::filesystem::path path(fileName);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::optional<FileIdentity> identity = FileIdentity::at(AT_FDCWD, folder.c_str());
    if (!identity) {
        return std::nullopt;
    }
    const QByteArray key = QByteArray::number(static_cast<qulonglong>(identity->device)) + ':' +
                           QByteArray::number(static_cast<qulonglong>(identity->inode)) + '/' +
                           QByteArray::fromStdString(path.filename().string());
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

std::mutex lockedFilesMutex;
std::vector<std::weak_ptr<StoreFileNameLock::LockedFile>> lockedFiles;

} // namespace

StoreFileNameLock::~StoreFileNameLock() = default;

StoreFileNameLock::State StoreFileNameLock::take(const std::string& fileName) {
    const std::lock_guard guard(lockedFilesMutex);
    std::erase_if(lockedFiles, [](const auto& file) { return file.expired(); });
    const std::optional<off_t> nameByte = nameByteOf(fileName);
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
    if (!identity || knownHere || !nameByte) {
        return State::unavailable;
    }
    locked->identity = *identity;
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
    if (elsewhere) {
        setLock(file, F_UNLCK, byte);
    }
    if (turn == Turn::taken) {
        setLock(file, F_UNLCK, turnByte);
    }
    if (elsewhere) {
        return State::openUnderAnotherName;
    }
    if (!taken) {
        return State::unavailable;
    }
    locked->nameByte = byte;
    return State::taken;
}
