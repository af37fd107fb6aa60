#include "Application/ProgramRun.h"
#include "Support/EventLoop.h"
#include "Support/HookNotices.h"
#include "Support/SqliteFile.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/xattr.h>
#include <vector>

// What a person reads when a start refuses the store, on standard error of a real start: it says what to do, and doing
// it lets the next start open the store. The cases are those a copy of the program that ended without closing the
// store leaves (its last changes in the -wal beside the name it was open under), and a file the start cannot use.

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
    // Where the refused start is made: the data folder "a" or "b" of the test's, each with its store; with `probe`, a
    // start that hands over to no running window (as a test driver's), else a person's plain start. `hooks` are
    // preloaded into it, "{a}" and "{b}" in their values standing for the two stores' paths.
    const char* refusedOn;
    bool probe;
    std::map<std::string, std::string> hooks;
    // What the message says, with "{a}" and "{b}".
    std::vector<std::string> says;
    // The paths the message names as places where nothing is now (the name the file was last open under, a store
    // file it says is missing); every other path it names is there.
    std::vector<std::string> notThere;
    // The step the message gives, done (none where the hooks took away what the step gives back, or the message
    // gives no step).
    std::function<void(StoreRefusalTest&)> step;
    // Where the next start is made, and whether it finds the change that the case began with, or a new store (none
    // when the message gives no step).
    const char* nextOn;
    std::optional<bool> keepsTheChange;
};

void PrintTo(const Refused& refused, std::ostream* stream) {
    *stream << refused.name;
}

class StoreRefusalTest : public testing::TestWithParam<Refused> {
public:
    fs::path store(const std::string& place) const { return m_root / place / "Morrowleaf" / "Morrowleaf.store"; }
    fs::path log(const std::string& place) const { return store(place).string() + "-wal"; }

