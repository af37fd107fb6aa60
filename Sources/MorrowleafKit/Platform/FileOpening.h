#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// Opening a file by its name without waiting on whatever lies there and without opening anything but a regular file: a
// FIFO, a device or a socket under the name (or at the end of a link there) is neither waited on nor opened, so that
// neither a reader that never comes nor what a device does when it is opened can hold the program.
namespace FileOpening {

// What `mode` says a file is when it is no regular file ("a folder", "a FIFO", "a socket", "a character device",
// "a block device"); absent for a regular file.
std::optional<std::string> kindOfFile(mode_t mode);

// What lies at `path`, links followed, when it is no regular file; absent for a regular file or nothing at all. A look
// ahead of time, for a message: what opens the file decides again through `openRegular`.
std::optional<std::string> notRegularFile(const std::filesystem::path& path);

// As open(2) with `flags` and `mode` (links followed unless `flags` has O_NOFOLLOW), for a regular file or a folder
// opened read-only. The name is looked up once, without opening what it leads to; what that lookup found is judged and
// then opened itself, whatever has taken the name since. Anything else is not opened: -1 with errno ENXIO (EISDIR for a
// folder opened to write, ELOOP for a link under O_NOFOLLOW), and what it is kept for `takeRefusal`. With O_CREAT a
// file is made only where nothing lies (at the end of a link with nothing there too), and is then a new regular file.
int openRegular(const char* path, int flags, mode_t mode = 0);

// Opens with `flags` the very file that the path-only descriptor `found` stands for, found at `name` in the open folder
// `folder` (AT_FDCWD for a path) with links followed: through its link under /proc, which leads to that file whatever
// the name leads to by now. Without /proc the name is opened again without waiting, each link on the way read rather
// than followed, and only when it leads to the file found (its device and inode): anything else is not opened, or
// closed at once, -1 with errno ENXIO (what it is kept for `takeRefusal` when it is no regular file).
int reopen(int found, int folder, const std::string& name, int flags);

// A file that `openRegular` did not open because of what it is.
struct Refusal {
    std::string path;
    // "a FIFO"
    std::string kind;
};

// The first file refused on this thread since the last call, which forgets it.
std::optional<Refusal> takeRefusal();

} // namespace FileOpening
