#include "Platform/FileLockHolder.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileOpening.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/sysmacros.h>

namespace {

// What a file under /proc holds, up to `limit` bytes; empty when it cannot be read.
std::string contentsOf(const std::string& path, std::size_t limit) {
    const FileDescriptor file(FileOpening::openRegular(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    std::string contents;
    if (file.get() < 0) {
        return contents;
    }
    char buffer[4096];
    while (contents.size() < limit) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    return contents;
}

// "fe:01:1234": the device as major and minor in hexadecimal, and the inode.
std::optional<FileIdentity> identityListed(const std::string& field) {
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long long inode = 0;
    char end = 0;
    if (std::sscanf(field.c_str(), "%x:%x:%llu%c", &major, &minor, &inode, &end) != 3) {
        return std::nullopt;
    }
    return FileIdentity{makedev(major, minor), static_cast<ino_t>(inode)};
}

} // namespace

std::optional<FileLockHolder> FileLockHolder::find(const std::vector<FileIdentity>& files, pid_t self) {
    // "1: POSIX  ADVISORY  READ 5219 fe:00:10952882 1073741826 1073742335", and "->" before a lock that waits.
    std::istringstream listing(contentsOf("/proc/locks", std::size_t{4} << 20));
    std::string line;
    while (std::getline(listing, line)) {
        std::istringstream fields(line);
        std::string number;
        std::string kind;
        std::string advice;
        std::string access;
        long long process = 0;
        std::string file;
        fields >> number;
        if (number == "->") {
            fields >> number;
        }
        if (!(fields >> kind >> advice >> access >> process >> file) || process <= 0 || process == self) {
            continue;
        }
        const std::optional<FileIdentity> identity = identityListed(file);
        if (!identity || std::find(files.begin(), files.end(), *identity) == files.end()) {
            continue;
        }
        FileLockHolder holder;
        holder.process = static_cast<pid_t>(process);
        for (const char character : contentsOf("/proc/" + std::to_string(process) + "/comm", 64)) {
            if (character >= ' ' && character <= '~') {
                holder.name += character;
            }
        }
        return holder;
    }
    return std::nullopt;
}

std::string FileLockHolder::anotherProgram(const std::optional<FileLockHolder>& holder,
                                           const std::function<std::string(std::string_view)>& setApart) {
    if (!holder) {
        return "another program";
    }
    const std::string name = setApart ? setApart(holder->name) : holder->name;
    return "another program (process " + std::to_string(holder->process) +
           (holder->name.empty() ? std::string() : ", \"" + name + "\"") + ")";
}
