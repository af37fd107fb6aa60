#include "Application/ProgramRun.h"
#include "SingleInstanceHandOver.h"
#include "Support/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Whether a process listens on a socket: a connection to a socket nobody listens on is refused at once.
bool isListening(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool connected = socket.waitForConnected(10000);
    socket.abort();
    return connected;
}

QString socketPath(const ProgramRun& program) {
    return QDir(program.runtimeFolder()).filePath(SingleInstanceHandOver::socketName(program.storeLocation()));
}

bool isListening(const ProgramRun& program) {
    return isListening(socketPath(program));
}

bool waitUntilListening(const ProgramRun& program) {
    return runEventLoopUntil([&] { return isListening(program); }, std::chrono::seconds(60));
}

// What sits on the store's socket before a launch asks, made with plain sockets as another process would leave it.
enum class Occupant {
    // No socket at all.
    none,
    // A socket bound by a process that was killed: connections are refused.
    deadSocket,
    // A live instance too busy to take the connection or answer it.
    silentInstance,
    // A running instance that answers.
    answeringInstance,
    // An instance that ends while asked: it closes the connection without answering.
    endingInstance,
    // Another program listening under the name: it answers what this program never says.
    otherProgram,
};

class FakeInstance {
public:
    FakeInstance(const QString& path, Occupant occupant) {
        if (occupant == Occupant::none) {
            return;
        }
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (occupant == Occupant::deadSocket) {
            return;
        }
        EXPECT_EQ(::listen(m_socket, 8), 0);
        if (occupant == Occupant::silentInstance) {
            return;
        }
        m_thread = std::thread([this, occupant] {
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            std::string line;
            char character = 0;
            while (::read(connection, &character, 1) == 1 && character != '\n') {
                line += character;
            }
            m_request = line;
            if (occupant == Occupant::answeringInstance) {
                EXPECT_EQ(::write(connection, "ok\n", 3), 3);
            }
            if (occupant == Occupant::otherProgram) {
                EXPECT_EQ(::write(connection, "hello\n", 6), 6);
            }
            ::close(connection);
        });
    }
    ~FakeInstance() { stop(); }

    // The request line it received, once it has stopped.
    const std::optional<std::string>& request() {
        stop();
        return m_request;
    }

private:
    void stop() {
        if (m_socket >= 0) {
            // Wakes an accept still waiting.
            ::shutdown(m_socket, SHUT_RDWR);
        }
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_socket >= 0) {
            ::close(m_socket);
            m_socket = -1;
        }
    }

    int m_socket = -1;
    std::thread m_thread;
    std::optional<std::string> m_request;
};

// Sockets and lock files of the launches asked in-process go to a folder of the test's.
class SingleInstanceHandOverAskingTests : public testing::Test {
protected:
    SingleInstanceHandOverAskingTests() {
        // A temporary folder is made for its owner alone: it serves as the runtime folder.
        for (const char* name : {"TMPDIR", "XDG_RUNTIME_DIR"}) {
            m_previous.emplace_back(name,
                                    qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qputenv(name, m_folder.path().toLocal8Bit());
        }
    }
    ~SingleInstanceHandOverAskingTests() override {
        for (const auto& [name, value] : m_previous) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }

    std::filesystem::path store(const std::string& name) const {
        return std::filesystem::path(m_folder.path().toStdString()) / name / "Morrowleaf.store";
    }
    static QString socketPath(const std::filesystem::path& store) {
        return QDir(SingleInstanceHandOver::socketFolder().value_or(QString()))
            .filePath(SingleInstanceHandOver::socketName(store));
    }
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_previous;
};

// Only a socket that refuses the connection, or none, is taken over: a live instance keeps its socket however slowly
// it answers, and the launch leaves the request with it. The waits are chosen so that the outcome does not depend on
// how fast either side runs: an instance that never answers is given almost no time, one that ends is given plenty.
TEST_F(SingleInstanceHandOverAskingTests, OnlyAnAbsentInstanceIsTakenOver) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        Occupant occupant;
        std::chrono::milliseconds answerWait;
        bool handsOver;
        bool listens;
    };
    for (const Case& item : {
             Case{"no socket", Occupant::none, SingleInstanceHandOver::defaultAnswerWait, false, true},
             Case{"a dead socket", Occupant::deadSocket, 24h, false, true},
             Case{"a silent instance", Occupant::silentInstance, 1ms, true, false},
             Case{"an answering instance", Occupant::answeringInstance, 24h, true, false},
             Case{"an ending instance", Occupant::endingInstance, 24h, false, true},
             Case{"another program", Occupant::otherProgram, 24h, false, false},
         }) {
        SCOPED_TRACE(item.name);
        const auto store = this->store(item.name);
        FakeInstance occupant(socketPath(store), item.occupant);
        SingleInstanceHandOver handOver(store, item.answerWait);
        int reopened = 0;
        EXPECT_EQ(handOver.handOverOrListen([&] { ++reopened; }), item.handsOver);
        if (item.occupant == Occupant::answeringInstance || item.occupant == Occupant::endingInstance ||
            item.occupant == Occupant::otherProgram) {
            EXPECT_EQ(occupant.request(), "reopen");
        }
        EXPECT_EQ(handOver.isListening(), item.listens);
        if (!item.listens) {
            // The socket is still the live instance's, or the other program's.
            EXPECT_TRUE(std::filesystem::exists(socketPath(store).toStdString()));
            continue;
        }
        // This launch now listens on the socket and answers the next one.
        QLocalSocket next;
        next.connectToServer(socketPath(store));
        ASSERT_TRUE(next.waitForConnected(10000));
        next.write("reopen\n");
        EXPECT_TRUE(runEventLoopUntil([&] { return next.canReadLine(); }, std::chrono::seconds(60)));
        EXPECT_EQ(next.readLine(), "ok\n");
        EXPECT_EQ(reopened, 1);
    }
}

