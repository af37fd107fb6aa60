// A test tool: a folder that looks names up without regard to case, as a casefold ext4 or f2fs folder, vfat, exfat or
// cifs does, mounted through FUSE over a backing folder where case counts. Runs in the foreground until it is sent
// SIGTERM (or its parent ends), then unmounts.
//
//     CaseInsensitiveFolder BACKING MOUNT-POINT
//
// Prints "mounted" on standard output once the folder is mounted; when it cannot be mounted (no /dev/fuse, no
// privilege) it says why on standard error and ends with status 77.
//
// What the tests rely on, as on a real such folder:
// - every spelling of a name leads to one file: a node's id is the backing file's inode number (the root's is FUSE's
//   own), so that the kernel keeps one inode per file (its locks, the shared pages of a mapping, st_ino) whichever
//   spelling reached it;
// - names are compared without regard to case in ASCII only (enough for the tests; a real folder folds Unicode);
// - a listing shows each name as it was first made; making a name that matches an entry without regard to case uses
//   that entry (opens it, or fails with EEXIST), and a rename onto such a name replaces that entry;
// - locks are left to the kernel, local to this machine and kept per inode; pages are cached and kept across openings
//   (no writeback cache), so that a shared mapping (SQLite's -shm) is one in every process;
// - nothing is cached about names or attributes: each lookup asks the backing folder again, so that a name another
//   spelling removed or made is seen at once;
// - O_TMPFILE is not offered (EOPNOTSUPP). Files are opened again through /proc/self/fd.
#define FUSE_USE_VERSION 312

#include <fuse_lowlevel.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace CaseInsensitiveFolder {

struct Node {
    // The backing file, found and not opened (O_PATH): held while the kernel knows the node, so that its inode number
    // is not given to another file meanwhile.
    int file = -1;
    std::uint64_t lookups = 0;
};

struct Backing {
    int root = -1;
    struct stat rootStatus {};
    std::unordered_map<fuse_ino_t, Node> nodes;
};

// An open folder's listing, and where the kernel has read it to.
struct Listing {
    DIR* directory = nullptr;
    off_t offset = 0;
    dirent* pending = nullptr;
};

Backing& backingOf(fuse_req_t request) {
    return *static_cast<Backing*>(fuse_req_userdata(request));
}

// The node's backing file; -1 for a node the kernel should not know.
int fileOf(fuse_req_t request, fuse_ino_t node) {
    const Backing& backing = backingOf(request);
    const auto found = backing.nodes.find(node);
    return found == backing.nodes.end() ? -1 : found->second.file;
}

// The path through which the backing file of an O_PATH descriptor is opened or asked about.
std::string procPath(int file) {
    return "/proc/self/fd/" + std::to_string(file);
}

bool sameIgnoringCase(std::string_view first, std::string_view second) {
    if (first.size() != second.size()) {
        return false;
    }
    for (std::size_t index = 0; index < first.size(); ++index) {
        const auto lower = [](char character) {
            return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
        };
        if (lower(first[index]) != lower(second[index])) {
            return false;
        }
    }
    return true;
}

// The name under which `folder` holds the entry that `name` stands for without regard to case: the name itself when
// there is such an entry, else the first entry of the listing that matches. Absent (errno set) when there is none.
std::optional<std::string> storedName(int folder, const char* name) {
    struct stat status {};
    if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return std::string(name);
    }
    if (errno != ENOENT) {
        return std::nullopt;
    }
    DIR* directory = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view listed = entry->d_name;
        if (listed != "." && listed != ".." && sameIgnoringCase(listed, name)) {
            found = std::string(listed);
            break;
        }
    }
    ::closedir(directory);
    if (!found) {
        errno = ENOENT;
    }
    return found;
}

