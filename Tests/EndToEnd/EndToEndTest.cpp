/*
 * Gives each test an environment confined to its own folder, then starts a child program from it
 * and hands back what the child left. A child starts either through the acceptance harness, which
 * returns the reported state or throws, or as a plain QProcess, whose exit and standard error are
 * collected here. SetUp has to come first, because both ways build on the process environment it
 * leaves. The helpers that expect a failure record a test failure when none comes, yet still
 * return a value.
 */
#include "EndToEnd/EndToEndTest.h"

#include "Platform/Json.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

namespace {

// The last argument makes setenv replace a value already there, so neither the person's own
// folders nor an earlier test's survive.
void setVariable(const char* name, const std::filesystem::path& value) {
    ::setenv(name, value.c_str(), 1);
}

} // namespace

void EndToEndTest::SetUp() {
    RuntimeTest::SetUp();
    for (const char* name : {"home", "config", "data", "cache", "runtime"}) {
        std::filesystem::create_directories(folder() / name);
    }
    // Qt wants its runtime folder private.
    ::chmod((folder() / "runtime").c_str(), 0700);
    // These variables belong to the whole process and outlast the test, so the next SetUp has to
    // point them at its own folder again.
    setVariable("HOME", folder() / "home");
    setVariable("XDG_CONFIG_HOME", folder() / "config");
    setVariable("XDG_DATA_HOME", folder() / "data");
    setVariable("XDG_CACHE_HOME", folder() / "cache");
    setVariable("XDG_RUNTIME_DIR", folder() / "runtime");
    ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MORROWLEAF_TEST_SCREEN_CONFIGURATION, 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // getenv gives null for an unset variable. The text is copied into a string first, since
    // setenv may invalidate the pointer.
    const char* undefined = std::getenv("UBSAN_OPTIONS");
    std::string options = undefined != nullptr ? undefined : "";
    // Options already set are kept: "print_stacktrace=1" becomes
    // "print_stacktrace=1:halt_on_error=1". A later test in the same process finds the option
    // present and adds nothing.
    if (options.find("halt_on_error=1") == std::string::npos) {
        options += options.empty() ? "halt_on_error=1" : ":halt_on_error=1";
        ::setenv("UBSAN_OPTIONS", options.c_str(), 1);
    }
    // Values left by the surrounding shell would otherwise reach the children; runByHand puts back
    // just those its caller asks for.
    for (const char* name : {"MORROWLEAF_ACCEPTANCE_CONFIGURATION", "MORROWLEAF_ACCEPTANCE_REPORT",
                             "MORROWLEAF_ACCEPTANCE_CONTROLS", "MORROWLEAF_ACCEPTANCE_INTERACTIONS",
                             "MORROWLEAF_EXIT_AFTER_FIRST_FRAME", "MORROWLEAF_FIRST_FRAME_SCREENSHOT"}) {
        ::unsetenv(name);
    }
}

ApplicationConfiguration EndToEndTest::childConfiguration() const {
    ApplicationConfiguration result = configuration();
    // Read at the time of the call, so a test that moves `now` has to do so before asking for the
    // configuration.
    result.currentInstant = now;
    return result;
}

VisibleApplicationState EndToEndTest::launch(const std::filesystem::path& executable, const std::string& reportName,
                                             const std::vector<std::string>& controlLabels,
                                             const std::vector<ApplicationAcceptanceInteraction>& interactions,
                                             double timeout) const {
    return ApplicationAcceptanceHarness::launchCompleteApplication(childConfiguration(), executable, reportName,
                                                                   controlLabels, interactions, timeout);
}

// ADD_FAILURE records a failure without leaving the function, so a launch that goes wrong in the
// wrong way still runs on to the return at the end.
ApplicationAcceptanceError
EndToEndTest::launchFailure(const std::filesystem::path& executable, const std::string& reportName,
                            const std::vector<std::string>& controlLabels,
                            const std::vector<ApplicationAcceptanceInteraction>& interactions, double timeout) const {
    try {
        launch(executable, reportName, controlLabels, interactions, timeout);
        ADD_FAILURE() << "The launch succeeded";
    } catch (const ApplicationAcceptanceError& error) {
        // Handlers are tried in order, so an acceptance error is returned with its case intact
        // before the general handler can take it.
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "Another error: " << error.what();
    }
    // A placeholder for the caller to inspect; the test has already been marked as failed by then.
    return ApplicationAcceptanceError::launchFailed("");
}

