#include "Platform/SqliteFileImage.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileOpening.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The -wal format: a 32-byte header, then frames of a 24-byte header and one page each. A frame counts when its salts
// are the header's and the running checksum over the header and every frame up to it holds; the frames up to the last
// one that ends a transaction (its database size is not 0) are committed, the rest are not.

namespace {

constexpr std::uint32_t logMagic = 0x377f0682;
constexpr std::uint32_t logVersion = 3007000;
constexpr std::size_t logHeaderSize = 32;
constexpr std::size_t frameHeaderSize = 24;

// The size of a regular file opened for reading; absent for anything else.
std::optional<std::uint64_t> regularFileSize(int descriptor) {
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool readAt(int descriptor, unsigned char* buffer, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t count = ::pread(descriptor, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(count);
    }
    return true;
}

std::uint32_t bigEndian(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

std::uint32_t littleEndian(const unsigned char* bytes) {
    return std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[0];
}

// SQLite's running checksum: pairs of 32-bit words, in the byte order the -wal's magic number names.
struct Checksum {
    bool bigEndianWords = false;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    void add(const unsigned char* bytes, std::size_t size) {
        for (std::size_t offset = 0; offset + 8 <= size; offset += 8) {
            const std::uint32_t a = bigEndianWords ? bigEndian(bytes + offset) : littleEndian(bytes + offset);
            const std::uint32_t b = bigEndianWords ? bigEndian(bytes + offset + 4) : littleEndian(bytes + offset + 4);
            first += a + second;
            second += b + first;
        }
    }
    bool matches(const unsigned char* stored) const {
        return first == bigEndian(stored) && second == bigEndian(stored + 4);
    }
};

struct Frame {
    std::uint64_t offset = 0;
    std::uint32_t page = 0;
};

// The committed frames of a -wal and the database's size in pages after the last of them; no frames for a -wal that
// holds none (or none that count). Absent for a -wal SQLite would refuse to read, or one that could not be read.
struct CommittedLog {
    std::uint32_t pageSize = 0;
    std::uint32_t pageCount = 0;
    std::vector<Frame> frames;
    // The header's salts, which every frame that counts repeats.
    std::uint32_t salt1 = 0;
    std::uint32_t salt2 = 0;
};

std::optional<CommittedLog> committedFrames(int log, std::uint64_t logSize) {
    CommittedLog result;
    std::array<unsigned char, logHeaderSize> header{};
    if (logSize < logHeaderSize) {
        return result;
    }
    if (!readAt(log, header.data(), header.size(), 0)) {
        return std::nullopt;
    }
    const std::uint32_t magic = bigEndian(header.data());
    if ((magic & 0xFFFFFFFE) != logMagic) {
        return result;
    }
    if (bigEndian(header.data() + 4) != logVersion) {
        return std::nullopt;
    }
    const std::uint32_t pageSize = bigEndian(header.data() + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        return result;
    }
    Checksum checksum;
    checksum.bigEndianWords = (magic & 1) != 0;
    checksum.add(header.data(), 24);
    if (!checksum.matches(header.data() + 24)) {
        return result;
    }
    result.pageSize = pageSize;
    result.salt1 = bigEndian(header.data() + 16);
    result.salt2 = bigEndian(header.data() + 20);
    std::vector<unsigned char> frame(frameHeaderSize + pageSize);
    std::vector<Frame> uncommitted;
    for (std::uint64_t offset = logHeaderSize; offset + frame.size() <= logSize; offset += frame.size()) {
        if (!readAt(log, frame.data(), frame.size(), offset)) {
            return std::nullopt;
        }
        const std::uint32_t page = bigEndian(frame.data());
        if (page == 0 || std::memcmp(frame.data() + 8, header.data() + 16, 8) != 0) {
            break;
        }
        checksum.add(frame.data(), 8);
        checksum.add(frame.data() + frameHeaderSize, pageSize);
        if (!checksum.matches(frame.data() + 16)) {
            break;
        }
        uncommitted.push_back({offset + frameHeaderSize, page});
        if (const std::uint32_t databasePages = bigEndian(frame.data() + 4); databasePages != 0) {
            result.frames.insert(result.frames.end(), uncommitted.begin(), uncommitted.end());
            uncommitted.clear();
            result.pageCount = databasePages;
        }
    }
    return result;
}

} // namespace

namespace SqliteFileImage {

std::optional<LogLook> lookAt(int log) {
    const std::optional<std::uint64_t> logSize = regularFileSize(log);
    if (!logSize) {
        return std::nullopt;
    }
    const std::optional<CommittedLog> committed = committedFrames(log, *logSize);
    if (!committed) {
        return std::nullopt;
    }
    return LogLook{!committed->frames.empty(), committed->salt1, committed->salt2};
}

std::unique_ptr<SqliteDatabase> open(const std::string& path, std::uint64_t maximumSize) {
    // Only regular files are opened: nothing else under either name is waited on or set off.
    const FileDescriptor file(FileOpening::openRegular(path.c_str(), O_RDONLY | O_CLOEXEC));
    const FileDescriptor log(FileOpening::openRegular((path + "-wal").c_str(), O_RDONLY | O_CLOEXEC));
    return open(file.get(), log.get(), maximumSize);
}

std::unique_ptr<SqliteDatabase> open(int file, int log, std::uint64_t maximumSize) {
    const std::optional<std::uint64_t> fileSize = regularFileSize(file);
    const std::optional<std::uint64_t> logSize = regularFileSize(log);
    if (!fileSize || !logSize) {
        return nullptr;
    }
    const std::optional<CommittedLog> committed = committedFrames(log, *logSize);
    if (!committed) {
        return nullptr;
    }
    const std::uint64_t imageSize =
        committed->frames.empty() ? *fileSize : std::uint64_t{committed->pageCount} * committed->pageSize;
    if (imageSize == 0 || imageSize > maximumSize) {
        return nullptr;
    }
    // Freed by SQLite once it has the image, or when handing it over fails.
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(imageSize));
    if (image == nullptr) {
        return nullptr;
    }
    std::memset(image, 0, imageSize);
    bool complete = readAt(file, image, std::min(imageSize, *fileSize), 0);
    for (const Frame& frame : committed->frames) {
        // Pages past the size of the last transaction were cut off by it.
        if (complete && frame.page <= committed->pageCount) {
            complete = readAt(log, image + std::uint64_t{frame.page - 1} * committed->pageSize,
                              committed->pageSize, frame.offset);
        }
    }
    if (!complete) {
        sqlite3_free(image);
        return nullptr;
    }
    // A database in memory cannot use a -wal: marked as a rollback-journal file, it reads the same.
    if (imageSize >= 20 && image[18] == 2 && image[19] == 2) {
        image[18] = 1;
        image[19] = 1;
    }
    std::unique_ptr<SqliteDatabase> database;
    try {
        database = std::make_unique<SqliteDatabase>(":memory:", SQLITE_OPEN_READWRITE);
    } catch (const ModelStoreError&) {
        sqlite3_free(image);
        return nullptr;
    }
    const int result = sqlite3_deserialize(database->handle(), "main", image, static_cast<sqlite3_int64>(imageSize),
                                           static_cast<sqlite3_int64>(imageSize),
                                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    return result == SQLITE_OK ? std::move(database) : nullptr;
}

} // namespace SqliteFileImage
