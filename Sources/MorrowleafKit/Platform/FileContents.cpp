#include "Platform/FileContents.h"

#include "Platform/FileDescriptor.h"
#include "Platform/OpenStoreFiles.h"
#include "Platform/Uuid.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

} // namespace

FileContentsError::FileContentsError(const std::filesystem::path& path, std::string reason)
    : std::runtime_error(path.string() + ": " + reason), m_reason(std::move(reason)) {}

std::string FileContents::read(const std::filesystem::path& path, std::uintmax_t maximumSize) {
    // Not blocking, so that opening a FIFO does not wait for a writer; the type is checked before any read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        throw FileContentsError(path, systemReason(errno));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw FileContentsError(path, systemReason(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        throw FileContentsError(path, "it is a folder");
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileContentsError(path, "it is not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maximumSize) {
        throw FileContentsError(path, "it is larger than " + std::to_string(maximumSize) + " bytes");
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileContentsError(path, systemReason(errno));
        }
        if (count == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > maximumSize) {
            throw FileContentsError(path, "it is larger than " + std::to_string(maximumSize) + " bytes");
        }
    }
    return bytes;
}

namespace {

// A temporary name is the destination's with a dot before and a UUID after; a long name is cut so that it fits.
constexpr std::size_t temporaryNameRoom = NAME_MAX - std::string_view(".."
                                                                      "00000000-0000-0000-0000-000000000000"
                                                                      ".tmp")
                                                         .size();
constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t uuidLength = 36;

std::string temporaryName(const std::string& name) {
    std::string result(1, '.');
    result.append(name, 0, temporaryNameRoom);
    result += '.';
    result += Uuid::random().uuidString();
    result += temporarySuffix;
    return result;
}

bool isUpperHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
}

// ".<name>.<UUID>.tmp", as `temporaryName` makes them.
bool isTemporaryName(std::string_view name) {
    const std::size_t tail = 1 + uuidLength + temporarySuffix.size();
    if (name.size() < 2 + tail || name.front() != '.' || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view uuid = name.substr(name.size() - temporarySuffix.size() - uuidLength, uuidLength);
    if (name[name.size() - tail] != '.') {
        return false;
    }
    for (std::size_t index = 0; index < uuid.size(); ++index) {
        const bool hyphen = index == 8 || index == 13 || index == 18 || index == 23;
        if (hyphen ? uuid[index] != '-' : !isUpperHexDigit(uuid[index])) {
            return false;
        }
    }
    return true;
}

// Temporary names in use, for the signal handler to remove: a folder descriptor (-1 when the slot is free) and a name
// in it. Slots are taken under the mutex; the handler only reads them.
struct PendingName {
    std::atomic<int> folder{-1};
    char name[NAME_MAX + 1] = {};
};
constexpr std::size_t pendingNameCount = 16;
PendingName pendingNames[pendingNameCount];
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int cleanedSignals[] = {SIGHUP, SIGINT, SIGTERM};
std::mutex cleanupMutex;
int writesInProgress = 0;
bool handlerInstalled[NSIG] = {};

extern "C" void removePendingNamesAndEnd(int signal) {
    const int savedError = errno;
    for (PendingName& pending : pendingNames) {
        const int folder = pending.folder.load();
        if (folder >= 0) {
            ::unlinkat(folder, pending.name, 0);
        }
    }
    // Then the signal does what it would have done: the handler is only installed over the default action.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    ::raise(signal);
    errno = savedError;
}

// While any write runs, the signals that end a process by default first remove the temporary names. A signal someone
// else handles or ignores is left to them.
class SignalCleanup {
public:
    SignalCleanup() {
        const std::lock_guard lock(cleanupMutex);
        if (writesInProgress++ > 0) {
            return;
        }
        for (const int signal : cleanedSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
                current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction cleaning {};
            cleaning.sa_handler = &removePendingNamesAndEnd;
            sigemptyset(&cleaning.sa_mask);
            handlerInstalled[signal] = ::sigaction(signal, &cleaning, nullptr) == 0;
        }
    }
    ~SignalCleanup() {
        const std::lock_guard lock(cleanupMutex);
        if (--writesInProgress > 0) {
            return;
        }
        for (const int signal : cleanedSignals) {
            if (!handlerInstalled[signal]) {
                continue;
            }
            handlerInstalled[signal] = false;
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == &removePendingNamesAndEnd) {
                struct sigaction defaultAction {};
                defaultAction.sa_handler = SIG_DFL;
                sigemptyset(&defaultAction.sa_mask);
                ::sigaction(signal, &defaultAction, nullptr);
            }
        }
    }
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;
};

