/*
 * Runs the program as a child process and turns what it leaves behind into a visible state or an
 * error. The public entry makes one attempt and, when the error of that attempt allows it, a
 * second; both use the same output folder but fresh names for the temporary files. Within an
 * attempt the work goes in through environment variables, one of them naming a configuration file,
 * and the answer comes back as the exit status, the standard error log, a failure text and the
 * JSON report. Old results must be gone before the child starts, since the report is later
 * recognised only by being there.
 */
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/ApplicationAcceptanceHarness.h"
#include "Acceptance/ApplicationAcceptanceReportWriter.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/FileContents.h"
#include "Platform/FileDescriptor.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace {

using Clock = std::chrono::system_clock;

// Keeps fractions, so 0.1 stays a tenth of a second until a clock or a sleep converts it to its
// own unit.
std::chrono::duration<double> seconds(double value) {
    return std::chrono::duration<double>(value);
}

// Removes a file when the attempt ends, however it ends; a failed removal is ignored.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(std::filesystem::path path) : m_path(std::move(path)) {}
    ~RemovedAtEnd() {
        // The overload taking an error code is used because an exception leaving a destructor
        // during unwinding would end the process. A file that was never created is no error
        // either.
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    // A copy would remove the file when the copy ends, while the original still needs it.
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    std::filesystem::path m_path;
};

// The launcher's own environment with the acceptance variables set over it.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& variables) {
    std::vector<std::string> entries;
    // Inherited entries that the acceptance variables replace are dropped instead of being listed
    // twice, because which of two equal names a program sees is not defined. An entry "A=1" has
    // the name "A"; one without "=" is compared as a whole, since substr then takes the full text.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        if (!variables.contains(name)) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The log the child's standard error goes to: closed and removed when the attempt ends.
class StandardErrorLog {
public:
    explicit StandardErrorLog(std::filesystem::path path)
        : m_path(std::move(path)),
          m_descriptor(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
        // When this throws, the destructor does not run, so nothing is removed for a log that
        // could not be opened.
        if (m_descriptor.get() < 0) {
            throw std::system_error(errno, std::generic_category(), "Unable to open " + m_path.string());
        }
    }
    ~StandardErrorLog() {
        m_descriptor.close();
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    StandardErrorLog(const StandardErrorLog&) = delete;
    StandardErrorLog& operator=(const StandardErrorLog&) = delete;

    int descriptor() const { return m_descriptor.get(); }
    const std::filesystem::path& path() const { return m_path; }
    // Unlike the destructor, this reports a failed close, so that a log that was not fully written
    // is not taken for the child's whole output.
    void close() {
        if (m_descriptor.close() != 0) {
            throw std::system_error(errno, std::generic_category(), "Unable to close " + m_path.string());
        }
    }

private:
    // Must stay declared before the descriptor: members are initialised in this order, and opening
    // the descriptor reads the path.
    std::filesystem::path m_path;
    FileDescriptor m_descriptor;
};

// How a child ended. Both numbers are needed to read it: status 5 with reason 1 is an exit code,
// with reason 2 it is signal 5. Only status 0 with reason 1 counts as success.
struct ChildEnd {
    int status = 0;
    // 1: the child exited with `status`; 2: the signal `status` ended it.
    int reason = 1;
};

// Waits up to `limit` for the child to end and reaps it.
std::optional<ChildEnd> waitForChild(pid_t child, std::chrono::duration<double> limit) {
    // The steady clock keeps the limit true when the system time is changed. The child is asked
    // before the deadline is checked, so even a limit of zero looks once. An empty result means
    // that the child is still running and its process id may still be signalled; after any other
    // result the id must not be used again.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (WIFSIGNALED(status)) {
                return ChildEnd{WTERMSIG(status), 2};
            }
            return ChildEnd{WEXITSTATUS(status), 1};
        }
        // An interrupted call says nothing about the child, so it is simply tried again. With any
        // other error the status -1 makes the caller treat the run as failed.
        if (ended < 0 && errno != EINTR) {
            // Reaped elsewhere; its status is lost.
            return ChildEnd{-1, 1};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // WNOHANG returns at once, so this short pause keeps the loop from using a whole processor
        // while the child works.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Starts the program with its own path as the only argument and returns without waiting for it.
// The path is used as given, with no search through PATH.
pid_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& environment, int standardError) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log's own descriptor is closed on exec, but the duplicate made here is not, so the child
    // keeps the log as its standard error and nothing else of it.
    posix_spawn_file_actions_adddup2(&actions, standardError, STDERR_FILENO);
    std::string program = executable.string();
    std::vector<char*> arguments{program.data(), nullptr};
    // posix_spawn wants pointers to writable text, hence the copies. The pointers are collected
    // only once the list is complete, because growing it could move the strings; both pointer
    // lists end with a null.
    std::vector<std::string> entries = environment;
    std::vector<char*> variables;
    for (std::string& entry : entries) {
        variables.push_back(entry.data());
    }
    variables.push_back(nullptr);
    pid_t child = 0;
    const int result = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, so the result itself goes
    // into the exception.
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), "Unable to start " + program);
    }
    return child;
}

