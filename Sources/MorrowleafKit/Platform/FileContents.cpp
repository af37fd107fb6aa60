#include "Platform/FileContents.h"

#include "Platform/Uuid.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when leaving a scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_descriptor; }
    int close() {
        const int result = m_descriptor >= 0 ? ::close(m_descriptor) : 0;
        m_descriptor = -1;
        return result;
    }

private:
    int m_descriptor;
};

std::string systemReason(int error) {
    return std::strerror(error);
}

} // namespace

FileContentsError::FileContentsError(const std::filesystem::path& path, std::string reason)
    : std::runtime_error(path.string() + ": " + reason), m_reason(std::move(reason)) {}

std::string FileContents::read(const std::filesystem::path& path, std::uintmax_t maximumSize) {
    // Not blocking, so that opening a FIFO does not wait for a writer; the type is checked before any read.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        throw FileContentsError(path, systemReason(errno));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw FileContentsError(path, systemReason(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        throw FileContentsError(path, "it is a folder");
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileContentsError(path, "it is not a regular file");
    }
    if (static_cast<std::uintmax_t>(status.st_size) > maximumSize) {
        throw FileContentsError(path, "it is larger than " + std::to_string(maximumSize) + " bytes");
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileContentsError(path, systemReason(errno));
        }
        if (count == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > maximumSize) {
            throw FileContentsError(path, "it is larger than " + std::to_string(maximumSize) + " bytes");
        }
    }
    return bytes;
}

void FileContents::replace(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::path temporary;
    int descriptor = -1;
    // A fresh name, made exclusively: nothing planted under a temporary name is ever opened. The mode follows the
    // umask, as for any new file.
    for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt) {
        temporary = folder / ("." + path.filename().string() + "." + Uuid::random().uuidString() + ".tmp");
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            throw FileContentsError(path, systemReason(errno));
        }
    }
    if (descriptor < 0) {
        throw FileContentsError(path, systemReason(EEXIST));
    }
    Descriptor file(descriptor);
    const auto fail = [&](int error) {
        file.close();
        ::unlink(temporary.c_str());
        throw FileContentsError(path, systemReason(error));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0) {
        fail(errno);
    }
    if (file.close() != 0) {
        fail(errno);
    }
    // rename replaces the name itself: a link there goes, its target stays; a folder there makes it fail.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throw FileContentsError(path, systemReason(error));
    }
    // The new name survives a crash too.
    Descriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderDescriptor.get() >= 0) {
        ::fsync(folderDescriptor.get());
    }
}
