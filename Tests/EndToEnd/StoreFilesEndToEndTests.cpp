#include "Acceptance/AcceptanceDebugText.h"
#include "Core/LocalPersistence.h"
#include "EndToEnd/EndToEndTest.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"
#include "Support/FileBytes.h"
#include "Support/ForeignStoreFiles.h"
#include "Support/HookNotices.h"
#include "Support/KilledWriter.h"
#include "Support/SqliteFile.h"
#include "Support/StoreTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

// What the built program does with the file of its store, and with any SQLite database. No image or report it writes
// replaces them, even when they take the name during the write. Every change a run reports done is in the store file
// itself: killed at any moment, the program leaves the file alone (or the -journal of a commit it was in, which the
// next start rolls back), so that the file moved, copied, backed up or put back with a person's own commands opens with
// every change, as do two runs at once on two names of one file; a store an earlier version left with a -wal beside it
// opens with that -wal's changes and keeps them in the file from then on.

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
        return runStopped(configuration, script, stoppedInTheOutputFolder(configuration), whileStopped);
    }

    // A copy of the program run on `configuration` through `script`, with `hooks` preloaded, one of which stops it:
    // once made, it stands stopped (or the test has failed), and the test acts before it lets it go on or kills it.
    // Each copy has a configuration file and a FIFO for the hooks' notices of its own, named after it, so that several
    // may run at once.
    class StoppedProgram {
    public:
        StoppedProgram(const StoreFilesTest& test, const std::string& name,
                       const ApplicationConfiguration& configuration, const std::vector<Interaction>& script,
                       const std::map<std::string, std::string>& hooks)
            : m_notices(test.folder() / ("notices-" + name), MORROWLEAF_PRELOADED_HOOKS) {
            const fs::path configurationFile = test.folder() / ("configuration-" + name + ".json");
            std::ofstream(configurationFile) << Json::pretty(nlohmann::json(configuration));
            const nlohmann::json interactions = script;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                               QString::fromStdString(configurationFile.string()));
            environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_REPORT"), QStringLiteral("script.json"));
            environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_INTERACTIONS"),
                               QString::fromStdString(interactions.dump()));
            m_notices.load(environment, hooks);
            m_program.setProcessEnvironment(environment);
            m_program.setProcessChannelMode(QProcess::ForwardedChannels);
            m_program.start(QString::fromStdString(EndToEndTest::program().string()), {});
            EXPECT_TRUE(m_program.waitForStarted(10000));

            // Other hooks may tell of other things first.
            std::optional<std::string> stopped;
            do {
                stopped = m_notices.nextLine([&] { return m_program.waitForFinished(0); },
                                             std::chrono::seconds(static_cast<int>(2 * launchTimeout)));
            } while (stopped && !stopped->starts_with("stopped "));
            EXPECT_TRUE(stopped.has_value()) << name << " never stopped where the hooks stop it";
            if (!stopped) {
                return;
            }
            // The notice comes just before the stop: a continue sent earlier would be lost.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(launchTimeout));
            while (!StoreFilesTest::isStopped(static_cast<pid_t>(m_program.processId()))) {
                if (std::chrono::steady_clock::now() >= deadline || m_program.waitForFinished(10)) {
                    ADD_FAILURE() << name << " never stopped";
                    return;
                }
            }
            m_stopped = true;
        }
        StoppedProgram(const StoppedProgram&) = delete;
        StoppedProgram& operator=(const StoppedProgram&) = delete;

        bool isStopped() const { return m_stopped; }

        // Lets it go on to its end: its exit status (-1 when it did not end by itself).
        int goOn() {
            EXPECT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGCONT), 0);
            EXPECT_TRUE(m_program.waitForFinished(static_cast<int>(2 * launchTimeout * 1000)));
            EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
            return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
        }

        // Kills it where it stands, as a crash would.
        void kill() {
            EXPECT_EQ(::kill(static_cast<pid_t>(m_program.processId()), SIGKILL), 0);
            EXPECT_TRUE(m_program.waitForFinished(static_cast<int>(2 * launchTimeout * 1000)));
            EXPECT_EQ(m_program.exitStatus(), QProcess::CrashExit);
        }

    private:
        HookNotices m_notices;
        QProcess m_program;
        bool m_stopped = false;
    };

    // What becomes of a stopped program once the test has acted: it goes on, or it is killed where it stands.
    enum class AfterTheStop { goesOn, killed };

    // Runs `script` on `configuration` with `hooks` preloaded, one of which stops the program; `whileStopped` acts
    // then. The program's exit status (-1 when it was killed).
    int runStopped(const ApplicationConfiguration& configuration, const std::vector<Interaction>& script,
                   const std::map<std::string, std::string>& hooks, const std::function<void()>& whileStopped,
                   AfterTheStop after = AfterTheStop::goesOn) const {
        StoppedProgram program(*this, "program", configuration, script, hooks);
        if (!program.isStopped()) {
            return -1;
        }
        whileStopped();
        if (after == AfterTheStop::killed) {
            program.kill();
            return -1;
        }
        return program.goOn();
    }

    // Steps that make an activity.
    static std::vector<Interaction> creating(const std::string& activity, const std::string& color) {
        return {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{activity, color}};
    }

    // `script` followed by the month image saved into the output folder: the program's first write there, where the
    // hooks stop it once every step of `script` has been done.
    static std::vector<Interaction> thenSavingTheMonthImage(std::vector<Interaction> script) {
        script.insert(script.end(),
                      {Interaction::ActivateControl{"Calendar"}, Interaction::ActivateControl{"Share month image"},
                       Interaction::SaveSharePNG{"month.png"}});
        return script;
    }

    // Hooks that stop the program in its first write to `configuration`'s output folder (a canonical path).
    static std::map<std::string, std::string> stoppedInTheOutputFolder(const ApplicationConfiguration& configuration) {
        return {{"MORROWLEAF_TEST_STOPPED_SYNC_FOLDER", configuration.outputDirectory.string()}};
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
// would destroy what the store holds (the -journal of a commit cut short holds what undoes it; the names of an earlier
// version's -wal and -shm are kept too), whether the path to it is spelled plainly, through a link or through
// "link/..", and whether the store is reached through a link to its file. The write is refused, the run fails with a
// text that says why instead of ending well, and the next start finds every change.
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
    // Replaces the store file by a copy of itself, as a sync tool does.
    static void replaceTheStore(const ApplicationConfiguration& configuration) {
        const fs::path replacement = configuration.storeURL.string() + ".replacement";
        fs::copy_file(configuration.storeURL, replacement);
        fs::rename(replacement, configuration.storeURL);
    }

    // The script's first steps: an activity, then its month image saved, where the program is stopped.
    static std::vector<Interaction> savingTheMonthImage() {
        return thenSavingTheMonthImage(creating("Run", "#9B8ED0"));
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

// The store file replaced by another, moved away or deleted while a script runs, after a change or before the run's
// first: the next change fails its step with the error the store threw, by its type, case and message, never with the
// alert the person reads. The program is stopped inside the month image's write, between two steps, while the test
// takes the store away.
TEST_F(StoreReplacedEndToEndTest, TheNextChangeFailsItsStepWithTheStoresError) {
    struct Case {
        const char* name;
        std::function<void(const ApplicationConfiguration&)> fault;
        bool firstChange;
    };
    const Case cases[] = {
        {"replaced after a change", replaceTheStore, false},
        {"replaced before the first change", replaceTheStore, true},
        {"moved away before the first change",
         [](const ApplicationConfiguration& configuration) {
             fs::rename(configuration.storeURL, configuration.storeURL.string() + ".moved");
         },
         true},
        {"deleted before the first change",
         [](const ApplicationConfiguration& configuration) { fs::remove(configuration.storeURL); }, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ApplicationConfiguration configuration = september();
        configuration.storeURL = folder() / item.name / "Morrowleaf.store";
        fs::create_directories(configuration.storeURL.parent_path());
        fs::create_directories(output() / item.name);
        configuration.outputDirectory = fs::canonical(output() / item.name);
        if (item.firstChange) {
            run(creating("Run", "#9B8ED0"), configuration);
        }
        const Interaction refused = Interaction::CreateActivityPreset{"Walk", "#0000AA"};
        std::vector<Interaction> script = item.firstChange ? thenSavingTheMonthImage({}) : savingTheMonthImage();
        script.insert(script.end(), {Interaction::ActivateControl{"Activities"}, refused});
        EXPECT_NE(runStoppedInTheFirstWrite(configuration, script, [&] { item.fault(configuration); }), 0);
        EXPECT_EQ(readText(configuration.outputDirectory / "script.json.error"),
                  interactionFailure(refused, storeMoved));
    }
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

// The store file handled with a person's own commands (mv, cp, a backup put back) after a run ended, or while one
// runs.
class StoreCommandsTest : public StoreFilesTest {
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

    static void command(const std::vector<std::string>& arguments) {
        QStringList rest;
        for (std::size_t index = 1; index < arguments.size(); ++index) {
            rest.push_back(QString::fromStdString(arguments[index]));
        }
        QProcess process;
        process.start(QString::fromStdString(arguments.front()), rest);
        ASSERT_TRUE(process.waitForFinished(60000)) << arguments.front() << " did not run";
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    // Runs `script` and kills the program right after its last step, in the month image's write that follows.
    void killedRightAfter(const ApplicationConfiguration& configuration, const std::vector<Interaction>& script) const {
        EXPECT_EQ(runStopped(
                      configuration, thenSavingTheMonthImage(script), stoppedInTheOutputFolder(configuration), [] {},
                      AfterTheStop::killed),
                  -1);
    }

    // The names in the store's folder.
    static std::vector<std::string> filesBeside(const ApplicationConfiguration& configuration) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(configuration.storeURL.parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        std::ranges::sort(names);
        return names;
    }

    // The file format's read and write versions (header bytes 18 and 19): 2 in write-ahead-log mode, 1 in rollback.
    static std::pair<int, int> formatVersions(const fs::path& store) {
        const std::string bytes = readFileBytes(store);
        return bytes.size() < 20 ? std::pair(-1, -1) : std::pair<int, int>(bytes[18], bytes[19]);
    }

    // What a start on `configuration` shows, and the store found sound by SQLite afterwards, with nothing beside it.
    std::vector<std::string> opened(const ApplicationConfiguration& configuration) const {
        const std::vector<std::string> names = activityNames(run({}, configuration));
        EXPECT_EQ(filesBeside(configuration), std::vector<std::string>{configuration.storeURL.filename().string()});
        EXPECT_EQ(integrityCheck(configuration.storeURL), "ok");
        return names;
    }
};

class StoreKilledEndToEndTest : public StoreCommandsTest {};

// Killed right after two changes were done (in the month image's write that follows them): nothing but the store file
// lies beside it, and the file alone, copied to another folder, opens with both.
TEST_F(StoreKilledEndToEndTest, AKillRightAfterAChangeLeavesItInTheFileAlone) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    killedRightAfter(configuration,
                     {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#9B8ED0"},
                      Interaction::CreateActivityPreset{"Walk", "#0000AA"}});
    EXPECT_EQ(filesBeside(configuration), std::vector<std::string>{"Morrowleaf.store"});

    const ApplicationConfiguration copy = in(folder() / "Copy");
    fs::copy_file(configuration.storeURL, copy.storeURL);
    EXPECT_EQ(opened(copy), (std::vector<std::string>{"Run", "Walk"}));
}

// Killed in the middle of a commit (held in the sync of the store file, its new pages written and the old ones in the
// -journal): the -journal lies beside the file, and the next start on that name rolls the commit back and opens with
// the change an earlier run made, the store sound.
TEST_F(StoreKilledEndToEndTest, AKillInTheMiddleOfACommitIsRolledBackByTheNextStart) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const fs::path store = fs::canonical(configuration.storeURL);
    EXPECT_EQ(runStopped(
                  configuration, creating("Walk", "#0000AA"),
                  {{"MORROWLEAF_TEST_STOPPED_DATA_SYNC_FILE", store.string()}},
                  [&] {
                      // The commit is the new activity's, half done in the file itself.
                      EXPECT_NE(readFileBytes(store).find("Walk"), std::string::npos);
                  },
                  AfterTheStop::killed),
              -1);
    EXPECT_EQ(filesBeside(configuration), (std::vector<std::string>{"Morrowleaf.store", "Morrowleaf.store-journal"}));

    EXPECT_EQ(opened(configuration), std::vector<std::string>{"Run"});
}

// A save cut short: the run that adds Walk to a store holding Run killed at the `write`th write to the store file (the
// first is the change's first page, the second the page of its save mark, and on from there), its -journal left beside
// the file.
class StoreCutShortEndToEndTest : public StoreCommandsTest {
protected:
    void cutShort(const ApplicationConfiguration& configuration, int write) {
        run(creating("Run", "#9B8ED0"), configuration);
        const fs::path store = fs::canonical(configuration.storeURL);
        EXPECT_EQ(runStopped(
                      configuration, creating("Walk", "#0000AA"),
                      {{"MORROWLEAF_TEST_STOPPED_WRITE_FILE", store.string()},
                       {"MORROWLEAF_TEST_STOPPED_WRITE_NUMBER", std::to_string(write)}},
                      [] {}, AfterTheStop::killed),
                  -1);
        ASSERT_TRUE(fs::exists(store.string() + "-journal"));
    }

    // A start as usual on `configuration`, with no script, that must be refused: its standard error.
    std::string refusedStart(const ApplicationConfiguration& configuration,
                             const std::vector<std::string>& startedUnder = {}) const {
        const ByHand start =
            runByHand(std::nullopt, writeConfiguration(configuration), std::nullopt, std::nullopt, {}, startedUnder);
        EXPECT_EQ(start.exitCode, 1) << start.standardError;
        EXPECT_NE(start.standardError.find("Unable to start Quillory: "), std::string::npos) << start.standardError;
        return start.standardError;
    }

    // A start as usual refused for the -journal beside the store, saying so and `words`: the store file and the
    // -journal left byte for byte.
    void refusedForItsJournal(const ApplicationConfiguration& configuration, const std::string& words) const {
        const fs::path store = fs::canonical(configuration.storeURL);
        const fs::path journal = store.string() + "-journal";
        const std::string file = readFileBytes(store);
        const std::string left = readFileBytes(journal);
        const std::string said = refusedStart(configuration);
        EXPECT_NE(said.find(journal.string() + " lies beside it"), std::string::npos) << said;
        EXPECT_NE(said.find(words), std::string::npos) << said;
        EXPECT_TRUE(readFileBytes(store) == file);
        EXPECT_TRUE(readFileBytes(journal) == left);
    }
};

// What may become of the store file and the -journal of its cut save before the next start.
enum class AfterTheCut {
    // A backup taken before the cut save put in the file's place, the -journal left beside it.
    backupPutBack,
    // The file moved to another folder without its -journal.
    fileMovedAway,
    // The file, torn by the cut save, copied alone to another folder and started there.
    tornFileStartedElsewhere,
    // The -journal carried beside a copy of the store taken before the cut save, which has saved a change since, as a
    // folder synced between two computers brings it.
    journalCarriedToACopy,
    // The -journal of the cut save cut short inside its records, as a copy stopped before its end leaves it.
    journalCutInsideItsRecords,
    // The same cut 300 bytes in, inside its first header, which SQLite would remove unplayed.
    journalCutInsideItsFirstHeader,
    // Beside another store, the first 2048 bytes of another SQLite program's -journal, whose header names a sector of
    // 4096 (written where the disk does not overwrite safely), as a copy stopped before its end leaves it.
    anotherProgramsJournalCutShort,
};

struct CutCase {
    const char* name;
    AfterTheCut after;
    // What the refused start says, in part.
    std::vector<std::string> said;
};

void PrintTo(const CutCase& item, std::ostream* stream) {
    *stream << item.name;
}

class StoreCutShortAndMovedEndToEndTest : public StoreCutShortEndToEndTest,
                                          public testing::WithParamInterface<CutCase> {};

// SQLite rolls back whatever -journal lies beside the name it opens, and removes one where no file (or an empty one)
// lies, whoever's it is: a start never lets that happen to a -journal that does not belong to the file as it is, nor to
// one a moved store left, and refuses a file torn by the cut save. It says what it found and what to do, leaves every
// file as it was, and doing what it says opens the store as it was before the cut save.
TEST_P(StoreCutShortAndMovedEndToEndTest, TheStartRefusesAndSaysHowToGoOn) {
    const CutCase& item = GetParam();
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const fs::path store = configuration.storeURL;
    const fs::path journal = store.string() + "-journal";
    const fs::path backup = folder() / "Backup.store";
    run({}, configuration);
    fs::copy_file(store, backup);
    // Cut at the fourth write, the file alone is torn, the change's table and index apart.
    ASSERT_NO_FATAL_FAILURE(cutShort(configuration, item.after == AfterTheCut::tornFileStartedElsewhere ? 4 : 3));

    const std::string whole = readFileBytes(journal);
    ApplicationConfiguration startedOn = configuration;
    switch (item.after) {
    case AfterTheCut::backupPutBack:
        fs::copy_file(backup, store, fs::copy_options::overwrite_existing);
        break;
    case AfterTheCut::fileMovedAway:
        fs::rename(store, backup);
        break;
    case AfterTheCut::tornFileStartedElsewhere:
        startedOn = in(folder() / "Elsewhere");
        fs::copy_file(store, startedOn.storeURL);
        break;
    case AfterTheCut::journalCarriedToACopy:
        startedOn = in(folder() / "Copy");
        fs::copy_file(backup, startedOn.storeURL);
        run(creating("Swim", "#00AA00"), startedOn);
        fs::copy_file(journal, startedOn.storeURL.string() + "-journal");
        break;
    case AfterTheCut::journalCutInsideItsRecords:
        writeFileBytes(journal, whole.substr(0, whole.size() / 2));
        break;
    case AfterTheCut::journalCutInsideItsFirstHeader:
        writeFileBytes(journal, whole.substr(0, 300));
        break;
    case AfterTheCut::anotherProgramsJournalCutShort:
        startedOn = in(folder() / "Other");
        run(creating("Swim", "#00AA00"), startedOn);
        writeFileBytes(startedOn.storeURL.string() + "-journal",
                       anotherProgramsJournal(folder() / "Notes" / "notes.db").substr(0, 2048));
        break;
    }
    const std::string file = fs::exists(startedOn.storeURL) ? readFileBytes(startedOn.storeURL) : "";
    const std::string left = readFileBytes(journal);

    const fs::path startedJournal = startedOn.storeURL.string() + "-journal";
    const std::string besideStarted = fs::exists(startedJournal) ? readFileBytes(startedJournal) : "";
    const std::string said = refusedStart(startedOn);
    for (const std::string& words : item.said) {
        EXPECT_NE(said.find(words), std::string::npos) << words << "\n" << said;
    }
    EXPECT_TRUE(readFileBytes(journal) == left);
    EXPECT_TRUE((fs::exists(startedJournal) ? readFileBytes(startedJournal) : "") == besideStarted);
    EXPECT_EQ(fs::exists(startedOn.storeURL), !file.empty());
    EXPECT_TRUE(!fs::exists(startedOn.storeURL) || readFileBytes(startedOn.storeURL) == file);

    // What it says to do.
    std::vector<std::string> expected{"Run"};
    switch (item.after) {
    case AfterTheCut::backupPutBack:
        fs::rename(journal, folder() / "Aside-journal");
        expected.clear();
        break;
    case AfterTheCut::fileMovedAway:
        fs::rename(backup, store);
        break;
    case AfterTheCut::tornFileStartedElsewhere:
        fs::copy_file(journal, startedOn.storeURL.string() + "-journal");
        break;
    case AfterTheCut::journalCarriedToACopy:
    case AfterTheCut::anotherProgramsJournalCutShort:
        fs::remove(startedJournal);
        expected = {"Swim"};
        break;
    case AfterTheCut::journalCutInsideItsRecords:
    case AfterTheCut::journalCutInsideItsFirstHeader:
        writeFileBytes(journal, whole);
        break;
    }
    EXPECT_EQ(opened(startedOn), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, StoreCutShortAndMovedEndToEndTest,
    testing::Values(
        CutCase{"ABackupPutBackBesideTheJournal",
                AfterTheCut::backupPutBack,
                {"-journal lies beside it", "it does not belong to the file as it is now",
                 "To keep the file as it is, move"}},
        CutCase{"TheFileMovedAwayWithoutItsJournal",
                AfterTheCut::fileMovedAway,
                {"there is no store file there, but", "-journal lies there", "Quillory made no new store there",
                 "Put the store file back at"}},
        CutCase{"TheJournalCarriedBesideACopyThatSavedSince",
                AfterTheCut::journalCarriedToACopy,
                {"-journal lies beside it", "it does not belong to the file as it is now",
                 "To keep the file as it is, move"}},
        CutCase{"TheJournalCutInsideItsRecords",
                AfterTheCut::journalCutInsideItsRecords,
                {"-journal lies beside it", "but it is incomplete: it ends before the pages its header says it keeps",
                 "Quillory cannot undo that save with it",
                 "If the whole -journal is still in the folder the file came from, put it in place of "
                 "this one"}},
        CutCase{"TheJournalCutInsideItsFirstHeader",
                AfterTheCut::journalCutInsideItsFirstHeader,
                {"-journal lies beside it", "but it is incomplete: it ends before the pages its header says it keeps",
                 "If the whole -journal is still in the folder the file came from, put it in place of "
                 "this one"}},
        CutCase{"AnotherProgramsJournalCutShortBesideAnotherStore",
                AfterTheCut::anotherProgramsJournalCutShort,
                {"-journal lies beside it", "nothing tells whether it belongs to this file as it is now",
                 "If the -journal came with a copy or a backup of the file, or from another file, move it "
                 "out of that folder and start again"}},
        CutCase{"ATornFileStartedAloneElsewhere",
                AfterTheCut::tornFileStartedElsewhere,
                {"missing from index", "If a file named Morrowleaf.store-journal was left in the folder the file came "
                                       "from, put it beside the file and start again"}}),
    [](const testing::TestParamInfo<CutCase>& parameter) { return std::string(parameter.param.name); });

// A save cut short before its -journal had a header leaves a -journal with nothing to roll back, which reads leave: the
// next start, which has the store to itself, takes it away.
TEST_F(StoreCutShortEndToEndTest, AJournalWithNothingToRollBackIsTakenAwayByTheNextStart) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const fs::path journal = fs::canonical(configuration.storeURL).string() + "-journal";
    EXPECT_EQ(runStopped(
                  configuration, creating("Walk", "#0000AA"),
                  {{"MORROWLEAF_TEST_STOPPED_DATA_SYNC_FILE", journal.string()}}, [] {}, AfterTheStop::killed),
              -1);
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_EQ(readFileBytes(journal).substr(0, 8), std::string(8, '\0'));

    EXPECT_EQ(opened(configuration), std::vector<std::string>{"Run"});
}

// The journal of a save that finished, copied while the save was under way (as a tool that copies the folder every few
// milliseconds may), and put back beside the file later, alone, is never played back: a start refuses it as not the
// file's own, both files left byte for byte; while the program runs, the next change is refused. Moved away, the store
// opens with the change that save made.
TEST_F(StoreCutShortEndToEndTest, TheJournalOfASaveThatFinishedIsNeverPlayedBack) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const fs::path store = fs::canonical(configuration.storeURL);
    const fs::path journal = store.string() + "-journal";
    std::string copied;
    EXPECT_EQ(runStopped(configuration, creating("Walk", "#0000AA"),
                         {{"MORROWLEAF_TEST_STOPPED_DATA_SYNC_FILE", store.string()}},
                         [&] { copied = readFileBytes(journal); }),
              0);
    ASSERT_FALSE(copied.empty());
    ASSERT_FALSE(fs::exists(journal));

    writeFileBytes(journal, copied);
    refusedForItsJournal(configuration, "it does not belong to the file as it is now");

    fs::remove(journal);
    std::vector<Interaction> script = thenSavingTheMonthImage({});
    script.insert(script.end(),
                  {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Swim", "#00AA00"}});
    EXPECT_NE(runStopped(configuration, script, stoppedInTheOutputFolder(configuration),
                         [&] { writeFileBytes(journal, copied); }),
              0);
    const std::string error = readText(configuration.outputDirectory / "script.json.error");
    EXPECT_NE(error.find("MorrowleafKit.ModelStoreError.foreignJournal("), std::string::npos) << error;
    EXPECT_TRUE(readFileBytes(journal) == copied);

    fs::remove(journal);
    EXPECT_EQ(opened(configuration), (std::vector<std::string>{"Run", "Walk"}));
}

// A -journal that names another file at its end (a super-journal, which SQLite deletes once it has played such a
// journal back, and whose absence makes it remove the journal unplayed) is played back by nothing, not even on a copy:
// the start refuses it by name, the store, the -journal and the file it names left byte for byte. Moved away, the store
// opens as the cut save left it, which had not changed it yet.
TEST_F(StoreCutShortEndToEndTest, AJournalNamingAnotherFileIsNeverPlayedBack) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    ASSERT_NO_FATAL_FAILURE(cutShort(configuration, 3));
    const fs::path store = fs::canonical(configuration.storeURL);
    const fs::path journal = store.string() + "-journal";
    const fs::path named = folder() / "Elsewhere" / "notes.txt";
    fs::create_directories(named.parent_path());
    writeFileBytes(named, "kept");
    writeFileBytes(journal, namingASuperJournal(readFileBytes(journal), named.string()));

    refusedForItsJournal(configuration, "it ends with the name of another file");
    EXPECT_EQ(readFileBytes(named), "kept");

    fs::remove(journal);
    EXPECT_EQ(opened(configuration), std::vector<std::string>{"Run"});
}

// Another SQLite program's write on the store cut short (a script, or a database browser, killed in the middle of it)
// leaves that program's own -journal beside the file: the next start rolls it back, as that program's next read would,
// and opens the store as it was. The -journal of such a write on a copy of the store, put beside the store that has
// saved a change since, is refused, both files left byte for byte.
TEST_F(StoreCutShortEndToEndTest, AnotherProgramsWriteCutShortIsRolledBackOnlyOverItsOwnFile) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const fs::path store = fs::canonical(configuration.storeURL);
    const fs::path copy = folder() / "Copy" / "Morrowleaf.store";
    fs::create_directories(copy.parent_path());
    fs::copy_file(store, copy);
    const auto cutWrite = [](const fs::path& file) {
        endInTheMiddleOf(
            [&](const std::function<void()>& arm) {
                sqlite3* other = nullptr;
                if (sqlite3_open(file.c_str(), &other) == SQLITE_OK) {
                    arm();
                    sqlite3_exec(other, "UPDATE StoredActivityPreset SET name = 'Renamed'", nullptr, nullptr, nullptr);
                }
            },
            file, 2);
    };
    ASSERT_NO_FATAL_FAILURE(cutWrite(store));
    EXPECT_EQ(opened(configuration), std::vector<std::string>{"Run"});

    run(creating("Walk", "#0000AA"), configuration);
    ASSERT_NO_FATAL_FAILURE(cutWrite(copy));
    fs::rename(copy.string() + "-journal", store.string() + "-journal");
    refusedForItsJournal(configuration, "nothing tells whether it belongs to this file as it is now");
}

// Another SQLite program's change too large for its cache (a script's or a database browser's, on a table of its own
// in the store file) goes into the file before its commit, and keeps out of its -journal the file's first page, which
// it never changed: cut short there, the next start rolls it back all the same, as that program's next read would, and
// the store opens with every row that program committed before and none of its unfinished change.
TEST_F(StoreCutShortEndToEndTest, AnotherProgramsWriteSpilledBeforeItsCommitIsRolledBack) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const fs::path store = fs::canonical(configuration.storeURL);
    runSql(store, "CREATE TABLE notes (text TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < 3000) INSERT INTO notes SELECT printf('note %0100d', i) FROM n");
    ASSERT_NO_FATAL_FAILURE(endInTheMiddleOf(
        [&](const std::function<void()>& arm) {
            sqlite3* other = nullptr;
            if (sqlite3_open(store.c_str(), &other) == SQLITE_OK &&
                sqlite3_exec(other, "PRAGMA cache_size = 10", nullptr, nullptr, nullptr) == SQLITE_OK) {
                arm();
                sqlite3_exec(other, "UPDATE notes SET text = upper(text)", nullptr, nullptr, nullptr);
            }
        },
        store, 2));

    EXPECT_EQ(opened(configuration), std::vector<std::string>{"Run"});
    EXPECT_EQ(fileQueryText(store, "SELECT count(*) FROM notes"), "3000");
    EXPECT_EQ(fileQueryText(store, "SELECT count(*) FROM notes WHERE text = upper(text)"), "0");
}

// SQLite's byte whose write lock a connection holds while it waits for readers to let go, to write (its pending lock),
// and the range of its shared locks just after it.
constexpr off_t sqlitePendingByte = 0x40000000;
constexpr off_t sqliteSharedRange = 510;

// Another program that reads the store (a database browser, say) from the moment a save of the program's has
// committed: it takes SQLite's shared lock on the file as soon as the program lets go of its exclusive one, which keeps
// the program from writing the new mark its save made due, and lets go once the run's report is written and the
// program waits for it to (it holds SQLite's pending lock then), or when the test ends it.
class ReaderToTheEnd {
public:
    ReaderToTheEnd(const fs::path& store, const fs::path& report) {
        int held[2];
        EXPECT_EQ(::pipe(held), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(held[0]);
            const int file = ::open(store.c_str(), O_RDONLY | O_CLOEXEC);
            struct flock shared {};
            shared.l_type = F_RDLCK;
            shared.l_whence = SEEK_SET;
            shared.l_start = sqlitePendingByte + 2;
            shared.l_len = sqliteSharedRange;
            if (file < 0 || ::fcntl(file, F_SETLKW, &shared) != 0) {
                ::_exit(1);
            }
            const char taken = 1;
            if (::write(held[1], &taken, 1) != 1) {
                ::_exit(1);
            }
            for (;;) {
                struct stat status {};
                struct flock pending {};
                pending.l_type = F_RDLCK;
                pending.l_whence = SEEK_SET;
                pending.l_start = sqlitePendingByte;
                pending.l_len = 1;
                if (::stat(report.c_str(), &status) == 0 && ::fcntl(file, F_GETLK, &pending) == 0 &&
                    pending.l_type == F_WRLCK) {
                    ::_exit(0);
                }
                ::usleep(1000);
            }
        }
        ::close(held[1]);
        m_held = held[0];
    }
    ReaderToTheEnd(const ReaderToTheEnd&) = delete;
    ReaderToTheEnd& operator=(const ReaderToTheEnd&) = delete;
    ~ReaderToTheEnd() {
        end();
        ::close(m_held);
    }

    // Whether it took its lock, waiting for it to, and whether it let go by itself as the program's end waited for it.
    bool tookItsLock() {
        char taken = 0;
        return ::read(m_held, &taken, 1) == 1;
    }
    bool letGoAsTheEndWaited() {
        end();
        return m_status && WIFEXITED(*m_status) && WEXITSTATUS(*m_status) == 0;
    }

private:
    void end() {
        if (m_pid > 0 && !m_status) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
            m_status = status;
        }
    }

    pid_t m_pid = -1;
    int m_held = -1;
    std::optional<int> m_status;
};

