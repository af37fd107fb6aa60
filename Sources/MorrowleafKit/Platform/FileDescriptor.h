#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unistd.h>

// An open file descriptor, closed when it leaves its scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : m_descriptor(descriptor) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_descriptor(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }

    int get() const { return m_descriptor; }
    // Takes `descriptor` in place of the one held, which is closed.
    void reset(int descriptor) {
        close();
        m_descriptor = descriptor;
    }
    // Gives the descriptor up to the caller, who closes it.
    int release() {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor;
    }
    // `size` bytes of the file open as `descriptor` from `offset`, fewer at its end; absent when it cannot be read.
    static std::optional<std::string> readAt(int descriptor, std::int64_t offset, std::size_t size) {
        if (offset < 0) {
            return std::nullopt;
        }
        std::string bytes(size, '\0');
        std::size_t done = 0;
        while (done < size) {
            const ssize_t count = ::pread(descriptor, bytes.data() + done, size - done,
                                          static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                return std::nullopt;
            }
            if (count == 0) {
                break;
            }
            done += static_cast<std::size_t>(count);
        }
        bytes.resize(done);
        return bytes;
    }
    // Closes it now; the result is close(2)'s, which a writer checks to know its data reached the file.
    int close() {
        const int result = m_descriptor >= 0 ? ::close(m_descriptor) : 0;
        m_descriptor = -1;
        return result;
    }

private:
    int m_descriptor;
};
