#include "Application/PointerProgramTest.h"
#include "Support/EventLoop.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace QuitShortcutTests {

// Without a screen reader a window's keys reach its widgets at once: Ctrl+Q typed in a text field, which takes most
// keys with Control for its own, still ends the built program, with status 0 (in the sanitizer build, also without a
// leak).
using QuitShortcutTest = PointerProgramTest;

TEST_F(QuitShortcutTest, CtrlQTypedInATextFieldEndsTheProgramWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(0)));
    ASSERT_NO_FATAL_FAILURE(openActivities(false));
    // The new activity's name field takes the focus.
    desktop().click(onScreen(listPlaces(0).addButton.center()));
    desktop().key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(runEventLoopUntil([&] { return program().state() == QProcess::NotRunning; }))
        << "the program did not end on Ctrl+Q";
    EXPECT_EQ(program().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program().exitCode(), 0);
}

} // namespace QuitShortcutTests