// A reader that holds the store from the moment a save commits to the end of the run keeps the program from marking
// the file anew meanwhile; the program's end waits for it as a save waits for another program, and marks the file
// anew once it lets go: a copy of that save's journal, taken while it was under way and put back after the run, then
// belongs to no state of the file, and the next start refuses it. Moved away, the store opens with the change.
TEST_F(StoreCutShortEndToEndTest, ASavesNewMarkHeldOffToTheEndIsWrittenAtTheEnd) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const fs::path store = fs::canonical(configuration.storeURL);
    const fs::path journal = store.string() + "-journal";
    std::string copied;
    std::optional<ReaderToTheEnd> reader;
    {
        StoppedProgram program(*this, "program", configuration, creating("Walk", "#0000AA"),
                               {{"MORROWLEAF_TEST_STOPPED_DATA_SYNC_FILE", store.string()}});
        ASSERT_TRUE(program.isStopped());
        copied = readFileBytes(journal);
        reader.emplace(store, configuration.outputDirectory / std::string(scriptReportName));
        EXPECT_EQ(program.goOn(), 0);
    }
    ASSERT_TRUE(reader->tookItsLock());
    EXPECT_TRUE(reader->letGoAsTheEndWaited());
    ASSERT_FALSE(copied.empty());
    ASSERT_FALSE(fs::exists(journal));

    writeFileBytes(journal, copied);
    refusedForItsJournal(configuration, "it does not belong to the file as it is now");
    fs::remove(journal);
    EXPECT_EQ(opened(configuration), (std::vector<std::string>{"Run", "Walk"}));
}