// The backing file `name` (as stored) in `folder` as a node the kernel now knows once more; an errno on failure.
int enter(Backing& backing, int folder, const std::string& name, fuse_entry_param& entry) {
    const int file = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) {
        return errno;
    }
    struct stat status {};
    if (::fstatat(file, "", &status, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ::close(file);
        return error;
    }
    const bool isRoot = status.st_dev == backing.rootStatus.st_dev && status.st_ino == backing.rootStatus.st_ino;
    // Another file system mounted inside the backing folder, or an inode number that the root's id stands for: neither
    // can be told apart by its number here.
    if (status.st_dev != backing.rootStatus.st_dev || (!isRoot && status.st_ino == FUSE_ROOT_ID)) {
        ::close(file);
        return EIO;
    }
    const fuse_ino_t id = isRoot ? FUSE_ROOT_ID : static_cast<fuse_ino_t>(status.st_ino);
    Node& node = backing.nodes[id];
    if (node.file < 0) {
        node.file = file;
    } else {
        ::close(file);
    }
    ++node.lookups;
    entry = fuse_entry_param{};
    entry.ino = id;
    entry.attr = status;
    entry.attr_timeout = 0;
    entry.entry_timeout = 0;
    return 0;
}

void forgetNode(Backing& backing, fuse_ino_t id, std::uint64_t count) {
    const auto found = backing.nodes.find(id);
    if (found == backing.nodes.end() || id == FUSE_ROOT_ID) {
        return;
    }
    found->second.lookups -= std::min(count, found->second.lookups);
    if (found->second.lookups == 0) {
        ::close(found->second.file);
        backing.nodes.erase(found);
    }
}

void replyError(fuse_req_t request, int error) {
    fuse_reply_err(request, error);
}

// Replies with the entry `name` (as stored) in the folder `parent`.
void replyEntry(fuse_req_t request, int parent, const std::string& name) {
    fuse_entry_param entry{};
    const int error = enter(backingOf(request), parent, name, entry);
    if (error != 0) {
        replyError(request, error);
        return;
    }
    fuse_reply_entry(request, &entry);
}

void lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    const int folder = fileOf(request, parent);
    const std::optional<std::string> stored = storedName(folder, name);
    if (!stored) {
        replyError(request, errno);
        return;
    }
    replyEntry(request, folder, *stored);
}

void forget(fuse_req_t request, fuse_ino_t node, std::uint64_t count) {
    forgetNode(backingOf(request), node, count);
    fuse_reply_none(request);
}

void forgetMany(fuse_req_t request, std::size_t count, fuse_forget_data* forgets) {
    for (std::size_t index = 0; index < count; ++index) {
        forgetNode(backingOf(request), forgets[index].ino, forgets[index].nlookup);
    }
    fuse_reply_none(request);
}

