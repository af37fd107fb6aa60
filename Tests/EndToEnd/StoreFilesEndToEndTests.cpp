#include "Acceptance/AcceptanceDebugText.h"
#include "EndToEnd/EndToEndTest.h"
#include "Platform/Uuid.h"
#include "Support/FileBytes.h"
#include "Support/HookNotices.h"
#include "Support/SqliteFile.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// What the built program does with the files of its store, and of any SQLite database: no image or report it writes
// replaces them, even when they take the name during the write; a store whose -wal has no index beside it is looked at
// where it lies, with no copy anywhere; and a store moved, copied or put back after a copy of the program ended without
// closing it opens with every change, and never with a -wal that is not its own.

namespace {

using Interaction = ApplicationAcceptanceInteraction;
namespace fs = std::filesystem;

// How a path to the store's folder, or to the store, is spelled. The kernel follows "Up/lnk/.." to the folder above
// the link's target, the test's own folder, where the text alone would say "Up".
enum class Spelling {
    plain,
    // Through a link to the store's folder.
    linkedFolder,
    // "<folder>/Up/lnk/../Morrowleaf", lnk a link to a sibling of the store's folder.
    throughLinkAndUp,
    // For the store: a link "Links/Morrowleaf.store" to the file "Morrowleaf/real.db", beside which SQLite keeps its
    // journals.
    linkToTheFile,
};

// What writes the file.
enum class Writer { monthImage, report, firstFrame };

struct Destination {
    const char* name;
    Spelling store;
    Spelling output;
    Writer writer;
    // The file's name in the output folder.
    std::string fileName;
    // Made a hard link to the store before the run.
    bool hardLink = false;
};

void PrintTo(const Destination& destination, std::ostream* stream) {
    *stream << destination.name;
}

class StoreFilesTest : public EndToEndTest {
protected:
    // A day whose month image the preview makes promptly, as the saving tests use.
    ApplicationConfiguration september() {
        now = noonOf(2026, 9, 14);
        ApplicationConfiguration result = configuration(gregorianDay(2026, 9, 14));
        result.currentInstant = now;
        return result;
    }

    // The store's folder, or the store, as `spelling` spells it; the links are made here.
    fs::path spelled(Spelling spelling, const fs::path& storeFolder) const {
        switch (spelling) {
        case Spelling::plain:
            return storeFolder;
        case Spelling::linkedFolder:
            if (!fs::exists(folder() / "Link")) {
                fs::create_directory_symlink(storeFolder, folder() / "Link");
            }
            return folder() / "Link";
        case Spelling::throughLinkAndUp:
            if (!fs::exists(folder() / "Up" / "lnk")) {
                fs::create_directories(folder() / "Up");
                fs::create_directories(folder() / "Sibling");
                fs::create_directory_symlink(folder() / "Sibling", folder() / "Up" / "lnk");
            }
            return folder() / "Up" / "lnk" / ".." / storeFolder.filename();
        case Spelling::linkToTheFile:
            break;
        }
        return storeFolder;
    }

    static std::vector<std::string> activityNames(const VisibleApplicationState& state) {
        std::vector<std::string> names;
        for (const VisibleActivityPreset& preset : state.activityPresets) {
            names.push_back(preset.name);
        }
        return names;
    }

    // Whether the process is stopped by a signal: the state letter after the command in /proc/<pid>/stat.
    static bool isStopped(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t end = line.rfind(')');
        return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
    }

    // Runs `script` on `configuration` (its output folder a canonical path), stopped inside its first write to the
    // output folder (the first month image's) while `whileStopped` changes the store; the program's exit status.
    int runStoppedInTheFirstWrite(const ApplicationConfiguration& configuration, const std::vector<Interaction>& script,
                                  const std::function<void()>& whileStopped) {
        return runStopped(configuration, script,
                          {{"MORROWLEAF_TEST_STOPPED_SYNC_FOLDER", configuration.outputDirectory.string()}},
                          whileStopped);
    }

    // What becomes of a stopped program once the test has acted: it goes on, or it is killed where it stands.
    enum class AfterTheStop { goesOn, killed };

