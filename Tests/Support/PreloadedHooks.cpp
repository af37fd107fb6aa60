// Preloaded into the built program by tests (LD_PRELOAD), it holds or reports the program at chosen moments, so that a
// test can act there without timing anything. Each hook is off unless its variable is set:
//
// - MORROWLEAF_TEST_NOTICE: a FIFO that the hooks tell what they saw, one line each (the test holds its reading end
//   open).
// - MORROWLEAF_TEST_HELD_SYNC_FOLDER: an fsync of a regular file in this folder (a canonical path) never returns; the
//   program waits there until a signal ends it. The notice is "held <file>" ("<folder>/#123 (deleted)" for a file
//   without a name).
// - MORROWLEAF_TEST_STOPPED_SYNC_FOLDER: the first fsync of a regular file in this folder (a canonical path) stops the
//   program (SIGSTOP) before it syncs; it goes on when the test continues it (SIGCONT). The notice is "stopped <file>".
// - MORROWLEAF_TEST_STOPPED_DATA_SYNC_FILE and MORROWLEAF_TEST_STOPPED_DATA_SYNC_NUMBER: the Nth fdatasync of the
//   regular file at this path (a canonical path), the first without a number, stops the program (SIGSTOP) before it
//   syncs (SQLite's sync of a store file in the middle of a commit, or of its -journal); it goes on when the test
//   continues it. The notice is "stopped <file>".
// - MORROWLEAF_TEST_STOPPED_WRITE_FILE and MORROWLEAF_TEST_STOPPED_WRITE_NUMBER: the Nth write (pwrite64, SQLite's
//   write) to the regular file at that path (a canonical path), the first without a number, stops the program (SIGSTOP)
//   before it writes; it goes on when the test continues it. The notice is "stopped <file>".
// - MORROWLEAF_TEST_FAILED_SYNC_FOLDER: an fsync of a regular file in this folder (a canonical path) fails with EIO, as
//   on a failing disk.
// - MORROWLEAF_TEST_FAILED_FOLDER_SYNC: an fsync or fdatasync of this folder itself (a canonical path) fails with EIO,
//   as on a failing disk: SQLite syncs a store's folder once a commit has removed its -journal. The notice is
//   "failed sync <folder>", each time.
// - MORROWLEAF_TEST_TAKEN_BEFORE_REMOVAL: the first removal (unlink) of this path (a canonical path, as SQLite names a
//   store's -journal) finds nothing there: the hook removes the file just before, as another program may, and tells
//   "taken <path>".
// - MORROWLEAF_TEST_NO_UNNAMED_FILES: opening an unnamed temporary file (O_TMPFILE) fails as on a file system without
//   such files.
// - MORROWLEAF_TEST_STOPPED_FREE_NAME_FOLDER: the first rename into this folder (a canonical path) that takes a name
//   only while it is free (renameat2 with RENAME_NOREPLACE) stops the program (SIGSTOP) before it is made; it goes on
//   when the test continues it. The notice is "stopped <folder>/<name>".
// - MORROWLEAF_TEST_NO_RENAME_FLAGS: a rename that exchanges two names or keeps what is there (renameat2 with flags)
//   fails as on a file system without those.
// - MORROWLEAF_TEST_CONNECT_NOTICE: a local socket path; once a connection to it is made, the notice is "connected".
// - MORROWLEAF_TEST_SWAPPED_PATH and MORROWLEAF_TEST_SWAPPED_BY: two paths; the first time the program opens the first
//   (by that very name, or by a name in an open folder whose path joined to it is that path; in any way, even only to
//   find it), what lies at the second is renamed onto it just before, as another process could do between the
//   program's look at a name and its opening it. The notice is "swapped <path>".
//   With MORROWLEAF_TEST_SWAPPED_BACK set too, the two are exchanged instead (both must exist) and exchanged back as
//   soon as that opening returns, as another process could put a file there for a moment only; a second notice says
//   "swapped back <path>".
// - MORROWLEAF_TEST_SWAPPED_AFTER_FINDING: with the two above, the swap comes instead just after the first opening of
//   the first path that only finds it (O_PATH) returns: between a look at the name and the opening of what it found.
// - MORROWLEAF_TEST_NO_PROC: opening anything under /proc, reading a link there or linking a name to it fails as where
//   /proc is not mounted (a sandbox, a container, a chroot). The notice is "no proc open <path>" ("readlink", "link"
//   for the others), each time, so that a test sees that the program really went without /proc.
// - MORROWLEAF_TEST_UNREADABLE_FOLDER: opening a regular file in this folder (a canonical path) for reading, by its
//   name or through /proc, fails with EACCES, as for a file the user may write but not read; finding it (O_PATH) and
//   opening it only to write work.
// - MORROWLEAF_TEST_UNREADABLE_FILE: the same for the one regular file at this path (a canonical path), as for a file
//   whose read permission was taken away.
// - MORROWLEAF_TEST_ALARM_NOTICE: each alarm the program sets (alarm(2), as a handler of a signal may) is told:
//   "alarm <seconds>".
// - MORROWLEAF_TEST_HELD_SEGMENT_REPLY: the program's first wait for the X server's answer to a shared-memory segment
//   (xcb_shm_create_segment_reply, asked for the backing store of a window's first frame) is held, told as "held
//   segment reply", until the display's connection has broken (the server gone) and the thread that watched a
//   descriptor for its hang-up (a poll for POLLRDHUP) has ended; then it waits for the answer, as a request in flight
//   when the server went away does, and gets none.
//
// Each hook on opening applies to every way to open a name: open, openat and their 64-bit variants, and the variants
// that _FORTIFY_SOURCE compiles a call without a mode into (__open_2 and the like); so do the hooks on reading a link.
// Everything else passes through to the C library.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The C library's readlink: the hooks read their own descriptors' links under /proc, even where the program may not.
ssize_t linkTarget(const char* link, char* target, std::size_t size) {
    static const auto real = next<ssize_t (*)(const char*, char*, std::size_t)>("readlink");
    return real(link, target, size);
}