// Anyone may make files in a shared temporary folder: the socket goes only where no other user can be first.
TEST_F(SingleInstanceHandOverAskingTests, TheSocketLiesInAFolderOnlyTheUserMayEnter) {
    const QString own = QDir(folder()).filePath(QStringLiteral("Quillory-%1").arg(::geteuid()));
    const auto makeFolder = [](const QString& path, mode_t mode) {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    struct Case {
        const char* name;
        std::function<QString()> runtimeFolder;
        std::function<void()> before;
        bool usesRuntimeFolder;
        bool hasFolder;
    };
    const Case cases[] = {
        {"a runtime folder of the user's alone", [&] { return makeFolder(folder() + "/private", 0700); }, nullptr, true,
         true},
        {"a runtime folder others may enter", [&] { return makeFolder(folder() + "/open", 0755); }, nullptr, false,
         true},
        {"no runtime folder", [] { return QString(); }, nullptr, false, true},
        {"a relative runtime folder", [] { return QStringLiteral("runtime"); }, nullptr, false, true},
        {"an own folder someone else opened", [] { return QString(); }, [&] { makeFolder(own, 0777); }, false, false},
        {"an own folder that is a link", [] { return QString(); },
         [&] { QFile::link(makeFolder(folder() + "/elsewhere", 0700), own); }, false, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        QFile::remove(own);
        QDir(own).removeRecursively();
        const QString runtime = item.runtimeFolder();
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        if (item.before) {
            item.before();
        }
        const std::optional<QString> chosen = SingleInstanceHandOver::socketFolder();
        ASSERT_EQ(chosen.has_value(), item.hasFolder);
        const auto store = this->store(item.name);
        SingleInstanceHandOver handOver(store);
        EXPECT_FALSE(handOver.handOverOrListen([] {}));
        EXPECT_EQ(handOver.isListening(), item.hasFolder);
        if (!chosen) {
            continue;
        }
        EXPECT_EQ(*chosen, item.usesRuntimeFolder ? runtime : own);
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(*chosen).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}

// A running instance reads one short line per connection: a client that sends too much, or nothing, is cut off, only
// a few connections are held at once, and a proper request still gets its answer afterwards.
TEST_F(SingleInstanceHandOverAskingTests, ARunningInstanceHoldsFewShortAndBriefConnections) {
    const auto store = this->store("limits");
    SingleInstanceHandOver handOver(store);
    int reopened = 0;
    ASSERT_FALSE(handOver.handOverOrListen([&] { ++reopened; }));
    ASSERT_TRUE(handOver.isListening());

    QLocalSocket flooding;
    flooding.connectToServer(socketPath(store));
    ASSERT_TRUE(flooding.waitForConnected(10000));
    flooding.write(QByteArray(1024 * 1024, 'x'));
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int index = 0; index < SingleInstanceHandOver::connectionLimit + 4; ++index) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(socketPath(store));
        ASSERT_TRUE(silent.back()->waitForConnected(10000));
    }
    const auto ended = [](const QLocalSocket& socket) { return socket.state() == QLocalSocket::UnconnectedState; };
    // Those over the limit go at once, the rest when their time is up; the flood goes without its megabyte read.
    EXPECT_TRUE(runEventLoopUntil(
        [&] {
            return ended(flooding) &&
                   std::all_of(silent.begin(), silent.end(), [&](const auto& socket) { return ended(*socket); });
        },
        std::chrono::seconds(120)));
    EXPECT_EQ(reopened, 0);

    QLocalSocket next;
    next.connectToServer(socketPath(store));
    ASSERT_TRUE(next.waitForConnected(10000));
    next.write("reopen\n");
    EXPECT_TRUE(runEventLoopUntil([&] { return next.canReadLine(); }, std::chrono::seconds(60)));
    EXPECT_EQ(next.readLine(), "ok\n");
    EXPECT_EQ(reopened, 1);
}

TEST(SingleInstanceHandOverTests, TheSocketNameBelongsToTheStoresLocation) {
    EXPECT_EQ(SingleInstanceHandOver::socketName("/tmp/a/Morrowleaf.store"),
              SingleInstanceHandOver::socketName("/tmp/a/./Morrowleaf.store"));
    EXPECT_NE(SingleInstanceHandOver::socketName("/tmp/a/Morrowleaf.store"),
              SingleInstanceHandOver::socketName("/tmp/b/Morrowleaf.store"));
    EXPECT_TRUE(SingleInstanceHandOver::socketName("/tmp/a/Morrowleaf.store").startsWith(QStringLiteral("Quillory-")));
}

TEST(SingleInstanceHandOverTests, ASecondLaunchOnTheSameStoreHandsOverAndEnds) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    QProcess& first = program.start();
    ASSERT_TRUE(waitUntilListening(program));

    const ProgramRun::Result second = program.run({}, 60000);
    EXPECT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.standardError.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // Screenshot mode never hands over: it goes on to its own start-up, which on a store without activities stops
    // with its message instead of ending quietly.
    const ProgramRun::Result screenshot = program.run({QStringLiteral("--screenshot-september")}, 60000);
    EXPECT_NE(screenshot.exitCode, 0);
    EXPECT_TRUE(screenshot.standardError.contains(QStringLiteral("Unable to start Quillory: ")));

    // Another store is another program's business.
    QTemporaryDir otherHome;
    ProgramRun other(otherHome.path());
    QProcess& elsewhere = other.start();
    ASSERT_TRUE(waitUntilListening(other));
    EXPECT_EQ(elsewhere.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST(SingleInstanceHandOverTests, ASocketLeftByAKilledProcessIsTakenOverAfresh) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    QProcess& killed = program.start();
    ASSERT_TRUE(waitUntilListening(program));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished(10000);
    EXPECT_FALSE(isListening(program));

    QProcess& next = program.start();
    ASSERT_TRUE(waitUntilListening(program));
    EXPECT_EQ(next.state(), QProcess::Running);
    const ProgramRun::Result handedOver = program.run({}, 60000);
    EXPECT_EQ(handedOver.exitCode, 0);
    EXPECT_EQ(next.state(), QProcess::Running);
}

// Under the store's socket name sits something that is not this program: a plain launch starts on its own and says
// so, leaving what is there alone, where it used to end at once, quietly and without a window.
TEST(SingleInstanceHandOverTests, ANameTakenByAnotherProgramStartsTheProgramWithAWarning) {
    for (const bool socket : {true, false}) {
        SCOPED_TRACE(socket ? "another program's socket" : "a file that is no socket");
        QTemporaryDir home;
        ProgramRun program(home.path());
        std::optional<FakeInstance> occupant;
        if (socket) {
            occupant.emplace(socketPath(program), Occupant::otherProgram);
        } else {
            QFile file(socketPath(program));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("squatter");
        }
        QProcess launch;
        launch.setProcessEnvironment(program.environment());
        launch.start(QStringLiteral(MORROWLEAF_PROGRAM), {});
        QByteArray standardError;
        // Started on its own: it warned, opened its store and goes on running.
        EXPECT_TRUE(runEventLoopUntil(
            [&] {
                standardError += launch.readAllStandardError();
                return standardError.contains("is taken by") && std::filesystem::exists(program.storeLocation());
            },
            std::chrono::seconds(60)))
            << standardError.toStdString();
        EXPECT_EQ(launch.state(), QProcess::Running);
        launch.kill();
        launch.waitForFinished(10000);
        if (!socket) {
            QFile file(socketPath(program));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "squatter");
        }
    }
}

