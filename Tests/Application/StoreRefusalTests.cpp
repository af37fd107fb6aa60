#include "Application/ProgramRun.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/HookNotices.h"
#include "Support/SqliteFile.h"

#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// What a person reads when a start refuses the store, on standard error of a real start: it says what to do, and doing
// it lets the next start open the store, with every change it held. The cases are a store an earlier version left that
// it still has open, a store another program keeps busy, and files the start cannot use.

// Named, so that its helpers meet no other file's in a batch.
namespace StoreRefusalTests {

namespace fs = std::filesystem;

class StoreRefusalTest;

// The paths `message` names: each from a "/" after a space to the next space, comma or parenthesis, without a full stop
// that ends its sentence.
std::vector<std::string> namedPaths(const std::string& message) {
    std::vector<std::string> paths;
    for (std::size_t at = message.find(" /"); at != std::string::npos; at = message.find(" /", at + 1)) {
        const std::size_t end = message.find_first_of(" ,()", at + 1);
        std::string path = message.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        while (!path.empty() && path.back() == '.') {
            path.pop_back();
        }
        paths.push_back(path);
    }
    return paths;
}

struct Refused {
    const char* name;
    // Leaves the store's files as the case has them.
    std::function<void(StoreRefusalTest&)> arrange;
    // Where the refused start is made: the data folder "a" of the test's, with its store; with `probe`, a start that
    // hands over to no running window (as a test driver's), else a person's plain start. `hooks` are preloaded into
    // it, "{a}" in their values standing for the store's path.
    const char* refusedOn;
    bool probe;
    std::map<std::string, std::string> hooks;
    // What the message says, with "{a}" for the store's path and "{holder}" for the process that holds it.
    std::vector<std::string> says;
    // The step the message gives, done (none where the hooks took away what the step gives back, or the message
    // gives no step).
    std::function<void(StoreRefusalTest&)> step;
    // Where the next start is made, and whether it finds the change that the case began with, or a new store (none
    // when the message gives no step).
    const char* nextOn;
    std::optional<bool> keepsTheChange;
    // Whether the refused start meets another program's lock, which it waits the store's busy wait out for first.
    bool waitsOutTheBusyWait = false;
};

void PrintTo(const Refused& refused, std::ostream* stream) {
    *stream << refused.name;
}

class StoreRefusalTest : public testing::TestWithParam<Refused> {
public:
    ~StoreRefusalTest() override { endTheHolder(); }

    fs::path store(const std::string& place) const { return m_root / place / "Morrowleaf" / "Morrowleaf.store"; }

    // `text` with "{a}" standing for the store's path and "{holder}" for the holding process.
    std::string filled(std::string text) const {
        const std::map<std::string, std::string> marks = {{"{a}", store("a").string()},
                                                          {"{holder}", std::to_string(m_holder)}};
        for (const auto& [mark, value] : marks) {
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
                text.replace(at, mark.size(), value);
            }
        }
        return text;
    }

