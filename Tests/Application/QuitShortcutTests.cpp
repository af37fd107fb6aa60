#include "Application/PointerProgramTest.h"
#include "Support/EventLoop.h"
#include "Views/Root/ApplicationRootView.h"
#include "Views/Widgets/StyledButton.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace QuitShortcutTests {

// Without a screen reader a window's keys reach its widgets at once: Ctrl+Q typed in a text field, which takes most
// keys with Control for its own, still ends the built program, with status 0 (in the sanitizer build, also without a
// leak).
class QuitShortcutTest : public PointerProgramTest {
protected:
    void expectEndsWithStatusZero() {
        ASSERT_TRUE(runEventLoopUntil([&] { return program().state() == QProcess::NotRunning; }))
            << "the program did not end on Ctrl+Q: " << programAccount();
        EXPECT_EQ(program().exitStatus(), QProcess::NormalExit) << programAccount();
        EXPECT_EQ(program().exitCode(), 0) << programAccount();
    }
};

TEST_F(QuitShortcutTest, CtrlQTypedInATextFieldEndsTheProgramWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(0)));
    ASSERT_NO_FATAL_FAILURE(openActivities(false));
    // The new activity's name field takes the focus.
    desktop().click(onScreen(listPlaces(0).addButton.center()));
    desktop().key(QStringLiteral("ctrl+q"));
    expectEndsWithStatusZero();
}

// The save panel is a window of its own, kept a moment after it closes: quit while it is open, or just after Return
// closed it, the program still ends cleanly, the panel gone before the application (in the sanitizer build, without
// a leak; the panel's file system thread outliving the application crashed the program at its very end).
TEST_F(QuitShortcutTest, CtrlQWithTheSavePanelOpenOrJustClosedEndsTheProgramWithStatusZero) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "just closed" : "open");
        ASSERT_NO_FATAL_FAILURE(launch(seededConfiguration(1, closed ? "Closed" : "Open")));
        StyledButton* share = nullptr;
        for (StyledButton* button : mirror().findChildren<StyledButton*>()) {
            if (button->accessibleName() == QStringLiteral("Share month image") && button->isVisible()) {
                share = button;
            }
        }
        ASSERT_NE(share, nullptr);
        desktop().click(onScreen(placeOf(share).center()));
        // The preview's shortcut saves once its image is ready, and does nothing before.
        const auto panelShows = [&] {
            return !desktop()
                        .run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                              QStringLiteral("^Save month image$")})
                        .trimmed()
                        .isEmpty();
        };
        ASSERT_TRUE(runEventLoopUntil([&] {
            if (panelShows()) {
                return true;
            }
            desktop().key(QStringLiteral("ctrl+shift+s"));
            return false;
        })) << "the save panel never showed";
        if (closed) {
            // The panel's name field has the focus: Return saves under the name it offers.
            desktop().key(QStringLiteral("Return"));
            ASSERT_TRUE(runEventLoopUntil([&] { return !panelShows(); })) << "the save panel did not close";
        }
        desktop().key(QStringLiteral("ctrl+q"));
        expectEndsWithStatusZero();
    }
}

} // namespace QuitShortcutTests
