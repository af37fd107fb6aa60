#pragma once

#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/ApplicationAcceptanceHarness.h"
#include "Support/RuntimeTestSupport.h"

#include <QProcess>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Runs a program as a test driver does: through the launcher, or by hand with the acceptance variables set. Every
// child gets folders of its own (home, configuration, data, runtime) under the test's folder, the offscreen platform
// with a 1920 × 1080 screen, and undefined behaviour halting it. The launcher's children inherit all of that from
// this process's environment, which each test sets afresh.
class EndToEndTest : public RuntimeTest {
protected:
    // How long one launch of the program may take; the test's own timeout is more than twice this.
    static constexpr double launchTimeout = MORROWLEAF_END_TO_END_LAUNCH_TIMEOUT;

    void SetUp() override;

    static std::filesystem::path program() { return MORROWLEAF_PROGRAM; }
    static std::filesystem::path stub() { return MORROWLEAF_ACCEPTANCE_STUB; }
    std::filesystem::path output() const { return folder() / "Output"; }

    // The configuration the children start with: today fixed on 10 March 2026, and the test's clock.
    ApplicationConfiguration childConfiguration() const;

    VisibleApplicationState launch(const std::filesystem::path& executable, const std::string& reportName,
                                   const std::vector<std::string>& controlLabels = {},
                                   const std::vector<ApplicationAcceptanceInteraction>& interactions = {},
                                   double timeout = launchTimeout) const;
    // The launcher's error; a failed test when the launch succeeds or throws something else.
    ApplicationAcceptanceError launchFailure(const std::filesystem::path& executable, const std::string& reportName,
                                             const std::vector<std::string>& controlLabels = {},
                                             const std::vector<ApplicationAcceptanceInteraction>& interactions = {},
                                             double timeout = launchTimeout) const;

    // A script run by the built program through the launcher, read back from its report, `scriptReportName`.
    static constexpr std::string_view scriptReportName = "script.json";
    VisibleApplicationState run(const std::vector<ApplicationAcceptanceInteraction>& script,
                                const ApplicationConfiguration& configuration) const;
    VisibleApplicationState run(const std::vector<ApplicationAcceptanceInteraction>& script) const {
        return run(script, childConfiguration());
    }
    // The failure text written beside the report of a script that must fail.
    std::string failure(const std::vector<ApplicationAcceptanceInteraction>& script,
                        const ApplicationConfiguration& configuration) const;
    std::string failure(const std::vector<ApplicationAcceptanceInteraction>& script) const {
        return failure(script, childConfiguration());
    }

    // The program started by hand with the report name and the configuration file given (the list variables only
    // when set) and `variables` added to its environment, to its end; under the command `startedUnder` when given
    // (which runs the program named after it).
    struct ByHand {
        int exitCode = -1;
        bool crashed = false;
        std::string standardError;
    };
    ByHand runByHand(const std::optional<std::string>& reportName, const std::filesystem::path& configurationFile,
                     const std::optional<std::string>& controls = std::nullopt,
                     const std::optional<std::string>& interactions = std::nullopt,
                     const std::map<std::string, std::string>& variables = {},
                     const std::vector<std::string>& startedUnder = {}) const;
    // Writes the child configuration where the program started by hand reads it.
    std::filesystem::path writeConfiguration(const ApplicationConfiguration& configuration) const;

    // The launcher's temporary files left in the output folder.
    std::vector<std::string> launcherLeftovers() const;
    static std::string readText(const std::filesystem::path& path);
};
