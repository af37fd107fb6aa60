#include "Platform/FileOpening.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileIdentity.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

thread_local std::optional<FileOpening::Refusal> firstRefusal;

void keepRefusal(const std::string& path, mode_t mode) {
    if (!firstRefusal) {
        if (std::optional<std::string> kind = FileOpening::kindOfFile(mode)) {
            firstRefusal = FileOpening::Refusal{path, std::move(*kind)};
        }
    }
}

int refuse(const std::string& path, mode_t mode, int error) {
    keepRefusal(path, mode);
    errno = error;
    return -1;
}

// Without /proc: `name` in `folder` opened again, the links on the way read rather than followed, and kept only when it
// is the file found. Each step is looked at before it is opened, and opened without following a last link and without
// waiting, so that whatever has taken the name since is not waited on and, unless it took it in that very moment, not
// opened at all.
int reopenByName(int folder, const std::string& path, int flags, const FileIdentity& found) {
    std::string name = path;
    for (int link = 0; link < 40; ++link) {
        struct stat status {};
        if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return -1;
        }
        if (S_ISLNK(status.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target);
            if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
                return -1;
            }
            const std::filesystem::path linked(std::string(target, static_cast<std::size_t>(length)));
            name =
                linked.is_absolute() ? linked.string() : (std::filesystem::path(name).parent_path() / linked).string();
            continue;
        }
        if (FileIdentity::of(status) != found) {
            return refuse(path, status.st_mode, ENXIO);
        }
        // Truncated only once it is known to be the file found.
        FileDescriptor opened(
            ::openat(folder, name.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (opened.get() < 0 || ::fstat(opened.get(), &status) != 0) {
            return -1;
        }
        if (FileIdentity::of(status) != found) {
            return refuse(path, status.st_mode, ENXIO);
        }
        if ((flags & O_TRUNC) != 0 && ::ftruncate(opened.get(), 0) != 0) {
            return -1;
        }
        if ((flags & O_NONBLOCK) == 0) {
            ::fcntl(opened.get(), F_SETFL, ::fcntl(opened.get(), F_GETFL) & ~O_NONBLOCK);
        }
        if ((flags & O_CLOEXEC) == 0) {
            ::fcntl(opened.get(), F_SETFD, ::fcntl(opened.get(), F_GETFD) & ~FD_CLOEXEC);
        }
        return opened.release();
    }
    errno = ELOOP;
    return -1;
}

int openLocated(int located, const std::string& path, int flags) {
    struct stat status {};
    if (::fstat(located, &status) != 0) {
        return -1;
    }
    if (S_ISLNK(status.st_mode)) {
        // Only under O_NOFOLLOW. A person knows the file by what the link leads to.
        struct stat target {};
        if (::stat(path.c_str(), &target) == 0) {
            keepRefusal(path, target.st_mode);
        }
        errno = ELOOP;
        return -1;
    }
    if (S_ISDIR(status.st_mode)) {
        if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0) {
            return refuse(path, status.st_mode, EISDIR);
        }
    } else if (!S_ISREG(status.st_mode)) {
        return refuse(path, status.st_mode, ENXIO);
    }
    return FileOpening::reopen(located, AT_FDCWD, path, flags);
}

} // namespace

std::optional<std::string> FileOpening::kindOfFile(mode_t mode) {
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

std::optional<std::string> FileOpening::notRegularFile(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return kindOfFile(status.st_mode);
}

int FileOpening::openRegular(const char* path, int flags, mode_t mode) {
    // A new file or none: nothing that lies there is opened.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        return ::open(path, flags, mode);
    }
    std::string name = path;
    // A turn more for a name that appeared after it was looked up, and for each link followed to where nothing lies.
    for (int turn = 0; turn < 40; ++turn) {
        // O_PATH opens nothing: the file is found, not opened, whatever it is.
        const FileDescriptor located(::open(name.c_str(), O_PATH | O_CLOEXEC | (flags & (O_NOFOLLOW | O_DIRECTORY))));
        if (located.get() >= 0) {
            return openLocated(located.get(), name, flags);
        }
        if (errno != ENOENT || (flags & O_CREAT) == 0) {
            return -1;
        }
        const int created = ::open(name.c_str(), flags | O_EXCL, mode);
        if (created >= 0 || errno != EEXIST) {
            return created;
        }
        // O_EXCL fails on any link: one with nothing at its end has the file made at its end, as open(2) would.
        char target[PATH_MAX];
        const ssize_t length = ::readlink(name.c_str(), target, sizeof target);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
            const std::filesystem::path linked(std::string(target, static_cast<std::size_t>(length)));
            name =
                linked.is_absolute() ? linked.string() : (std::filesystem::path(name).parent_path() / linked).string();
        }
    }
    errno = ELOOP;
    return -1;
}

int FileOpening::reopen(int found, int folder, const std::string& name, int flags) {
    // The file is there already: nothing is made, and the link under /proc is one to follow.
    const int reopenFlags = flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW);
    const std::string link = "/proc/self/fd/" + std::to_string(found);
    const int descriptor = ::open(link.c_str(), reopenFlags);
    if (descriptor >= 0 || errno != ENOENT) {
        return descriptor;
    }
    const std::optional<FileIdentity> identity = FileIdentity::of(found);
    if (!identity) {
        return -1;
    }
    return reopenByName(folder, name, reopenFlags, *identity);
}

std::optional<FileOpening::Refusal> FileOpening::takeRefusal() {
    return std::exchange(firstRefusal, std::nullopt);
}
