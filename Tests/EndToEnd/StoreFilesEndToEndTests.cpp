#include "Acceptance/AcceptanceDebugText.h"
#include "EndToEnd/EndToEndTest.h"
#include "Support/HookNotices.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sys/inotify.h>
#include <unistd.h>

// What the built program does with the files of its store: no image or report it writes replaces them, and a store
// whose -wal has no index beside it is looked at where it lies, with no copy anywhere.

namespace {

using Interaction = ApplicationAcceptanceInteraction;
namespace fs = std::filesystem;

struct Destination {
    const char* name;
    // The output folder: the store's own, or a link to it.
    bool throughLink;
    // The month image's file name, or absent when the report is the file.
    std::optional<std::string> imageName;
    // The report's name.
    std::string reportName;
    // A name in the output folder to link to the store file before the run.
    std::optional<std::string> hardLink;
};

void PrintTo(const Destination& destination, std::ostream* stream) {
    *stream << destination.name;
}

class StoreFilesEndToEndTest : public EndToEndTest, public testing::WithParamInterface<Destination> {
protected:
    // A day whose month image the preview makes promptly, as the saving tests use.
    ApplicationConfiguration september() {
        now = noonOf(2026, 9, 14);
        ApplicationConfiguration result = configuration(gregorianDay(2026, 9, 14));
        result.currentInstant = now;
        return result;
    }

    static std::vector<std::string> activityNames(const VisibleApplicationState& state) {
        std::vector<std::string> names;
        for (const VisibleActivityPreset& preset : state.activityPresets) {
            names.push_back(preset.name);
        }
        return names;
    }
};

// Saved over the store or one of SQLite's files beside it, the month image or the report would destroy what the store
// holds (its -wal holds every change since the last checkpoint). The write is refused, the run fails with a text that
// says why instead of ending well, and the next start finds every change.
TEST_P(StoreFilesEndToEndTest, AnImageOrReportOverTheStoreIsRefusedAndTheStoreKeepsEveryChange) {
    const Destination& destination = GetParam();
    ApplicationConfiguration configuration = september();
    fs::create_directories(configuration.storeURL.parent_path());
    configuration.outputDirectory = configuration.storeURL.parent_path();
    if (destination.throughLink) {
        configuration.outputDirectory = folder() / "Link";
        fs::create_directory_symlink(configuration.storeURL.parent_path(), configuration.outputDirectory);
    }
    std::vector<Interaction> script = {Interaction::ActivateControl{"Activities"},
                                       Interaction::CreateActivityPreset{"Run", "#9B8ED0"}};
    if (destination.imageName) {
        script.push_back(Interaction::ActivateControl{"Calendar"});
        script.push_back(Interaction::ActivateControl{"Share month image"});
        script.push_back(Interaction::SaveSharePNG{*destination.imageName});
    }
    if (destination.hardLink) {
        // Made once the store exists: the run's first steps create it, so the link is made by a run of its own.
        launch(program(), "seed.json");
        fs::create_hard_link(configuration.storeURL, configuration.outputDirectory / *destination.hardLink);
    }

    // Started by hand: the launcher would first remove a stale report, the store itself when it is named so.
    const nlohmann::json interactions = script;
    const ByHand refused =
        runByHand(destination.reportName, writeConfiguration(configuration), std::nullopt, interactions.dump());
    EXPECT_FALSE(refused.crashed);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.standardError.find("it is a file of the open store"), std::string::npos) << refused.standardError;
    if (destination.hardLink) {
        EXPECT_TRUE(fs::equivalent(configuration.storeURL, configuration.outputDirectory / *destination.hardLink));
    }

    ApplicationConfiguration next = september();
    const VisibleApplicationState reopened = ApplicationAcceptanceHarness::launchCompleteApplication(
        next, program(), "reopened.json", {}, {}, launchTimeout);
    EXPECT_EQ(activityNames(reopened), std::vector<std::string>{"Run"});
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, StoreFilesEndToEndTest,
    testing::Values(Destination{"ImageAsTheLog", false, "Morrowleaf.store-wal", "script.json", std::nullopt},
                    Destination{"ImageAsTheStoreThroughALinkedFolder", true, "Morrowleaf.store", "script.json",
                                std::nullopt},
                    Destination{"ImageAsTheJournalThroughALinkedFolder", true, "Morrowleaf.store-journal",
                                "script.json", std::nullopt},
                    Destination{"ImageAsAHardLinkToTheStore", false, "alias.png", "script.json", "alias.png"},
                    Destination{"ReportAsTheStore", false, std::nullopt, "Morrowleaf.store", std::nullopt}),
    [](const testing::TestParamInfo<Destination>& parameter) { return std::string(parameter.param.name); });

