#pragma once

#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

// A file as the kernel knows it, whatever names or links lead to it: its device and inode.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    static FileIdentity of(const struct stat& status);
    // The file open as `descriptor`; absent when it cannot be asked.
    static std::optional<FileIdentity> of(int descriptor);
    // What `name` in the open folder `folder` (AT_FDCWD for a path) leads to, links followed; absent when nothing does.
    static std::optional<FileIdentity> at(int folder, const char* name);

    bool operator==(const FileIdentity&) const = default;
};