// The path of an open regular file directly in the folder that `variable` names ("<folder>/#123 (deleted)" for an
// unnamed one).
bool isInFolder(const char* variable, int descriptor, char (&target)[PATH_MAX]) {
    const char* folder = std::getenv(variable);
    struct stat status {};
    if (folder == nullptr || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = linkTarget(link, target, sizeof target - 1);
    if (length < 0) {
        return false;
    }
    target[length] = '\0';
    const std::size_t folderLength = std::strlen(folder);
    return std::strncmp(target, folder, folderLength) == 0 && target[folderLength] == '/' &&
           std::strchr(target + folderLength + 1, '/') == nullptr;
}

// Whether `descriptor` is the folder that `variable` names.
bool isFolder(const char* variable, int descriptor) {
    const char* folder = std::getenv(variable);
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX];
    const ssize_t length = folder != nullptr ? linkTarget(link, target, sizeof target - 1) : -1;
    if (length < 0) {
        return false;
    }
    target[length] = '\0';
    return std::strcmp(target, folder) == 0;
}

// Whether `descriptor` is open on the regular file that `variable` names (a canonical path).
bool isFile(const char* variable, int descriptor) {
    const char* file = std::getenv(variable);
    struct stat status {};
    if (file == nullptr || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[PATH_MAX];
    const ssize_t length = linkTarget(link, target, sizeof target - 1);
    if (length < 0) {
        return false;
    }
    target[length] = '\0';
    return std::strcmp(target, file) == 0;
}

void notify(const char* line, std::size_t length) {
    if (const char* notice = std::getenv("MORROWLEAF_TEST_NOTICE")) {
        const int fifo = ::open(notice, O_WRONLY | O_CLOEXEC);
        if (fifo >= 0) {
            const ssize_t written = ::write(fifo, line, length);
            (void)written;
            ::close(fifo);
        }
    }
}

// Whether a sync of `descriptor` fails as MORROWLEAF_TEST_FAILED_FOLDER_SYNC says (errno set, the failure told).
bool failsFolderSync(int descriptor) {
    if (!isFolder("MORROWLEAF_TEST_FAILED_FOLDER_SYNC", descriptor)) {
        return false;
    }
    char line[PATH_MAX + 16];
    const int length =
        std::snprintf(line, sizeof line, "failed sync %s\n", std::getenv("MORROWLEAF_TEST_FAILED_FOLDER_SYNC"));
    notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
    errno = EIO;
    return true;
}

bool refusesUnnamed(int flags) {
    return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("MORROWLEAF_TEST_NO_UNNAMED_FILES") != nullptr;
}

mode_t modeArgument(int flags, std::va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int exchange(const char* first, const char* second) {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
}

std::atomic<bool> swapped{false};

// Found when the library is loaded: a signal's handler may call it, where looking it up is not safe.
const auto realAlarm = next<unsigned int (*)(unsigned int)>("alarm");

// A function of a library the program has loaded, also one that a plug-in loaded for itself alone, out of `next`'s
// reach.
template <typename Function> Function inLoadedLibrary(const char* library, const char* name) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return nullptr;
    }
    const auto function = reinterpret_cast<Function>(::dlsym(handle, name));
    // The plug-in keeps it loaded.
    ::dlclose(handle);
    return function;
}