void getattr(fuse_req_t request, fuse_ino_t node, fuse_file_info*) {
    struct stat status {};
    if (::fstatat(fileOf(request, node), "", &status, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
        replyError(request, errno);
        return;
    }
    fuse_reply_attr(request, &status, 0);
}

void setattr(fuse_req_t request, fuse_ino_t node, struct stat* attributes, int toSet, fuse_file_info* opened) {
    const int file = fileOf(request, node);
    const std::string path = procPath(file);
    const int descriptor = opened != nullptr ? static_cast<int>(opened->fh) : -1;
    if ((toSet & FUSE_SET_ATTR_MODE) != 0 && (descriptor >= 0 ? ::fchmod(descriptor, attributes->st_mode)
                                                              : ::chmod(path.c_str(), attributes->st_mode)) != 0) {
        replyError(request, errno);
        return;
    }
    if ((toSet & (FUSE_SET_ATTR_UID | FUSE_SET_ATTR_GID)) != 0) {
        const uid_t user = (toSet & FUSE_SET_ATTR_UID) != 0 ? attributes->st_uid : static_cast<uid_t>(-1);
        const gid_t group = (toSet & FUSE_SET_ATTR_GID) != 0 ? attributes->st_gid : static_cast<gid_t>(-1);
        if (::fchownat(file, "", user, group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) != 0) {
            replyError(request, errno);
            return;
        }
    }
    if ((toSet & FUSE_SET_ATTR_SIZE) != 0 && (descriptor >= 0 ? ::ftruncate(descriptor, attributes->st_size)
                                                              : ::truncate(path.c_str(), attributes->st_size)) != 0) {
        replyError(request, errno);
        return;
    }
    if ((toSet & (FUSE_SET_ATTR_ATIME | FUSE_SET_ATTR_MTIME)) != 0) {
        timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
        if ((toSet & FUSE_SET_ATTR_ATIME_NOW) != 0) {
            times[0].tv_nsec = UTIME_NOW;
        } else if ((toSet & FUSE_SET_ATTR_ATIME) != 0) {
            times[0] = attributes->st_atim;
        }
        if ((toSet & FUSE_SET_ATTR_MTIME_NOW) != 0) {
            times[1].tv_nsec = UTIME_NOW;
        } else if ((toSet & FUSE_SET_ATTR_MTIME) != 0) {
            times[1] = attributes->st_mtim;
        }
        if ((descriptor >= 0 ? ::futimens(descriptor, times) : ::utimensat(AT_FDCWD, path.c_str(), times, 0)) != 0) {
            replyError(request, errno);
            return;
        }
    }
    getattr(request, node, opened);
}

void readlink(fuse_req_t request, fuse_ino_t node) {
    char target[PATH_MAX + 1];
    const ssize_t length = ::readlinkat(fileOf(request, node), "", target, sizeof target - 1);
    if (length < 0) {
        replyError(request, errno);
        return;
    }
    target[length] = '\0';
    fuse_reply_readlink(request, target);
}

// Makes `name` in `parent` with `make` unless an entry matches it without regard to case, and replies with it.
template <typename Make> void makeEntry(fuse_req_t request, fuse_ino_t parent, const char* name, Make make) {
    const int folder = fileOf(request, parent);
    if (storedName(folder, name)) {
        replyError(request, EEXIST);
        return;
    }
    if (errno != ENOENT) {
        replyError(request, errno);
        return;
    }
    if (make(folder, name) != 0) {
        replyError(request, errno);
        return;
    }
    replyEntry(request, folder, name);
}

void mknod(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t mode, dev_t device) {
    makeEntry(request, parent, name,
              [&](int folder, const char* made) { return ::mknodat(folder, made, mode, device); });
}

void mkdir(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t mode) {
    makeEntry(request, parent, name, [&](int folder, const char* made) { return ::mkdirat(folder, made, mode); });
}

void symlink(fuse_req_t request, const char* target, fuse_ino_t parent, const char* name) {
    makeEntry(request, parent, name, [&](int folder, const char* made) { return ::symlinkat(target, folder, made); });
}

void link(fuse_req_t request, fuse_ino_t node, fuse_ino_t parent, const char* name) {
    const std::string path = procPath(fileOf(request, node));
    makeEntry(request, parent, name, [&](int folder, const char* made) {
        return ::linkat(AT_FDCWD, path.c_str(), folder, made, AT_SYMLINK_FOLLOW);
    });
}

void removeEntry(fuse_req_t request, fuse_ino_t parent, const char* name, int flags) {
    const int folder = fileOf(request, parent);
    const std::optional<std::string> stored = storedName(folder, name);
    if (!stored || ::unlinkat(folder, stored->c_str(), flags) != 0) {
        replyError(request, errno);
        return;
    }
    replyError(request, 0);
}

void unlink(fuse_req_t request, fuse_ino_t parent, const char* name) {
    removeEntry(request, parent, name, 0);
}

void rmdir(fuse_req_t request, fuse_ino_t parent, const char* name) {
    removeEntry(request, parent, name, AT_REMOVEDIR);
}

void rename(fuse_req_t request, fuse_ino_t parent, const char* name, fuse_ino_t newParent, const char* newName,
            unsigned int flags) {
    const int from = fileOf(request, parent);
    const int to = fileOf(request, newParent);
    const std::optional<std::string> stored = storedName(from, name);
    if (!stored) {
        replyError(request, errno);
        return;
    }
    // Onto the entry the new name matches, unless that is the entry itself: then only its spelling changes.
    std::optional<std::string> target = storedName(to, newName);
    if (!target && errno != ENOENT) {
        replyError(request, errno);
        return;
    }
    if (!target || (parent == newParent && *target == *stored)) {
        target = newName;
    }
    if (::renameat2(from, stored->c_str(), to, target->c_str(), flags) != 0) {
        replyError(request, errno);
        return;
    }
    replyError(request, 0);
}

// Opened files keep their cached pages: the kernel's copy is the only one that changes.
void replyOpened(fuse_req_t request, int descriptor, fuse_file_info* opened) {
    opened->fh = static_cast<std::uint64_t>(descriptor);
    opened->keep_cache = 1;
    opened->direct_io = 0;
    if (fuse_reply_open(request, opened) != 0) {
        ::close(descriptor);
    }
}

void open(fuse_req_t request, fuse_ino_t node, fuse_file_info* opened) {
    const int flags = opened->flags & ~(O_CREAT | O_EXCL | O_NOCTTY | O_NOFOLLOW);
    const int descriptor = ::open(procPath(fileOf(request, node)).c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) {
        replyError(request, errno);
        return;
    }
    replyOpened(request, descriptor, opened);
}

// Opens the entry that matches `name` without regard to case where there is one (O_EXCL: EEXIST), else makes it.
void create(fuse_req_t request, fuse_ino_t parent, const char* name, mode_t mode, fuse_file_info* opened) {
    const int folder = fileOf(request, parent);
    std::optional<std::string> stored = storedName(folder, name);
    if (!stored && errno != ENOENT) {
        replyError(request, errno);
        return;
    }
    if (stored && (opened->flags & O_EXCL) != 0) {
        replyError(request, EEXIST);
        return;
    }
    const int flags = stored ? opened->flags & ~(O_CREAT | O_EXCL | O_NOCTTY) : opened->flags & ~O_NOCTTY;
    const std::string made = stored ? *stored : std::string(name);
    const int descriptor = ::openat(folder, made.c_str(), flags | O_CLOEXEC, mode);
    if (descriptor < 0) {
        replyError(request, errno);
        return;
    }
    fuse_entry_param entry{};
    const int error = enter(backingOf(request), folder, made, entry);
    if (error != 0) {
        ::close(descriptor);
        replyError(request, error);
        return;
    }
    opened->fh = static_cast<std::uint64_t>(descriptor);
    opened->keep_cache = 1;
    opened->direct_io = 0;
    if (fuse_reply_create(request, &entry, opened) != 0) {
        forgetNode(backingOf(request), entry.ino, 1);
        ::close(descriptor);
    }
}

void read(fuse_req_t request, fuse_ino_t, std::size_t size, off_t offset, fuse_file_info* opened) {
    std::vector<char> buffer(size);
    const ssize_t count = ::pread(static_cast<int>(opened->fh), buffer.data(), size, offset);
    if (count < 0) {
        replyError(request, errno);
        return;
    }
    fuse_reply_buf(request, buffer.data(), static_cast<std::size_t>(count));
}

void write(fuse_req_t request, fuse_ino_t, const char* bytes, std::size_t size, off_t offset, fuse_file_info* opened) {
    const ssize_t count = ::pwrite(static_cast<int>(opened->fh), bytes, size, offset);
    if (count < 0) {
        replyError(request, errno);
        return;
    }
    fuse_reply_write(request, static_cast<std::size_t>(count));
}

void flush(fuse_req_t request, fuse_ino_t, fuse_file_info*) {
    replyError(request, 0);
}

void release(fuse_req_t request, fuse_ino_t, fuse_file_info* opened) {
    ::close(static_cast<int>(opened->fh));
    replyError(request, 0);
}

void fsync(fuse_req_t request, fuse_ino_t, int dataOnly, fuse_file_info* opened) {
    const int descriptor = static_cast<int>(opened->fh);
    replyError(request, (dataOnly != 0 ? ::fdatasync(descriptor) : ::fsync(descriptor)) == 0 ? 0 : errno);
}

void fallocate(fuse_req_t request, fuse_ino_t, int mode, off_t offset, off_t length, fuse_file_info* opened) {
    replyError(request, ::fallocate(static_cast<int>(opened->fh), mode, offset, length) == 0 ? 0 : errno);
}

Listing& listingOf(fuse_file_info* opened) {
    return *reinterpret_cast<Listing*>(opened->fh);
}

void opendir(fuse_req_t request, fuse_ino_t node, fuse_file_info* opened) {
    DIR* directory = ::fdopendir(::openat(fileOf(request, node), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory == nullptr) {
        replyError(request, errno);
        return;
    }
    auto* listing = new Listing{directory, 0, nullptr};
    opened->fh = reinterpret_cast<std::uint64_t>(listing);
    if (fuse_reply_open(request, opened) != 0) {
        ::closedir(directory);
        delete listing;
    }
}

// The names as stored; with `plus`, each entry but "." and ".." as a lookup of it.
void list(fuse_req_t request, fuse_ino_t node, std::size_t size, off_t offset, fuse_file_info* opened, bool plus) {
    Listing& listing = listingOf(opened);
    if (offset != listing.offset) {
        ::seekdir(listing.directory, offset);
        listing.pending = nullptr;
        listing.offset = offset;
    }
    std::vector<char> buffer(size);
    std::size_t used = 0;
    while (true) {
        if (listing.pending == nullptr) {
            errno = 0;
            listing.pending = ::readdir(listing.directory);
            if (listing.pending == nullptr) {
                if (errno != 0 && used == 0) {
                    replyError(request, errno);
                    return;
                }
                break;
            }
        }
        const dirent& item = *listing.pending;
        const std::string_view name = item.d_name;
        const off_t next = item.d_off;
        fuse_entry_param entry{};
        entry.attr.st_ino = item.d_ino;
        entry.attr.st_mode = static_cast<mode_t>(DTTOIF(item.d_type));
        std::size_t entrySize = 0;
        if (plus) {
            // "." and ".." go without a lookup (node 0), as the kernel takes them.
            if (name != "." && name != ".." &&
                enter(backingOf(request), fileOf(request, node), item.d_name, entry) != 0) {
                // Gone since it was listed.
                listing.pending = nullptr;
                listing.offset = next;
                continue;
            }
            entrySize = fuse_add_direntry_plus(request, buffer.data() + used, size - used, item.d_name, &entry, next);
            if (entry.ino != 0 && entrySize > size - used) {
                forgetNode(backingOf(request), entry.ino, 1);
            }
        } else {
            entrySize = fuse_add_direntry(request, buffer.data() + used, size - used, item.d_name, &entry.attr, next);
        }
        if (entrySize > size - used) {
            break;
        }
        used += entrySize;
        listing.pending = nullptr;
        listing.offset = next;
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void readdir(fuse_req_t request, fuse_ino_t node, std::size_t size, off_t offset, fuse_file_info* opened) {
    list(request, node, size, offset, opened, false);
}

void readdirplus(fuse_req_t request, fuse_ino_t node, std::size_t size, off_t offset, fuse_file_info* opened) {
    list(request, node, size, offset, opened, true);
}

void releasedir(fuse_req_t request, fuse_ino_t, fuse_file_info* opened) {
    Listing* listing = &listingOf(opened);
    ::closedir(listing->directory);
    delete listing;
    replyError(request, 0);
}

void fsyncdir(fuse_req_t request, fuse_ino_t, int dataOnly, fuse_file_info* opened) {
    const int descriptor = ::dirfd(listingOf(opened).directory);
    replyError(request, (dataOnly != 0 ? ::fdatasync(descriptor) : ::fsync(descriptor)) == 0 ? 0 : errno);
}

void statfs(fuse_req_t request, fuse_ino_t node) {
    struct statvfs status {};
    if (::fstatvfs(fileOf(request, node), &status) != 0) {
        replyError(request, errno);
        return;
    }
    fuse_reply_statfs(request, &status);
}

void setxattr(fuse_req_t request, fuse_ino_t node, const char* name, const char* value, std::size_t size, int flags) {
    const std::string path = procPath(fileOf(request, node));
    replyError(request, ::setxattr(path.c_str(), name, value, size, flags) == 0 ? 0 : errno);
}

// Replies with what `get` reads into a buffer of `size` bytes, or with the size it needs when `size` is 0.
template <typename Get> void replyAttributeBytes(fuse_req_t request, std::size_t size, Get get) {
    std::vector<char> buffer(size);
    const ssize_t count = get(size == 0 ? nullptr : buffer.data(), size);
    if (count < 0) {
        replyError(request, errno);
    } else if (size == 0) {
        fuse_reply_xattr(request, static_cast<std::size_t>(count));
    } else {
        fuse_reply_buf(request, buffer.data(), static_cast<std::size_t>(count));
    }
}

void getxattr(fuse_req_t request, fuse_ino_t node, const char* name, std::size_t size) {
    const std::string path = procPath(fileOf(request, node));
    replyAttributeBytes(request, size,
                        [&](char* value, std::size_t room) { return ::getxattr(path.c_str(), name, value, room); });
}

void listxattr(fuse_req_t request, fuse_ino_t node, std::size_t size) {
    const std::string path = procPath(fileOf(request, node));
    replyAttributeBytes(request, size,
                        [&](char* names, std::size_t room) { return ::listxattr(path.c_str(), names, room); });
}

void removexattr(fuse_req_t request, fuse_ino_t node, const char* name) {
    const std::string path = procPath(fileOf(request, node));
    replyError(request, ::removexattr(path.c_str(), name) == 0 ? 0 : errno);
}

void init(void*, fuse_conn_info* connection) {
    // Only this mount changes the backing files: a changed modification time is no reason to drop the cached pages
    // (and with them every process's view of a shared mapping).
    connection->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
    connection->want &= ~FUSE_CAP_WRITEBACK_CACHE;
}

fuse_lowlevel_ops operations() {
    fuse_lowlevel_ops result{};
    result.init = init;
    result.lookup = lookup;
    result.forget = forget;
    result.forget_multi = forgetMany;
    result.getattr = getattr;
    result.setattr = setattr;
    result.readlink = readlink;
    result.mknod = mknod;
    result.mkdir = mkdir;
    result.symlink = symlink;
    result.link = link;
    result.unlink = unlink;
    result.rmdir = rmdir;
    result.rename = rename;
    result.open = open;
    result.create = create;
    result.read = read;
    result.write = write;
    result.flush = flush;
    result.release = release;
    result.fsync = fsync;
    result.fallocate = fallocate;
    result.opendir = opendir;
    result.readdir = readdir;
    result.readdirplus = readdirplus;
    result.releasedir = releasedir;
    result.fsyncdir = fsyncdir;
    result.statfs = statfs;
    result.setxattr = setxattr;
    result.getxattr = getxattr;
    result.listxattr = listxattr;
    result.removexattr = removexattr;
    return result;
}

} // namespace CaseInsensitiveFolder

int main(int argc, char** argv) {
    using namespace CaseInsensitiveFolder;
    constexpr int cannotMount = 77;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BACKING MOUNT-POINT\n", argv[0]);
        return 2;
    }
    // A test that ends however it ends takes the mount with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    Backing backing;
    backing.root = ::open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (backing.root < 0 || ::fstat(backing.root, &backing.rootStatus) != 0) {
        std::fprintf(stderr, "%s: the backing folder %s cannot be opened: %s\n", argv[0], argv[1],
                     std::strerror(errno));
        return 2;
    }
    backing.nodes[FUSE_ROOT_ID] = Node{backing.root, 1};

    std::vector<std::string> words = {argv[0], "-o", "fsname=caseinsensitive,subtype=caseinsensitive"};
    std::vector<char*> arguments;
    for (std::string& word : words) {
        arguments.push_back(word.data());
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(arguments.size()), arguments.data());
    const fuse_lowlevel_ops ops = operations();
    fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, &backing);
    if (session == nullptr) {
        return 1;
    }
    int status = 0;
    if (fuse_set_signal_handlers(session) != 0) {
        status = 1;
    } else {
        if (fuse_session_mount(session, argv[2]) != 0) {
            std::fprintf(stderr, "%s: %s could not be mounted through FUSE\n", argv[0], argv[2]);
            status = cannotMount;
        } else {
            std::printf("mounted\n");
            std::fflush(stdout);
            const int result = fuse_session_loop(session);
            // Ended by a signal (the way it is meant to end) or by an unmount.
            status = result == 0 || result == SIGTERM || result == SIGINT || result == SIGHUP ? 0 : 1;
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
    }
    fuse_session_destroy(session);
    fuse_opt_free_args(&args);
    for (const auto& [id, node] : backing.nodes) {
        ::close(node.file);
    }
    return status;
}