// An X server of the test's own with a window manager, started and stopped by process id.
class Desktop {
public:
    Desktop() {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.start();
        // The server writes its display number once it takes connections.
        if (!m_server.waitForStarted(30000) ||
            !runEventLoopUntil([&] { return m_server.canReadLine(); }, std::chrono::seconds(60))) {
            return;
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_manager.setProcessEnvironment(environment);
        m_manager.start(QStringLiteral("openbox"), {});
        m_manager.waitForStarted(30000);
        // A window manager announces itself on the root window.
        m_hasWindowManager = runEventLoopUntil(
            [&] {
                return run({QStringLiteral("xprop"), QStringLiteral("-root"),
                            QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains("window id");
            },
            std::chrono::seconds(60));
    }
    ~Desktop() {
        for (QProcess* process : {&m_manager, &m_server}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(10000)) {
                    process->kill();
                    process->waitForFinished(10000);
                }
            }
        }
    }

    const QString& display() const { return m_display; }
    bool hasWindowManager() const { return m_hasWindowManager; }

    // A tool's standard output, run on this display.
    QString run(const QStringList& command) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(environment);
        process.start(command.front(), command.mid(1));
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // The windows titled "Quillory" that are shown, not minimised.
    QString shownWindows() const {
        return run({QStringLiteral("xdotool"), QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^Quillory$")})
            .trimmed();
    }
    // The state the window manager gives a window it manages ("Normal" or "Iconic"); empty before it manages it.
    QString managedState(const QString& window) const {
        const QString text = run({QStringLiteral("xprop"), QStringLiteral("-id"), window, QStringLiteral("WM_STATE")});
        const qsizetype start = text.indexOf(QStringLiteral("window state: "));
        return start < 0 ? QString() : text.mid(start + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
    }

private:
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
    bool m_hasWindowManager = false;
};

// A second launch on the same store reaches the running program's handler: its minimised window comes back, on a real
// X server with a window manager.
TEST(SingleInstanceHandOverTests, ASecondLaunchBringsTheRunningWindowForward) {
    Desktop desktop;
    ASSERT_FALSE(desktop.display().isEmpty()) << "Xvfb did not start";
    ASSERT_TRUE(desktop.hasWindowManager()) << "openbox did not start";
    QTemporaryDir home;
    ProgramRun program(home.path());
    program.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.environment().insert(QStringLiteral("DISPLAY"), desktop.display());
    // libxkbcommon-x11 duplicates a string past its end, which the strict string checks report; not ours to mend.
    QString sanitizer = program.environment().value(QStringLiteral("ASAN_OPTIONS"));
    sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
    program.environment().insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
    QProcess& first = program.start();
    ASSERT_TRUE(waitUntilListening(program));
    ASSERT_TRUE(runEventLoopUntil([&] { return !desktop.shownWindows().isEmpty(); }, std::chrono::seconds(60)));
    const QString window = desktop.shownWindows();

    // Asked only once the window manager has taken the window in, and then seen done: minimised by the window manager
    // and no longer shown.
    ASSERT_TRUE(runEventLoopUntil([&] { return desktop.managedState(window) == QStringLiteral("Normal"); },
                                  std::chrono::seconds(60)))
        << "the window manager did not take the window in";
    desktop.run({QStringLiteral("xdotool"), QStringLiteral("windowminimize"), window});
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return desktop.managedState(window) == QStringLiteral("Iconic") && desktop.shownWindows().isEmpty(); },
        std::chrono::seconds(60)))
        << "the window manager did not minimise the window";

    const ProgramRun::Result second = program.run({}, 60000);
    EXPECT_EQ(second.exitCode, 0) << second.standardError.toStdString();
    EXPECT_TRUE(runEventLoopUntil([&] { return desktop.shownWindows() == window; }, std::chrono::seconds(60)));
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
