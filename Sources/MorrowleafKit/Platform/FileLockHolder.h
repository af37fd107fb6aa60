#pragma once

#include "Platform/FileIdentity.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A process that holds a lock on a file, as the kernel lists locks (/proc/locks): what a message names when another
// program keeps a file from being taken for a moment.
struct FileLockHolder {
    pid_t process = 0;
    // Its command name as the kernel keeps it ("Quillory"), printable characters only; empty when it cannot be read.
    std::string name;

    // A process other than `self` that holds a lock on one of `files`; absent when none does, or when the kernel's list
    // cannot be read. Locks of an open file description (which list no process) are not counted.
    static std::optional<FileLockHolder> find(const std::vector<FileIdentity>& files, pid_t self);
    // How a message names it: "another program (process 4321, "sqlite3")", or "another program" where none was found.
    // With `setApart`, the program's name is passed through it, as a drawn text sets a name apart in its own direction.
    static std::string anotherProgram(const std::optional<FileLockHolder>& holder,
                                      const std::function<std::string(std::string_view)>& setApart = {});
};
