#include "Platform/StoreFileNameRecord.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* attributeName = "user.morrowleaf.openedAs";
// "2", a zero byte, the full path, a zero byte, and the log's salts as sixteen hexadecimal digits followed by "+" when
// the next -wal is admitted too, or nothing. Records of the earlier version hold a key ("1234/a.db"), a zero byte and
// the full path.
constexpr std::string_view currentVersion = "2";

std::atomic<bool> unsupportedForTesting{false};

std::optional<std::uint32_t> hexWord(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size() || text.size() != 8) {
        return std::nullopt;
    }
    return value;
}

std::string hexWord(std::uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    for (int index = 7; index >= 0; --index, value >>= 4) {
        text[static_cast<std::size_t>(index)] = digits[value & 0xF];
    }
    return text;
}

std::optional<StoreFileNameRecord::Name> parse(std::string_view text) {
    const std::size_t first = text.find('\0');
    if (first == std::string_view::npos || first == 0) {
        return std::nullopt;
    }
    if (text.substr(0, first) != currentVersion) {
        // The earlier version's: a key, then the path.
        const std::string_view path = text.substr(first + 1);
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        StoreFileNameRecord::Name legacy;
        legacy.path = path;
        legacy.isLegacy = true;
        return legacy;
    }
    const std::string_view rest = text.substr(first + 1);
    const std::size_t second = rest.find('\0');
    if (second == std::string_view::npos || second == 0 || rest.front() != '/') {
        return std::nullopt;
    }
    StoreFileNameRecord::Name name;
    name.path = rest.substr(0, second);
    std::string_view log = rest.substr(second + 1);
    if (log.ends_with('+')) {
        name.orNext = true;
        log.remove_suffix(1);
    }
    if (!log.empty()) {
        const std::optional<std::uint32_t> salt1 = hexWord(log.substr(0, 8));
        const std::optional<std::uint32_t> salt2 = log.size() == 16 ? hexWord(log.substr(8)) : std::nullopt;
        if (!salt1 || !salt2) {
            return std::nullopt;
        }
        name.log = StoreFileNameRecord::Log{*salt1, *salt2};
    }
    if (name.orNext && !name.log) {
        return std::nullopt;
    }
    return name;
}

} // namespace

namespace StoreFileNameRecord {

bool admits(const Name& name, const Log& salts) {
    return name.log && (*name.log == salts || (name.orNext && salts.salt1 == name.log->salt1 + 1));
}

Reading read(int file) {
    if (unsupportedForTesting.load()) {
        return Reading{false, std::nullopt};
    }
    // A path SQLite can open (at most 512 bytes) and a log fit with room to spare; anything longer is not ours.
    std::array<char, 4096> value{};
    const ssize_t size = ::fgetxattr(file, attributeName, value.data(), value.size());
    if (size < 0) {
        // Gone (ENODATA) or too long to be ours (ERANGE); anything else means the file system keeps no such record.
        return Reading{errno == ENODATA || errno == ERANGE, std::nullopt};
    }
    return Reading{true, parse(std::string_view(value.data(), static_cast<std::size_t>(size)))};
}

bool write(int file, const Name& name) {
    if (unsupportedForTesting.load()) {
        errno = ENOTSUP;
        return false;
    }
    std::string value(currentVersion);
    value += '\0';
    value += name.path;
    value += '\0';
    if (name.log) {
        value += hexWord(name.log->salt1) + hexWord(name.log->salt2);
        if (name.orNext) {
            value += '+';
        }
    }
    if (::fsetxattr(file, attributeName, value.data(), value.size(), 0) != 0) {
        return false;
    }
    // On disk before SQLite writes anything it describes, whatever file system keeps it.
    return ::fsync(file) == 0;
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