VisibleApplicationState EndToEndTest::run(const std::vector<ApplicationAcceptanceInteraction>& script,
                                          const ApplicationConfiguration& configuration) const {
    return ApplicationAcceptanceHarness::launchCompleteApplication(
        configuration, program(), std::string(scriptReportName), {}, script, launchTimeout);
}

// The exception is checked only for its case; the text comes from the file "script.json.error".
// That file is looked for in output(), so a configuration passed in must keep that folder as its
// output directory.
std::string EndToEndTest::failure(const std::vector<ApplicationAcceptanceInteraction>& script,
                                  const ApplicationConfiguration& configuration) const {
    try {
        run(script, configuration);
        ADD_FAILURE() << "The script succeeded";
    } catch (const ApplicationAcceptanceError& error) {
        EXPECT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchFailed) << error.what();
    }
    // If the file was not written this is an empty string, which then shows up as a mismatch in
    // the caller's comparison.
    return readText(output() / (std::string(scriptReportName) + ".error"));
}

std::filesystem::path EndToEndTest::writeConfiguration(const ApplicationConfiguration& configuration) const {
    const std::filesystem::path file = folder() / "by-hand-configuration.json";
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before a child can be told to read it. A second call overwrites the first one's file.
    std::ofstream(file) << Json::pretty(nlohmann::json(configuration));
    return file;
}

EndToEndTest::ByHand EndToEndTest::runByHand(const std::optional<std::string>& reportName,
                                             const std::filesystem::path& configurationFile,
                                             const std::optional<std::string>& controls,
                                             const std::optional<std::string>& interactions,
                                             const std::map<std::string, std::string>& variables,
                                             const std::vector<std::string>& startedUnder) const {
    // A copy, so the insertions below reach this child and leave the test's own environment alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                       QString::fromStdString(configurationFile.string()));
    // An empty optional leaves the variable unset, whereas an empty string sets it to an empty
    // value.
    if (reportName) {
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_REPORT"), QString::fromStdString(*reportName));
    }
    if (controls) {
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONTROLS"), QString::fromStdString(*controls));
    }
    if (interactions) {
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_INTERACTIONS"), QString::fromStdString(*interactions));
    }
    // These go in last, so an entry with the name of an acceptance variable replaces the value
    // given above.
    for (const auto& [name, value] : variables) {
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    if (startedUnder.empty()) {
        process.start(QString::fromStdString(program().string()), {});
    } else {
        // The first element is the command and the program comes after its arguments: {"wrapper",
        // "-x"} starts `wrapper -x <program>`.
        QStringList arguments;
        for (std::size_t index = 1; index < startedUnder.size(); ++index) {
            arguments.push_back(QString::fromStdString(startedUnder[index]));
        }
        arguments.push_back(QString::fromStdString(program().string()));
        process.start(QString::fromStdString(startedUnder.front()), arguments);
    }
    ByHand result;
    // The timeout is in seconds and Qt wants milliseconds. After the kill a second, bounded wait
    // collects the ended child, so the result can still carry its standard error.
    if (!process.waitForFinished(static_cast<int>(launchTimeout * 1000))) {
        process.kill();
        process.waitForFinished(10000);
        ADD_FAILURE() << "The program did not end";
    }
    // The exit code means something only when this is false.
    result.crashed = process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardError = process.readAllStandardError().toStdString();
    return result;
}

std::vector<std::string> EndToEndTest::launcherLeftovers() const {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code given, a missing output folder yields an empty list instead of an
    // exception. The order of the entries is unspecified, so callers must not depend on it.
    for (const auto& entry : std::filesystem::directory_iterator(output(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("launch-configuration-") || name.starts_with("launch-stderr-")) {
            names.push_back(name);
        }
    }
    return names;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string EndToEndTest::readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