// A temporary name, known to the signal handler from before the file takes it until after it has gone.
class PendingNameSlot {
public:
    PendingNameSlot(int folder, const std::string& name) {
        const std::lock_guard lock(cleanupMutex);
        for (PendingName& pending : pendingNames) {
            if (pending.folder.load() < 0) {
                std::memcpy(pending.name, name.c_str(), name.size() + 1);
                pending.folder.store(folder);
                m_slot = &pending;
                return;
            }
        }
    }
    ~PendingNameSlot() {
        if (m_slot != nullptr) {
            m_slot->folder.store(-1);
        }
    }
    PendingNameSlot(const PendingNameSlot&) = delete;
    PendingNameSlot& operator=(const PendingNameSlot&) = delete;

private:
    PendingName* m_slot = nullptr;
};

// Temporary names of writes that were killed: removed, unless a live write holds its file locked.
void removeStaleTemporaries(int folder) {
    DIR* listing = ::fdopendir(::dup(folder));
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryName(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        struct stat named {};
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != ::geteuid()) {
            continue;
        }
        FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(file.get(), &opened) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            continue;
        }
        ::unlinkat(folder, name.c_str(), 0);
    }
}

// 0, or the error of the first write or sync that failed.
int writeAndSync(int file, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += static_cast<std::size_t>(count);
    }
    return ::fsync(file) == 0 ? 0 : errno;
}

// Gives a complete file the destination's name: it takes a fresh temporary name first (held by the handler), which
// then replaces the destination. False when the file could not be named at all.
bool nameAndMove(int folder, const std::string& name, const std::filesystem::path& path,
                 const std::function<bool(const std::string&)>& takeName) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = temporaryName(name);
        const PendingNameSlot pending(folder, temporary);
        if (!takeName(temporary)) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        // rename replaces the name itself: a link there goes, its target stays; a folder there makes it fail.
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
            const int error = errno;
            ::unlinkat(folder, temporary.c_str(), 0);
            throw FileContentsError(path, systemReason(error));
        }
        return true;
    }
    throw FileContentsError(path, systemReason(EEXIST));
}

