#include "Application/PointerDesktop.h"
#include "Application/ProgramRun.h"
#include "SessionEnd.h"
#include "Support/EventLoop.h"
#include "Support/HookNotices.h"

#include <QByteArray>
#include <QFile>
#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// How the built program's session ends, as a person's session ends it: a logout or a shutdown (SIGTERM with SIGHUP),
// Ctrl+C in a terminal (SIGINT), a display that goes away, or a kill that nothing can catch. Whatever ends it, its
// store file alone holds every change it made, and nothing lies beside it.

// Named, so that its helpers meet no other file's in a batch.
namespace SessionEndTests {

namespace fs = std::filesystem;

// The built program started by hand rather than through QProcess, so that how it ended is known exactly: its exit
// status, or the signal that ended it. `launcher` runs first and becomes the program (nohup, a shell that ignores a
// signal); standard output and error go to `output`. Killed if the test leaves it running.
class StartedProgram {
public:
    StartedProgram(const QProcessEnvironment& environment, int output, const std::vector<std::string>& launcher) {
        std::vector<std::string> variables;
        for (const QString& variable : environment.toStringList()) {
            variables.push_back(variable.toStdString());
        }
        std::vector<char*> variablePointers;
        for (std::string& variable : variables) {
            variablePointers.push_back(variable.data());
        }
        variablePointers.push_back(nullptr);
        std::vector<std::string> command = launcher;
        command.emplace_back(MORROWLEAF_PROGRAM);
        std::vector<char*> arguments;
        for (std::string& argument : command) {
            arguments.push_back(argument.data());
        }
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
        if (::posix_spawnp(&m_pid, arguments.front(), &actions, nullptr, arguments.data(), variablePointers.data()) !=
            0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~StartedProgram() {
        if (isRunning()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    pid_t pid() const { return m_pid; }

    bool isRunning() {
        int status = 0;
        if (m_pid > 0 && !m_end && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_end = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                      : "signal " + std::to_string(WTERMSIG(status));
        }
        return m_pid > 0 && !m_end;
    }

    // How it ended ("exit 0", "signal 15"); empty while it runs on past the bound of a wait, which is generous: what
    // counts is how it ends, not how soon.
    std::string end() {
        runEventLoopUntil([&] { return !isRunning(); });
        return m_end.value_or("");
    }

private:
    pid_t m_pid = -1;
    std::optional<std::string> m_end;
};

std::string signalEnd(int signal) {
    return "signal " + std::to_string(signal);
}

// A pipe that nobody reads, full before the program writes to it: its first write there never returns.
class FullPipe {
public:
    FullPipe() {
        if (::pipe2(m_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        const std::string page(4096, 'x');
        ssize_t written = 0;
        while ((written = ::write(m_ends[1], page.data(), page.size())) > 0) {
            m_filling += static_cast<std::size_t>(written);
        }
        while (::write(m_ends[1], "x", 1) > 0) {
            ++m_filling;
        }
        // The program's writes wait, as on any pipe.
        ::fcntl(m_ends[1], F_SETFL, ::fcntl(m_ends[1], F_GETFL) & ~O_NONBLOCK);
    }
    ~FullPipe() {
        for (const int end : m_ends) {
            if (end >= 0) {
                ::close(end);
            }
        }
    }
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    int writingEnd() const { return m_ends[1]; }

    // For a failure's message: reads the pipe out, which lets a writer held there go on, and gives what was written
    // past the filling.
    std::string drain() {
        std::string text;
        pollfd readable{m_ends[0], POLLIN, 0};
        // Until nothing more comes for a moment: the writer goes on as room is made.
        while (::poll(&readable, 1, 200) > 0 && (readable.revents & POLLIN) != 0) {
            char bytes[4096];
            const ssize_t count = ::read(m_ends[0], bytes, sizeof bytes);
            if (count <= 0) {
                break;
            }
            text.append(bytes, static_cast<std::size_t>(count));
        }
        const std::size_t filling = std::min(m_filling, text.size());
        m_filling -= filling;
        return text.substr(filling);
    }

private:
    int m_ends[2] = {-1, -1};
    std::size_t m_filling = 0;
};

// The first column of the first row `sql` gives on the store file alone ("" when none, or it cannot be read): read by
// plain SQLite from a copy, so that the read takes no lock the program could meet, and no journal beside the file
// counts.
std::string queriedInFileAlone(const fs::path& file, const char* sql) {
    const fs::path copy = file.parent_path().parent_path() / "alone.store";
    std::error_code error;
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing, error);
    if (error) {
        return {};
    }
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::string value;
    const std::string uri = "file:" + copy.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

// The installation identifier that the store file alone holds ("" when it holds none or cannot be read).
std::string identifierInFileAlone(const fs::path& file) {
    return queriedInFileAlone(file, "SELECT value FROM ApplicationMetadata WHERE key = 'installationIdentifier'");
}

// A plain start in a home of its own, its first start: the store it makes holds the tables and the installation
// identifier.
class SessionEndTest : public testing::Test {
protected:
    fs::path home() const { return m_home.path().toStdString(); }
    fs::path store() const { return m_program.storeLocation(); }

    // Starts the program with the hooks' variables `hooks` (none loaded when there are none), through `launcher`,
    // its output into a file of the test's or into `output`.
    void start(const std::map<std::string, std::string>& hooks, const std::vector<std::string>& launcher = {},
               FullPipe* output = nullptr) {
        m_notices.emplace(home() / "notices", MORROWLEAF_PRELOADED_HOOKS);
        QProcessEnvironment environment = m_program.environment();
        if (!hooks.empty()) {
            m_notices->load(environment, hooks);
        }
        const int file = ::open((home() / "output").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        m_output = output;
        m_started.emplace(environment, output != nullptr ? output->writingEnd() : file, launcher);
        ::close(file);
        ASSERT_GT(m_started->pid(), 0);
    }

    // For a failure's message: whether the program still runs, or how it ended, and what it wrote on standard output
    // and error (read out of a full pipe, which lets it go on).
    std::string account() {
        if (!m_started) {
            return "no program was started";
        }
        const std::string state = m_started->isRunning() ? "it still runs" : "it ended with " + m_started->end();
        std::string output;
        if (m_output != nullptr) {
            output = m_output->drain();
        } else {
            QFile file(QString::fromStdString((home() / "output").string()));
            output = file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "";
        }
        return state + (output.empty() ? "; it wrote nothing" : "; it wrote:\n" + output);
    }

    // Whether the program waits in a write to a full pipe (its main thread, as the kernel says where it sleeps).
    bool isHeldInAWrite() const {
        QFile place(QStringLiteral("/proc/%1/wchan").arg(m_started->pid()));
        return place.open(QIODevice::ReadOnly) && place.readAll().endsWith("pipe_write");
    }

    // Waits until the store file alone holds the first start's changes: the program has taken the signals, and will
    // run its window's loop.
    void waitUntilSaved() {
        ASSERT_TRUE(runEventLoopUntil([&] {
            return !identifierInFileAlone(store()).empty() || !m_started->isRunning();
        })) << "the first changes never reached the store file: "
            << account();
        ASSERT_TRUE(m_started->isRunning()) << account();
    }

    // Waits until the program has given the file the new mark its first start's saves made due, after which it writes
    // nothing more of its own accord.
    void waitUntilMarkedAnew() {
        ASSERT_TRUE(runEventLoopUntil([&] {
            return queriedInFileAlone(store(),
                                      "SELECT instr((SELECT sql FROM sqlite_schema WHERE name = "
                                      "'ModelSaveIdentity'), (SELECT hex(mark) FROM ModelSaveMark)) > 0") == "1" ||
                   !m_started->isRunning();
        })) << "the file was never marked anew: "
            << account();
        ASSERT_TRUE(m_started->isRunning()) << account();
    }

    // A second launch on the store hands over to the running program and ends with status 0: the program answers
    // from its window's loop, past every change its start made.
    void expectAnswersASecondLaunch() {
        const ProgramRun::Result second = m_program.run();
        EXPECT_TRUE(second.finished) << "the second launch found no program to hand over to and stayed: "
                                     << second.account();
        EXPECT_EQ(second.exitCode, 0) << second.account();
    }

    std::optional<std::string> nextNotice() {
        return m_notices->nextLine([&] { return !m_started->isRunning(); }, std::chrono::seconds(60));
    }

    void send(int signal) { ASSERT_EQ(::kill(m_started->pid(), signal), 0); }

    // Another SQLite program switches the store to write-ahead logging while the program has it open and idle, and
    // lets go of it: its header then says so, with nothing beside it yet.
    void switchedToWriteAheadLoggingElsewhere() {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(store().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(other, 10000);
        char* mode = nullptr;
        const int result = sqlite3_exec(
            other, "PRAGMA journal_mode = WAL",
            [](void* found, int, char** values, char**) {
                *static_cast<char**>(found) = sqlite3_mprintf("%s", values[0]);
                return 0;
            },
            &mode, nullptr);
        const std::string switched = mode != nullptr ? mode : "";
        sqlite3_free(mode);
        sqlite3_close(other);
        ASSERT_EQ(result, SQLITE_OK);
        ASSERT_EQ(switched, "wal");
        ASSERT_EQ(headerVersions(), "2 2");
    }

    // The header's write and read versions: 1 1 in rollback mode, 2 2 in write-ahead-log mode.
    std::string headerVersions() const {
        QFile file(QString::fromStdString(store().string()));
        const QByteArray header = file.open(QIODevice::ReadOnly) ? file.read(20) : QByteArray();
        return header.size() < 20 ? std::string("none")
                                  : std::to_string(int(header[18])) + " " + std::to_string(int(header[19]));
    }

    // The store as a quit (or a kill while idle) leaves it: the file alone holds every change, and nothing lies
    // beside it (no -journal, no -wal, no -shm).
    void expectTheStoreFileAlone() {
        EXPECT_NE(identifierInFileAlone(store()), "");
        std::vector<std::string> beside;
        for (const fs::directory_entry& entry : fs::directory_iterator(store().parent_path())) {
            if (entry.path().filename() != store().filename()) {
                beside.push_back(entry.path().filename().string());
            }
        }
        EXPECT_THAT(beside, testing::IsEmpty());
    }

    QTemporaryDir m_home;
    ProgramRun m_program{m_home.path()};
    std::optional<HookNotices> m_notices;
    std::optional<StartedProgram> m_started;
    FullPipe* m_output = nullptr;
};

struct Ending {
    const char* name;
    // The signals the session sends, one right after the other; none when the display goes away instead.
    std::vector<int> signals;
};

void PrintTo(const Ending& ending, std::ostream* stream) {
    *stream << ending.name;
}

class SessionEndsTest : public SessionEndTest, public testing::WithParamInterface<Ending> {};

// A logout or a shutdown (SIGTERM and SIGHUP at once, as the session's manager sends them, in either order), a kill,
// Ctrl+C or a display that goes away ends the program as Ctrl+Q does: status 0, the store file alone, back in
// rollback mode though another program switched it to write-ahead logging meanwhile and nothing was saved since (a
// backup of the file alone then holds everything, with no -wal to meet). The lost display is a real X server of the
// test's, killed under the window, which ends the program through exit(). A signal may come in the middle of the start
// (the store is saved before the window is made): the bound it sets (the hooks tell each alarm) is set afresh once the
// event loop takes the quit up, so that a slow start leaves the quit its whole bound.
TEST_P(SessionEndsTest, TheProgramQuitsWithItsStoreFileAlone) {
    std::optional<PointerDesktop> desktop;
    if (GetParam().signals.empty()) {
        desktop.emplace(false);
        ASSERT_TRUE(desktop->failure().isEmpty()) << desktop->failure().toStdString();
        desktop->prepare(m_program);
    }
    ASSERT_NO_FATAL_FAILURE(start({{"MORROWLEAF_TEST_ALARM_NOTICE", "1"}}));
    if (desktop) {
        ASSERT_FALSE(desktop->waitForWindow(QStringLiteral("Quillory")).isEmpty()) << "the window never showed\n"
                                                                                   << account() << "\n"
                                                                                   << desktop->account();
        ASSERT_NO_FATAL_FAILURE(waitUntilSaved());
        ASSERT_NO_FATAL_FAILURE(waitUntilMarkedAnew());
        ASSERT_NO_FATAL_FAILURE(switchedToWriteAheadLoggingElsewhere());
        desktop->endServer();
    } else {
        ASSERT_NO_FATAL_FAILURE(waitUntilSaved());
        ASSERT_NO_FATAL_FAILURE(waitUntilMarkedAnew());
        ASSERT_NO_FATAL_FAILURE(switchedToWriteAheadLoggingElsewhere());
        for (const int signal : GetParam().signals) {
            send(signal);
        }
        const std::string bound = "alarm " + std::to_string(SessionEnd::quitBoundSeconds);
        EXPECT_EQ(nextNotice(), bound) << "the signal set no bound: " << account();
        EXPECT_EQ(nextNotice(), bound) << "the quit's bound was not set afresh as it began: " << account();
    }
    EXPECT_EQ(m_started->end(), "exit 0") << account();
    expectTheStoreFileAlone();
    EXPECT_EQ(headerVersions(), "1 1");
}

INSTANTIATE_TEST_SUITE_P(Endings, SessionEndsTest,
                         testing::Values(Ending{"Terminated", {SIGTERM}}, Ending{"HungUp", {SIGHUP}},
                                         Ending{"Interrupted", {SIGINT}}, Ending{"LoggedOut", {SIGTERM, SIGHUP}},
                                         Ending{"LoggedOutHangUpFirst", {SIGHUP, SIGTERM}},
                                         Ending{"TheDisplayGoes", {}}),
                         [](const testing::TestParamInfo<Ending>& parameter) { return parameter.param.name; });

// An X server that stops answering, as a hung display does: stopped (SIGSTOP) until it is let go. Its process is the
// desktop's own: the socket's name on the file system may be another server's, or none, where a server that ended
// removed it after the next one on that display had made it.
class HungServer {
public:
    explicit HungServer(const PointerDesktop& desktop) : m_pid(static_cast<pid_t>(desktop.serverProcessId())) {
        if (m_pid > 0 && ::kill(m_pid, SIGSTOP) == 0) {
            m_stopped = runEventLoopUntil([&] { return state() == 'T'; });
        }
    }
    ~HungServer() { letGo(); }
    HungServer(const HungServer&) = delete;
    HungServer& operator=(const HungServer&) = delete;

    bool isStopped() const { return m_stopped; }
    void letGo() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGCONT);
        }
        m_stopped = false;
    }

private:
    // Its state as /proc shows it ('T' once stopped).
    char state() const {
        QFile status(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (!status.open(QIODevice::ReadOnly)) {
            return '?';
        }
        const QByteArray line = status.readAll();
        const qsizetype end = line.lastIndexOf(')');
        return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : '?';
    }

    pid_t m_pid = -1;
    bool m_stopped = false;
};

// A quit held up, here by a display that hangs under the window (its teardown waits for the X server's answer), ends
// at once on the same signal again (Ctrl+C twice, kill twice), as that signal ends a program by default: after it the
// test lets the display go on, which would let the quit end with status 0. A signal of another kind is part of the
// same end, and the quit not done within its bound of 10 seconds (the hooks tell the alarm set) ends the program as
// the first signal would, even when SIGALRM was ignored at start.
TEST_F(SessionEndTest, AQuitHeldUpEndsOnTheSameSignalAgainOrAtItsBound) {
    struct Case {
        const char* name;
        std::vector<std::string> launcher;
        int first;
        std::optional<int> second;
        std::string end;
    };
    const std::vector<std::string> ignoringAlarms = {"sh", "-c", "trap '' ALRM && exec \"$0\""};
    for (const Case& item :
         {Case{"Ctrl+C twice", {}, SIGINT, SIGINT, signalEnd(SIGINT)},
          Case{"kill twice", {}, SIGTERM, SIGTERM, signalEnd(SIGTERM)},
          Case{"another kind, then the bound", {}, SIGTERM, SIGHUP, signalEnd(SIGTERM)},
          Case{"the bound, SIGALRM ignored at start", ignoringAlarms, SIGHUP, std::nullopt, signalEnd(SIGHUP)}}) {
        SCOPED_TRACE(item.name);
        fs::remove_all(home() / "data");
        PointerDesktop desktop(false);
        ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
        desktop.prepare(m_program);
        ASSERT_NO_FATAL_FAILURE(start({{"MORROWLEAF_TEST_ALARM_NOTICE", "1"}}, item.launcher));
        ASSERT_FALSE(desktop.waitForWindow(QStringLiteral("Quillory")).isEmpty()) << "the window never showed\n"
                                                                                  << account() << "\n"
                                                                                  << desktop.account();
        HungServer hung(desktop);
        ASSERT_TRUE(hung.isStopped());
        send(item.first);
        // The first signal was taken: its handler set the quit's bound.
        ASSERT_EQ(nextNotice(), "alarm " + std::to_string(SessionEnd::quitBoundSeconds)) << account();
        if (item.second) {
            send(*item.second);
            if (*item.second == item.first) {
                hung.letGo();
            }
        }
        EXPECT_EQ(m_started->end(), item.end) << account();
        m_started.reset();
    }
}

// Qt ends the process through exit() when the display goes away, after it said so on standard error. With standard
// output and error on a full pipe that nobody reads (`quillory 2>&1 | a reader that is stuck`), that word never ends:
// the bound (the hooks tell the alarm) ends the program with status 1, as Qt meant. Another word may be held there
// first, and the bound starts all the same: one being written when the display goes (here one of Qt's on the pointer's
// move over the window, turned on for the test), or one that Qt writes once the connection has hung up, before its
// word of the loss, as its warning of a request that failed with the display (here the shared memory for the first
// frame, whose answer the hooks hold until the connection has broken and the program's watch of it has taken that in).
TEST_F(SessionEndTest, ALostDisplayWhoseEndIsHeldUpEndsAtItsBoundWithStatusOne) {
    enum class Held { inTheWordOfTheLoss, inAWriteWhenTheDisplayGoes, inAWarningAfterTheHangUp };
    for (const Held held :
         {Held::inTheWordOfTheLoss, Held::inAWriteWhenTheDisplayGoes, Held::inAWarningAfterTheHangUp}) {
        SCOPED_TRACE(held == Held::inTheWordOfTheLoss           ? "held in the word of the loss"
                     : held == Held::inAWriteWhenTheDisplayGoes ? "held in a write when the display goes"
                                                                : "held in a warning after the hang-up");
        fs::remove_all(home() / "data");
        PointerDesktop desktop(false);
        ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
        desktop.prepare(m_program);
        // Away from where the window will show.
        desktop.moveTo(QPoint(0, 0));
        FullPipe output;
        std::map<std::string, std::string> hooks = {{"MORROWLEAF_TEST_ALARM_NOTICE", "1"}};
        if (held == Held::inAWriteWhenTheDisplayGoes) {
            m_program.environment().insert(QStringLiteral("QT_LOGGING_RULES"),
                                           QStringLiteral("qt.qpa.input.events.debug=true"));
        } else if (held == Held::inAWarningAfterTheHangUp) {
            hooks["MORROWLEAF_TEST_HELD_SEGMENT_REPLY"] = "1";
        }
        ASSERT_NO_FATAL_FAILURE(start(hooks, {}, &output));
        if (held == Held::inAWarningAfterTheHangUp) {
            ASSERT_EQ(nextNotice(), "held segment reply") << account();
        } else {
            const QString window = desktop.waitForWindow(QStringLiteral("Quillory"));
            ASSERT_FALSE(window.isEmpty()) << "the window never showed\n" << account() << "\n" << desktop.account();
            if (held == Held::inAWriteWhenTheDisplayGoes) {
                desktop.moveTo(desktop.contentFrame(window).center());
                ASSERT_TRUE(runEventLoopUntil([&] { return isHeldInAWrite(); }))
                    << "the program wrote nothing of the pointer's move: " << account();
            }
        }
        desktop.endServer();
        EXPECT_EQ(nextNotice(), "alarm " + std::to_string(SessionEnd::quitBoundSeconds)) << account();
        EXPECT_EQ(m_started->end(), "exit 1") << account();
        expectTheStoreFileAlone();
        m_started.reset();
        m_program.environment().remove(QStringLiteral("QT_LOGGING_RULES"));
    }
}

// nohup starts a program with SIGHUP ignored, so that the end of its terminal leaves it running, and it stays ignored:
// after a SIGHUP the program still answers a second launch, and a SIGTERM quits it as ever.
TEST_F(SessionEndTest, ASignalIgnoredAtStartStaysIgnored) {
    ASSERT_NO_FATAL_FAILURE(start({}, {"nohup"}));
    ASSERT_NO_FATAL_FAILURE(waitUntilSaved());
    send(SIGHUP);
    expectAnswersASecondLaunch();
    send(SIGTERM);
    EXPECT_EQ(m_started->end(), "exit 0") << account();
    expectTheStoreFileAlone();
}

// A program left idle after its changes and then killed, where nothing can end it in order, loses nothing: each change
// is in the store file alone from the moment its save returned, and nothing lies beside it, so that a copy or a backup
// of the file alone holds everything.
TEST_F(SessionEndTest, AnIdleProgramKilledLeavesEveryChangeInTheStoreFileAlone) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_NO_FATAL_FAILURE(waitUntilSaved());
    expectAnswersASecondLaunch();
    send(SIGKILL);
    EXPECT_EQ(m_started->end(), signalEnd(SIGKILL)) << account();
    expectTheStoreFileAlone();
}

} // namespace SessionEndTests
