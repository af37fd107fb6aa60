#include "Platform/FileContents.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileDestination.h"
#include "Platform/FileIdentity.h"
#include "Platform/OpenStoreFiles.h"
#include "Platform/Uuid.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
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
// in it. Slots are taken under the mutex; the handler only reads them. While a file is `placing`, its temporary name
// may hold for a moment what the destination held: the handler waits until that has passed.
struct PendingName {
    std::atomic<int> folder{-1};
    std::atomic<bool> placing{false};
    char name[NAME_MAX + 1] = {};
};
constexpr std::size_t pendingNameCount = 16;
PendingName pendingNames[pendingNameCount];
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
// How long the handler waits for a file being put in place, in milliseconds; past that it leaves the name alone.
constexpr int placingWaitLimit = 2000;

constexpr int cleanedSignals[] = {SIGHUP, SIGINT, SIGTERM};
std::mutex cleanupMutex;
int writesInProgress = 0;
bool handlerInstalled[NSIG] = {};

// Only what a signal handler may do.
void removePendingNames() {
    const int savedError = errno;
    for (PendingName& pending : pendingNames) {
        // The thread putting it in place holds these signals off, so this runs on another one.
        for (int waited = 0; pending.placing.load() && waited < placingWaitLimit; ++waited) {
            const timespec millisecond{0, 1'000'000};
            ::nanosleep(&millisecond, nullptr);
        }
        const int folder = pending.folder.load();
        if (folder >= 0 && !pending.placing.load()) {
            ::unlinkat(folder, pending.name, 0);
        }
    }
    errno = savedError;
}

extern "C" void removePendingNamesAndEnd(int signal) {
    const int savedError = errno;
    removePendingNames();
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
    ~PendingNameSlot() { release(); }
    PendingNameSlot(const PendingNameSlot&) = delete;
    PendingNameSlot& operator=(const PendingNameSlot&) = delete;

    // No longer the handler's to remove.
    void release() {
        if (m_slot != nullptr) {
            m_slot->folder.store(-1);
            m_slot = nullptr;
        }
    }
    PendingName* slot() const { return m_slot; }

private:
    PendingName* m_slot = nullptr;
};

// Whether a write of this process has `name` as its temporary name.
bool isPendingHere(const std::string& name) {
    const std::lock_guard lock(cleanupMutex);
    for (const PendingName& pending : pendingNames) {
        if (pending.folder.load() >= 0 && name == pending.name) {
            return true;
        }
    }
    return false;
}

// While the name of a file being put in place may hold what the destination held: the signals that end the process
// wait on this thread, and the handler, on any other, waits for this to end.
class Placing {
public:
    explicit Placing(const PendingNameSlot& pending) : m_slot(pending.slot()) {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : cleanedSignals) {
            sigaddset(&held, signal);
        }
        ::pthread_sigmask(SIG_BLOCK, &held, &m_previous);
        if (m_slot != nullptr) {
            m_slot->placing.store(true);
        }
    }
    ~Placing() {
        if (m_slot != nullptr) {
            m_slot->placing.store(false);
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    Placing(const Placing&) = delete;
    Placing& operator=(const Placing&) = delete;

private:
    PendingName* m_slot;
    sigset_t m_previous{};
};

// Temporary names of writes that were killed: removed, unless a live write holds its file locked or it holds, or may
// hold, what SQLite keeps (what a destination held for the moment of its judgement, when a write was killed then); what
// cannot be read is kept.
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
            named.st_uid != ::geteuid() || isPendingHere(name) || FileDestination::mayHoldSqliteData(folder, name)) {
            continue;
        }
        FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0 ||
            FileIdentity::of(file.get()) != FileIdentity::of(named)) {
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

bool isUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// Why what the destination's name holds (`held` absent), or what it held a moment ago, now under `held` in the same
// folder, may not be replaced; absent when it may.
using Judge = std::function<std::optional<std::string>(const std::optional<std::string>& held)>;

Judge destinationsJudge(const FileDestination& destination) {
    return [&destination](const std::optional<std::string>& held) -> std::optional<std::string> {
        const std::optional<FileDestination::Refusal> refused =
            held ? destination.refusalOf(*held) : destination.refusal();
        return refused ? std::optional(refused->reason) : std::nullopt;
    };
}

// Gives the complete file under `temporary` the destination's name, judged and replaced in one step. The file is
// exchanged with what the name holds, which is then judged by what it is and put back when it may not be replaced; a
// free name is taken only while it is still free, and decided afresh when something took it meanwhile. Where the file
// system can do neither, the destination is judged again right before the rename. A refused or failed file goes.
void putInPlace(const FileDestination& destination, const Judge& judge, PendingNameSlot& pending,
                const std::string& temporary, const std::filesystem::path& path) {
    const int folder = destination.folder();
    const char* from = temporary.c_str();
    const char* to = destination.name().c_str();
    const auto fail = [&](const std::string& reason) {
        ::unlinkat(folder, from, 0);
        throw FileContentsError(path, reason);
    };
    bool exchanges = true;
    for (int attempt = 0; attempt < 16; ++attempt) {
        if (exchanges) {
            std::optional<std::string> refused;
            int error = 0;
            {
                const Placing placing(pending);
                if (::renameat2(folder, from, folder, to, RENAME_EXCHANGE) != 0) {
                    error = errno;
                } else {
                    refused = judge(temporary);
                    if (!refused) {
                        // What the name held may go.
                        ::unlinkat(folder, from, 0);
                        return;
                    }
                    if (::renameat2(folder, from, folder, to, RENAME_EXCHANGE) != 0) {
                        // Left where it is rather than lost: nothing removes it.
                        const int putBack = errno;
                        pending.release();
                        throw FileContentsError(path, *refused + "; it could not be put back (" +
                                                          systemReason(putBack) + ") and is now named " + temporary);
                    }
                }
            }
            if (refused) {
                fail(*refused);
            }
            if (isUnsupported(error)) {
                exchanges = false;
            } else if (error != ENOENT) {
                fail(systemReason(error));
            }
        }
        if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) {
            return;
        }
        const int error = errno;
        if (error == EEXIST && exchanges) {
            // Taken since the exchange found it free: decided afresh.
            continue;
        }
        if (error != EEXIST && !isUnsupported(error)) {
            fail(systemReason(error));
        }
        // Neither exchanged nor taken only while free: judged again right before the rename.
        if (const std::optional<std::string> refused = judge(std::nullopt)) {
            fail(*refused);
        }
        // rename replaces the name itself: a link there goes, its target stays; a folder there makes it fail.
        if (::renameat(folder, from, folder, to) != 0) {
            fail(systemReason(errno));
        }
        return;
    }
    fail(systemReason(EEXIST));
}