    // `text` with "{a}" and "{b}" standing for the stores' paths.
    std::string filled(std::string text) const {
        for (const char* place : {"a", "b"}) {
            const std::string mark = std::string("{") + place + "}";
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
                text.replace(at, mark.size(), store(place).string());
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

    // A start in `place` that works and ends, as a person's start and quit.
    void startAndQuit(const std::string& place) {
        const ProgramRun::Result result = start(place, true);
        ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    }

    // A first start in `place` killed once its changes (the new store's tables and installation identifier) are in the
    // -wal, its merges held: they are in the -wal only. The change kept for the case is that identifier.
    void killedWithItsChangesInTheLog(const std::string& place) {
        ProgramRun program(m_home.path());
        setPlace(program, place);
        HookNotices notices(m_root / "notices", MORROWLEAF_PRELOADED_HOOKS);
        notices.load(program.environment(), {{"MORROWLEAF_TEST_HELD_MERGES", "busy"}});
        QProcess& process = program.start();
        ASSERT_EQ(notices.nextLine([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(60)),
                  "held merge");
        process.kill();
        process.waitForFinished(10000);
        m_change = identifier(store(place));
        ASSERT_FALSE(m_change.empty());
    }

    // Keeps a window open on the store in `place` (closed, without a -wal) until the test ends.
    void openAWindowOn(const std::string& place) {
        m_window.emplace(m_home.path());
        setPlace(*m_window, place);
        m_window->start();
        // SQLite makes the -wal as it first reads the store, once the name is the window's.
        const auto opened = [&] { return fs::exists(log(place)); };
        ASSERT_TRUE(runEventLoopUntil(opened)) << "the window never opened its store";
    }

    // The installation identifier of the store whose file is `file`, with its -wal as the next start takes it in; read
    // from copies of the two.
    std::string identifier(const fs::path& file) const {
        const fs::path copies = m_root / "copies";
        fs::remove_all(copies);
        fs::create_directories(copies);
        fs::copy_file(file, copies / "read.store");
        if (fs::exists(file.string() + "-wal")) {
            fs::copy_file(file.string() + "-wal", copies / "read.store-wal");
        }
        // Read and written as SQLite takes a -wal in.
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

private:
    void setPlace(ProgramRun& program, const std::string& place) const {
        program.environment().insert(QStringLiteral("XDG_DATA_HOME"),
                                     QString::fromStdString((m_root / place).string()));
    }

    QTemporaryDir m_home;
    const fs::path m_root = fs::canonical(m_home.path().toStdString());
    std::string m_change;
    std::optional<ProgramRun> m_window;
};

// The message of a refused start, on its standard error: every path it names is there, unless it names a place where
// nothing is now, and nothing is; it never sends the person to the store through the name they started with; it says
// "failed" once; and it names the other name involved. The step it gives, done, lets the next start open the store
// with the change it began with, or a new store where the step gives that change up.
TEST_P(StoreRefusalTest, TheMessageSaysWhatToDoAndDoingItWorks) {
    const Refused& refused = GetParam();
    ASSERT_NO_FATAL_FAILURE(refused.arrange(*this));
    const ProgramRun::Result result = start(refused.refusedOn, refused.probe, refused.hooks);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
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
    std::vector<std::string> notThere;
    for (const std::string& path : refused.notThere) {
        notThere.push_back(filled(path));
        EXPECT_FALSE(fs::exists(notThere.back())) << notThere.back();
    }
    for (const std::string& path : namedPaths(message)) {
        if (std::find(notThere.begin(), notThere.end(), path) == notThere.end()) {
            EXPECT_TRUE(fs::exists(path)) << path << " is named, and missing\nin: " << message;
        }
    }

    if (refused.nextOn == nullptr) {
        return;
    }
    if (refused.step) {
        ASSERT_NO_FATAL_FAILURE(refused.step(*this));
    }
    const ProgramRun::Result next = start(refused.nextOn, true);
    EXPECT_EQ(next.exitCode, 0) << next.standardError.toStdString();
    EXPECT_TRUE(next.standardOutput.contains(QStringLiteral("first-frame")));
    if (refused.keepsTheChange) {
        EXPECT_EQ(identifier(store(refused.nextOn)) == change(), *refused.keepsTheChange);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StoreRefusalTest,
    testing::Values(
        // The -wal of an earlier state of the file, put back beside it after a later start took it in and closed.
        Refused{
            "AnUnprovenLogBesideIt",
            [](StoreRefusalTest& test) {
                test.killedWithItsChangesInTheLog("a");
                fs::copy_file(test.log("a"), test.root() / "earlier-wal");
                test.startAndQuit("a");
                fs::copy_file(test.root() / "earlier-wal", test.log("a"));
            },
            "a",
            false,
            {},
            {"Opening the store at {a} failed: {a}-wal beside it holds changes saved by a copy of Quillory that "
             "ended without closing a store",
             "move {a}-wal out of that folder and start again"},
            {},
            [](StoreRefusalTest& test) { test.move(test.log("a"), test.root() / "aside" / "Morrowleaf.store-wal"); },
            "a",
            true},
        Refused{"AnUnreadableLogBesideIt",
                [](StoreRefusalTest& test) { test.killedWithItsChangesInTheLog("a"); },
                "a",
                false,
                {{"MORROWLEAF_TEST_UNREADABLE_FILE", "{a}-wal"}},
                {"Opening the store at {a} failed: {a}-wal beside it cannot be read to tell whether it holds changes "
                 "of this store (Permission denied). Make it a file Quillory can read, or move it out of that "
                 "folder"},
                {},
                nullptr,
                "a",
                true},
        // The store file moved alone after the kill.
        Refused{"AnUnreadableLogBesideTheNameItWasLastOpenUnder",
                [](StoreRefusalTest& test) {
                    test.killedWithItsChangesInTheLog("a");
                    test.move(test.store("a"), test.store("b"));
                },
                "b",
                false,
                {{"MORROWLEAF_TEST_UNREADABLE_FILE", "{a}-wal"}},
                {"Opening the store at {b} failed: its file was last open at {a} by a copy of Quillory that ended "
                 "without closing it, and {a}-wal, which may hold the changes it saved then, cannot be read "
                 "(Permission denied). To take them in, make {a}-wal a file Quillory can read and start again"},
                {"{a}"},
                nullptr,
                "b",
                true},
        // The file's record is of the earlier version, which kept no log: only a start at that name takes it in.
        Refused{"ALogAnEarlierVersionLeftBesideTheNameItWasLastOpenUnder",
                [](StoreRefusalTest& test) {
                    test.killedWithItsChangesInTheLog("a");
                    const std::string record =
                        "1234/Morrowleaf.store" + std::string(1, '\0') + test.store("a").string();
                    ASSERT_EQ(::setxattr(test.store("a").c_str(), "user.morrowleaf.openedAs", record.data(),
                                         record.size(), 0),
                              0);
                    test.move(test.store("a"), test.store("b"));
                },
                "b",
                false,
                {},
                {"Opening the store at {b} failed: its file was last open at {a} by a copy of Quillory that ended "
                 "without closing it, and the changes it saved then are still in {a}-wal. To take them in, put the "
                 "store file back at {a}, start Quillory with it there and quit it with Ctrl+Q, then move it again"},
                {"{a}"},
                [](StoreRefusalTest& test) {
                    test.move(test.store("b"), test.store("a"));
                    test.startAndQuit("a");
                    test.move(test.store("a"), test.store("b"));
                },
                "b",
                true},
        // A plain start at the place the file was moved away from: nothing is made there.
        Refused{"ALogWithoutItsStoreFile",
                [](StoreRefusalTest& test) {
                    test.killedWithItsChangesInTheLog("a");
                    test.move(test.store("a"), test.store("b"));
                },
                "a",
                false,
                {},
                {"Opening the store at {a} failed: there is no store file there, but {a}-wal beside its name holds "
                 "changes saved by a copy of Quillory that ended without closing its store",
                 "(or start Quillory with it where it is) to take them in"},
                {"{a}"},
                nullptr,
                "b",
                true},
        Refused{
            "ALogBesideAnEmptyStoreFile",
            [](StoreRefusalTest& test) {
                test.killedWithItsChangesInTheLog("a");
                fs::resize_file(test.store("a"), 0);
            },
            "a",
            false,
            {},
            {"Opening the store at {a} failed: the file there is empty, but {a}-wal beside its name holds changes",
             "move {a}-wal out of that folder to start a new store here"},
            {},
            [](StoreRefusalTest& test) { test.move(test.log("a"), test.root() / "aside" / "Morrowleaf.store-wal"); },
            "a",
            false},
        // A hard link to the store, while a window has it open through the other name.
        Refused{"AStoreFileOpenUnderAnotherName",
                [](StoreRefusalTest& test) {
                    test.startAndQuit("a");
                    fs::create_directories(test.store("b").parent_path());
                    fs::create_hard_link(test.store("a"), test.store("b"));
                    test.openAWindowOn("a");
                },
                "b",
                true,
                {},
                {"Opening the store at {b} failed: its file is open under another name, {a}, at the same time",
                 "Quit the Quillory that has it open, or open the store at {a}"},
                {},
                nullptr,
                "a",
                std::nullopt},
        Refused{"AStoreFileThatCannotBeRead",
                [](StoreRefusalTest& test) { test.startAndQuit("a"); },
                "a",
                false,
                {{"MORROWLEAF_TEST_UNREADABLE_FILE", "{a}"}},
                {"Opening the store at {a} failed: unable to open database file: Permission denied",
                 "Make sure that Quillory may read and write it and its folder, and start again"},
                {},
                nullptr,
                "a",
                std::nullopt},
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
                {},
                [](StoreRefusalTest& test) { test.move(test.store("a"), test.root() / "aside" / "list.txt"); },
                "a",
                false}),
    [](const testing::TestParamInfo<Refused>& parameter) { return std::string(parameter.param.name); });

} // namespace StoreRefusalTests
