#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// A file read or written whole. `reason()` is the system's word for what went wrong ("No such file or directory").
class FileContentsError : public std::runtime_error {
public:
    FileContentsError(const std::filesystem::path& path, std::string reason);

    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

namespace FileContents {

// The bytes of a regular file of at most `maximumSize` bytes. Anything else (a folder, a FIFO, a device, a larger
// file) is refused without waiting on it or reading it whole.
std::string read(const std::filesystem::path& path, std::uintmax_t maximumSize);

// Puts `bytes` under `path` at once: they go to a new file in the same folder, which then takes the name. The name is
// replaced, never written through: a symbolic link there is replaced by the file, its target left as it was. A
// reader sees the old file or the new one, never a part, and the new one survives a crash once this returns. The
// folder must exist. A file of a store that is open (OpenStoreFiles) is refused and left as it is.
//
// The new file has no name until it is complete, where the file system allows that; elsewhere it has a temporary
// name (".<name>.<UUID>.tmp") that a hang-up, interrupt or termination signal removes before the process ends. Such
// names left by a process that was killed outright are removed by the next write to the same folder.
void replace(const std::filesystem::path& path, std::string_view bytes);

} // namespace FileContents
