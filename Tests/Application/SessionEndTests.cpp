#include "Application/PointerDesktop.h"
#include "Application/ProgramRun.h"
#include "Support/EventLoop.h"
#include "Support/HookNotices.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// How the built program's session ends, as a person's session ends it: a logout or a shutdown (SIGTERM, SIGHUP), Ctrl+C
// in a terminal (SIGINT), a display that goes away, or a kill that nothing can catch. Whatever ends it, its store file
// alone holds every change it made.

// Named, so that its helpers meet no other file's in a batch.
namespace SessionEndTests {

namespace fs = std::filesystem;

// The built program started by hand rather than through QProcess, so that how it ended is known exactly: its exit
// status, or the signal that ended it. Killed if the test leaves it running.
class StartedProgram {
public:
    StartedProgram(const QProcessEnvironment& environment, const fs::path& output) {
        std::vector<std::string> variables;
        for (const QString& variable : environment.toStringList()) {
            variables.push_back(variable.toStdString());
        }
        std::vector<char*> pointers;
        for (std::string& variable : variables) {
            pointers.push_back(variable.data());
        }
        pointers.push_back(nullptr);
        std::string program = MORROWLEAF_PROGRAM;
        char* arguments[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments, pointers.data()) != 0) {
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

    // How it ended ("exit 0", "signal 15"); empty while it runs on past the bound of a wait.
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

// The installation identifier that the store at `file` holds, read by plain SQLite ("" when it holds none or cannot be
// read): by the file alone, as a copy of the file without its -wal holds it, or as the next start reads it.
std::string installationIdentifier(const fs::path& file, bool fileAlone) {
    fs::path read = file;
    if (fileAlone) {
        read = file.parent_path().parent_path() / "alone.store";
        std::error_code error;
        fs::copy_file(file, read, fs::copy_options::overwrite_existing, error);
        if (error) {
            return {};
        }
    }
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::string identifier;
    const std::string uri = "file:" + read.string() + (fileAlone ? "?immutable=1" : "?mode=ro");
    if (sqlite3_open_v2(uri.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, "SELECT value FROM ApplicationMetadata WHERE key = 'installationIdentifier'", -1,
                           &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        identifier = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return identifier;
}

// The record the store file keeps of the name it is open under and the -wal beside it.
std::string nameRecord(const fs::path& file) {
    char value[4096];
    const ssize_t size = ::getxattr(file.c_str(), "user.morrowleaf.openedAs", value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

// A plain start in a home of its own, its first start: the store it makes holds the tables and the installation
// identifier. With the hooks preloaded, the program tells the test of its first merge of the -wal into the file, which
// comes after those changes.
class SessionEndTest : public testing::Test {
protected:
    fs::path store() const { return m_program.storeLocation(); }
    fs::path log() const { return store().string() + "-wal"; }

    // Starts the program, with the hooks' `hooks` when there are any, and waits for their `firstNotice`, which comes
    // once its first changes are in the -wal.
    void start(const std::map<std::string, std::string>& hooks, const std::optional<std::string>& firstNotice) {
        m_notices.emplace(fs::path(m_home.path().toStdString()) / "notices", MORROWLEAF_PRELOADED_HOOKS);
        QProcessEnvironment environment = m_program.environment();
        if (!hooks.empty()) {
            m_notices->load(environment, hooks);
        }
        m_started.emplace(environment, fs::path(m_home.path().toStdString()) / "output");
        ASSERT_GT(m_started->pid(), 0);
        if (!firstNotice) {
            return;
        }
        ASSERT_EQ(nextNotice(), firstNotice);
        // The changes are in the -wal only: the file alone would lose them.
        ASSERT_FALSE(installationIdentifier(store(), false).empty());
        ASSERT_EQ(installationIdentifier(store(), true), "");
    }

    std::optional<std::string> nextNotice() {
        return m_notices->nextLine([&] { return !m_started->isRunning(); }, std::chrono::seconds(60));
    }

    void send(int signal) { ASSERT_EQ(::kill(m_started->pid(), signal), 0); }

    // The store as a quit leaves it: its -wal merged into the file and gone with its -shm, and the file's record
    // naming the path it was open under with no -wal.
    void expectClosed() {
        EXPECT_FALSE(fs::exists(log()));
        EXPECT_FALSE(fs::exists(store().string() + "-shm"));
        EXPECT_NE(installationIdentifier(store(), true), "");
        EXPECT_EQ(nameRecord(store()), std::string("2", 2) + fs::canonical(store()).string() + std::string(1, '\0'));
    }

    QTemporaryDir m_home;
    ProgramRun m_program{m_home.path()};
    std::optional<HookNotices> m_notices;
    std::optional<StartedProgram> m_started;
};

struct Ending {
    const char* name;
    // The signal the session sends; 0 when the display goes away instead.
    int signal;
};

void PrintTo(const Ending& ending, std::ostream* stream) {
    *stream << ending.name;
}

class SessionEndsTest : public SessionEndTest, public testing::WithParamInterface<Ending> {};

// A logout, a shutdown, Ctrl+C or a display that goes away ends the program as Ctrl+Q does, with status 0: the
// changes it had only in the -wal (the hooks hold its merges) are in the store file, and nothing is left beside it.
// The lost display is a real X server of the test's, killed under the window.
TEST_P(SessionEndsTest, TheProgramQuitsAndClosesItsStore) {
    std::optional<PointerDesktop> desktop;
    if (GetParam().signal == 0) {
        desktop.emplace(false);
        ASSERT_TRUE(desktop->failure().isEmpty()) << desktop->failure().toStdString();
        desktop->prepare(m_program);
    }
    ASSERT_NO_FATAL_FAILURE(start({{"MORROWLEAF_TEST_HELD_MERGES", "busy"}}, "held merge"));
    if (desktop) {
        desktop->endServer();
    } else {
        send(GetParam().signal);
    }
    EXPECT_EQ(m_started->end(), "exit 0");
    expectClosed();
}

INSTANTIATE_TEST_SUITE_P(Endings, SessionEndsTest,
                         testing::Values(Ending{"Terminated", SIGTERM}, Ending{"HungUp", SIGHUP},
                                         Ending{"Interrupted", SIGINT}, Ending{"TheDisplayGoes", 0}),
                         [](const testing::TestParamInfo<Ending>& parameter) { return parameter.param.name; });

// A quit held up (the hooks keep the -wal's merge from ever returning, and the store cannot close while it runs) ends
// at once, as the signal ends a program by default, on a second signal, whichever it is; with none, once the quit
// has taken its bound of 10 seconds, as the first signal would. The store is left as a kill leaves it.
TEST_F(SessionEndTest, AQuitHeldUpEndsOnASecondSignalOrAtItsBound) {
    struct Case {
        const char* name;
        int first;
        std::optional<int> second;
    };
    for (const Case& item : {Case{"another signal", SIGTERM, SIGINT}, Case{"the same signal again", SIGHUP, SIGHUP},
                             Case{"no second signal", SIGTERM, std::nullopt}}) {
        SCOPED_TRACE(item.name);
        fs::remove_all(store().parent_path());
        ASSERT_NO_FATAL_FAILURE(
            start({{"MORROWLEAF_TEST_HELD_MERGES", "stuck"}, {"MORROWLEAF_TEST_ALARM_NOTICE", "1"}}, "stuck merge"));
        send(item.first);
        // The first signal was taken: its handler set the quit's bound.
        ASSERT_EQ(nextNotice(), "alarm 10");
        if (item.second) {
            send(*item.second);
        }
        EXPECT_EQ(m_started->end(), signalEnd(item.second.value_or(item.first)));
        EXPECT_GT(fs::file_size(log()), 0u);
        EXPECT_EQ(installationIdentifier(store(), true), "");
        m_started.reset();
    }
}

// A program left idle after its changes and then killed, where nothing can close its store: a moment after the
// changes, the store file alone holds them and the -wal beside it is empty, so that the kill loses nothing, and a copy
// or a backup of the file alone holds everything.
TEST_F(SessionEndTest, AnIdleProgramKilledLeavesEveryChangeInTheStoreFileAlone) {
    ASSERT_NO_FATAL_FAILURE(start({}, std::nullopt));
    ASSERT_TRUE(runEventLoopUntil([&] {
        std::error_code error;
        return fs::file_size(log(), error) == 0 && !error && !installationIdentifier(store(), true).empty();
    })) << "the changes never reached the store file";
    send(SIGKILL);
    EXPECT_EQ(m_started->end(), signalEnd(SIGKILL));
    EXPECT_EQ(installationIdentifier(store(), true), installationIdentifier(store(), false));
}

} // namespace SessionEndTests