// A test driver that names the report after the store, in the store's folder: the launcher takes the store for no
// stale report to clear, the program refuses to write over it, and the store keeps every change.
TEST_F(StoreFilesEndToEndTest, TheLauncherNeverRemovesTheStoreAsAStaleReport) {
    ApplicationConfiguration configuration = september();
    configuration.outputDirectory = configuration.storeURL.parent_path();
    run({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#9B8ED0"}},
        configuration);
    const std::string storeName = configuration.storeURL.filename().string();
    try {
        ApplicationAcceptanceHarness::launchCompleteApplication(configuration, program(), storeName, {}, {},
                                                                launchTimeout);
        ADD_FAILURE() << "The launch succeeded";
    } catch (const ApplicationAcceptanceError& error) {
        EXPECT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchFailed) << error.what();
        EXPECT_NE(std::string(error.what()).find("it is a file of the open store"), std::string::npos) << error.what();
    }

    const VisibleApplicationState reopened = ApplicationAcceptanceHarness::launchCompleteApplication(
        september(), program(), "reopened.json", {}, {}, launchTimeout);
    EXPECT_EQ(activityNames(reopened), std::vector<std::string>{"Run"});
}

class StoreReplacedEndToEndTest : public StoreFilesEndToEndTest {
protected:
    // Whether the process is stopped by a signal: the state letter after the command in /proc/<pid>/stat.
    static bool isStopped(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = line.rfind(')');
        return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
    }

    // Runs the script by hand with the report "script.json" in `configuration`'s output folder. The program is
    // stopped inside the month image's write (the script's first save) while the test replaces its store file by a
    // copy, and goes on from there; it must end with a failure, its text beside the report.
    void runReplacingTheStoreAtTheImageWrite(const ApplicationConfiguration& configuration,
                                             const std::vector<Interaction>& script) {
        HookNotices notices(folder() / "notices", MORROWLEAF_PRELOADED_HOOKS);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                           QString::fromStdString(writeConfiguration(configuration).string()));
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_REPORT"), QStringLiteral("script.json"));
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_INTERACTIONS"),
                           QString::fromStdString(nlohmann::json(script).dump()));
        for (const auto& [variable, value] :
             notices.environment(environment.value(QStringLiteral("ASAN_OPTIONS")).toStdString(),
                                 {{"MORROWLEAF_TEST_STOPPED_SYNC_FOLDER", configuration.outputDirectory.string()}})) {
            environment.insert(QString::fromStdString(variable), QString::fromStdString(value));
        }
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromStdString(EndToEndTest::program().string()), {});
        ASSERT_TRUE(program.waitForStarted(10000));

        const std::optional<std::string> stopped = notices.nextLine(
            [&] { return program.waitForFinished(0); }, std::chrono::seconds(static_cast<int>(2 * launchTimeout)));
        ASSERT_TRUE(stopped.has_value()) << "the program never reached the month image's write";
        ASSERT_TRUE(stopped->starts_with("stopped ")) << *stopped;
        // The notice comes just before the stop: a continue sent earlier would be lost.
        const pid_t pid = static_cast<pid_t>(program.processId());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(launchTimeout));
        while (!isStopped(pid)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the program never stopped";
            ASSERT_FALSE(program.waitForFinished(10)) << "the program ended instead of stopping";
        }
        const fs::path replacement = configuration.storeURL.string() + ".replacement";
        fs::copy_file(configuration.storeURL, replacement);
        fs::rename(replacement, configuration.storeURL);
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        ASSERT_TRUE(program.waitForFinished(static_cast<int>(2 * launchTimeout * 1000)));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(program.exitCode(), 0);
    }

    // The script's first steps: an activity, then its month image saved, where the store is replaced.
    static std::vector<Interaction> savingTheMonthImage() {
        return {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#9B8ED0"},
                Interaction::ActivateControl{"Calendar"}, Interaction::ActivateControl{"Share month image"},
                Interaction::SaveSharePNG{"month.png"}};
    }

    static std::string interactionFailure(const Interaction& step, const std::string& error) {
        return "Acceptance phase: interactions\nUnable to write acceptance report: "
               "MorrowleafKit.AcceptanceAccessibilityError.interactionFailed(" +
               AcceptanceDebugText::quoted(step.debugDescription()) + ", " + AcceptanceDebugText::quoted(error) + ")\n";
    }

    static inline const std::string storeMoved =
        "MorrowleafKit.ModelStoreError.storeMoved(" +
        AcceptanceDebugText::quoted("Saving the store failed: the store's file was deleted or replaced while it was "
                                    "open; nothing was written") +
        ")";
};

