#include "Application/ProgramRun.h"
#include "SingleInstanceHandOver.h"
#include "Support/EventLoop.h"

#include <QDir>
#include <QLocalSocket>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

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
    return QDir(program.temporaryFolder()).filePath(SingleInstanceHandOver::socketName(program.storeLocation()));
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
    SingleInstanceHandOverAskingTests()
        : m_previous(qgetenv("TMPDIR")), m_hadPrevious(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", m_folder.path().toLocal8Bit());
    }
    ~SingleInstanceHandOverAskingTests() override {
        if (m_hadPrevious) {
            qputenv("TMPDIR", m_previous);
        } else {
            qunsetenv("TMPDIR");
        }
    }

    std::filesystem::path store(const std::string& name) const {
        return std::filesystem::path(m_folder.path().toStdString()) / name / "Morrowleaf.store";
    }
    static QString socketPath(const std::filesystem::path& store) {
        return QDir::temp().filePath(SingleInstanceHandOver::socketName(store));
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
    bool m_hadPrevious;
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
    };
    for (const Case& item : {
             Case{"no socket", Occupant::none, SingleInstanceHandOver::defaultAnswerWait, false},
             Case{"a dead socket", Occupant::deadSocket, 24h, false},
             Case{"a silent instance", Occupant::silentInstance, 1ms, true},
             Case{"an answering instance", Occupant::answeringInstance, 24h, true},
             Case{"an ending instance", Occupant::endingInstance, 24h, false},
         }) {
        SCOPED_TRACE(item.name);
        const auto store = this->store(item.name);
        FakeInstance occupant(socketPath(store), item.occupant);
        SingleInstanceHandOver handOver(store, item.answerWait);
        int reopened = 0;
        EXPECT_EQ(handOver.handOverOrListen([&] { ++reopened; }), item.handsOver);
        if (item.occupant == Occupant::answeringInstance || item.occupant == Occupant::endingInstance) {
            EXPECT_EQ(occupant.request(), "reopen");
        }
        if (item.handsOver) {
            // The socket is still the live instance's.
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

} // namespace