    // A person's start on the store in `place`; see Refused for `probe` and `hooks`.
    ProgramRun::Result start(const std::string& place, bool probe,
                             const std::map<std::string, std::string>& hooks = {}) {
        ProgramRun program(m_home.path());
        setPlace(program, place);
        if (probe) {
            program.environment().insert(QStringLiteral("MORROWLEAF_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        }
        std::optional<HookNotices> notices;
        if (!hooks.empty()) {
            notices.emplace(m_root / "notices", MORROWLEAF_PRELOADED_HOOKS);
            std::map<std::string, std::string> variables;
            for (const auto& [name, value] : hooks) {
                variables[name] = filled(value);
            }
            notices->load(program.environment(), variables);
        }
        return program.run({}, 90000);
    }

    // A start in `place` that works and ends, as a person's start and quit; the store's identifier is the change the
    // case keeps.
    void startAndQuit(const std::string& place) {
        const ProgramRun::Result result = start(place, true);
        ASSERT_EQ(result.exitCode, 0) << result.account();
        m_change = identifier(store(place));
        ASSERT_FALSE(m_change.empty());
    }

    // The store in `place` in write-ahead-log mode, as an earlier version left it or another program switched it, and
    // still held open so: a change in its -wal (a new installation identifier, the change the case keeps), and a
    // process of its own named `name` holding it open through plain SQLite until the test ends it.
    void heldOpenInWriteAheadLogMode(const std::string& place, const char* name) {
        ASSERT_NO_FATAL_FAILURE(startAndQuit(place));
        m_change = "0A1B2C3D-0000-4000-8000-000000000001";
        ASSERT_NO_FATAL_FAILURE(heldOpen(place,
                                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; UPDATE "
                                         "ApplicationMetadata SET value = '" +
                                             m_change + "' WHERE key = 'installationIdentifier'",
                                         name));
        ASSERT_TRUE(fs::exists(store(place).string() + "-wal"));
        ASSERT_TRUE(fs::exists(store(place).string() + "-shm"));
    }

    // The store in `place` kept to itself by another program, as a copy of Quillory stopped inside a commit keeps it:
    // a transaction that takes the whole file, open until the test ends the program. Named as that copy would be.
    void keptBusyByAnotherProgram(const std::string& place) {
        ASSERT_NO_FATAL_FAILURE(startAndQuit(place));
        ASSERT_NO_FATAL_FAILURE(heldOpen(place, "BEGIN EXCLUSIVE", "Quillory"));
    }

    // A process of its own, named `name`, that holds the store in `place` open through plain SQLite, `sql` run, until
    // the test ends it.
    void heldOpen(const std::string& place, const std::string& sql, const char* name) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        m_holder = ::fork();
        ASSERT_GE(m_holder, 0);
        if (m_holder == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_NAME, name);
            sqlite3* database = nullptr;
            if (sqlite3_open(store(place).c_str(), &database) == SQLITE_OK &&
                sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                const char opened = 1;
                if (::write(ready[1], &opened, 1) == 1) {
                    for (;;) {
                        ::pause();
                    }
                }
            }
            ::_exit(1);
        }
        ::close(ready[1]);
        // The child says it has the store open, or ends, which ends the pipe.
        char opened = 0;
        ssize_t count = 0;
        do {
            count = ::read(ready[0], &opened, 1);
        } while (count < 0 && errno == EINTR);
        ::close(ready[0]);
        ASSERT_EQ(count, 1) << "the holder could not open the store";
    }

    // Another SQLite program that dropped the view the store keeps its identity in, then changed the store in `place`
    // and was killed in the middle of that change: its -journal, without the store's marks, lies beside the file, and
    // nothing tells whose it is.
    void cutShortByAnotherProgramWithoutTheIdentity(const std::string& place) {
        ASSERT_NO_FATAL_FAILURE(startAndQuit(place));
        const fs::path file = store(place);
        runSql(file, "DROP VIEW ModelSaveIdentity");
        ASSERT_NO_FATAL_FAILURE(endInTheMiddleOf(
            [&](const std::function<void()>& arm) {
                sqlite3* other = nullptr;
                if (sqlite3_open(file.c_str(), &other) == SQLITE_OK) {
                    arm();
                    sqlite3_exec(other,
                                 "UPDATE ApplicationMetadata SET value = 'unfinished' WHERE key = "
                                 "'installationIdentifier'",
                                 nullptr, nullptr, nullptr);
                }
            },
            file, 2));
    }

    // What any SQLite program does at its first read with a -journal beside the store in `place`: undoes its change.
    void openedOnceByAnSqliteProgram(const std::string& place) const {
        EXPECT_EQ(fileQueryText(store(place), "PRAGMA integrity_check", SQLITE_OPEN_READWRITE), "ok");
        EXPECT_FALSE(fs::exists(store(place).string() + "-journal"));
    }

    // Ends the holder as a kill does, which leaves its -wal and -shm as they were.
    void endTheHolder() {
        if (m_holder > 0) {
            ::kill(m_holder, SIGKILL);
            ::waitpid(m_holder, nullptr, 0);
            m_holder = 0;
        }
    }

    // The installation identifier of the store whose file is `file`, with a -wal beside it taken in as SQLite takes it
    // in; read from copies of the two.
    std::string identifier(const fs::path& file) const {
        const fs::path copies = m_root / "copies";
        fs::remove_all(copies);
        fs::create_directories(copies);
        fs::copy_file(file, copies / "read.store");
        if (fs::exists(file.string() + "-wal")) {
            fs::copy_file(file.string() + "-wal", copies / "read.store-wal");
        }
        return fileQueryText(copies / "read.store",
                             "SELECT value FROM ApplicationMetadata WHERE key = 'installationIdentifier'",
                             SQLITE_OPEN_READWRITE);
    }

    void move(const fs::path& from, const fs::path& to) const {
        fs::create_directories(to.parent_path());
        fs::rename(from, to);
    }

    const fs::path& root() const { return m_root; }
    const std::string& change() const { return m_change; }

    static constexpr const char* earlierVersionsName = "Quillory-1.0";

private:
    void setPlace(ProgramRun& program, const std::string& place) const {
        program.environment().insert(QStringLiteral("XDG_DATA_HOME"),
                                     QString::fromStdString((m_root / place).string()));
    }

    QTemporaryDir m_home;
    const fs::path m_root = fs::canonical(m_home.path().toStdString());
    std::string m_change;
    pid_t m_holder = 0;
};

// The message of a refused start, on its standard error: every path it names is there; it never sends the person to
// the store through the name they started with; it says "failed" once. The step it gives, done, lets the next start
// open the store with the change it began with, or a new store where the step gives that change up, and leaves nothing
// beside the store file.
TEST_P(StoreRefusalTest, TheMessageSaysWhatToDoAndDoingItWorks) {
    const Refused& refused = GetParam();
    ASSERT_NO_FATAL_FAILURE(refused.arrange(*this));
    ProgramRun::Result result;
    const auto refusedStart = [&] { result = start(refused.refusedOn, refused.probe, refused.hooks); };
    if (refused.waitsOutTheBusyWait) {
        EXPECT_TRUE(waitsOutTheStoresBusyWait(refusedStart));
    } else {
        refusedStart();
    }
    EXPECT_TRUE(result.finished) << result.account();
    EXPECT_EQ(result.exitCode, 1) << result.account();
    EXPECT_FALSE(result.standardOutput.contains(QStringLiteral("first-frame")));
    const std::string standardError = result.standardError.toStdString();
    const std::string prefix = "Unable to start Quillory: ";
    const std::size_t begin = standardError.find(prefix);
    ASSERT_NE(begin, std::string::npos) << standardError;
    const std::string message = standardError.substr(begin, standardError.find('\n', begin) - begin);

    for (const std::string& said : refused.says) {
        EXPECT_NE(message.find(filled(said)), std::string::npos) << filled(said) << "\nin: " << message;
    }
    EXPECT_EQ(message.find("failed"), message.rfind("failed")) << message;
    EXPECT_EQ(message.find("open the store at " + store(refused.refusedOn).string()), std::string::npos) << message;
    for (const std::string& path : namedPaths(message)) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path << " is named, and missing\nin: " << message;
    }