// The thread that polls for a hang-up (MORROWLEAF_TEST_HELD_SEGMENT_REPLY), 0 before one does.
std::atomic<pid_t> hangUpWatcher{0};

// Whether `path`, opened in `folder` (AT_FDCWD for a path), is `wanted`: spelled so, or a name in an open folder whose
// path joined to it is (read through the C library's readlink, which MORROWLEAF_TEST_NO_PROC leaves alone).
bool namesPath(int folder, const char* path, const char* wanted) {
    if (folder == AT_FDCWD || path[0] == '/') {
        return std::strcmp(path, wanted) == 0;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    char target[PATH_MAX];
    const ssize_t length = linkTarget(link, target, sizeof target - 1);
    if (length <= 0) {
        return false;
    }
    const auto folderLength = static_cast<std::size_t>(length);
    return std::strncmp(wanted, target, folderLength) == 0 && wanted[folderLength] == '/' &&
           std::strcmp(wanted + folderLength + 1, path) == 0;
}

// Whether `path`, opened in `folder`, names MORROWLEAF_TEST_SWAPPED_PATH and its swap has not come yet.
bool isToBeSwapped(int folder, const char* path) {
    const char* swappedPath = std::getenv("MORROWLEAF_TEST_SWAPPED_PATH");
    return swappedPath != nullptr && std::getenv("MORROWLEAF_TEST_SWAPPED_BY") != nullptr && path != nullptr &&
           namesPath(folder, path, swappedPath) && !swapped.load();
}

// Swaps the file at MORROWLEAF_TEST_SWAPPED_PATH once, when `path` names it; true when it is to be swapped back once
// this opening returns.
bool swapBeforeOpening(int folder, const char* path) {
    if (std::getenv("MORROWLEAF_TEST_SWAPPED_AFTER_FINDING") != nullptr || !isToBeSwapped(folder, path) ||
        swapped.exchange(true)) {
        return false;
    }
    const char* swappedPath = std::getenv("MORROWLEAF_TEST_SWAPPED_PATH");
    const char* replacement = std::getenv("MORROWLEAF_TEST_SWAPPED_BY");
    const bool back = std::getenv("MORROWLEAF_TEST_SWAPPED_BACK") != nullptr;
    if ((back ? exchange(replacement, swappedPath) : ::rename(replacement, swappedPath)) != 0) {
        return false;
    }
    char line[PATH_MAX + 16];
    const int length = std::snprintf(line, sizeof line, "swapped %s\n", swappedPath);
    notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
    return back;
}

// The swap just after an opening that only found the name (MORROWLEAF_TEST_SWAPPED_AFTER_FINDING), keeping its errno.
void swapAfterFinding(int folder, const char* path, int flags) {
    if (std::getenv("MORROWLEAF_TEST_SWAPPED_AFTER_FINDING") == nullptr || (flags & O_PATH) == 0 ||
        !isToBeSwapped(folder, path) || swapped.exchange(true)) {
        return;
    }
    const int error = errno;
    const char* swappedPath = std::getenv("MORROWLEAF_TEST_SWAPPED_PATH");
    if (::rename(std::getenv("MORROWLEAF_TEST_SWAPPED_BY"), swappedPath) == 0) {
        char line[PATH_MAX + 16];
        const int length = std::snprintf(line, sizeof line, "swapped %s\n", swappedPath);
        notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
    }
    errno = error;
}

// Whether `path` is refused as without /proc to `how` ("open", "readlink", "link"); the refusal is told, and errno set.
bool isRefusedWithoutProc(const char* how, const char* path) {
    if (path == nullptr || std::strncmp(path, "/proc/", 6) != 0 || std::getenv("MORROWLEAF_TEST_NO_PROC") == nullptr) {
        return false;
    }
    char line[PATH_MAX + 32];
    const int length = std::snprintf(line, sizeof line, "no proc %s %s\n", how, path);
    notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
    errno = ENOENT;
    return true;
}

// What an opening that gave `descriptor` gives instead when MORROWLEAF_TEST_UNREADABLE_FOLDER or
// MORROWLEAF_TEST_UNREADABLE_FILE takes reading away.
int unreadableUnlessWritingOnly(int descriptor, int flags) {
    char target[PATH_MAX];
    if (descriptor < 0 || (flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_WRONLY ||
        !(isInFolder("MORROWLEAF_TEST_UNREADABLE_FOLDER", descriptor, target) ||
          isFile("MORROWLEAF_TEST_UNREADABLE_FILE", descriptor))) {
        return descriptor;
    }
    ::close(descriptor);
    errno = EACCES;
    return -1;
}

// Puts back what the swap took away, keeping the opening's errno.
void swapBackAfterOpening(bool back) {
    if (!back) {
        return;
    }
    const int error = errno;
    const char* swappedPath = std::getenv("MORROWLEAF_TEST_SWAPPED_PATH");
    if (exchange(std::getenv("MORROWLEAF_TEST_SWAPPED_BY"), swappedPath) == 0) {
        char line[PATH_MAX + 24];
        const int length = std::snprintf(line, sizeof line, "swapped back %s\n", swappedPath);
        notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
    }
    errno = error;
}

// An opening of `path` in `folder` (AT_FDCWD for a path) through every hook on opening; `real` opens it in the C
// library, by whichever of its functions the program called.
template <typename Opening> int opened(int folder, const char* path, int flags, Opening real) {
    if (isRefusedWithoutProc("open", path)) {
        return -1;
    }
    const bool swappedNow = swapBeforeOpening(folder, path);
    if (refusesUnnamed(flags)) {
        swapBackAfterOpening(swappedNow);
        errno = EOPNOTSUPP;
        return -1;
    }
    const int descriptor = unreadableUnlessWritingOnly(real(), flags);
    swapBackAfterOpening(swappedNow);
    swapAfterFinding(folder, path, flags);
    return descriptor;
}

// Tells `what` and the file, one line.
void tell(const char* what, const char* file) {
    char line[PATH_MAX + 32];
    const int length = std::snprintf(line, sizeof line, "%s %s\n", what, file);
    notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
}

// Stops the program (SIGSTOP) at the call on the file `fileVariable` names that is the Nth (`numberVariable`, the first
// without it) counted in `calls`, telling it first.
void stopAtTheNth(int descriptor, const char* fileVariable, const char* numberVariable, std::atomic<int>& calls) {
    if (!isFile(fileVariable, descriptor)) {
        return;
    }
    const char* number = std::getenv(numberVariable);
    if (calls.fetch_add(1) + 1 == (number != nullptr ? std::atoi(number) : 1)) {
        tell("stopped", std::getenv(fileVariable));
        ::raise(SIGSTOP);
    }
}

} // namespace

extern "C" {

int fsync(int descriptor) {
    if (failsFolderSync(descriptor)) {
        return -1;
    }
    char target[PATH_MAX];
    static bool stopped = false;
    if (!stopped && isInFolder("MORROWLEAF_TEST_STOPPED_SYNC_FOLDER", descriptor, target)) {
        stopped = true;
        char line[PATH_MAX + 16];
        const int length = std::snprintf(line, sizeof line, "stopped %s\n", target);
        notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
        ::raise(SIGSTOP);
    }
    if (isInFolder("MORROWLEAF_TEST_HELD_SYNC_FOLDER", descriptor, target)) {
        char line[PATH_MAX + 8];
        const int length = std::snprintf(line, sizeof line, "held %s\n", target);
        notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
        for (;;) {
            ::pause();
        }
    }
    if (isInFolder("MORROWLEAF_TEST_FAILED_SYNC_FOLDER", descriptor, target)) {
        errno = EIO;
        return -1;
    }
    static const auto real = next<int (*)(int)>("fsync");
    return real(descriptor);
}

int fdatasync(int descriptor) {
    if (failsFolderSync(descriptor)) {
        return -1;
    }
    static std::atomic<int> syncs{0};
    stopAtTheNth(descriptor, "MORROWLEAF_TEST_STOPPED_DATA_SYNC_FILE", "MORROWLEAF_TEST_STOPPED_DATA_SYNC_NUMBER",
                 syncs);
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(descriptor);
}

int unlink(const char* path) noexcept {
    static const auto real = next<int (*)(const char*)>("unlink");
    static std::atomic<bool> taken{false};
    const char* wanted = std::getenv("MORROWLEAF_TEST_TAKEN_BEFORE_REMOVAL");
    if (wanted != nullptr && std::strcmp(path, wanted) == 0 && !taken.exchange(true)) {
        real(path);
        tell("taken", wanted);
    }
    return real(path);
}

ssize_t pwrite64(int descriptor, const void* buffer, size_t size, off64_t offset) {
    static std::atomic<int> writes{0};
    stopAtTheNth(descriptor, "MORROWLEAF_TEST_STOPPED_WRITE_FILE", "MORROWLEAF_TEST_STOPPED_WRITE_NUMBER", writes);
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return real(descriptor, buffer, size, offset);
}

int open(const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return opened(AT_FDCWD, path, flags, [&] { return real(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return opened(AT_FDCWD, path, flags, [&] { return real(path, flags, mode); });
}

int openat(int folder, const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return opened(folder, path, flags, [&] { return real(folder, path, flags, mode); });
}

int openat64(int folder, const char* path, int flags, ...) {
    std::va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return opened(folder, path, flags, [&] { return real(folder, path, flags, mode); });
}

// What _FORTIFY_SOURCE makes of an open or openat whose flags are no constant and which passes no mode.
int __open_2(const char* path, int flags) {
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    return opened(AT_FDCWD, path, flags, [&] { return real(path, flags); });
}

int __open64_2(const char* path, int flags) {
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    return opened(AT_FDCWD, path, flags, [&] { return real(path, flags); });
}

int __openat_2(int folder, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("__openat_2");
    return opened(folder, path, flags, [&] { return real(folder, path, flags); });
}

int __openat64_2(int folder, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("__openat64_2");
    return opened(folder, path, flags, [&] { return real(folder, path, flags); });
}

ssize_t readlink(const char* path, char* target, size_t size) noexcept {
    if (isRefusedWithoutProc("readlink", path)) {
        return -1;
    }
    return linkTarget(path, target, size);
}

ssize_t readlinkat(int folder, const char* path, char* target, size_t size) noexcept {
    if (isRefusedWithoutProc("readlink", path)) {
        return -1;
    }
    static const auto real = next<ssize_t (*)(int, const char*, char*, size_t)>("readlinkat");
    return real(folder, path, target, size);
}

// What _FORTIFY_SOURCE makes of a readlink or readlinkat into a buffer of a size known where it is compiled.
ssize_t __readlink_chk(const char* path, char* target, size_t size, size_t targetSize) noexcept {
    if (isRefusedWithoutProc("readlink", path)) {
        return -1;
    }
    static const auto real = next<ssize_t (*)(const char*, char*, size_t, size_t)>("__readlink_chk");
    return real(path, target, size, targetSize);
}

ssize_t __readlinkat_chk(int folder, const char* path, char* target, size_t size, size_t targetSize) noexcept {
    if (isRefusedWithoutProc("readlink", path)) {
        return -1;
    }
    static const auto real = next<ssize_t (*)(int, const char*, char*, size_t, size_t)>("__readlinkat_chk");
    return real(folder, path, target, size, targetSize);
}

int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName, unsigned int flags) noexcept {
    if (flags != 0 && std::getenv("MORROWLEAF_TEST_NO_RENAME_FLAGS") != nullptr) {
        errno = EINVAL;
        return -1;
    }
    static bool stopped = false;
    if (!stopped && (flags & RENAME_NOREPLACE) != 0 &&
        isFolder("MORROWLEAF_TEST_STOPPED_FREE_NAME_FOLDER", newFolder)) {
        stopped = true;
        char line[PATH_MAX + 16];
        const int length = std::snprintf(line, sizeof line, "stopped %s/%s\n",
                                         std::getenv("MORROWLEAF_TEST_STOPPED_FREE_NAME_FOLDER"), newName);
        notify(line, static_cast<std::size_t>(length > 0 ? std::min<int>(length, sizeof line - 1) : 0));
        ::raise(SIGSTOP);
    }
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(oldFolder, oldName, newFolder, newName, flags);
}

int linkat(int oldFolder, const char* oldName, int newFolder, const char* newName, int flags) noexcept {
    if (isRefusedWithoutProc("link", oldName)) {
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(oldFolder, oldName, newFolder, newName, flags);
}

int connect(int socket, const sockaddr* address, socklen_t length) {
    static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    const int result = real(socket, address, length);
    const char* watched = std::getenv("MORROWLEAF_TEST_CONNECT_NOTICE");
    if (result == 0 && watched != nullptr && address != nullptr && address->sa_family == AF_UNIX &&
        std::strncmp(reinterpret_cast<const sockaddr_un*>(address)->sun_path, watched, sizeof(sockaddr_un::sun_path)) ==
            0) {
        notify("connected\n", 10);
    }
    return result;
}

int poll(pollfd* descriptors, nfds_t count, int timeout) {
    for (nfds_t index = 0; index < count; ++index) {
        if ((descriptors[index].events & POLLRDHUP) != 0 &&
            std::getenv("MORROWLEAF_TEST_HELD_SEGMENT_REPLY") != nullptr) {
            hangUpWatcher.store(::gettid());
        }
    }
    static const auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
    return real(descriptors, count, timeout);
}

// libxcb-shm's, declared here without its header: the cookie is the request's sequence number, passed by value.
struct xcb_connection_t;
struct xcb_generic_error_t;
struct SegmentCookie {
    unsigned int sequence;
};

void* xcb_shm_create_segment_reply(xcb_connection_t* connection, SegmentCookie cookie, xcb_generic_error_t** error) {
    static const auto real = inLoadedLibrary<void* (*)(xcb_connection_t*, SegmentCookie, xcb_generic_error_t**)>(
        "libxcb-shm.so.0", "xcb_shm_create_segment_reply");
    static std::atomic<bool> held{false};
    if (std::getenv("MORROWLEAF_TEST_HELD_SEGMENT_REPLY") != nullptr && !held.exchange(true)) {
        const auto broken = inLoadedLibrary<int (*)(xcb_connection_t*)>("libxcb.so.1", "xcb_connection_has_error");
        notify("held segment reply\n", 19);
        // Until the server has gone, libxcb knows it, and the program's watch of the connection has taken it in.
        const auto watchHasEnded = [] {
            const pid_t watcher = hangUpWatcher.load();
            return watcher != 0 && ::tgkill(::getpid(), watcher, 0) != 0 && errno == ESRCH;
        };
        const timespec moment{0, 1000000};
        while ((broken != nullptr && broken(connection) == 0) || !watchHasEnded()) {
            ::nanosleep(&moment, nullptr);
        }
    }
    return real(connection, cookie, error);
}

unsigned int alarm(unsigned int seconds) noexcept {
    if (std::getenv("MORROWLEAF_TEST_ALARM_NOTICE") != nullptr) {
        // Digits by hand: a signal's handler may be the caller.
        char line[32] = "alarm ";
        std::size_t length = 6;
        char digits[16];
        std::size_t count = 0;
        unsigned int rest = seconds;
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (count > 0) {
            line[length++] = digits[--count];
        }
        line[length++] = '\n';
        notify(line, length);
    }
    return realAlarm(seconds);
}

} // extern "C"
