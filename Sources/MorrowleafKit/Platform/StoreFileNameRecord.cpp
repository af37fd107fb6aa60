#include "Platform/StoreFileNameRecord.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* attributeName = "user.morrowleaf.openedAs";

std::atomic<bool> unsupportedForTesting{false};

} // namespace

namespace StoreFileNameRecord {

Reading read(int file) {
    if (unsupportedForTesting.load()) {
        return Reading{false, std::nullopt};
    }
    // A key and a path SQLite can open (at most 512 bytes) fit with room to spare; anything longer is not ours.
    std::array<char, 4096> value{};
    const ssize_t size = ::fgetxattr(file, attributeName, value.data(), value.size());
    if (size < 0) {
        // Gone (ENODATA) or too long to be ours (ERANGE); anything else means the file system keeps no such record.
        return Reading{errno == ENODATA || errno == ERANGE, std::nullopt};
    }
    // The key, a zero byte, the full path.
    const std::string text(value.data(), static_cast<std::size_t>(size));
    const std::size_t end = text.find('\0');
    if (end == 0 || end == std::string::npos || text.find('\0', end + 1) != std::string::npos ||
        end + 1 >= text.size() || text[end + 1] != '/') {
        return Reading{};
    }
    return Reading{true, Name{text.substr(0, end), text.substr(end + 1)}};
}

bool write(int file, const Name& name) {
    if (unsupportedForTesting.load()) {
        errno = ENOTSUP;
        return false;
    }
    std::string value = name.key;
    value += '\0';
    value += name.path;
    if (::fsetxattr(file, attributeName, value.data(), value.size(), 0) != 0) {
        return false;
    }
    // On disk before SQLite writes anything it would hold for that name, whatever file system keeps it.
    ::fsync(file);
    return true;
}

void remove(int file) {
    if (!unsupportedForTesting.load()) {
        ::fremovexattr(file, attributeName);
    }
}

void setUnsupportedForTesting(bool unsupported) {
    unsupportedForTesting.store(unsupported);
}

} // namespace StoreFileNameRecord