// `from` read back into a new file `to` as SQLite's shell does with its dump: every object made from its SQL, tables
// first and filled with their rows, and nothing of the header's application and version numbers.
void readBackFromItsDump(const fs::path& from, const fs::path& to) {
    sqlite3* dump = nullptr;
    ASSERT_EQ(sqlite3_open(to.c_str(), &dump), SQLITE_OK);
    std::vector<std::pair<std::string, std::string>> objects;
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(dump, "ATTACH ?1 AS source", -1, &statement, nullptr), SQLITE_OK);
    sqlite3_bind_text(statement, 1, from.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
    ASSERT_EQ(sqlite3_prepare_v2(dump,
                                 "SELECT name, sql FROM source.sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE "
                                 "'sqlite_%' ORDER BY type != 'table', rowid",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        objects.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    std::string sql = "BEGIN;";
    for (const auto& [name, create] : objects) {
        sql += create + ";";
        if (create.starts_with("CREATE TABLE")) {
            sql += "INSERT INTO main.\"" + name + "\" SELECT * FROM source.\"" + name + "\";";
        }
    }
    EXPECT_EQ(sqlite3_exec(dump, (sql + "COMMIT").c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(dump);
    sqlite3_close(dump);
}

// A store read back from its dump (SQLite's shell's way to re-pack or salvage a database) and put in the store's
// place keeps every table and row but not the file's application and version numbers: it opens as the store, with
// everything, and gets its numbers back.
TEST_F(StoreCutShortEndToEndTest, AStoreReadBackFromItsDumpOpens) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const fs::path dumped = folder() / "Dumped.store";
    ASSERT_NO_FATAL_FAILURE(readBackFromItsDump(configuration.storeURL, dumped));
    ASSERT_EQ(filePragma(dumped, "application_id"), 0);
    ASSERT_EQ(filePragma(dumped, "user_version"), 0);
    fs::rename(dumped, configuration.storeURL);

    EXPECT_EQ(opened(configuration), std::vector<std::string>{"Run"});
    EXPECT_EQ(filePragma(configuration.storeURL, "application_id"), LocalPersistence::applicationIdentifier);
    EXPECT_EQ(filePragma(configuration.storeURL, "user_version"), 1'000'000);
}

// What lies beside a store, made elsewhere: another store's -journal of a cut save, or the -wal of an earlier state of
// the store, made by an SQLite tool on a copy switched to write-ahead logging.
enum class Foreign { anotherStoresJournal, earlierStatesLog };

void PrintTo(Foreign foreign, std::ostream* stream) {
    *stream << (foreign == Foreign::anotherStoresJournal ? "AnotherStoresJournal" : "EarlierStatesLog");
}

class ForeignFileEndToEndTest : public StoreCutShortEndToEndTest, public testing::WithParamInterface<Foreign> {
protected:
    // The file's name beside the store at `configuration`, and its bytes, made for that store.
    std::pair<fs::path, std::string> foreignFile(const ApplicationConfiguration& configuration) {
        if (GetParam() == Foreign::anotherStoresJournal) {
            const ApplicationConfiguration other = in(folder() / "Other");
            cutShort(other, 3);
            return {configuration.storeURL.string() + "-journal", readFileBytes(other.storeURL.string() + "-journal")};
        }
        return {configuration.storeURL.string() + "-wal",
                earlierStatesLog(configuration.storeURL, folder() / "Earlier",
                                 "UPDATE StoredActivityPreset SET name = 'Earlier'")};
    }
};

// Such a file that appears beside the store while the program runs (put there by a tool that syncs or restores
// folders) is never laid over it: the next change fails its step with the store's refusal, both files stay as they are
// and nothing done before is lost; with the file moved away, a start opens the store as it was.
TEST_P(ForeignFileEndToEndTest, OneThatAppearsWhileTheProgramRunsIsNotLaidOverTheStore) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const auto [beside, bytes] = foreignFile(configuration);
    std::string file;
    const Interaction refused = Interaction::CreateActivityPreset{"Walk", "#0000AA"};
    std::vector<Interaction> script = thenSavingTheMonthImage(creating("Swim", "#00AA00"));
    script.insert(script.end(), {Interaction::ActivateControl{"Activities"}, refused});
    EXPECT_NE(runStopped(configuration, script, stoppedInTheOutputFolder(configuration),
                         [&] {
                             writeFileBytes(beside, bytes);
                             file = readFileBytes(configuration.storeURL);
                         }),
              0);
    const std::string error = readText(configuration.outputDirectory / "script.json.error");
    EXPECT_NE(error.find("MorrowleafKit.ModelStoreError.foreignJournal("), std::string::npos) << error;
    EXPECT_TRUE(readFileBytes(configuration.storeURL) == file);
    EXPECT_TRUE(readFileBytes(beside) == bytes);

    fs::remove(beside);
    EXPECT_EQ(opened(configuration), (std::vector<std::string>{"Run", "Swim"}));
}

// Put there before a start, it is refused by name, both files left byte for byte; moved away as the start says, the
// store opens as its file holds it.
TEST_P(ForeignFileEndToEndTest, OneFoundAtTheStartIsRefusedByName) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    const auto [beside, bytes] = foreignFile(configuration);
    run(creating("Swim", "#00AA00"), configuration);
    writeFileBytes(beside, bytes);
    const std::string file = readFileBytes(configuration.storeURL);

    const std::string said = refusedStart(configuration);
    EXPECT_NE(said.find(beside.string() + " lies beside it"), std::string::npos) << said;
    EXPECT_NE(said.find("ove " + beside.string() + " out of that folder and start again"), std::string::npos) << said;
    EXPECT_TRUE(readFileBytes(configuration.storeURL) == file);
    EXPECT_TRUE(readFileBytes(beside) == bytes);

    fs::remove(beside);
    EXPECT_EQ(opened(configuration), (std::vector<std::string>{"Run", "Swim"}));
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignFileEndToEndTest,
                         testing::Values(Foreign::anotherStoresJournal, Foreign::earlierStatesLog),
                         [](const testing::TestParamInfo<Foreign>& parameter) {
                             std::ostringstream name;
                             PrintTo(parameter.param, &name);
                             return name.str();
                         });

// A -wal beside a store whose save was cut short is never read before the -journal is judged: the start judges the
// -journal first and rolls it back as its own. An empty one (as a checkpoint that truncates it leaves it) SQLite takes
// for none: it is left as it is, and the store opens as it was before the cut save. The -wal of an earlier state of the
// store is then refused by name, and the store opens so once it is moved away.
TEST_F(StoreCutShortEndToEndTest, AWriteAheadLogBesideACutSaveLeavesTheJournalToBeJudgedFirst) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "an empty -wal" : "an earlier state's -wal");
        const ApplicationConfiguration configuration = in(folder() / (empty ? "Empty" : "Earlier"));
        const fs::path log = configuration.storeURL.string() + "-wal";
        run({}, configuration);
        const std::string earlier = empty ? std::string()
                                          : earlierStatesLog(configuration.storeURL, folder() / "Copy",
                                                             "UPDATE ApplicationMetadata SET _id = _id");
        // Cut at the fourth write, the file alone is torn, the change's table and index apart.
        ASSERT_NO_FATAL_FAILURE(cutShort(configuration, 4));
        writeFileBytes(log, earlier);

        if (empty) {
            EXPECT_EQ(activityNames(run({}, configuration)), std::vector<std::string>{"Run"});
            EXPECT_EQ(filesBeside(configuration),
                      (std::vector<std::string>{"Morrowleaf.store", "Morrowleaf.store-wal"}));
            EXPECT_EQ(fs::file_size(log), 0u);
            EXPECT_EQ(integrityCheck(configuration.storeURL), "ok");
            continue;
        }
        const std::string said = refusedStart(configuration);
        EXPECT_NE(said.find(log.string() + " lies beside it, an SQLite write-ahead log"), std::string::npos) << said;
        EXPECT_TRUE(readFileBytes(log) == earlier);
        // The save was undone first.
        EXPECT_EQ(filesBeside(configuration), (std::vector<std::string>{"Morrowleaf.store", "Morrowleaf.store-wal"}));
        EXPECT_EQ(integrityCheck(configuration.storeURL), "ok");
        fs::remove(log);
        EXPECT_EQ(opened(configuration), std::vector<std::string>{"Run"});
    }
}

