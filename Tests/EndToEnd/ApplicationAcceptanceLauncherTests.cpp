#include "EndToEnd/EndToEndTest.h"
#include "Platform/Json.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace {

using testing::IsEmpty;
using Interaction = ApplicationAcceptanceInteraction;

// The launcher against a stand-in program that crashes, fails, hangs or stays silent as the test asks.
class ApplicationAcceptanceLauncherTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        std::filesystem::create_directories(state());
        ::setenv("ACCEPTANCE_STUB_STATE", state().c_str(), 1);
    }

    std::filesystem::path state() const { return folder() / "stub"; }

    void mode(const char* name) const { ::setenv("ACCEPTANCE_STUB_MODE", name, 1); }

    // The stand-in's report: a real state, written by the in-process harness under another folder.
    VisibleApplicationState prepareReport() const {
        ApplicationConfiguration config = configuration();
        config.outputDirectory = folder() / "Prepared";
        auto harness = ApplicationAcceptanceHarness::launch(config, [this] { return now; });
        const std::filesystem::path file = harness.writeReport("prepared.json");
        harness.close();
        ::setenv("ACCEPTANCE_STUB_REPORT", file.c_str(), 1);
        return Json::read<VisibleApplicationState>(Json::parse(readText(file)));
    }

    int starts() const { return std::atoi(readText(state() / "starts").c_str()); }
    nlohmann::json given(int start) const {
        return nlohmann::json::parse(readText(state() / ("given-" + std::to_string(start) + ".json")));
    }
};

TEST_F(ApplicationAcceptanceLauncherTest, TheChildGetsTheFourVariablesAndNoArgumentsAndNothingTemporaryStays) {
    const VisibleApplicationState prepared = prepareReport();
    mode("report");
    const VisibleApplicationState report =
        launch(stub(), "report.json", {"Today", "参加匿名使用改进"}, {Interaction::PressEscape{}});

    EXPECT_EQ(report, prepared);
    EXPECT_EQ(starts(), 1);
    const nlohmann::json seen = given(1);
    EXPECT_EQ(seen["arguments"], 0);
    EXPECT_EQ(seen["configurationExists"], true);
    EXPECT_EQ(seen["report"], "report.json");
    EXPECT_EQ(seen["controls"], R"(["Today","参加匿名使用改进"])");
    EXPECT_EQ(seen["interactions"], R"([{"pressEscape":{}}])");
    // The configuration lay in the output folder while the child ran, and is gone with the log.
    const std::filesystem::path configurationFile = seen["configuration"].get<std::string>();
    EXPECT_EQ(configurationFile.parent_path(), output());
    EXPECT_FALSE(std::filesystem::exists(configurationFile));
    EXPECT_THAT(launcherLeftovers(), IsEmpty());
}

TEST_F(ApplicationAcceptanceLauncherTest, AFailedChildReportsItsStatusItsStandardErrorAndItsFailureText) {
    mode("fail");
    const ApplicationAcceptanceError error = launchFailure(stub(), "report.json");
    const std::string failure =
        "Acceptance phase: interactions\nUnable to write acceptance report: the stub's own failure\n";
    EXPECT_EQ(error,
              ApplicationAcceptanceError::launchFailed("status 3, reason 1: The stub could not go on.\n" + failure));
    // Not a failure to start: no second attempt, and the failure text stays for whoever looks.
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(readText(output() / "report.json.error"), failure);
    EXPECT_THAT(launcherLeftovers(), IsEmpty());
}

TEST_F(ApplicationAcceptanceLauncherTest, ACrashOrAMissingReportIsRetriedOnceOnlyWhenTheScriptMayBeRepeated) {
    struct Case {
        const char* mode;
        std::vector<std::string> controls;
        std::vector<Interaction> interactions;
        std::string failure;
        int starts;
    };
    const std::string crash = "status 5, reason 2: ";
    const std::string silent = "acceptance report was not written";
    const Case cases[] = {
        {"crash", {"Next month"}, {Interaction::SetCompletionLevel{"Read", CompletionLevel::complete}}, crash, 2},
        {"crash", {}, {Interaction::SaveSharePNG{"month.png"}}, crash, 1},
        {"silent", {}, {Interaction::ClearHistoryThroughSettings{}}, silent, 2},
        {"silent", {"暂不参加"}, {}, silent, 1},
        {"silent", {}, {Interaction::ActivateControl{"参加匿名使用改进"}}, silent, 1},
        {"silent", {}, {Interaction::CreateActivityPreset{"Read", "#9B8ED0"}}, silent, 1},
        {"silent", {}, {Interaction::ConfirmActivityPresetDeletion{}}, silent, 1},
    };
    for (const Case& item : cases) {
        std::filesystem::remove(state() / "starts");
        mode(item.mode);
        const ApplicationAcceptanceError error = launchFailure(stub(), "report.json", item.controls, item.interactions);
        EXPECT_EQ(error, ApplicationAcceptanceError::launchFailed(
                             item.failure, ApplicationAcceptanceError::LaunchFailure::childEndedSilently))
            << item.mode;
        EXPECT_EQ(starts(), item.starts) << item.mode << " " << item.controls.size();
    }
    EXPECT_THAT(launcherLeftovers(), IsEmpty());
}

TEST_F(ApplicationAcceptanceLauncherTest, AFirstScreenThatNeverCameIsRetriedOnceWhateverTheScript) {
    const VisibleApplicationState prepared = prepareReport();
    mode("first-screen-once");
    const VisibleApplicationState report = launch(stub(), "report.json", {"暂不参加"});
    EXPECT_EQ(report, prepared);
    EXPECT_EQ(starts(), 2);
    // The second attempt began without the first one's failure text.
    EXPECT_FALSE(std::filesystem::exists(output() / "report.json.error"));
}

// Sets the request to end aside for as long as it lives; a child started meanwhile is born ignoring it, since an
// ignored signal stays ignored across a program's start.
class IgnoredTermination {
public:
    IgnoredTermination() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGTERM, &ignore, &m_previous);
    }
    ~IgnoredTermination() { ::sigaction(SIGTERM, &m_previous, nullptr); }
    IgnoredTermination(const IgnoredTermination&) = delete;
    IgnoredTermination& operator=(const IgnoredTermination&) = delete;

private:
    struct sigaction m_previous {};
};

TEST_F(ApplicationAcceptanceLauncherTest, AChildThatIgnoresTheRequestToEndIsKilled) {
    mode("hang");
    const auto started = std::chrono::steady_clock::now();
    ApplicationAcceptanceError error = ApplicationAcceptanceError::launchFailed("");
    {
        // However slowly the child gets going, it ignores the request from its first instruction on.
        const IgnoredTermination ignored;
        error = launchFailure(stub(), "report.json", {}, {}, 0.5);
    }
    EXPECT_EQ(error, ApplicationAcceptanceError::launchTimedOut());
    // It was asked to end, given its grace, and then killed: only the kill can have ended it.
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::duration<double>(0.5 + ApplicationAcceptanceHarness::launchTerminationGraceSeconds));
    // Never started again; a child that got as far as saying so was ignoring the request and is gone.
    EXPECT_LE(starts(), 1);
    if (std::filesystem::exists(state() / "hang-ready.json")) {
        const nlohmann::json ready = nlohmann::json::parse(readText(state() / "hang-ready.json"));
        EXPECT_EQ(ready["ignoring"], true);
        EXPECT_EQ(::kill(ready["pid"].get<pid_t>(), 0), -1);
    }
    EXPECT_THAT(launcherLeftovers(), IsEmpty());
}

} // namespace
