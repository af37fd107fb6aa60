#include "Platform/FileIdentity.h"

#include <fcntl.h>

FileIdentity FileIdentity::of(const struct stat& status) {
    return FileIdentity{status.st_dev, status.st_ino};
}

std::optional<FileIdentity> FileIdentity::of(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return std::nullopt;
    }
    return of(status);
}

std::optional<FileIdentity> FileIdentity::at(int folder, const char* name) {
    struct stat status {};
    if (::fstatat(folder, name, &status, 0) != 0) {
        return std::nullopt;
    }
    return of(status);
}