// Where a save cannot work, the start refuses before anything is made: a store named as another store's -journal
// (which that store's next start would remove), and a store whose folder the -journal of each save cannot be made in.
TEST_F(StoreCutShortEndToEndTest, AStoreWhereASaveCannotWorkIsRefusedAtTheStart) {
    const ApplicationConfiguration neighbour = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), neighbour);
    ApplicationConfiguration named = neighbour;
    named.storeURL = neighbour.storeURL.string() + "-journal";
    EXPECT_NE(refusedStart(named).find("it is named as the -journal file of the SQLite database Morrowleaf.store "
                                       "beside it"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(named.storeURL));
    EXPECT_EQ(opened(neighbour), std::vector<std::string>{"Run"});

    // The file writable, its folder not, for a program that may not write where a folder forbids it (root may).
    const fs::path locked = neighbour.storeURL.parent_path();
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::string> unprivileged =
        ::geteuid() == 0 ? std::vector<std::string>{"setpriv", "--bounding-set=-dac_override,-dac_read_search"}
                         : std::vector<std::string>{};
    EXPECT_NE(
        refusedStart(neighbour, unprivileged).find("Quillory may not make files in its folder " + locked.string()),
        std::string::npos);
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

// A run that adds Walk to a store holding Run with the hooks loaded: what they told, and what the window showed.
class StoreDiskErrorEndToEndTest : public StoreCommandsTest {
protected:
    struct HookedRun {
        std::vector<std::string> told;
        VisibleApplicationState state;
    };

    HookedRun walkAddedWith(const ApplicationConfiguration& configuration,
                            const std::map<std::string, std::string>& hooks) {
        run(creating("Run", "#9B8ED0"), configuration);
        HookNotices notices(folder() / ("notices-" + configuration.storeURL.parent_path().filename().string()),
                            MORROWLEAF_PRELOADED_HOOKS);
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const nlohmann::json script = creating("Walk", "#0000AA");
        const ByHand result =
            runByHand(std::string(scriptReportName), writeConfiguration(configuration), std::nullopt, script.dump(),
                      notices.environment(sanitizer != nullptr ? sanitizer : "", hooks));
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        HookedRun hooked{notices.linesLeft(), {}};
        hooked.state = nlohmann::json::parse(readText(configuration.outputDirectory / scriptReportName))
                           .get<VisibleApplicationState>();
        return hooked;
    }

    static bool shows(const VisibleApplicationState& state, const std::string& beginning) {
        return std::any_of(state.visibleTexts.begin(), state.visibleTexts.end(),
                           [&](const std::string& text) { return text.starts_with(beginning); });
    }
};

// The disk reports an error in the last step of a commit, the sync of the store's folder once the -journal is gone: the
// change is in the file. The run shows it made (the step that made it passes), with an alert that says it was saved
// and that the disk reported an error; the next start opens with it.
TEST_F(StoreDiskErrorEndToEndTest, AFolderSyncThatFailsAfterTheCommitShowsTheChangeMade) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const fs::path storeFolder = fs::canonical(configuration.storeURL.parent_path());
    const HookedRun hooked =
        walkAddedWith(configuration, {{"MORROWLEAF_TEST_FAILED_FOLDER_SYNC", storeFolder.string()}});
    EXPECT_NE(std::find(hooked.told.begin(), hooked.told.end(), "failed sync " + storeFolder.string()),
              hooked.told.end())
        << "the folder's sync never failed";
    EXPECT_EQ(activityNames(hooked.state), (std::vector<std::string>{"Run", "Walk"}));
    // The window's texts as a reader finds them: the alert's title and message among them.
    EXPECT_TRUE(shows(hooked.state, "Saved, but the disk reported an error"));
    EXPECT_TRUE(shows(hooked.state, "Your change was saved in Quillory's data file, but the disk reported an error"))
        << "no alert said so";

    EXPECT_EQ(opened(configuration), (std::vector<std::string>{"Run", "Walk"}));
}

