#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// A folder that looks names up without regard to case (as a casefold ext4 folder, vfat or exfat does), for as long as
// this lives: the test tool CaseInsensitiveFolder mounted through FUSE at `mountPoint` over `backing`, both made here.
// Waits until the folder is mounted; at the end unmounts it and reaps the tool, whatever the test did meanwhile.
//
// Where no such folder can be had here (the tool was not built for want of libfuse3, no /dev/fuse, no privilege to
// mount), `unavailable` says why, and a test skips with that. A tool that started and failed otherwise is a test
// failure.
class CaseInsensitiveMount {
public:
    CaseInsensitiveMount(std::filesystem::path backing, std::filesystem::path mountPoint);
    ~CaseInsensitiveMount();
    CaseInsensitiveMount(const CaseInsensitiveMount&) = delete;
    CaseInsensitiveMount& operator=(const CaseInsensitiveMount&) = delete;

    // Why no folder was mounted; absent once it is.
    const std::optional<std::string>& unavailable() const { return m_unavailable; }
    // Where the folder is mounted.
    const std::filesystem::path& path() const { return m_mountPoint; }
    // The folder where what it holds is kept, with each name spelled as it was made.
    const std::filesystem::path& backing() const { return m_backing; }

private:
    void stop();

    std::filesystem::path m_backing;
    std::filesystem::path m_mountPoint;
    std::filesystem::path m_toolErrors;
    std::optional<std::string> m_unavailable;
    pid_t m_tool = -1;
    bool m_mounted = false;
};
