#include "Platform/PrivateCopy.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileOpening.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

std::optional<PrivateCopy> PrivateCopy::make(std::string& failure) {
    std::error_code error;
    std::string folder = (std::filesystem::temp_directory_path(error) / "Quillory-XXXXXX").string();
    if (error || ::mkdtemp(folder.data()) == nullptr) {
        failure = "no folder could be made in the temporary folder: " +
                  (error ? error.message() : std::string(std::strerror(errno)));
        return std::nullopt;
    }
    return PrivateCopy(folder);
}

PrivateCopy::PrivateCopy(PrivateCopy&& other) noexcept
    : m_folder(std::exchange(other.m_folder, std::string())), m_failure(std::move(other.m_failure)),
      m_files(std::move(other.m_files)) {}

PrivateCopy::~PrivateCopy() {
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

bool PrivateCopy::add(const std::string& suffix, std::int64_t size, const Reader& read, std::uint64_t& left) {
    if (size < 0 || static_cast<std::uint64_t>(size) > left) {
        m_failure = "the files are larger than a copy is made of";
        return false;
    }
    const std::string target = file() + suffix;
    FileDescriptor copy(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (copy.get() < 0) {
        m_failure = "making " + target + " failed: " + std::strerror(errno);
        return false;
    }
    constexpr std::size_t chunk = 1 << 16;
    for (std::int64_t offset = 0; offset < size;) {
        const std::optional<std::string> bytes =
            read(offset, static_cast<std::size_t>(std::min<std::int64_t>(chunk, size - offset)));
        if (!bytes || bytes->empty()) {
            m_failure = "reading the file to copy failed";
            return false;
        }
        for (std::size_t done = 0; done < bytes->size();) {
            const ssize_t written = ::pwrite(copy.get(), bytes->data() + done, bytes->size() - done,
                                             static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                m_failure = "writing " + target + " failed: " + std::strerror(written < 0 ? errno : ENOSPC);
                return false;
            }
            done += static_cast<std::size_t>(written);
        }
        offset += static_cast<std::int64_t>(bytes->size());
    }
    left -= static_cast<std::uint64_t>(size);
    m_files[suffix] = std::move(copy);
    return true;
}

bool PrivateCopy::stillNamed(const std::string& suffix) const {
    const auto found = m_files.find(suffix);
    struct stat status {};
    return found != m_files.end() && ::fstat(found->second.get(), &status) == 0 && status.st_nlink > 0;
}

bool PrivateCopy::addFile(const std::string& suffix, const std::string& path, std::uint64_t& left) {
    const FileDescriptor source(FileOpening::openRegular(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (source.get() < 0 || ::fstat(source.get(), &status) != 0) {
        m_failure = "reading " + path + " failed: " + std::strerror(errno);
        return false;
    }
    const int descriptor = source.get();
    return add(
        suffix, status.st_size,
        [descriptor](std::int64_t offset, std::size_t size) {
            return FileDescriptor::readAt(descriptor, offset, size);
        },
        left);
}