// Another program (a tool that mirrors the folder) removes the -journal while the change is being saved, so that the
// save's own removal of it, its commit point, finds nothing: the change is in the file all the same. The run shows it
// made, with no alert, and the next start opens with it. The store then syncs its folder itself, so that the removal
// stays: when that sync fails, the change is still shown made, with the alert that says the disk reported an error.
TEST_F(StoreDiskErrorEndToEndTest, AJournalRemovedByAnotherProgramDuringTheSaveShowsTheChangeMade) {
    for (const bool folderSyncFails : {false, true}) {
        SCOPED_TRACE(folderSyncFails ? "the folder's sync failing" : "the folder's sync done");
        const ApplicationConfiguration configuration = in(folder() / (folderSyncFails ? "Failing" : "Store"));
        const fs::path storeFolder = fs::canonical(configuration.storeURL.parent_path());
        const std::string journal = storeFolder / "Morrowleaf.store-journal";
        std::map<std::string, std::string> hooks{{"MORROWLEAF_TEST_TAKEN_BEFORE_REMOVAL", journal}};
        if (folderSyncFails) {
            hooks.emplace("MORROWLEAF_TEST_FAILED_FOLDER_SYNC", storeFolder.string());
        }
        const HookedRun hooked = walkAddedWith(configuration, hooks);
        EXPECT_NE(std::find(hooked.told.begin(), hooked.told.end(), "taken " + journal), hooked.told.end())
            << "the journal was never taken";
        EXPECT_EQ(activityNames(hooked.state), (std::vector<std::string>{"Run", "Walk"}));
        EXPECT_FALSE(shows(hooked.state, "Unable to save"));
        EXPECT_EQ(shows(hooked.state, "Saved, but the disk reported an error"), folderSyncFails);

        EXPECT_EQ(opened(configuration), (std::vector<std::string>{"Run", "Walk"}));
    }
}