// A file without a name, which no interruption can leave behind; false where the file system has no such files (or no
// way to name one afterwards), and nothing is left then either.
bool writeUnnamed(int folder, const std::string& name, std::string_view bytes, const std::filesystem::path& path) {
    // The mode follows the umask, as for any new file.
    FileDescriptor file(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return false;
        }
        throw FileContentsError(path, systemReason(errno));
    }
    // Locked, so that another process's clearing of stale temporary names leaves the brief one below alone.
    ::flock(file.get(), LOCK_EX);
    if (const int error = writeAndSync(file.get(), bytes); error != 0) {
        throw FileContentsError(path, systemReason(error));
    }
    const std::string link = "/proc/self/fd/" + std::to_string(file.get());
    return nameAndMove(folder, name, path, [&](const std::string& temporary) {
        return ::linkat(AT_FDCWD, link.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

// A file under a temporary name from the start; the signal handler removes the name if the process is ended.
void writeNamed(int folder, const std::string& name, std::string_view bytes, const std::filesystem::path& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = temporaryName(name);
        const PendingNameSlot pending(folder, temporary);
        // A fresh name, made exclusively: nothing planted under a temporary name is ever opened.
        FileDescriptor file(
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw FileContentsError(path, systemReason(errno));
        }
        const auto fail = [&](int error) {
            file.close();
            ::unlinkat(folder, temporary.c_str(), 0);
            throw FileContentsError(path, systemReason(error));
        };
        // Locked before anything is written; another process clearing stale names may have taken it between its
        // making and the lock, and then it is made afresh.
        struct stat opened {};
        struct stat named {};
        if (::flock(file.get(), LOCK_EX) != 0 || ::fstat(file.get(), &opened) != 0 ||
            ::fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || opened.st_ino != named.st_ino ||
            opened.st_dev != named.st_dev) {
            continue;
        }
        if (const int error = writeAndSync(file.get(), bytes); error != 0) {
            fail(error);
        }
        // rename replaces the name itself: a link there goes, its target stays; a folder there makes it fail.
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
            fail(errno);
        }
        return;
    }
    throw FileContentsError(path, systemReason(EEXIST));
}

// What `mode` says the file is, when it is no regular file.
std::optional<std::string> kindOfFile(mode_t mode) {
    if (S_ISREG(mode)) {
        return std::nullopt;
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    return "an unknown kind of file";
}

// A name in a folder that is held open: what is judged there is what is written there, whatever happens to the path.
class Destination {
public:
    // No folder when it cannot be opened (`error` says why) or the path names no file.
    explicit Destination(const std::filesystem::path& path) : m_name(path.filename().string()) {
        if (m_name.empty() || m_name == "." || m_name == "..") {
            m_error = EISDIR;
            return;
        }
        // The kernel follows the path as any open does: links first, then "..".
        const std::filesystem::path folderPath =
            path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        m_folder.reset(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (m_folder.get() < 0) {
            m_error = errno;
        }
    }

    int folder() const { return m_folder.get(); }
    const std::string& name() const { return m_name; }
    // 0 once the folder is open.
    int error() const { return m_error; }

    // What keeps the name from being replaced: what lies there, links followed, when it is no regular file, or a file
    // of an open store.
    std::optional<FileContents::Refusal> refusal() const {
        struct stat status {};
        if (::fstatat(m_folder.get(), m_name.c_str(), &status, 0) == 0) {
            if (const std::optional<std::string> kind = kindOfFile(status.st_mode)) {
                return FileContents::Refusal{false, "it is " + *kind + ", not a regular file"};
            }
        }
        if (std::optional<std::string> reason = OpenStoreFiles::refusal(m_folder.get(), m_name)) {
            return FileContents::Refusal{true, std::move(*reason)};
        }
        return std::nullopt;
    }

private:
    std::string m_name;
    FileDescriptor m_folder;
    int m_error = 0;
};

} // namespace

std::optional<std::string> FileContents::notRegularFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return kindOfFile(status.st_mode);
}

std::optional<FileContents::Refusal> FileContents::refusal(const std::filesystem::path& path) {
    const Destination destination(path);
    if (destination.error() != 0) {
        return std::nullopt;
    }
    return destination.refusal();
}

void FileContents::replace(const std::filesystem::path& path, std::string_view bytes) {
    const Destination destination(path);
    if (destination.error() != 0) {
        throw FileContentsError(path, systemReason(destination.error()));
    }
    if (const std::optional<Refusal> refused = destination.refusal()) {
        throw FileContentsError(path, refused->reason);
    }
    const int folder = destination.folder();
    const SignalCleanup cleanup;
    removeStaleTemporaries(folder);

    if (!writeUnnamed(folder, destination.name(), bytes, path)) {
        writeNamed(folder, destination.name(), bytes, path);
    }
    // The new name survives a crash too.
    ::fsync(folder);
}

void FileContents::removeUnlessStoreFile(const std::filesystem::path& path, const std::filesystem::path& keptStore) {
    const Destination destination(path);
    struct stat status {};
    if (destination.error() != 0 ||
        ::fstatat(destination.folder(), destination.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) ||
        OpenStoreFiles::isFileOf(destination.folder(), destination.name(), keptStore)) {
        return;
    }
    ::unlinkat(destination.folder(), destination.name().c_str(), 0);
}
