#include "Application/ProgramRun.h"
#include "SingleInstanceHandOver.h"
#include "Support/EventLoop.h"

#include <QLocalSocket>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Whether a process listens on the store's socket.
bool isListening(const std::filesystem::path& store) {
    QLocalSocket socket;
    socket.connectToServer(SingleInstanceHandOver::socketName(store));
    const bool connected = socket.waitForConnected(200);
    socket.abort();
    return connected;
}

bool waitUntilListening(const std::filesystem::path& store) {
    return runEventLoopUntil([&] { return isListening(store); }, std::chrono::seconds(60));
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
    ASSERT_TRUE(waitUntilListening(program.storeLocation()));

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
    ASSERT_TRUE(waitUntilListening(other.storeLocation()));
    EXPECT_EQ(elsewhere.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST(SingleInstanceHandOverTests, ASocketLeftByAKilledProcessIsTakenOverAfresh) {
    QTemporaryDir home;
    ProgramRun program(home.path());
    QProcess& killed = program.start();
    ASSERT_TRUE(waitUntilListening(program.storeLocation()));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished(10000);
    EXPECT_FALSE(isListening(program.storeLocation()));

    QProcess& next = program.start();
    ASSERT_TRUE(waitUntilListening(program.storeLocation()));
    EXPECT_EQ(next.state(), QProcess::Running);
    const ProgramRun::Result handedOver = program.run({}, 60000);
    EXPECT_EQ(handedOver.exitCode, 0);
    EXPECT_EQ(next.state(), QProcess::Running);
}

} // namespace