// How the run before the store's file was handled ended.
enum class Ending { killed, quit };

// Where the store file goes after a run ended.
enum class Road {
    // Moved to another folder, with nothing left in its place, or with a symbolic link to it.
    movedAlone,
    movedAloneWithALinkLeft,
    // Moved to another folder, where a run adds a change, and moved back.
    movedAwayAndBack,
    // The folder copied away with `cp -a`, moved aside and removed, and copied back: a new folder with the same name
    // (moved aside first, so that the new one is never given the old one's inode).
    folderCopiedAwayAndBack,
    folderMovedToAnotherFileSystemAndBack,
    // The folder copied with `cp -a` to another, the first left as it is.
    folderCopiedElsewhere,
};

std::string roadName(Road road) {
    switch (road) {
    case Road::movedAlone:
        return "MovedAlone";
    case Road::movedAloneWithALinkLeft:
        return "MovedAloneWithALinkLeft";
    case Road::movedAwayAndBack:
        return "MovedAwayAndBack";
    case Road::folderCopiedAwayAndBack:
        return "FolderCopiedAwayAndBack";
    case Road::folderMovedToAnotherFileSystemAndBack:
        return "FolderMovedToAnotherFileSystemAndBack";
    case Road::folderCopiedElsewhere:
        break;
    }
    return "FolderCopiedElsewhere";
}

void PrintTo(Road road, std::ostream* stream) {
    *stream << roadName(road);
}

void PrintTo(Ending ending, std::ostream* stream) {
    *stream << (ending == Ending::killed ? "killed" : "quit");
}

class StoreMovedEndToEndTest : public StoreCommandsTest,
                               public testing::WithParamInterface<std::tuple<Road, Ending>> {};

