#include "Acceptance/ApplicationAcceptanceReportWriter.h"

#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/VisibleApplicationState.h"
#include "Core/ApplicationConfiguration.h"
#include "Platform/Json.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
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
    const QByteArray bytes = QByteArray::fromStdString(Json::pretty(nlohmann::json(state)));
    QSaveFile file(QString::fromStdString(location.string()));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        throw FileSystemError("Unable to write the file", location, reason);
    }
    if (!file.commit()) {
        throw FileSystemError("Unable to write the file", location, file.errorString().toStdString());
    }
    return location;
}