    if (refused.nextOn == nullptr) {
        return;
    }
    if (refused.step) {
        ASSERT_NO_FATAL_FAILURE(refused.step(*this));
    }
    const ProgramRun::Result next = start(refused.nextOn, true);
    EXPECT_EQ(next.exitCode, 0) << next.account();
    EXPECT_TRUE(next.standardOutput.contains(QStringLiteral("first-frame")));
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(store(refused.nextOn).string() + suffix))) << suffix;
    }
    if (refused.keepsTheChange) {
        EXPECT_EQ(identifier(store(refused.nextOn)) == change(), *refused.keepsTheChange);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StoreRefusalTest,
    testing::Values(
        // It cannot be switched to keep its changes in the file itself while another process has it open; quit, that
        // process leaves its changes in the -wal, which the next start takes in. An earlier version, known by the name
        // it runs under, is told as one; another program is named as it is.
        Refused{"AStoreAnEarlierVersionStillHasOpen",
                [](StoreRefusalTest& test) {
                    test.heldOpenInWriteAheadLogMode("a", StoreRefusalTest::earlierVersionsName);
                },
                "a",
                false,
                {},
                {"Opening the store at {a} failed: it was last saved by an earlier version of Quillory, and another "
                 "program (process {holder}, \"" +
                     std::string(StoreRefusalTest::earlierVersionsName) + "\") has it open",
                 "quit that program (Ctrl+Q in Quillory) and start again"},
                [](StoreRefusalTest& test) { test.endTheHolder(); },
                "a",
                true},
        Refused{"AStoreAnotherProgramKeepsInWriteAheadLogMode",
                [](StoreRefusalTest& test) { test.heldOpenInWriteAheadLogMode("a", "sqlitebrowser"); },
                "a",
                false,
                {},
                {"Opening the store at {a} failed: it is in write-ahead-log mode, and another program (process "
                 "{holder}, \"sqlitebrowser\") has it open in that mode",
                 "close the store in that program, or quit that program, and start again"},
                [](StoreRefusalTest& test) { test.endTheHolder(); },
                "a",
                true},
        // Another program keeps the whole file to itself for longer than a start waits, which waits the store's busy
        // wait out and no longer; once it lets go (here, once it is ended), the start works.
        Refused{"AStoreAnotherProgramKeepsBusy",
                [](StoreRefusalTest& test) { test.keptBusyByAnotherProgram("a"); },
                "a",
                false,
                {},
                {"{a} failed: another program (process {holder}, \"Quillory\") has it open and kept it busy for longer "
                 "than Quillory waits",
                 "Start Quillory again once that program has let go of it (quit that program if it does not), and the "
                 "start will work"},
                [](StoreRefusalTest& test) { test.endTheHolder(); },
                "a",
                true,
                true},
        // Another program's change cut short, where nothing tells whose its -journal is: the start refuses it and
        // tells both ways on; the one for a change made on this very file (open the file once in any SQLite program
        // with the journal beside it) undoes that change, and the next start opens the store as it was before it.
        Refused{"AnotherProgramsChangeCutShortWhereNothingTellsWhoseItIs",
                [](StoreRefusalTest& test) { test.cutShortByAnotherProgramWithoutTheIdentity("a"); },
                "a",
                false,
                {},
                {"Opening the store at {a} failed: {a}-journal lies beside it, the journal of a change that another "
                 "SQLite program (or an earlier version of Quillory) was making when it stopped",
                 "nothing tells whether it belongs to this file as it is now",
                 "If another program (the sqlite3 tool, a script, a database browser) was changing this file when it "
                 "stopped, open the file once in that program, or in any SQLite tool, with {a}-journal beside it: "
                 "that undoes the program's unfinished change, and then start again",
                 "If the -journal came with a copy or a backup of the file, or from another file, move it out of that "
                 "folder and start again"},
                [](StoreRefusalTest& test) { test.openedOnceByAnSqliteProgram("a"); },
                "a",
                true},
        // Its -journal's name taken by a FIFO, which SQLite would wait on to read it.
        Refused{"AFifoAsTheJournal",
                [](StoreRefusalTest& test) {
                    ASSERT_NO_FATAL_FAILURE(test.startAndQuit("a"));
                    ASSERT_EQ(::mkfifo((test.store("a").string() + "-journal").c_str(), 0600), 0);
                },
                "a",
                false,
                {},
                {"Opening the store at {a} failed: {a}-journal is a FIFO, not a regular file. Move it out of that "
                 "folder and start again"},
                [](StoreRefusalTest& test) {
                    test.move(test.store("a").string() + "-journal",
                              test.root() / "aside" / "Morrowleaf.store-journal");
                },
                "a",
                true},
        Refused{"AStoreFileThatCannotBeRead",
                [](StoreRefusalTest& test) { test.startAndQuit("a"); },
                "a",
                false,
                {{"MORROWLEAF_TEST_UNREADABLE_FILE", "{a}"}},
                {"Opening the store at {a} failed: unable to open database file: Permission denied",
                 "Make sure that Quillory may read and write it and its folder, and start again"},
                nullptr,
                "a",
                true},
        Refused{"AFileThatIsNoDatabase",
                [](StoreRefusalTest& test) {
                    fs::create_directories(test.store("a").parent_path());
                    std::ofstream(test.store("a")) << "A shopping list, not a store.\n";
                },
                "a",
                false,
                {},
                {"Reading the store at {a} failed: file is not a database",
                 "Move it out of its folder to start a new store there"},
                [](StoreRefusalTest& test) { test.move(test.store("a"), test.root() / "aside" / "list.txt"); },
                "a",
                false}),
    [](const testing::TestParamInfo<Refused>& parameter) { return std::string(parameter.param.name); });

} // namespace StoreRefusalTests