// Tells whether the same steps can run a second time on the same store without the first, broken
// run having left something that changes the outcome. Answering the consent prompt rules it out
// too, whether as a plain label or as an interaction. Two empty lists are repeatable. A new
// interaction that changes stored data has to be added to the list below.
bool mayBeRepeated(const std::vector<std::string>& controlLabels,
                   const std::vector<ApplicationAcceptanceInteraction>& interactions) {
    const auto isConsentChoice = [](const std::string& label) {
        return label == AccessibilityLabels::joinProductTelemetry ||
               label == AccessibilityLabels::declineProductTelemetry;
    };
    if (std::any_of(controlLabels.begin(), controlLabels.end(), isConsentChoice)) {
        return false;
    }
    using Interaction = ApplicationAcceptanceInteraction;
    return std::none_of(interactions.begin(), interactions.end(), [&](const Interaction& interaction) {
        if (const auto* control = std::get_if<Interaction::ActivateControl>(&interaction.value)) {
            return isConsentChoice(control->label);
        }
        return std::holds_alternative<Interaction::CreateActivityPreset>(interaction.value) ||
               std::holds_alternative<Interaction::RenameActivityPreset>(interaction.value) ||
               std::holds_alternative<Interaction::StageActivityPresetEdit>(interaction.value) ||
               std::holds_alternative<Interaction::RequestActivityPresetDeletion>(interaction.value) ||
               std::holds_alternative<Interaction::ConfirmActivityPresetDeletion>(interaction.value) ||
               std::holds_alternative<Interaction::SaveSharePNG>(interaction.value);
    });
}

} // namespace

VisibleApplicationState ApplicationAcceptanceHarness::launchCompleteApplication(
    const ApplicationConfiguration& configuration, const std::filesystem::path& executable,
    const std::string& reportName, const std::vector<std::string>& activatingControlLabels,
    const std::vector<ApplicationAcceptanceInteraction>& interactions, double timeout) {
    const bool repeatable = mayBeRepeated(activatingControlLabels, interactions);
    // Called at most once, from the handler below, so an error of the second attempt goes straight
    // to the caller and there is no third.
    const auto again = [&] {
        std::this_thread::sleep_for(seconds(launchRetryPauseSeconds));
        return launchCompleteApplicationOnce(configuration, executable, reportName, activatingControlLabels,
                                             interactions, timeout);
    };
    try {
        return launchCompleteApplicationOnce(configuration, executable, reportName, activatingControlLabels,
                                             interactions, timeout);
    } catch (const ApplicationAcceptanceError& error) {
        if (error.warrantsAnotherLaunch(repeatable)) {
            return again();
        }
        throw;
    }
}