// A run adds Run and is killed right after, or quits; the store file or its folder goes somewhere and the next start
// where it lies now opens with Run (and with what a run at the other place added); a link left in its place, or the
// copy left where it was, opens with it too.
TEST_P(StoreMovedEndToEndTest, TheNextStartWhereItLiesOpensWithEveryChange) {
    const auto [road, ending] = GetParam();
    const ApplicationConfiguration first = in(folder() / "Store");
    const fs::path storeFolder = first.storeURL.parent_path();
    if (ending == Ending::killed) {
        killedRightAfter(first, creating("Run", "#9B8ED0"));
    } else {
        run(creating("Run", "#9B8ED0"), first);
    }

    ApplicationConfiguration startedOn = first;
    std::vector<std::string> expected{"Run"};
    std::optional<ApplicationConfiguration> alsoOn;
    switch (road) {
    case Road::movedAlone:
    case Road::movedAloneWithALinkLeft:
        startedOn = in(folder() / "New");
        ASSERT_NO_FATAL_FAILURE(command({"mv", first.storeURL.string(), startedOn.storeURL.string()}));
        if (road == Road::movedAloneWithALinkLeft) {
            fs::create_symlink(startedOn.storeURL, first.storeURL);
            alsoOn = first;
        }
        break;
    case Road::movedAwayAndBack: {
        const ApplicationConfiguration moved = in(folder() / "Moved");
        ASSERT_NO_FATAL_FAILURE(command({"mv", first.storeURL.string(), moved.storeURL.string()}));
        EXPECT_EQ(activityNames(run(creating("Later", "#0000AA"), moved)), (std::vector<std::string>{"Run", "Later"}));
        ASSERT_NO_FATAL_FAILURE(command({"mv", moved.storeURL.string(), first.storeURL.string()}));
        expected.push_back("Later");
        break;
    }
    case Road::folderCopiedAwayAndBack: {
        const fs::path away = folder() / "Away";
        ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", storeFolder.string(), away.string()}));
        fs::rename(storeFolder, folder() / "Aside");
        ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", away.string(), storeFolder.string()}));
        fs::remove_all(folder() / "Aside");
        break;
    }
    case Road::folderMovedToAnotherFileSystemAndBack: {
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/StoreMoved-XXXXXX"));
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
    case Road::folderCopiedElsewhere:
        ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", storeFolder.string(), (folder() / "Copy").string()}));
        startedOn = in(folder() / "Copy");
        alsoOn = first;
        break;
    }
    EXPECT_EQ(opened(startedOn), expected);
    if (alsoOn) {
        EXPECT_EQ(activityNames(run({}, *alsoOn)), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, StoreMovedEndToEndTest,
                         testing::Combine(testing::Values(Road::movedAlone, Road::movedAloneWithALinkLeft,
                                                          Road::movedAwayAndBack, Road::folderCopiedAwayAndBack,
                                                          Road::folderMovedToAnotherFileSystemAndBack,
                                                          Road::folderCopiedElsewhere),
                                          testing::Values(Ending::killed, Ending::quit)),
                         [](const testing::TestParamInfo<std::tuple<Road, Ending>>& parameter) {
                             return roadName(std::get<0>(parameter.param)) +
                                    (std::get<1>(parameter.param) == Ending::killed ? "AfterAKill" : "AfterAQuit");
                         });

// How a person copies a file: with its attributes or without, by the tools at hand.
enum class Copier { cp, cpWithAttributes, rsyncWithAttributes };

std::string copierName(Copier copier) {
    switch (copier) {
    case Copier::cp:
        return "Cp";
    case Copier::cpWithAttributes:
        return "CpWithAttributes";
    case Copier::rsyncWithAttributes:
        break;
    }
    return "RsyncWithAttributes";
}

void PrintTo(Copier copier, std::ostream* stream) {
    *stream << copierName(copier);
}

class StoreCopiedWhileOpenEndToEndTest : public StoreCommandsTest, public testing::WithParamInterface<Copier> {
protected:
    // Copies the file `from` to `to` as `copier` does; where rsync is not installed, tar copies it with its attributes
    // in its place, and the test says so.
    void copy(Copier copier, const fs::path& from, const fs::path& to) {
        switch (copier) {
        case Copier::cp:
            command({"cp", from.string(), to.string()});
            return;
        case Copier::cpWithAttributes:
            command({"cp", "-a", from.string(), to.string()});
            return;
        case Copier::rsyncWithAttributes:
            break;
        }
        const QString rsync = QStandardPaths::findExecutable(QStringLiteral("rsync"));
        if (!rsync.isEmpty()) {
            command({rsync.toStdString(), "-a", from.string(), to.string()});
            return;
        }
        std::cout << "rsync is not installed: tar copies the store with its attributes instead\n";
        RecordProperty("copiedWith", "tar");
        const fs::path archive = folder() / "store.tar";
        ASSERT_NO_FATAL_FAILURE(command({"tar", "--xattrs", "-cpf", archive.string(), "-C", from.parent_path().string(),
                                         from.filename().string()}));
        ASSERT_NO_FATAL_FAILURE(
            command({"tar", "--xattrs", "-xpf", archive.string(), "-C", to.parent_path().string()}));
        ASSERT_EQ(from.filename(), to.filename());
    }
};

// The store file alone copied while a run has it open, right after a change (the program stopped in the month image's
// write that follows it): the copy opens with the change.
TEST_P(StoreCopiedWhileOpenEndToEndTest, TheCopyOpensWithTheChange) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const ApplicationConfiguration copied = in(folder() / "Copy");
    EXPECT_EQ(runStopped(configuration, thenSavingTheMonthImage(creating("Run", "#9B8ED0")),
                         stoppedInTheOutputFolder(configuration),
                         [&] { copy(GetParam(), configuration.storeURL, copied.storeURL); }),
              0);
    EXPECT_EQ(opened(copied), std::vector<std::string>{"Run"});
}

INSTANTIATE_TEST_SUITE_P(Copiers, StoreCopiedWhileOpenEndToEndTest,
                         testing::Values(Copier::cp, Copier::cpWithAttributes, Copier::rsyncWithAttributes),
                         [](const testing::TestParamInfo<Copier>& parameter) { return copierName(parameter.param); });

// How a backup is put back: copied over the store file (which keeps its inode), or in its place (a new file renamed
// over it).
enum class Restoring { copiedOverTheFile, replacingTheFile };

std::string restoringName(Restoring restoring) {
    return restoring == Restoring::copiedOverTheFile ? "CopiedOverTheFile" : "ReplacingTheFile";
}

void PrintTo(Restoring restoring, std::ostream* stream) {
    *stream << restoringName(restoring);
}

class StoreRestoredEndToEndTest : public StoreCommandsTest, public testing::WithParamInterface<Restoring> {};

// A backup of the store file taken with `cp -a` while a run has it open, right after it added Run to Earlier; the run
// adds Later and quits. Put back, the backup is what the next start opens, exactly, the store sound.
TEST_P(StoreRestoredEndToEndTest, ABackupTakenWhileTheStoreWasOpenIsOpenedAsItWas) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const fs::path backup = folder() / "Backup.store";
    run(creating("Earlier", "#00AA00"), configuration);
    std::vector<Interaction> script = thenSavingTheMonthImage(creating("Run", "#9B8ED0"));
    script.insert(script.end(),
                  {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Later", "#0000AA"}});
    EXPECT_EQ(runStopped(configuration, script, stoppedInTheOutputFolder(configuration),
                         [&] {
                             command({"cp", "-a", configuration.storeURL.string(), backup.string()});
                         }),
              0);
    ASSERT_EQ(activityNames(run({}, configuration)), (std::vector<std::string>{"Earlier", "Run", "Later"}));
    const std::string backedUp = storeDump(backup);

    struct stat before {};
    ASSERT_EQ(::stat(configuration.storeURL.c_str(), &before), 0);
    if (GetParam() == Restoring::copiedOverTheFile) {
        ASSERT_NO_FATAL_FAILURE(command({"cp", backup.string(), configuration.storeURL.string()}));
    } else {
        const fs::path replacement = configuration.storeURL.string() + ".restored";
        ASSERT_NO_FATAL_FAILURE(command({"cp", "-a", backup.string(), replacement.string()}));
        ASSERT_NO_FATAL_FAILURE(command({"mv", replacement.string(), configuration.storeURL.string()}));
    }
    struct stat after {};
    ASSERT_EQ(::stat(configuration.storeURL.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, GetParam() == Restoring::copiedOverTheFile);

    EXPECT_EQ(opened(configuration), (std::vector<std::string>{"Earlier", "Run"}));
    EXPECT_EQ(storeDump(configuration.storeURL), backedUp);
}

INSTANTIATE_TEST_SUITE_P(Restorings, StoreRestoredEndToEndTest,
                         testing::Values(Restoring::copiedOverTheFile, Restoring::replacingTheFile),
                         [](const testing::TestParamInfo<Restoring>& parameter) {
                             return restoringName(parameter.param);
                         });

class StoreWithTwoNamesEndToEndTest : public StoreCommandsTest {};

// One store file with two names in two folders (a hard link), and two runs at once, one on each name, each adding an
// activity, then standing (in its month image's write) while the other adds one, then adding another: the changes of
// the two interleave, each commit on a file the other has open. The store then holds all four, sound, through either
// name.
TEST_F(StoreWithTwoNamesEndToEndTest, TwoRunsAtOnceOnTwoNamesKeepEveryChangeOfBoth) {
    const ApplicationConfiguration first = in(folder() / "a");
    ApplicationConfiguration second = in(folder() / "b");
    fs::create_directories(folder() / "SecondOutput");
    second.outputDirectory = fs::canonical(folder() / "SecondOutput");
    run(creating("Earlier", "#00AA00"), first);
    fs::create_hard_link(first.storeURL, second.storeURL);

    const auto script = [](const std::string& before, const std::string& after, const std::string& colors) {
        std::vector<Interaction> steps = thenSavingTheMonthImage(creating(before, "#" + colors.substr(0, 6)));
        steps.insert(steps.end(), {Interaction::ActivateControl{"Activities"},
                                   Interaction::CreateActivityPreset{after, "#" + colors.substr(6)}});
        return steps;
    };
    StoppedProgram onFirst(*this, "first", first, script("Run", "Swim", "9B8ED00000AA"),
                           stoppedInTheOutputFolder(first));
    ASSERT_TRUE(onFirst.isStopped());
    StoppedProgram onSecond(*this, "second", second, script("Walk", "Row", "AA55000088AA"),
                            stoppedInTheOutputFolder(second));
    ASSERT_TRUE(onSecond.isStopped());
    EXPECT_EQ(onFirst.goOn(), 0);
    EXPECT_EQ(onSecond.goOn(), 0);

    const std::vector<std::string> every{"Earlier", "Row", "Run", "Swim", "Walk"};
    for (const ApplicationConfiguration& start : {first, second}) {
        SCOPED_TRACE(start.storeURL.string());
        std::vector<std::string> names = opened(start);
        std::ranges::sort(names);
        EXPECT_EQ(names, every);
    }
}

class StoreFromAnEarlierVersionEndToEndTest : public StoreCommandsTest {
protected:
    // Leaves the store as an earlier version left it: in write-ahead-log mode, with `sql`'s change in its -wal beside
    // its -shm, and not in the file itself (closed without the merge that a last close makes).
    static void leaveInWriteAheadLogMode(const fs::path& store, const char* sql) {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        for (const char* statement : {"PRAGMA journal_mode = WAL", sql}) {
            char* detail = nullptr;
            EXPECT_EQ(sqlite3_exec(database, statement, nullptr, nullptr, &detail), SQLITE_OK)
                << statement << ": " << (detail != nullptr ? detail : "");
            sqlite3_free(detail);
        }
        ASSERT_EQ(sqlite3_close(database), SQLITE_OK);
    }
};

// A store that an earlier version left in write-ahead-log mode, a renamed activity in its -wal: the start opens it with
// the new name, and from then on keeps it in rollback mode, the -wal and -shm gone and the change in the file itself.
TEST_F(StoreFromAnEarlierVersionEndToEndTest, ItOpensWithWhatItsLogHoldsAndKeepsItInTheFile) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    run(creating("Run", "#9B8ED0"), configuration);
    ASSERT_NO_FATAL_FAILURE(leaveInWriteAheadLogMode(
        configuration.storeURL, "UPDATE StoredActivityPreset SET name = 'Walk' WHERE name = 'Run'"));
    ASSERT_GT(fs::file_size(configuration.storeURL.string() + "-wal"), 0u);
    ASSERT_EQ(formatVersions(configuration.storeURL), std::pair(2, 2));

    EXPECT_EQ(opened(configuration), std::vector<std::string>{"Walk"});
    EXPECT_EQ(formatVersions(configuration.storeURL), std::pair(1, 1));
    const ApplicationConfiguration copy = in(folder() / "Copy");
    fs::copy_file(configuration.storeURL, copy.storeURL);
    EXPECT_EQ(opened(copy), std::vector<std::string>{"Walk"});
}

class StoreSwitchedWhileOpenEndToEndTest : public StoreCommandsTest {
protected:
    // `script` with `more` after it, the program stopped in between, in the month image's write, while `whileStopped`
    // acts as another program; the program's exit status.
    int runSwitched(const ApplicationConfiguration& configuration, std::vector<Interaction> script,
                    const std::vector<Interaction>& more, const std::function<void()>& whileStopped) const {
        script = thenSavingTheMonthImage(std::move(script));
        script.insert(script.end(), more.begin(), more.end());
        return runStopped(configuration, script, stoppedInTheOutputFolder(configuration), whileStopped);
    }

    // The copy of the store file alone, opened.
    std::vector<std::string> openedAlone(const ApplicationConfiguration& configuration) {
        const ApplicationConfiguration copy = in(folder() / "Copy");
        fs::copy_file(configuration.storeURL, copy.storeURL);
        return opened(copy);
    }
};

// Another program switches the store to write-ahead logging while the program runs, as `sqlite3 <store>
// "PRAGMA journal_mode=WAL"` does (here the test itself, in the month image's write that follows a change): each later
// change is saved into the file itself, and after the quit the file alone holds every change, in rollback mode, with
// nothing beside it.
TEST_F(StoreSwitchedWhileOpenEndToEndTest, EveryLaterChangeIsInTheFileAloneAfterTheQuit) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    EXPECT_EQ(
        runSwitched(configuration, creating("Run", "#9B8ED0"),
                    {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Walk", "#0000AA"},
                     Interaction::CreateActivityPreset{"Swim", "#00AA00"}},
                    [&] {
                        runSql(configuration.storeURL, "PRAGMA journal_mode = WAL");
                        EXPECT_EQ(formatVersions(configuration.storeURL), std::pair(2, 2));
                    }),
        0);
    EXPECT_EQ(filesBeside(configuration), std::vector<std::string>{"Morrowleaf.store"});
    EXPECT_EQ(formatVersions(configuration.storeURL), std::pair(1, 1));
    EXPECT_EQ(openedAlone(configuration), (std::vector<std::string>{"Run", "Walk", "Swim"}));
}

// While another program keeps the store open in write-ahead-log mode (here the test itself, having read it in that
// mode), the next change is refused: its step fails with the store's error, which names that program. Once it lets go,
// the same change is made, and after the quit the file alone holds every change, in rollback mode.
TEST_F(StoreSwitchedWhileOpenEndToEndTest, AChangeWhileAnotherProgramKeepsItSoIsRefusedNamingItAndMadeOnceItLetsGo) {
    const ApplicationConfiguration configuration = in(folder() / "Store");
    const std::vector<Interaction> walk = creating("Walk", "#0000AA");
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> holder(nullptr, &sqlite3_close);
    EXPECT_NE(runSwitched(configuration, creating("Run", "#9B8ED0"), walk,
                          [&] {
                              sqlite3* database = nullptr;
                              ASSERT_EQ(sqlite3_open(configuration.storeURL.c_str(), &database), SQLITE_OK);
                              holder.reset(database);
                              ASSERT_EQ(sqlite3_exec(database,
                                                     "PRAGMA journal_mode = WAL; SELECT count(*) FROM sqlite_schema",
                                                     nullptr, nullptr, nullptr),
                                        SQLITE_OK);
                          }),
              0);
    const std::string error = readText(configuration.outputDirectory / "script.json.error");
    EXPECT_NE(error.find("MorrowleafKit.ModelStoreError.keptInWriteAheadLog("), std::string::npos) << error;
    EXPECT_NE(error.find("another program (process " + std::to_string(::getpid()) + ", "), std::string::npos) << error;

    holder.reset();
    run(walk, configuration);
    EXPECT_EQ(filesBeside(configuration), std::vector<std::string>{"Morrowleaf.store"});
    EXPECT_EQ(formatVersions(configuration.storeURL), std::pair(1, 1));
    EXPECT_EQ(openedAlone(configuration), (std::vector<std::string>{"Run", "Walk"}));
}

} // namespace