    // Runs `script` on `configuration` with `hooks` preloaded, one of which stops the program; `whileStopped` acts
    // then. The program's exit status (-1 when it was killed).
    int runStopped(const ApplicationConfiguration& configuration, const std::vector<Interaction>& script,
                   const std::map<std::string, std::string>& hooks, const std::function<void()>& whileStopped,
                   AfterTheStop after = AfterTheStop::goesOn) {
        const nlohmann::json interactions = script;
        HookNotices notices(folder() / "notices", MORROWLEAF_PRELOADED_HOOKS);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                           QString::fromStdString(writeConfiguration(configuration).string()));
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_REPORT"), QStringLiteral("script.json"));
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_INTERACTIONS"),
                           QString::fromStdString(interactions.dump()));
        notices.load(environment, hooks);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QString::fromStdString(EndToEndTest::program().string()), {});
        EXPECT_TRUE(program.waitForStarted(10000));

        // Other hooks may tell of other things first.
        std::optional<std::string> stopped;
        do {
            stopped = notices.nextLine([&] { return program.waitForFinished(0); },
                                       std::chrono::seconds(static_cast<int>(2 * launchTimeout)));
        } while (stopped && !stopped->starts_with("stopped "));
        EXPECT_TRUE(stopped.has_value()) << "the program never stopped where the hooks stop it";
        if (!stopped) {
            return -1;
        }
        // The notice comes just before the stop: a continue sent earlier would be lost.
        const pid_t pid = static_cast<pid_t>(program.processId());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(launchTimeout));
        while (!isStopped(pid)) {
            if (std::chrono::steady_clock::now() >= deadline || program.waitForFinished(10)) {
                ADD_FAILURE() << "the program never stopped";
                return -1;
            }
        }
        whileStopped();
        EXPECT_EQ(::kill(pid, after == AfterTheStop::killed ? SIGKILL : SIGCONT), 0);
        EXPECT_TRUE(program.waitForFinished(static_cast<int>(2 * launchTimeout * 1000)));
        if (after == AfterTheStop::killed) {
            EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
            return -1;
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return program.exitCode();
    }

    // Runs `script` on `configuration` (its output folder a canonical path) and kills it in its first write to the
    // output folder (a month image's, or else its report's), with the merges of its -wal held: what it saved is in the
    // -wal beside the store's name, not in the file itself, as after a kill in the moment after a change.
    void runKilledWithItsChangesInTheLog(const ApplicationConfiguration& configuration,
                                         const std::vector<Interaction>& script) {
        EXPECT_EQ(runStopped(
                      configuration, script,
                      {{"MORROWLEAF_TEST_STOPPED_SYNC_FOLDER", configuration.outputDirectory.string()},
                       {"MORROWLEAF_TEST_HELD_MERGES", "busy"}},
                      [] {}, AfterTheStop::killed),
                  -1);
        ASSERT_GT(fs::file_size(configuration.storeURL.string() + "-wal"), 0u);
    }

    // Starts the program by hand on `configuration` to save under `fileName` in its output folder, with `writer`: the
    // month image and the report at the end of a script that begins with `steps`, the first frame's screenshot on an
    // ordinary start, which runs no script. Started by hand: the launcher would first remove a stale report, the store
    // itself when it is named so. With `hooks`, the preloaded hooks run in the program with those variables; a run
    // without /proc must show that they refused it a reopening there.
    ByHand save(Writer writer, const std::string& fileName, const ApplicationConfiguration& configuration,
                std::vector<Interaction> steps = {}, const std::map<std::string, std::string>& hooks = {}) const {
        std::vector<Interaction> script = std::move(steps);
        std::optional<std::string> reportName = "script.json";
        switch (writer) {
        case Writer::monthImage:
            script.push_back(Interaction::ActivateControl{"Calendar"});
            script.push_back(Interaction::ActivateControl{"Share month image"});
            script.push_back(Interaction::SaveSharePNG{fileName});
            break;
        case Writer::report:
            reportName = fileName;
            break;
        case Writer::firstFrame:
            reportName.reset();
            ::setenv("MORROWLEAF_FIRST_FRAME_SCREENSHOT", (configuration.outputDirectory / fileName).c_str(), 1);
            break;
        }
        const nlohmann::json interactions = script;
        std::optional<HookNotices> notices;
        std::map<std::string, std::string> variables;
        if (!hooks.empty()) {
            notices.emplace(folder() / "notices", MORROWLEAF_PRELOADED_HOOKS);
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            variables = notices->environment(sanitizer != nullptr ? sanitizer : "", hooks);
        }
        const ByHand result = runByHand(reportName, writeConfiguration(configuration), std::nullopt,
                                        reportName ? std::optional(interactions.dump()) : std::nullopt, variables);
        ::unsetenv("MORROWLEAF_FIRST_FRAME_SCREENSHOT");
        if (hooks.contains("MORROWLEAF_TEST_NO_PROC")) {
            EXPECT_TRUE(HookNotices::refusedProcReopening(notices->linesLeft()));
        }
        return result;
    }
};

class StoreFilesEndToEndTest : public StoreFilesTest, public testing::WithParamInterface<Destination> {};

