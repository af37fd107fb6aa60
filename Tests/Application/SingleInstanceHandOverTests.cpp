#include "Application/PointerDesktop.h"
#include "Application/ProgramRun.h"
#include "Platform/FileDescriptor.h"
#include "SingleInstanceHandOver.h"
#include "Support/EventLoop.h"
#include "Support/HookNotices.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

const char* name(SingleInstanceHandOver::Outcome outcome) {
    switch (outcome) {
    case SingleInstanceHandOver::Outcome::handedOver:
        return "handedOver";
    case SingleInstanceHandOver::Outcome::storeOpenElsewhere:
        return "storeOpenElsewhere";
    case SingleInstanceHandOver::Outcome::startHere:
        return "startHere";
    }
    return "?";
}

} // namespace

void PrintTo(SingleInstanceHandOver::Outcome outcome, std::ostream* stream) {
    *stream << name(outcome);
}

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
    // A running instance that serves as many connections as it may: it answers "busy".
    busyInstance,
    // An instance that ends while asked: it closes the connection without answering.
    endingInstance,
    // Another program listening under the name: it answers what this program never says.
    otherProgram,
};

class FakeInstance {
public:
    // With `store`, it holds that store's lock as a window on it does.
    FakeInstance(const QString& path, Occupant occupant, const std::optional<std::filesystem::path>& store = {}) {
        if (store) {
            m_storeLock.emplace(*store);
            EXPECT_EQ(m_storeLock->take(), SingleInstanceHandOver::StoreLock::State::taken);
        }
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
            if (occupant == Occupant::busyInstance) {
                EXPECT_EQ(::write(connection, "busy\n", 5), 5);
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

    std::optional<SingleInstanceHandOver::StoreLock> m_storeLock;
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

    // A store file of its own, made (empty) as a launch makes it, so that its socket's name is known beforehand.
    std::filesystem::path store(const std::string& name) const {
        const auto path = std::filesystem::path(m_folder.path().toStdString()) / name / "Morrowleaf.store";
        std::filesystem::create_directories(path.parent_path());
        QFile(QString::fromStdString(path.string())).open(QIODevice::WriteOnly);
        return path;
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

// Whether a window has the store open is its lock's to say: then the launch never opens a second window, whether the
// window takes the request, is busy, does not answer in time or has lost its socket. With the store free, only a
// socket that refuses the connection, or none, is taken over: one that a connection reached is left to whatever
// listens there. The waits are chosen so that the outcome does not depend on how fast either side runs: an instance
// that never answers is given almost no time, one that ends is given plenty.
TEST_F(SingleInstanceHandOverAskingTests, AStoreAnotherWindowHasOpenIsNeverOpenedAgain) {
    using namespace std::chrono_literals;
    using Outcome = SingleInstanceHandOver::Outcome;
    struct Case {
        const char* name;
        Occupant occupant;
        bool storeHeld;
        std::chrono::milliseconds answerWait;
        Outcome outcome;
        bool listens;
    };
    const auto defaultWait = SingleInstanceHandOver::defaultAnswerWait;
    for (const Case& item : {
             Case{"no socket", Occupant::none, false, defaultWait, Outcome::startHere, true},
             Case{"a dead socket", Occupant::deadSocket, false, 24h, Outcome::startHere, true},
             Case{"a silent instance", Occupant::silentInstance, true, 1ms, Outcome::storeOpenElsewhere, false},
             Case{"an answering instance", Occupant::answeringInstance, true, 24h, Outcome::handedOver, false},
             Case{"a busy instance", Occupant::busyInstance, true, 24h, Outcome::storeOpenElsewhere, false},
             Case{"an instance that closes unanswered", Occupant::endingInstance, true, 24h,
                  Outcome::storeOpenElsewhere, false},
             Case{"a window whose socket is gone", Occupant::none, true, defaultWait, Outcome::storeOpenElsewhere,
                  false},
             Case{"a window whose socket is dead", Occupant::deadSocket, true, 24h, Outcome::storeOpenElsewhere, false},
             Case{"something silent, the store free", Occupant::silentInstance, false, 1ms, Outcome::startHere, false},
             Case{"something that closes unanswered, the store free", Occupant::endingInstance, false, 24h,
                  Outcome::startHere, false},
             Case{"another program", Occupant::otherProgram, false, 24h, Outcome::startHere, false},
             Case{"something that says it is busy, the store free", Occupant::busyInstance, false, 24h,
                  Outcome::startHere, false},
         }) {
        SCOPED_TRACE(item.name);
        const auto store = this->store(item.name);
        FakeInstance occupant(socketPath(store), item.occupant, item.storeHeld ? std::optional(store) : std::nullopt);
        SingleInstanceHandOver handOver(store, item.answerWait);
        int reopened = 0;
        EXPECT_EQ(handOver.handOverOrListen([&] { ++reopened; }), item.outcome);
        if (item.occupant == Occupant::answeringInstance || item.occupant == Occupant::busyInstance ||
            item.occupant == Occupant::endingInstance || item.occupant == Occupant::otherProgram) {
            EXPECT_EQ(occupant.request(), "reopen");
        }
        EXPECT_EQ(handOver.isListening(), item.listens);
        if (!item.listens) {
            // The socket is still the live instance's or the other program's, or still gone.
            EXPECT_EQ(std::filesystem::exists(socketPath(store).toStdString()), item.occupant != Occupant::none);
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
        {"a runtime folder the group may enter", [&] { return makeFolder(folder() + "/group", 0750); }, nullptr, false,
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
        EXPECT_EQ(handOver.handOverOrListen([] {}), SingleInstanceHandOver::Outcome::startHere);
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
    ASSERT_EQ(handOver.handOverOrListen([&] { ++reopened; }), SingleInstanceHandOver::Outcome::startHere);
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

// A connection over the limit is answered "busy" and closed, never dropped unanswered: the launch that made it learns
// that a live instance is there. Exactly the limit is served: the connections before it stay open.
TEST_F(SingleInstanceHandOverAskingTests, AConnectionOverTheLimitIsAnsweredBusy) {
    const auto store = this->store("busy");
    SingleInstanceHandOver handOver(store);
    int reopened = 0;
    ASSERT_EQ(handOver.handOverOrListen([&] { ++reopened; }), SingleInstanceHandOver::Outcome::startHere);
    // Queued before the instance takes any, so that it takes them at once and in order.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int index = 0; index < SingleInstanceHandOver::connectionLimit; ++index) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(socketPath(store));
        ASSERT_TRUE(idle.back()->waitForConnected(10000));
    }
    QLocalSocket over;
    over.connectToServer(socketPath(store));
    ASSERT_TRUE(over.waitForConnected(10000));
    over.write("reopen\n");
    EXPECT_TRUE(runEventLoopUntil([&] { return over.canReadLine(); }, std::chrono::seconds(60)));
    EXPECT_EQ(over.readLine(), "busy\n");
    EXPECT_EQ(reopened, 0);
}

// Launches on one store take turns at a lock on the file beside the socket, an open-file-description lock that the
// test takes here as another launch would. A launch's turn ends once it has asked and listens, while its window runs
// on; a launch that finds the lock held waits, but no longer than its bound, and then starts all the same.
TEST_F(SingleInstanceHandOverAskingTests, ALaunchWaitsItsTurnAtTheLaunchLockNoLongerThanItsBound) {
    using namespace std::chrono_literals;
    const auto store = this->store("turns");
    const QByteArray lockPath = QFile::encodeName(socketPath(store) + QStringLiteral(".lock"));

    auto running = std::make_unique<SingleInstanceHandOver>(store, 100ms);
    ASSERT_EQ(running->handOverOrListen([] {}), SingleInstanceHandOver::Outcome::startHere);
    const FileDescriptor other(::open(lockPath.constData(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(other.get(), 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    ASSERT_EQ(::fcntl(other.get(), F_OFD_SETLK, &lock), 0) << "a running window keeps the launches waiting";
    running.reset();

    SingleInstanceHandOver next(store, 100ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(next.handOverOrListen([] {}), SingleInstanceHandOver::Outcome::startHere);
    // Three answer waits: as long as a launch may take to ask and start to listen.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms) << "the launch did not wait its turn";
    EXPECT_TRUE(next.isListening());
}

// The socket is named after the store file itself: every road to it gives the same name, another file another one. A
// store not made yet is named by its folder, whatever road leads there, and its name.
TEST(SingleInstanceHandOverTests, TheSocketNameBelongsToTheStoreFile) {
    QTemporaryDir folder;
    const std::filesystem::path base = folder.path().toStdString();
    const std::filesystem::path real = base / "real";
    std::filesystem::create_directories(real);
    std::filesystem::create_directories(base / "Up");
    std::filesystem::create_directories(base / "Sibling");
    QFile(QString::fromStdString((real / "Morrowleaf.store").string())).open(QIODevice::WriteOnly);
    QFile(QString::fromStdString((real / "Other.store").string())).open(QIODevice::WriteOnly);
    std::filesystem::create_directory_symlink(real, base / "linked");
    std::filesystem::create_symlink(real / "Morrowleaf.store", base / "Linked.store");
    std::filesystem::create_hard_link(real / "Morrowleaf.store", base / "Hard.store");
    // The kernel takes "Up/lnk/.." to the folder above the link's target.
    std::filesystem::create_directory_symlink(base / "Sibling", base / "Up" / "lnk");
    const QString name = SingleInstanceHandOver::socketName(real / "Morrowleaf.store");
    EXPECT_TRUE(name.startsWith(QStringLiteral("Quillory-")));
    for (const std::filesystem::path& road :
         {real / "." / "Morrowleaf.store", base / "linked" / "Morrowleaf.store", base / "Linked.store",
          base / "Hard.store", base / "Up" / "lnk" / ".." / "real" / "Morrowleaf.store"}) {
        EXPECT_EQ(SingleInstanceHandOver::socketName(road), name) << road;
    }
    EXPECT_NE(SingleInstanceHandOver::socketName(real / "Other.store"), name);

    const QString unmade = SingleInstanceHandOver::socketName(real / "New.store");
    EXPECT_NE(unmade, name);
    EXPECT_EQ(SingleInstanceHandOver::socketName(base / "Up" / "lnk" / ".." / "real" / "New.store"), unmade);
    EXPECT_NE(SingleInstanceHandOver::socketName(base / "Sibling" / "New.store"), unmade);
}

TEST(SingleInstanceHandOverTests, ASecondLaunchOnTheSameStoreHandsOverAndEnds) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    QProcess& first = program.start();
    ASSERT_TRUE(waitUntilListening(program)) << program.account();

    const ProgramRun::Result second = program.run({}, 60000);
    EXPECT_TRUE(second.finished) << second.account();
    EXPECT_EQ(second.exitCode, 0) << second.account();
    EXPECT_EQ(first.state(), QProcess::Running) << program.account();

    // Screenshot mode never hands over: it goes on to its own start-up, which on a store without activities stops
    // with its message instead of ending quietly.
    const ProgramRun::Result screenshot = program.run({QStringLiteral("--screenshot-september")}, 60000);
    EXPECT_NE(screenshot.exitCode, 0) << screenshot.account();
    EXPECT_TRUE(screenshot.standardError.contains(QStringLiteral("Unable to start Quillory: ")));

    // Another store is another program's business.
    QTemporaryDir otherHome;
    ProgramRun other(otherHome.path());
    QProcess& elsewhere = other.start();
    ASSERT_TRUE(waitUntilListening(other)) << other.account();
    EXPECT_EQ(elsewhere.state(), QProcess::Running) << other.account();
    EXPECT_EQ(first.state(), QProcess::Running) << program.account();
}

// A launch that reaches the running window's store by another road (a hard link to it, a symbolic link to it or to a
// folder on the way, or a path through "link/.." that the kernel follows to the store's folder) is the same store: the
// running window is brought forward, where the launch used to find the store locked and no socket under the name its
// path gave.
TEST(SingleInstanceHandOverTests, ALaunchByAnyRoadToTheStoreReachesTheRunningWindow) {
    struct Road {
        const char* name;
        // The data folder that leads to the first window's store, made in `home`.
        std::function<QString(const QString& home, const ProgramRun& first)> dataFolder;
    };
    const Road roads[] = {
        {"a hard link",
         [](const QString& home, const ProgramRun& first) {
             const std::filesystem::path other = (home + QStringLiteral("/other")).toStdString();
             std::filesystem::create_directories(other / "Morrowleaf");
             std::filesystem::create_hard_link(first.storeLocation(), other / "Morrowleaf" / "Morrowleaf.store");
             return QString::fromStdString(other.string());
         }},
        // The store's path itself is a link: it is judged by what it leads to.
        {"a symbolic link to the store file",
         [](const QString& home, const ProgramRun& first) {
             const std::filesystem::path other = (home + QStringLiteral("/linked")).toStdString();
             std::filesystem::create_directories(other / "Morrowleaf");
             std::filesystem::create_symlink(first.storeLocation(), other / "Morrowleaf" / "Morrowleaf.store");
             return QString::fromStdString(other.string());
         }},
        {"a symbolic link to a folder on the way",
         [](const QString& home, const ProgramRun&) {
             QFile::link(home + QStringLiteral("/data"), home + QStringLiteral("/LinkedData"));
             return home + QStringLiteral("/LinkedData");
         }},
        {"link/..",
         [](const QString& home, const ProgramRun&) {
             QDir().mkpath(home + QStringLiteral("/Up"));
             QDir().mkpath(home + QStringLiteral("/Sibling"));
             QFile::link(home + QStringLiteral("/Sibling"), home + QStringLiteral("/Up/lnk"));
             return home + QStringLiteral("/Up/lnk/../data");
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        QTemporaryDir home;
        ProgramRun program(home.path());
        QProcess& first = program.start();
        // Ready once its socket, whatever its name, takes connections.
        ASSERT_TRUE(runEventLoopUntil(
            [&] {
                const QDir folder(program.runtimeFolder());
                const QStringList sockets = folder.entryList({QStringLiteral("Quillory-*")}, QDir::System);
                return std::any_of(sockets.begin(), sockets.end(),
                                   [&](const QString& socket) { return isListening(folder.filePath(socket)); });
            },
            std::chrono::seconds(60)));

        ProgramRun other(home.path());
        other.environment().insert(QStringLiteral("XDG_DATA_HOME"), road.dataFolder(home.path(), program));
        const ProgramRun::Result second = other.run({}, 60000);
        EXPECT_TRUE(second.finished) << "the launch opened a second window: " << second.account();
        EXPECT_EQ(second.exitCode, 0) << second.account();
        EXPECT_EQ(first.state(), QProcess::Running) << program.account();
    }
}

TEST(SingleInstanceHandOverTests, ASocketLeftByAKilledProcessIsTakenOverAfresh) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    QProcess& killed = program.start();
    ASSERT_TRUE(waitUntilListening(program)) << program.account();
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished(10000);
    EXPECT_FALSE(isListening(program));

    QProcess& next = program.start();
    ASSERT_TRUE(waitUntilListening(program)) << program.account();
    EXPECT_EQ(next.state(), QProcess::Running) << program.account();
    const ProgramRun::Result handedOver = program.run({}, 60000);
    EXPECT_EQ(handedOver.exitCode, 0) << handedOver.account();
    EXPECT_EQ(next.state(), QProcess::Running) << program.account();
}

// Under the store's socket name sits something that is not a window on the store, which is free: another program, one
// that says it is busy, a file that is no socket. A plain launch starts on its own and says so, leaving what is there
// alone.
TEST(SingleInstanceHandOverTests, ANameTakenByAnotherProgramStartsTheProgramWithAWarning) {
    enum class Squatter { otherProgram, busy, file };
    for (const Squatter squatter : {Squatter::otherProgram, Squatter::busy, Squatter::file}) {
        SCOPED_TRACE(static_cast<int>(squatter));
        QTemporaryDir home;
        ProgramRun program(home.path());
        // The store is there before, so that its socket's name is.
        std::filesystem::create_directories(program.storeLocation().parent_path());
        QFile(QString::fromStdString(program.storeLocation().string())).open(QIODevice::WriteOnly);
        std::optional<FakeInstance> occupant;
        if (squatter == Squatter::file) {
            QFile file(socketPath(program));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("squatter");
        } else {
            occupant.emplace(socketPath(program),
                             squatter == Squatter::busy ? Occupant::busyInstance : Occupant::otherProgram);
        }
        QProcess launch;
        launch.setProcessEnvironment(program.environment());
        launch.start(QStringLiteral(MORROWLEAF_PROGRAM), {});
        QByteArray standardError;
        // Started on its own: it warned, opened its store and goes on running.
        const auto started = [&] { return standardError.contains("is taken by") && program.hasItsStoreOpen(); };
        runEventLoopUntil(
            [&] {
                standardError += launch.readAllStandardError();
                return started() || launch.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60));
        EXPECT_TRUE(started()) << ProgramRun::standing(launch) << "; on standard error:\n"
                               << standardError.toStdString();
        EXPECT_EQ(launch.state(), QProcess::Running) << ProgramRun::standing(launch);
        launch.kill();
        launch.waitForFinished(10000);
        if (squatter == Squatter::file) {
            QFile file(socketPath(program));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "squatter");
        }
    }
}

// A FIFO lies at the name of the lock file that keeps launches on the store in turn (a process of the user's put it
// there): opened to be read, it would hold a launch until some writer came. A launch leaves it alone, says so, and goes
// on without waiting its turn: the first starts and listens, and the next still reaches it and ends.
TEST(SingleInstanceHandOverTests, AFifoAtTheLaunchLockHoldsNoLaunch) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    // The store is there before, so that its socket's name is.
    std::filesystem::create_directories(program.storeLocation().parent_path());
    QFile(QString::fromStdString(program.storeLocation().string())).open(QIODevice::WriteOnly);
    const QString lock = socketPath(program) + QStringLiteral(".lock");
    ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
    struct stat made {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &made), 0);
    const QString warning = QStringLiteral("Quillory: the launch lock file ") + lock + QStringLiteral(" is a FIFO");

    const QString firstErrors = home.filePath(QStringLiteral("first-errors"));
    QProcess& first = program.start({}, firstErrors);
    ASSERT_TRUE(waitUntilListening(program)) << "the launch waits on the FIFO: " << program.account();
    QFile errors(firstErrors);
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(errors.readAll()).contains(warning));

    const ProgramRun::Result second = program.run({}, 60000);
    EXPECT_TRUE(second.finished) << "the launch waits on the FIFO: " << second.account();
    EXPECT_EQ(second.exitCode, 0) << second.account();
    EXPECT_TRUE(second.standardError.contains(warning)) << second.standardError.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << program.account();
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    EXPECT_EQ(after.st_ino, made.st_ino);
}

// A launch that reaches a running window busy with as many connections as it serves ends without a window, and the
// running window keeps its socket. The window is stopped while the connections queue up, so that it takes them at once
// and in order when it goes on: eight that stay idle, then the launch's, which the hooks report once it is made.
TEST(SingleInstanceHandOverTests, ABusyRunningWindowIsNeverTakenForADeadOne) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    QProcess& first = program.start();
    ASSERT_TRUE(waitUntilListening(program)) << program.account();
    // Answered once: the window runs its event loop, its start-up done (and the launches' lock file let go).
    QLocalSocket asking;
    asking.connectToServer(socketPath(program));
    ASSERT_TRUE(asking.waitForConnected(10000));
    asking.write("reopen\n");
    ASSERT_TRUE(runEventLoopUntil([&] { return asking.canReadLine(); }, std::chrono::seconds(60)));
    ASSERT_EQ(asking.readLine(), "ok\n");
    struct stat socketBefore {};
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath(program)).constData(), &socketBefore), 0);

    const auto firstProcess = static_cast<pid_t>(first.processId());
    ASSERT_EQ(::kill(firstProcess, SIGSTOP), 0);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int index = 0; index < SingleInstanceHandOver::connectionLimit; ++index) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(socketPath(program));
        EXPECT_TRUE(idle.back()->waitForConnected(10000));
    }
    HookNotices notices(std::filesystem::path(home.path().toStdString()) / "notices", MORROWLEAF_PRELOADED_HOOKS);
    QProcessEnvironment environment = program.environment();
    notices.load(environment, {{"MORROWLEAF_TEST_CONNECT_NOTICE", socketPath(program).toStdString()}});
    QProcess launch;
    launch.setProcessEnvironment(environment);
    launch.start(QStringLiteral(MORROWLEAF_PROGRAM), {});
    const std::optional<std::string> notice =
        notices.nextLine([&] { return launch.waitForFinished(0); }, std::chrono::seconds(120));
    ::kill(firstProcess, SIGCONT);
    EXPECT_EQ(notice, "connected");

    const bool ended = launch.waitForFinished(60000);
    if (!ended) {
        launch.kill();
        launch.waitForFinished(10000);
    }
    const QByteArray standardError = launch.readAllStandardError();
    EXPECT_TRUE(ended) << "the launch opened a second window; on standard error:\n" << standardError.toStdString();
    EXPECT_EQ(launch.exitStatus(), QProcess::NormalExit) << ProgramRun::standing(launch);
    EXPECT_NE(launch.exitCode(), 0) << ProgramRun::standing(launch);
    EXPECT_TRUE(standardError.contains("not opening a second window")) << standardError.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << program.account();
    struct stat socketAfter {};
    ASSERT_EQ(::lstat(QFile::encodeName(socketPath(program)).constData(), &socketAfter), 0);
    EXPECT_EQ(socketAfter.st_ino, socketBefore.st_ino);
}

// The running window's socket is gone (a cleaner removed it): its lock on the store still keeps a launch from opening a
// second window on that store.
TEST(SingleInstanceHandOverTests, AWindowThatLostItsSocketStillKeepsItsStore) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    QProcess& first = program.start();
    ASSERT_TRUE(waitUntilListening(program)) << program.account();
    ASSERT_TRUE(QFile::remove(socketPath(program)));

    const ProgramRun::Result second = program.run({}, 60000);
    EXPECT_TRUE(second.finished) << "the launch opened a second window: " << second.account();
    EXPECT_NE(second.exitCode, 0) << second.account();
    EXPECT_TRUE(second.standardError.contains(QStringLiteral("not opening a second window")))
        << second.standardError.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << program.account();
}

// A runtime folder that the user's group may enter is not the user's own: the socket goes to the user's private folder
// in the temporary folder instead.
TEST(SingleInstanceHandOverTests, ARuntimeFolderTheGroupMayEnterIsPassedOver) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    ASSERT_EQ(::chmod(QFile::encodeName(program.runtimeFolder()).constData(), 0750), 0);
    QProcess& running = program.start();
    // Named once the launch has made the store.
    const auto privateSocket = [&] {
        return QDir(program.temporaryFolder())
            .filePath(QStringLiteral("Quillory-%1/").arg(::geteuid()) +
                      SingleInstanceHandOver::socketName(program.storeLocation()));
    };
    EXPECT_TRUE(runEventLoopUntil([&] { return isListening(privateSocket()); }, std::chrono::seconds(60)));
    EXPECT_FALSE(QFile::exists(socketPath(program)));
    EXPECT_EQ(running.state(), QProcess::Running) << program.account();
}

