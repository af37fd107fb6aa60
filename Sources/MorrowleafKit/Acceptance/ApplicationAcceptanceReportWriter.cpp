#include "Acceptance/ApplicationAcceptanceReportWriter.h"

#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/VisibleApplicationState.h"
#include "Core/ApplicationConfiguration.h"
#include "Platform/FileContents.h"
#include "Platform/Json.h"

#include <system_error>

namespace {

bool isPlainFileName(std::string_view fileName) {
    return !fileName.empty() && fileName != "." && fileName != ".." &&
           fileName.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace

void ApplicationAcceptanceReportWriter::validate(std::string_view fileName) {
    if (!isPlainFileName(fileName)) {
        throw ApplicationAcceptanceError::invalidReportName(std::string(fileName));
    }
}

std::optional<std::filesystem::path>
ApplicationAcceptanceReportWriter::failureTextLocation(const std::filesystem::path& outputDirectory,
                                                       std::string_view fileName) {
    if (!isPlainFileName(fileName)) {
        return std::nullopt;
    }
    return outputDirectory / (std::string(fileName) + ".error");
}

void ApplicationAcceptanceReportWriter::writeFile(const std::filesystem::path& location, std::string_view bytes) {
    try {
        FileContents::replace(location, bytes);
    } catch (const FileContentsError& error) {
        throw FileSystemError("Unable to write the file", location, error.reason());
    }
}

std::string ApplicationAcceptanceReportWriter::readFile(const std::filesystem::path& location) {
    try {
        return FileContents::read(location, maximumFileSize);
    } catch (const FileContentsError& error) {
        throw FileSystemError("Unable to read the file", location, error.reason());
    }
}

std::filesystem::path ApplicationAcceptanceReportWriter::write(const VisibleApplicationState& state,
                                                               const std::filesystem::path& outputDirectory,
                                                               std::string_view fileName) {
    validate(fileName);
    std::error_code error;
    std::filesystem::create_directories(outputDirectory, error);
    if (error) {
        throw FileSystemError("Unable to create the folder", outputDirectory, error.message());
    }
    const std::filesystem::path location = outputDirectory / std::string(fileName);
    writeFile(location, Json::pretty(nlohmann::json(state)));
    return location;
}
