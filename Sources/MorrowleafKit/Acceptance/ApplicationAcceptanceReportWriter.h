#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct VisibleApplicationState;

// The one rule for report names and the writing of the report into the output folder.
struct ApplicationAcceptanceReportWriter {
    ApplicationAcceptanceReportWriter() = delete;

    // Accepts only a plain file name: not empty, not "." or "..", no "/" and no NUL. Anything else could aim the
    // report, or a stale report's removal, at another folder. Throws ApplicationAcceptanceError.invalidReportName.
    static void validate(std::string_view fileName);
    // Where a failed run's text goes: the report's location with ".error" appended; absent for a refused name, whose
    // failure text then goes nowhere but standard error.
    static std::optional<std::filesystem::path> failureTextLocation(const std::filesystem::path& outputDirectory,
                                                                    std::string_view fileName);
    // Checks the name, creates the folder with any missing parents and writes the state as pretty-printed JSON with
    // sorted keys, replacing an earlier report at once. Returns the report's path. Throws invalidReportName before
    // anything is touched, and FileSystemError when the folder or the file cannot be written.
    static std::filesystem::path write(const VisibleApplicationState& state,
                                       const std::filesystem::path& outputDirectory, std::string_view fileName);

    // Every file of a run (report, failure text, configuration) is written and read by these two. Writing replaces
    // the name in one step and never writes through a link planted under it; reading takes only a regular file of
    // at most `maximumFileSize` bytes. Both throw FileSystemError naming the file.
    static constexpr std::uintmax_t maximumFileSize = 64 * 1024 * 1024;
    static void writeFile(const std::filesystem::path& location, std::string_view bytes);
    static std::string readFile(const std::filesystem::path& location);
};