// Saved over the store or one of SQLite's files beside it, the month image, the report or the first frame's screenshot
// would destroy what the store holds (its -wal holds every change since the last checkpoint), whether the path to it
// is spelled plainly, through a link or through "link/..", and whether the store is reached through a link to its
// file. The write is refused, the run fails with a text that says why instead of ending well, and the next start
// finds every change.
TEST_P(StoreFilesEndToEndTest, AFileOverTheStoreIsRefusedAndTheStoreKeepsEveryChange) {
    const Destination& destination = GetParam();
    ApplicationConfiguration configuration = september();
    const fs::path storeFolder = configuration.storeURL.parent_path();
    fs::create_directories(storeFolder);
    if (destination.store == Spelling::linkToTheFile) {
        fs::create_directories(folder() / "Links");
        fs::create_symlink(storeFolder / "real.db", folder() / "Links" / "Morrowleaf.store");
        configuration.storeURL = folder() / "Links" / "Morrowleaf.store";
    } else {
        configuration.storeURL = spelled(destination.store, storeFolder) / "Morrowleaf.store";
    }
    // The store holds an activity from an earlier run, and the run that writes adds one more.
    configuration.outputDirectory = output();
    run({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#9B8ED0"}},
        configuration);
    configuration.outputDirectory = spelled(destination.output, storeFolder);
    if (destination.hardLink) {
        fs::create_hard_link(storeFolder / "Morrowleaf.store", storeFolder / destination.fileName);
    }

    const ByHand refused =
        save(destination.writer, destination.fileName, configuration,
             {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Walk", "#0000AA"}});
    // An ordinary start that saves its first frame runs no script, and adds nothing.
    const std::vector<std::string> expected = destination.writer == Writer::firstFrame
                                                  ? std::vector<std::string>{"Run"}
                                                  : std::vector<std::string>{"Run", "Walk"};
    EXPECT_FALSE(refused.crashed);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.standardError.find("it is a file of the open store"), std::string::npos) << refused.standardError;
    if (destination.hardLink) {
        EXPECT_TRUE(fs::equivalent(storeFolder / "Morrowleaf.store", storeFolder / destination.fileName));
    }

    configuration.outputDirectory = output();
    const VisibleApplicationState reopened = ApplicationAcceptanceHarness::launchCompleteApplication(
        configuration, program(), "reopened.json", {}, {}, launchTimeout);
    EXPECT_EQ(activityNames(reopened), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, StoreFilesEndToEndTest,
    testing::Values(
        Destination{"ImageAsTheLog", Spelling::plain, Spelling::plain, Writer::monthImage, "Morrowleaf.store-wal"},
        Destination{"ImageAsTheStoreThroughALinkedFolder", Spelling::plain, Spelling::linkedFolder, Writer::monthImage,
                    "Morrowleaf.store"},
        Destination{"ImageAsTheJournalThroughALinkedFolder", Spelling::plain, Spelling::linkedFolder,
                    Writer::monthImage, "Morrowleaf.store-journal"},
        Destination{"ImageAsAHardLinkToTheStore", Spelling::plain, Spelling::plain, Writer::monthImage, "alias.png",
                    true},
        Destination{"ReportAsTheStore", Spelling::plain, Spelling::plain, Writer::report, "Morrowleaf.store"},
        Destination{"ReportAsTheStoreThroughLinkAndUp", Spelling::plain, Spelling::throughLinkAndUp, Writer::report,
                    "Morrowleaf.store"},
        Destination{"ImageAsTheLogThroughLinkAndUp", Spelling::plain, Spelling::throughLinkAndUp, Writer::monthImage,
                    "Morrowleaf.store-wal"},
        Destination{"ImageAsTheLogOfAStoreSpelledThroughLinkAndUp", Spelling::throughLinkAndUp, Spelling::plain,
                    Writer::monthImage, "Morrowleaf.store-wal"},
        Destination{"ImageAsTheLogBesideTheTargetOfALinkedStore", Spelling::linkToTheFile, Spelling::plain,
                    Writer::monthImage, "real.db-wal"},
        Destination{"FirstFrameAsTheStoreThroughLinkAndUp", Spelling::plain, Spelling::throughLinkAndUp,
                    Writer::firstFrame, "Morrowleaf.store"},
        Destination{"FirstFrameAsTheLogOfAStoreSpelledThroughLinkAndUp", Spelling::throughLinkAndUp, Spelling::plain,
                    Writer::firstFrame, "Morrowleaf.store-wal"}),
    [](const testing::TestParamInfo<Destination>& parameter) { return std::string(parameter.param.name); });

// The store's names are its own only in its folder: in another folder, while the store is open, the month image, the
// report and the first frame's screenshot are written under them like any other.
TEST_F(StoreFilesEndToEndTest, NamesLikeTheStoresAreWrittenInAnotherFolder) {
    ApplicationConfiguration configuration = september();
    configuration.outputDirectory = output();
    fs::create_directories(output());
    const std::string storeName = configuration.storeURL.filename().string();
    for (const auto& [writer, fileName] :
         std::vector<std::pair<Writer, std::string>>{{Writer::monthImage, storeName + "-wal"},
                                                     {Writer::report, storeName},
                                                     {Writer::firstFrame, storeName + "-shm"},
                                                     {Writer::monthImage, storeName + "-journal"}}) {
        SCOPED_TRACE(fileName);
        const ByHand saved = save(writer, fileName, configuration);
        EXPECT_EQ(saved.exitCode, 0) << saved.standardError;
        ASSERT_TRUE(fs::is_regular_file(output() / fileName));
        EXPECT_NE(fs::file_size(output() / fileName), 0u);
    }
    EXPECT_EQ(readText(configuration.storeURL).substr(0, 16), std::string("SQLite format 3\0", 16));
}

// What another program's SQLite database lies beside: held open by it, in WAL mode with its rows still in its -wal, or
// in rollback mode.
struct Beside {
    const char* name;
    Writer writer;
    // The file's name in the output folder, where the database is "notes.db".
    std::string fileName;
    bool writeAheadLog;
    // The reason the program gives.
    std::string said;
    // The report saved through the launcher, which first clears a stale report of that name.
    bool throughTheLauncher = false;
    // The preloaded hooks' variables, where the program runs without /proc or cannot read the files of the output
    // folder ("output" stands for that folder).
    std::map<std::string, std::string> hooks = {};
};

void PrintTo(const Beside& beside, std::ostream* stream) {
    *stream << beside.name;
}

class AnotherProgramsDatabaseEndToEndTest : public StoreFilesTest, public testing::WithParamInterface<Beside> {
protected:
    // The inodes of the database's files that exist, by name.
    std::map<std::string, ino_t> databaseFiles() const {
        std::map<std::string, ino_t> files;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            struct stat status {};
            if (::lstat((output() / (std::string("notes.db") + suffix)).c_str(), &status) == 0) {
                files[std::string("notes.db") + suffix] = status.st_ino;
            }
        }
        return files;
    }
};

// A database another program holds open (a plain SQLite connection of the test's) lies in the output folder. Saved over
// it or under one of its journals' names, the month image, the report or the first frame's screenshot would destroy
// what it holds, though no Quillory process has it open, and so would a program that could not read it (without /proc,
// or without read permission) and took it for no database. The write is refused with the reason, the run or the start
// fails, and the database keeps its files and every row. A database left under a temporary name by a killed write
// stays too, when the failure text written after the refusal clears such names.
TEST_P(AnotherProgramsDatabaseEndToEndTest, ASaveUnderItsNamesIsRefusedAndItKeepsEveryRow) {
    const Beside& beside = GetParam();
    ApplicationConfiguration configuration = september();
    fs::create_directories(output());
    configuration.outputDirectory = fs::canonical(output());
    HeldDatabase holder(output() / "notes.db", beside.writeAheadLog);
    const std::map<std::string, ino_t> before = databaseFiles();
    ASSERT_EQ(before.size(), beside.writeAheadLog ? 3u : 1u);
    const std::string stale = ".notes.db." + Uuid::random().uuidString() + ".tmp";
    { const HeldDatabase killedWrite(output() / stale, false); }
    std::map<std::string, std::string> hooks = beside.hooks;
    for (auto& [variable, value] : hooks) {
        if (value == "output") {
            value = configuration.outputDirectory.string();
        }
    }

    if (beside.throughTheLauncher) {
        try {
            ApplicationAcceptanceHarness::launchCompleteApplication(configuration, program(), beside.fileName, {}, {},
                                                                    launchTimeout);
            ADD_FAILURE() << "The launch succeeded";
        } catch (const ApplicationAcceptanceError& error) {
            EXPECT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchFailed) << error.what();
            EXPECT_NE(std::string(error.what()).find(beside.said), std::string::npos) << error.what();
        }
    } else {
        const ByHand refused = save(beside.writer, beside.fileName, configuration, {}, hooks);
        EXPECT_FALSE(refused.crashed);
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_NE(refused.standardError.find(beside.said), std::string::npos) << refused.standardError;
    }
    EXPECT_EQ(databaseFiles(), before);
    EXPECT_TRUE(fs::exists(output() / stale));
    holder.close();
    EXPECT_EQ(heldDatabaseContents(output() / "notes.db"), "3 rows, ok");
}

INSTANTIATE_TEST_SUITE_P(
    Beside, AnotherProgramsDatabaseEndToEndTest,
    testing::Values(Beside{"ImageAsTheDatabase", Writer::monthImage, "notes.db", true, "it is an SQLite database"},
                    Beside{"ReportAsItsLog", Writer::report, "notes.db-wal", true,
                           "it is named as the -wal file of the SQLite database notes.db beside it"},
                    Beside{"FirstFrameAsItsLogsIndex", Writer::firstFrame, "notes.db-shm", true,
                           "it is named as the -shm file of the SQLite database notes.db beside it"},
                    Beside{"ImageAsTheJournalOfADatabaseInRollbackMode", Writer::monthImage, "notes.db-journal", false,
                           "it is named as the -journal file of the SQLite database notes.db beside it"},
                    Beside{"FirstFrameAsADatabaseInRollbackMode", Writer::firstFrame, "notes.db", false,
                           "it is an SQLite database"},
                    Beside{"ReportAsTheDatabaseThroughTheLauncher", Writer::report, "notes.db", true,
                           "it is an SQLite database", true},
                    Beside{"ReportAsItsLogThroughTheLauncher", Writer::report, "notes.db-wal", true,
                           "it is named as the -wal file of the SQLite database notes.db beside it", true},
                    Beside{"ImageAsTheDatabaseWithoutProc",
                           Writer::monthImage,
                           "notes.db",
                           true,
                           "it is an SQLite database",
                           false,
                           {{"MORROWLEAF_TEST_NO_PROC", "1"}}},
                    Beside{"ReportAsItsLogWithoutProc",
                           Writer::report,
                           "notes.db-wal",
                           true,
                           "it is named as the -wal file of the SQLite database notes.db beside it",
                           false,
                           {{"MORROWLEAF_TEST_NO_PROC", "1"}}},
                    Beside{"ImageAsADatabaseItCannotRead",
                           Writer::monthImage,
                           "notes.db",
                           true,
                           "it cannot be read to tell whether it is an SQLite database or its journal (Permission "
                           "denied)",
                           false,
                           {{"MORROWLEAF_TEST_UNREADABLE_FOLDER", "output"}}},
                    Beside{"ReportAsTheJournalOfADatabaseItCannotRead",
                           Writer::report,
                           "notes.db-journal",
                           false,
                           "it is named as the -journal file of notes.db beside it, which cannot be read to tell "
                           "whether it is an SQLite database or its journal (Permission denied)",
                           false,
                           {{"MORROWLEAF_TEST_UNREADABLE_FOLDER", "output"}}}),
    [](const testing::TestParamInfo<Beside>& parameter) { return std::string(parameter.param.name); });

// A test driver that names the report after the store, in the store's folder (spelled plainly, or through "link/.."):
// the launcher takes the store for no stale report to clear, the program refuses to write over it, and the store
// keeps every change.
TEST_F(StoreFilesEndToEndTest, TheLauncherNeverRemovesTheStoreAsAStaleReport) {
    ApplicationConfiguration configuration = september();
    const fs::path storeFolder = configuration.storeURL.parent_path();
    configuration.outputDirectory = storeFolder;
    run({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#9B8ED0"}},
        configuration);
    const std::string storeName = configuration.storeURL.filename().string();
    for (const Spelling spelling : {Spelling::plain, Spelling::throughLinkAndUp}) {
        SCOPED_TRACE(static_cast<int>(spelling));
        configuration.outputDirectory = spelled(spelling, storeFolder);
        try {
            ApplicationAcceptanceHarness::launchCompleteApplication(configuration, program(), storeName, {}, {},
                                                                    launchTimeout);
            ADD_FAILURE() << "The launch succeeded";
        } catch (const ApplicationAcceptanceError& error) {
            EXPECT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchFailed) << error.what();
            EXPECT_NE(std::string(error.what()).find("it is a file of the open store"), std::string::npos)
                << error.what();
        }
    }

    const VisibleApplicationState reopened = ApplicationAcceptanceHarness::launchCompleteApplication(
        september(), program(), "reopened.json", {}, {}, launchTimeout);
    EXPECT_EQ(activityNames(reopened), std::vector<std::string>{"Run"});
}

class StoreReplacedEndToEndTest : public StoreFilesTest {
protected:
    // Runs on one store through two names: a/ (`first`) and b/ (`second`, a hard link to it once `link` has made it),
    // each writing to an output folder of its own.
    struct TwoNames {
        ApplicationConfiguration first;
        ApplicationConfiguration second;

        void link() const { fs::create_hard_link(first.storeURL, second.storeURL); }
    };
    TwoNames twoNames() {
        TwoNames names{september(), {}};
        fs::create_directories(output());
        names.first.outputDirectory = fs::canonical(output());
        fs::create_directories(folder() / "a");
        fs::create_directories(folder() / "b");
        names.first.storeURL = folder() / "a" / "Morrowleaf.store";
        names.second = names.first;
        names.second.storeURL = folder() / "b" / "Morrowleaf.store";
        names.second.outputDirectory = folder() / "Second";
        return names;
    }

    // Replaces the store file by a copy of itself, as a sync tool does.
    static void replaceTheStore(const ApplicationConfiguration& configuration) {
        const fs::path replacement = configuration.storeURL.string() + ".replacement";
        fs::copy_file(configuration.storeURL, replacement);
        fs::rename(replacement, configuration.storeURL);
    }

    // The script's first steps: an activity, then its month image saved, where the program is stopped.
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
        AcceptanceDebugText::quoted("Saving the store failed: the store's file was moved, deleted or replaced while "
                                    "it was open; nothing was written") +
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
    EXPECT_NE(runStoppedInTheFirstWrite(configuration, script, [&] { replaceTheStore(configuration); }), 0);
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
    EXPECT_NE(runStoppedInTheFirstWrite(configuration, script, [&] { replaceTheStore(configuration); }), 0);
    EXPECT_EQ(readText(configuration.outputDirectory / "script.json.error"),
              interactionFailure(missing, R"(MorrowleafKit.ApplicationAcceptanceError.controlNotFound("Nowhere"))"));
}

// The open store moved to another name, in the output folder, while a script runs: it is still the store, known by
// its device and inode, and a month image saved under its new name is refused and leaves it as it is.
TEST_F(StoreReplacedEndToEndTest, AStoreMovedWhileOpenIsStillNeverReplaced) {
    ApplicationConfiguration configuration = september();
    fs::create_directories(output());
    configuration.outputDirectory = fs::canonical(output());
    const fs::path moved = configuration.outputDirectory / "moved.png";
    struct stat store {};
    std::vector<Interaction> script = savingTheMonthImage();
    script.insert(script.end(),
                  {Interaction::ActivateControl{"Share month image"}, Interaction::SaveSharePNG{"moved.png"}});
    const int status = runStoppedInTheFirstWrite(configuration, script, [&] {
        fs::rename(configuration.storeURL, moved);
        ASSERT_EQ(::stat(moved.c_str(), &store), 0);
    });
    EXPECT_NE(status, 0);
    EXPECT_NE(readText(configuration.outputDirectory / "script.json.error").find("it is a file of the open store"),
              std::string::npos);
    struct stat after {};
    ASSERT_EQ(::stat(moved.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, store.st_ino);
    EXPECT_EQ(readText(moved).substr(0, 16), std::string("SQLite format 3\0", 16));
}

// One store file with two names in two folders (a hard link): SQLite would keep a -wal and -shm beside each name, and
// two runs on it at once, one through each name, would each commit into their own log, the last checkpoint overwriting
// what the other wrote. A run on a/ holds the store open (stopped in its month image's write, after it added an
// activity to one an earlier run left) while a run on b/ starts: that one ends with a message and changes nothing, the
// first keeps every change, and every later start finds them all through either name, one run at a time.
TEST_F(StoreReplacedEndToEndTest, AStoreWithTwoNamesIsOpenUnderOneOfThemAtATime) {
    const TwoNames names = twoNames();
    const ApplicationConfiguration& first = names.first;
    const ApplicationConfiguration& second = names.second;
    run({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Earlier", "#00AA00"}}, first);
    names.link();

    std::vector<Interaction> script = savingTheMonthImage();
    script.push_back(Interaction::ActivateControl{"Activities"});
    const int status = runStoppedInTheFirstWrite(first, script, [&] {
        try {
            run({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Walk", "#0000AA"}},
                second);
            ADD_FAILURE() << "The run through the second name succeeded";
        } catch (const ApplicationAcceptanceError& error) {
            EXPECT_NE(std::string(error.what())
                          .find("Opening the store at " + second.storeURL.string() +
                                " failed: its file is open under another name"),
                      std::string::npos)
                << error.what();
        }
        EXPECT_FALSE(fs::exists(second.storeURL.string() + "-wal"));
    });
    EXPECT_EQ(status, 0);
    for (const ApplicationConfiguration& start : {first, second, first}) {
        SCOPED_TRACE(start.storeURL.string());
        EXPECT_EQ(activityNames(run({}, start)), (std::vector<std::string>{"Earlier", "Run"}));
    }
}

// A run on a/ killed while the activity it added is in the -wal beside that name, not yet in the file itself: a start
// on b/ would not see it, and what it wrote would later be overlaid by the pages a start on a/ takes from that -wal.
// The start on b/ brings the change in, from beside a/ to beside b/, and goes on with it; every later start, through
// either name, finds both its own change and the killed run's.
TEST_F(StoreReplacedEndToEndTest, AStartUnderAnotherNameBringsInWhatAKilledRunLeftBesideItsName) {
    const TwoNames names = twoNames();
    const ApplicationConfiguration& first = names.first;
    const ApplicationConfiguration& second = names.second;
    ASSERT_NO_FATAL_FAILURE(runKilledWithItsChangesInTheLog(first, savingTheMonthImage()));
    names.link();
    ASSERT_EQ(readFileBytes(first.storeURL).find("Run"), std::string::npos) << "the change reached the file itself";

    EXPECT_EQ(activityNames(run(
                  {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Walk", "#0000AA"}},
                  second)),
              (std::vector<std::string>{"Run", "Walk"}));
    EXPECT_FALSE(fs::exists(first.storeURL.string() + "-wal"));
    for (const ApplicationConfiguration& start : {first, second}) {
        SCOPED_TRACE(start.storeURL.string());
        EXPECT_EQ(activityNames(run({}, start)), (std::vector<std::string>{"Run", "Walk"}));
    }
}

// What takes the month image's name while it is written, as another process might put it there.
enum class Taker {
    // A database another program holds open (in rollback mode, so that its rows are in the file).
    anotherDatabase,
    // The store the program has open.
    theOpenStore,
    aFifo,
    // A link to the program's standard output, through /proc.
    aLinkIntoProc,
};

struct Taking {
    const char* name;
    Taker taker;
    // Where the program is stopped: in the image's sync, with its name free; or just before it takes the name, which it
    // found free a moment before (the hooks stop it there).
    bool beforeTakingAFreeName;
    // Whether the file system offers files without a name, and renames that exchange two names or keep what is there
    // (the hooks refuse them otherwise).
    bool unnamedFiles;
    bool renameFlags;
    std::string said;
};

void PrintTo(const Taking& taking, std::ostream* stream) {
    *stream << taking.name;
}

class NameTakenDuringTheWriteEndToEndTest : public StoreReplacedEndToEndTest,
                                            public testing::WithParamInterface<Taking> {};

// Something takes the month image's name between the program's judgement of the name (found free) and the image taking
// it. The judgement and the replacement are one step: what took the name is never replaced, the step fails with the
// reason, and a database keeps every row. Where the file system can neither exchange two names nor keep what is there,
// the name is judged again right before the rename.
TEST_P(NameTakenDuringTheWriteEndToEndTest, WhatTookTheNameIsNeverReplaced) {
    const Taking& taking = GetParam();
    ApplicationConfiguration configuration = september();
    fs::create_directories(output());
    configuration.outputDirectory = fs::canonical(output());
    const fs::path image = configuration.outputDirectory / "month.png";
    std::optional<HeldDatabase> holder;
    if (taking.taker == Taker::anotherDatabase) {
        holder.emplace(folder() / "notes.db", false);
    }
    std::map<std::string, std::string> hooks;
    hooks[taking.beforeTakingAFreeName ? "MORROWLEAF_TEST_STOPPED_FREE_NAME_FOLDER"
                                       : "MORROWLEAF_TEST_STOPPED_SYNC_FOLDER"] =
        configuration.outputDirectory.string();
    if (!taking.unnamedFiles) {
        hooks["MORROWLEAF_TEST_NO_UNNAMED_FILES"] = "1";
    }
    if (!taking.renameFlags) {
        hooks["MORROWLEAF_TEST_NO_RENAME_FLAGS"] = "1";
    }

    struct stat taken {};
    const int status = runStopped(configuration, savingTheMonthImage(), hooks, [&] {
        ASSERT_FALSE(fs::exists(fs::symlink_status(image)));
        switch (taking.taker) {
        case Taker::anotherDatabase:
            fs::rename(folder() / "notes.db", image);
            break;
        case Taker::theOpenStore:
            fs::rename(configuration.storeURL, image);
            break;
        case Taker::aFifo:
            ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0);
            break;
        case Taker::aLinkIntoProc:
            fs::create_symlink("/proc/self/fd/1", image);
            break;
        }
        ASSERT_EQ(::lstat(image.c_str(), &taken), 0);
    });
    EXPECT_NE(status, 0);
    const std::string failure = readText(configuration.outputDirectory / "script.json.error");
    EXPECT_NE(failure.find(taking.said), std::string::npos) << failure;
    struct stat after {};
    ASSERT_EQ(::lstat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, taken.st_ino);
    EXPECT_EQ(after.st_mode, taken.st_mode);
    if (taking.taker == Taker::anotherDatabase) {
        holder.reset();
        EXPECT_EQ(heldDatabaseContents(image), "3 rows, ok");
    }
    if (taking.taker == Taker::aLinkIntoProc) {
        EXPECT_EQ(fs::read_symlink(image), "/proc/self/fd/1");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Takings, NameTakenDuringTheWriteEndToEndTest,
    testing::Values(Taking{"AnotherProgramsDatabaseInTheSync", Taker::anotherDatabase, false, true, true,
                           "it is an SQLite database"},
                    Taking{"AnotherProgramsDatabaseInTheSyncWithoutUnnamedFiles", Taker::anotherDatabase, false, false,
                           true, "it is an SQLite database"},
                    Taking{"TheOpenStoreInTheSync", Taker::theOpenStore, false, true, true,
                           "it is a file of the open store"},
                    Taking{"AFifoInTheSyncWithoutUnnamedFiles", Taker::aFifo, false, false, true,
                           "it is a FIFO, not a regular file"},
                    Taking{"ALinkIntoProcInTheSync", Taker::aLinkIntoProc, false, true, true,
                           "it is a link to a process's open file under /proc"},
                    Taking{"AnotherProgramsDatabaseBeforeTheFreeNameIsTaken", Taker::anotherDatabase, true, true, true,
                           "it is an SQLite database"},
                    Taking{"AnotherProgramsDatabaseInTheSyncWithoutRenameFlags", Taker::anotherDatabase, false, true,
                           false, "it is an SQLite database"},
                    Taking{"TheOpenStoreInTheSyncWithoutRenameFlagsOrUnnamedFiles", Taker::theOpenStore, false, false,
                           false, "it is a file of the open store"}),
    [](const testing::TestParamInfo<Taking>& parameter) { return std::string(parameter.param.name); });

// The store's files moved, copied or put back by a person's commands after a copy of the program ended without closing
// the store, its last changes still in the -wal beside the name it was open under: `mv` and `cp -a`, as a file
// manager or a backup tool does it, keep the extended attribute where the store file records that name and that -wal.
class StoreMovedEndToEndTest : public StoreFilesTest {
protected:
    // The configuration of a store in `storeFolder`, saving into the output folder.
    ApplicationConfiguration in(const fs::path& storeFolder) {
        ApplicationConfiguration result = september();
        fs::create_directories(storeFolder);
        fs::create_directories(output());
        result.storeURL = storeFolder / "Morrowleaf.store";
        result.outputDirectory = fs::canonical(output());
        return result;
    }

    static std::vector<Interaction> creating(const std::string& activity, const std::string& color) {
        return {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{activity, color}};
    }

    static void command(const std::vector<std::string>& arguments) {
        QStringList rest;
        for (std::size_t index = 1; index < arguments.size(); ++index) {
            rest.push_back(QString::fromStdString(arguments[index]));
        }
        QProcess process;
        process.start(QString::fromStdString(arguments.front()), rest);
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // The message a start on `configuration` ends with.
    std::string refusal(const ApplicationConfiguration& configuration) const {
        try {
            run({}, configuration);
            ADD_FAILURE() << "The start succeeded";
        } catch (const ApplicationAcceptanceError& error) {
            return error.what();
        }
        return {};
    }
};

class StoreMovedAloneEndToEndTest : public StoreMovedEndToEndTest, public testing::WithParamInterface<bool> {};

// The store file moved alone to another folder (with a symbolic link to it left in its place, or none) after a copy
// ended with its change still in the -wal beside the old name: the next start at the new place brings the change in,
// and nothing of it is left beside the old name.
TEST_P(StoreMovedAloneEndToEndTest, TheNextStartBringsInWhatWasLeftBesideTheOldName) {
    const ApplicationConfiguration old = in(folder() / "Old");
    ASSERT_NO_FATAL_FAILURE(runKilledWithItsChangesInTheLog(old, creating("Run", "#9B8ED0")));
    const ApplicationConfiguration moved = in(folder() / "New");
    ASSERT_NO_FATAL_FAILURE(command({"mv", old.storeURL.string(), moved.storeURL.string()}));
    if (GetParam()) {
        fs::create_symlink(moved.storeURL, old.storeURL);
    }

    EXPECT_EQ(activityNames(run({}, moved)), std::vector<std::string>{"Run"});
    EXPECT_FALSE(fs::exists(old.storeURL.string() + "-wal"));
    if (GetParam()) {
        EXPECT_EQ(activityNames(run({}, old)), std::vector<std::string>{"Run"});
    }
}

INSTANTIATE_TEST_SUITE_P(LinkLeft, StoreMovedAloneEndToEndTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& parameter) {
                             return std::string(parameter.param ? "WithALinkLeftInItsPlace" : "WithNothingLeft");
                         });

// A copy ends without closing the store with Keep in the -wal; the store file is moved to another folder, where a run
// adds Later and closes it; moved back, the next start finds both, the -wal that held Keep never laid over the file
// again.
TEST_F(StoreMovedEndToEndTest, AStoreMovedAwayAndBackKeepsWhatWasSavedInEachPlace) {
    const ApplicationConfiguration first = in(folder() / "First");
    const ApplicationConfiguration moved = in(folder() / "Moved");
    ASSERT_NO_FATAL_FAILURE(runKilledWithItsChangesInTheLog(first, creating("Keep", "#9B8ED0")));
    ASSERT_NO_FATAL_FAILURE(command({"mv", first.storeURL.string(), moved.storeURL.string()}));
    EXPECT_EQ(activityNames(run(creating("Later", "#0000AA"), moved)), (std::vector<std::string>{"Keep", "Later"}));
    ASSERT_NO_FATAL_FAILURE(command({"mv", moved.storeURL.string(), first.storeURL.string()}));
    EXPECT_EQ(activityNames(run({}, first)), (std::vector<std::string>{"Keep", "Later"}));
}

// Where the store's folder goes, whole, after a copy of the program ended with a change in the -wal.
enum class FolderRoad {
    // Copied away with `cp -a`, moved aside and removed, and copied back: a new folder with the same name (moved aside
    // first, so that the new one is never given the old one's inode).
    copiedAwayAndBack,
    // Moved to another file system and back.
    movedToAnotherFileSystemAndBack,
    // Copied with `cp -a` to another folder, the first left as it is.
    copiedElsewhere,
};

std::string folderRoadName(FolderRoad road) {
    switch (road) {
    case FolderRoad::copiedAwayAndBack:
        return "CopiedAwayAndBack";
    case FolderRoad::movedToAnotherFileSystemAndBack:
        return "MovedToAnotherFileSystemAndBack";
    case FolderRoad::copiedElsewhere:
        break;
    }
    return "CopiedElsewhere";
}

void PrintTo(FolderRoad road, std::ostream* stream) {
    *stream << folderRoadName(road);
}

class StoreFolderCopiedEndToEndTest : public StoreMovedEndToEndTest, public testing::WithParamInterface<FolderRoad> {};

// The store's folder, its -wal still holding a killed copy's change, copied or moved whole: the start where it lies
// now takes the -wal in, as the file's own, wherever the folder went meanwhile; a copy left in the first place opens
// with the change too.
TEST_P(StoreFolderCopiedEndToEndTest, TheNextStartWhereItLiesOpensWithEveryChange) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const fs::path storeFolder = configuration.storeURL.parent_path();
    ASSERT_NO_FATAL_FAILURE(runKilledWithItsChangesInTheLog(configuration, creating("Run", "#9B8ED0")));
    ApplicationConfiguration startedOn = configuration;
    switch (GetParam()) {
    case FolderRoad::copiedAwayAndBack: {
        const fs::path away = folder() / "Away";
        ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", storeFolder.string(), away.string()}));
        fs::rename(storeFolder, folder() / "Aside");
        ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", away.string(), storeFolder.string()}));
        fs::remove_all(folder() / "Aside");
        break;
    }
    case FolderRoad::movedToAnotherFileSystemAndBack: {
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/StoreFolderCopied-XXXXXX"));
        struct stat here {};
        struct stat there {};
        ASSERT_EQ(::stat(storeFolder.c_str(), &here), 0);
        if (!elsewhere.isValid() || ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
            there.st_dev == here.st_dev) {
            GTEST_SKIP() << "/dev/shm is no other file system here";
        }
        const std::string away = elsewhere.path().toStdString() + "/Store";
        ASSERT_NO_FATAL_FAILURE(command({"mv", storeFolder.string(), away}));
        ASSERT_NO_FATAL_FAILURE(command({"mv", away, storeFolder.string()}));
        break;
    }
    case FolderRoad::copiedElsewhere:
        ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", storeFolder.string(), (folder() / "Copy").string()}));
        startedOn = in(folder() / "Copy");
        break;
    }
    EXPECT_EQ(activityNames(run({}, startedOn)), std::vector<std::string>{"Run"});
    if (GetParam() == FolderRoad::copiedElsewhere) {
        EXPECT_EQ(activityNames(run({}, configuration)), std::vector<std::string>{"Run"});
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, StoreFolderCopiedEndToEndTest,
                         testing::Values(FolderRoad::copiedAwayAndBack, FolderRoad::movedToAnotherFileSystemAndBack,
                                         FolderRoad::copiedElsewhere),
                         [](const testing::TestParamInfo<FolderRoad>& parameter) {
                             return folderRoadName(parameter.param);
                         });

// A backup of the store's folder taken with `cp -a` while a copy has the store open, its last change still in the
// -wal, and put back in place (the folder moved aside and the backup copied in its place) after that copy closed the
// store: the next start opens with everything the backup holds.
TEST_F(StoreMovedEndToEndTest, ABackupTakenWhileTheStoreWasOpenIsRestoredWithEverything) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const fs::path storeFolder = configuration.storeURL.parent_path();
    const fs::path backup = folder() / "Backup";
    run(creating("Earlier", "#00AA00"), configuration);
    EXPECT_EQ(runStopped(configuration, creating("Run", "#9B8ED0"),
                         {{"MORROWLEAF_TEST_STOPPED_SYNC_FOLDER", configuration.outputDirectory.string()},
                          {"MORROWLEAF_TEST_HELD_MERGES", "busy"}},
                         [&] {
                             ASSERT_GT(fs::file_size(configuration.storeURL.string() + "-wal"), 0u);
                             command({"cp", "-a", storeFolder.string(), backup.string()});
                         }),
              0);
    ASSERT_FALSE(fs::exists(configuration.storeURL.string() + "-wal")) << "the copy did not close the store";

    fs::rename(storeFolder, folder() / "Aside");
    ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", backup.string(), storeFolder.string()}));
    fs::remove_all(folder() / "Aside");
    EXPECT_EQ(activityNames(run({}, configuration)), (std::vector<std::string>{"Earlier", "Run"}));
}

// An older copy of the store file (a backup) put back over it, beside the -wal that a later copy killed left with its
// change: that -wal holds pages of another state of the file, and laid over this one it would mix the two or damage
// it. The start is refused with a message that names the -wal and says to move it away, and leaves the file and the
// -wal as they were; moved away, the next start opens what the file holds.
TEST_F(StoreMovedEndToEndTest, AnOlderStoreFileRestoredBesideALaterLogIsNeverLaidOverByIt) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const fs::path backup = folder() / "Backup.store";
    run(creating("Keep", "#9B8ED0"), configuration);
    ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", configuration.storeURL.string(), backup.string()}));
    ASSERT_NO_FATAL_FAILURE(runKilledWithItsChangesInTheLog(configuration, creating("Later", "#0000AA")));
    ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", backup.string(), configuration.storeURL.string()}));
    const fs::path log = fs::canonical(configuration.storeURL).string() + "-wal";
    const std::string storeBytes = readFileBytes(configuration.storeURL);
    const std::string logBytes = readFileBytes(log);

    const std::string refused = refusal(configuration);
    EXPECT_NE(refused.find("Opening the store at " + configuration.storeURL.string() + " failed: " + log.string() +
                           " beside it holds changes saved by a copy of Quillory that ended without closing a store"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("move " + log.string() + " out of that folder and start again"), std::string::npos)
        << refused;
    EXPECT_TRUE(readFileBytes(configuration.storeURL) == storeBytes);
    EXPECT_TRUE(readFileBytes(log) == logBytes);

    fs::rename(log, folder() / "Aside.wal");
    EXPECT_EQ(activityNames(run({}, configuration)), std::vector<std::string>{"Keep"});
}

class StoreInspectionEndToEndTest : public StoreFilesTest {};

// A store left with its -wal but no index (a copy made while it was open, a killed program's files taken elsewhere) is
// judged before anything writes to it. It is read where it lies: nothing is made in the temporary folder, where every
// user could read a copy and a killed program would leave it for good, and its changes are all there.
TEST_F(StoreInspectionEndToEndTest, AStoreWithALogButNoIndexIsReadWhereItLies) {
    ApplicationConfiguration configuration = september();
    fs::create_directories(output());
    configuration.outputDirectory = fs::canonical(output());
    // A run killed with its new activity in the -wal, whose index then goes.
    ASSERT_NO_FATAL_FAILURE(
        runKilledWithItsChangesInTheLog(configuration, {Interaction::ActivateControl{"Activities"},
                                                        Interaction::CreateActivityPreset{"Run", "#9B8ED0"}}));
    ASSERT_EQ(readFileBytes(configuration.storeURL).find("Run"), std::string::npos);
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