VisibleApplicationState ApplicationAcceptanceHarness::launchCompleteApplicationOnce(
    const ApplicationConfiguration& configuration, const std::filesystem::path& executable,
    const std::string& reportName, const std::vector<std::string>& controlLabels,
    const std::vector<ApplicationAcceptanceInteraction>& interactions, double timeout) {
    ApplicationAcceptanceReportWriter::validate(reportName);
    const std::filesystem::path& folder = configuration.outputDirectory;
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        throw FileSystemError("Unable to create the folder", folder, folderError.message());
    }

    const std::filesystem::path configurationFile =
        folder / ("launch-configuration-" + Uuid::random().uuidString() + ".json");
    // Set up before the file is written, so that a half-written configuration is removed as well
    // when writing fails.
    const RemovedAtEnd configurationRemoval(configurationFile);
    ApplicationAcceptanceReportWriter::writeFile(configurationFile, Json::pretty(nlohmann::json(configuration)));

    const std::filesystem::path report = folder / reportName;
    const std::filesystem::path failureText = folder / (reportName + ".error");
    // A stale report or failure text goes; a folder (or anything else) of that name is left alone, and nothing is
    // removed recursively. A file of the store the child opens is no stale report: the child refuses to write there
    // and says so, and the store stays whole.
    FileContents::removeUnlessStoreFile(report, configuration.storeURL);
    FileContents::removeUnlessStoreFile(failureText, configuration.storeURL);

    const std::vector<std::string> environment = childEnvironment({
        {std::string(AcceptanceProcessEnvironment::configurationPath), configurationFile.string()},
        {std::string(AcceptanceProcessEnvironment::reportName), reportName},
        {std::string(AcceptanceProcessEnvironment::controlLabels), Json::compact(nlohmann::json(controlLabels))},
        {std::string(AcceptanceProcessEnvironment::interactions),
         ApplicationAcceptanceInteraction::scriptText(interactions)},
    });

    StandardErrorLog log(folder / ("launch-stderr-" + Uuid::random().uuidString() + ".log"));
    const pid_t child = spawn(executable, environment, log.descriptor());

    // The child is kept in front by the platform here: nothing to do while waiting.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(seconds(timeout));
    std::optional<ChildEnd> end;
    while (!end && Clock::now() < deadline) {
        end = waitForChild(child, seconds(launchWaitSliceSeconds));
    }
    if (!end) {
        ::kill(child, SIGTERM);
        // A child that ends during the grace period still counts as timed out, even with status 0.
        // The wait after the kill is there to reap the child, so that it does not stay behind as a
        // zombie.
        if (!waitForChild(child, seconds(launchTerminationGraceSeconds))) {
            ::kill(child, SIGKILL);
            waitForChild(child, seconds(launchTerminationGraceSeconds));
        }
        throw ApplicationAcceptanceError::launchTimedOut();
    }

    if (end->status != 0 || end->reason != 1) {
        log.close();
        const std::string logText = ApplicationAcceptanceReportWriter::readFile(log.path());
        std::string failure;
        try {
            // A child may fail without leaving this text; the failure then stays empty and the
            // message carries only the log.
            failure = ApplicationAcceptanceReportWriter::readFile(failureText);
        } catch (const FileSystemError&) {
        }
        const auto asText = [](const std::string& bytes) {
            // Bytes that are not valid UTF-8, such as a character cut off by a crash, become
            // replacement characters, so the message is always valid text.
            return QString::fromUtf8(QByteArray::fromStdString(bytes)).toStdString();
        };
        // A trap with nothing said on standard error or in a failure text: a crash the child could not explain.
        const bool silent = end->reason == 2 && end->status == SIGTRAP && logText.empty() && failure.empty();
        throw ApplicationAcceptanceError::launchFailed(
            "status " + std::to_string(end->status) + ", reason " + std::to_string(end->reason) + ": " +
                asText(logText) + asText(failure),
            silent ? ApplicationAcceptanceError::LaunchFailure::childEndedSilently
                   : ApplicationAcceptanceError::LaunchFailure::childFailed);
    }

    std::error_code existsError;
    // Reached only after a clean exit. A path that cannot be examined is treated like a missing
    // report, since the error code form does not throw.
    if (!std::filesystem::exists(report, existsError)) {
        throw ApplicationAcceptanceError::launchFailed("acceptance report was not written",
                                                       ApplicationAcceptanceError::LaunchFailure::childEndedSilently);
    }
    return Json::read<VisibleApplicationState>(Json::parse(ApplicationAcceptanceReportWriter::readFile(report)));
}