// The windows titled "Quillory" that are shown on `desktop`, not minimised.
QString shownWindows(const PointerDesktop& desktop) {
    return desktop
        .run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
              QStringLiteral("^Quillory$")})
        .trimmed();
}

// The state the window manager gives a window it manages ("Normal" or "Iconic"); empty before it manages it.
QString managedState(const PointerDesktop& desktop, const QString& window) {
    const QString text =
        desktop.run({QStringLiteral("-id"), window, QStringLiteral("WM_STATE")}, QStringLiteral("xprop"));
    const qsizetype start = text.indexOf(QStringLiteral("window state: "));
    return start < 0 ? QString() : text.mid(start + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// A second launch on the same store reaches the running program's handler: its minimised window comes back, on a real
// X server with a window manager.
TEST(SingleInstanceHandOverTests, ASecondLaunchBringsTheRunningWindowForward) {
    PointerDesktop desktop;
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    QTemporaryDir home;
    ProgramRun program(home.path());
    desktop.prepare(program);
    QProcess& first = program.start();
    ASSERT_TRUE(waitUntilListening(program)) << program.account();
    ASSERT_TRUE(runEventLoopUntil([&] { return !shownWindows(desktop).isEmpty(); }, std::chrono::seconds(60)))
        << "the window never showed\n"
        << program.account() << "\n"
        << desktop.account();
    const QString window = shownWindows(desktop);

    // Asked only once the window manager has taken the window in, and then seen done: minimised by the window manager
    // and no longer shown.
    ASSERT_TRUE(runEventLoopUntil([&] { return managedState(desktop, window) == QStringLiteral("Normal"); },
                                  std::chrono::seconds(60)))
        << "the window manager did not take the window in";
    desktop.run({QStringLiteral("windowminimize"), window});
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return managedState(desktop, window) == QStringLiteral("Iconic") && shownWindows(desktop).isEmpty(); },
        std::chrono::seconds(60)))
        << "the window manager did not minimise the window";

    const ProgramRun::Result second = program.run({}, 60000);
    EXPECT_EQ(second.exitCode, 0) << second.account();
    EXPECT_TRUE(runEventLoopUntil([&] { return shownWindows(desktop) == window; }, std::chrono::seconds(60)))
        << "the window did not come back\n"
        << program.account() << "\n"
        << desktop.account();
    EXPECT_EQ(first.state(), QProcess::Running) << program.account();
}

} // namespace