// The store file replaced by another while a script runs: the next change fails its step with the error the store
// threw, by its type, case and message, never with the alert the person reads. The program is stopped inside the
// month image's write, between two steps, while the test replaces the store.
TEST_F(StoreReplacedEndToEndTest, TheNextChangeFailsItsStepWithTheStoresError) {
    ApplicationConfiguration configuration = september();
    fs::create_directories(output());
    configuration.outputDirectory = fs::canonical(output());
    const Interaction refused = Interaction::CreateActivityPreset{"Walk", "#0000AA"};
    std::vector<Interaction> script = savingTheMonthImage();
    script.insert(script.end(), {Interaction::ActivateControl{"Activities"}, refused});
    runReplacingTheStoreAtTheImageWrite(configuration, script);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(readText(configuration.outputDirectory / "script.json.error"), interactionFailure(refused, storeMoved));
}

// A refusal belongs to the step that met it: a step that passes although the store refused its change (a press whose
// effect the step does not wait for) leaves nothing behind, and a later step fails with its own error.
TEST_F(StoreReplacedEndToEndTest, ALaterStepFailsWithItsOwnErrorAfterAnEarlierRefusal) {
    ApplicationConfiguration configuration = september();
    fs::create_directories(output());
    configuration.outputDirectory = fs::canonical(output());
    const Interaction missing = Interaction::ActivateControl{"Nowhere"};
    std::vector<Interaction> script = savingTheMonthImage();
    // The press records the day, which the replaced store refuses; the step itself only presses.
    script.insert(script.end(), {Interaction::ActivateCalendarDate{gregorianDay(2026, 9, 14)},
                                 Interaction::ActivateControl{"Complete, Run"}, missing});
    runReplacingTheStoreAtTheImageWrite(configuration, script);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(readText(configuration.outputDirectory / "script.json.error"),
              interactionFailure(missing, R"(MorrowleafKit.ApplicationAcceptanceError.controlNotFound("Nowhere"))"));
}

class StoreInspectionEndToEndTest : public StoreFilesEndToEndTest {};

// A store left with its -wal but no index (a copy made while it was open, a killed program's files taken elsewhere) is
// judged before anything writes to it. It is read where it lies: nothing is made in the temporary folder, where every
// user could read a copy and a killed program would leave it for good, and its changes are all there.
TEST_F(StoreInspectionEndToEndTest, AStoreWithALogButNoIndexIsReadWhereItLies) {
    ApplicationConfiguration configuration = september();
    // A run that ends with a share step ends the process at once: the store keeps its -wal with the new activity.
    run({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#9B8ED0"},
         Interaction::ActivateControl{"Calendar"}, Interaction::ActivateControl{"Share month image"},
         Interaction::SaveSharePNG{"month.png"}},
        configuration);
    const fs::path log = configuration.storeURL.string() + "-wal";
    ASSERT_TRUE(fs::exists(log));
    ASSERT_GT(fs::file_size(log), 0u);
    fs::remove(configuration.storeURL.string() + "-shm");

    const fs::path temporary = folder() / "tmp";
    fs::create_directories(temporary);
    const char* previous = std::getenv("TMPDIR");
    const std::optional<std::string> previousValue = previous != nullptr ? std::optional(previous) : std::nullopt;
    ::setenv("TMPDIR", temporary.c_str(), 1);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, temporary.c_str(), IN_CREATE | IN_MOVED_TO), 0);

    const VisibleApplicationState state = ApplicationAcceptanceHarness::launchCompleteApplication(
        configuration, program(), "inspected.json", {}, {}, launchTimeout);
    EXPECT_EQ(activityNames(state), std::vector<std::string>{"Run"});

    std::vector<std::string> made;
    alignas(inotify_event) char events[4096];
    for (ssize_t count = 0; (count = ::read(watch, events, sizeof events)) > 0;) {
        for (ssize_t offset = 0; offset < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
            made.emplace_back(event->len > 0 ? event->name : "");
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    if (previousValue) {
        ::setenv("TMPDIR", previousValue->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(made, std::vector<std::string>{});
}

} // namespace
