/*
 * Drives the delegate with real widgets and a running event loop, covering the capture of a main
 * window, its return on reopen, and the case where no window exists.
 */
#include "MorrowleafApplicationDelegate.h"
#include "Support/EventLoop.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(MorrowleafApplicationDelegateTests, CapturesTheFirstWindowThatIsNoPanelAndBringsItBack) {
    // Shown before the main window, so a capture that merely took the first visible window would
    // pick the dialog.
    QDialog panel;
    panel.show();
    QWidget main;
    main.show();
    runEventLoopFor(std::chrono::milliseconds(20));

    MorrowleafApplicationDelegate delegate;
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(delegate.mainWindow(), &main);
    EXPECT_EQ(delegate.captureAttemptsMade(), 1);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    main.close();
    EXPECT_FALSE(main.isVisible());
    // Now both hidden and minimised, so the reopen has two states to undo.
    main.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    runEventLoopFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
    EXPECT_EQ(delegate.mainWindow(), &main);
}

TEST(MorrowleafApplicationDelegateTests, WithoutAWindowTheCaptureGivesUpAfterTwentyTries) {
    MorrowleafApplicationDelegate delegate;
    delegate.applicationDidFinishLaunching();
    runEventLoopUntil([&] { return delegate.captureAttemptsMade() == 20; }, std::chrono::seconds(10));
    // Leaves time for a twenty-first try, which the exact count below would reveal.
    runEventLoopFor(std::chrono::milliseconds(250));
    EXPECT_EQ(delegate.captureAttemptsMade(), 20);
    EXPECT_EQ(delegate.mainWindow(), nullptr);
    // A reopen searches again, and with nothing to show only activates.
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(false));
}

} // namespace