// Gives a complete file the destination's name: it takes a fresh temporary name first (held by the handler), which
// then takes the destination's place. False when the file could not be named at all.
bool nameAndMove(const FileDestination& destination, const Judge& judge, const std::filesystem::path& path,
                 const std::function<bool(const std::string&)>& takeName) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = temporaryName(destination.name());
        PendingNameSlot pending(destination.folder(), temporary);
        if (!takeName(temporary)) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        putInPlace(destination, judge, pending, temporary, path);
        return true;
    }
    throw FileContentsError(path, systemReason(EEXIST));
}

// A file without a name, which no interruption can leave behind; false where the file system has no such files (or no
// way to name one afterwards), and nothing is left then either.
bool writeUnnamed(const FileDestination& destination, const Judge& judge, std::string_view bytes,
                  const std::filesystem::path& path) {
    const int folder = destination.folder();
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
    return nameAndMove(destination, judge, path, [&](const std::string& temporary) {
        return ::linkat(AT_FDCWD, link.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

// A file under a temporary name from the start; the signal handler removes the name if the process is ended.
void writeNamed(const FileDestination& destination, const Judge& judge, std::string_view bytes,
                const std::filesystem::path& path) {
    const int folder = destination.folder();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temporary = temporaryName(destination.name());
        PendingNameSlot pending(folder, temporary);
        // A fresh name, made exclusively: nothing planted under a temporary name is ever opened.
        FileDescriptor file(
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw FileContentsError(path, systemReason(errno));
        }
        // Locked before anything is written; another process clearing stale names may have taken it between its
        // making and the lock, and then it is made afresh.
        struct stat named {};
        if (::flock(file.get(), LOCK_EX) != 0 ||
            ::fstatat(folder, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            FileIdentity::of(file.get()) != FileIdentity::of(named)) {
            continue;
        }
        if (const int error = writeAndSync(file.get(), bytes); error != 0) {
            file.close();
            ::unlinkat(folder, temporary.c_str(), 0);
            throw FileContentsError(path, systemReason(error));
        }
        putInPlace(destination, judge, pending, temporary, path);
        return;
    }
    throw FileContentsError(path, systemReason(EEXIST));
}

// Writes `bytes` under the destination's name as `replace` says, asking `judge` what the name may hold.
void writeWhole(const FileDestination& destination, const Judge& judge, std::string_view bytes,
                const std::filesystem::path& path) {
    if (destination.error() != 0) {
        throw FileContentsError(path, systemReason(destination.error()));
    }
    // Asked first, so that nothing is written for a name that is refused as it stands; asked again as the file takes
    // it.
    if (const std::optional<std::string> refused = judge(std::nullopt)) {
        throw FileContentsError(path, *refused);
    }
    const SignalCleanup cleanup;
    removeStaleTemporaries(destination.folder());

    if (!writeUnnamed(destination, judge, bytes, path)) {
        writeNamed(destination, judge, bytes, path);
    }
    // The new name survives a crash too.
    ::fsync(destination.folder());
}

} // namespace

void FileContents::replace(const std::filesystem::path& path, std::string_view bytes) {
    const FileDestination destination(path);
    writeWhole(destination, destinationsJudge(destination), bytes, path);
}

void FileContents::replaceJudged(int folder, const std::string& name, std::string_view bytes,
                                 const Judgement& judgement) {
    const FileDestination destination(folder, name);
    writeWhole(
        destination,
        [&](const std::optional<std::string>& held) { return judgement(destination.folder(), held.value_or(name)); },
        bytes, name);
}

void FileContents::removeTemporaryNamesBeforeEnd() {
    removePendingNames();
}

void FileContents::removeUnlessStoreFile(const std::filesystem::path& path, const std::filesystem::path& keptStore) {
    const FileDestination destination(path);
    struct stat status {};
    if (destination.error() != 0 ||
        ::fstatat(destination.folder(), destination.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) ||
        OpenStoreFiles::isFileOf(destination.folder(), destination.name(), keptStore) ||
        destination.databaseRefusal()) {
        return;
    }
    ::unlinkat(destination.folder(), destination.name().c_str(), 0);
}
