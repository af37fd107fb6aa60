/*
 * Checks the step that takes the main window away and has the registered delegate bring it back.
 * Success is judged by the window being visible again, not by the delegate's answer, which is
 * false here even when the window returns. The delegate counts its requests, so a test can tell a
 * step that failed before asking from one that asked.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Toolkit/AcceptanceApplicationDelegate.h"
#include "AcceptanceRun/Support/DriverStepTest.h"

#include <QDialog>
#include <QPointer>
#include <memory>

namespace {

using Interaction = ApplicationAcceptanceInteraction;

// Stands in for the program's delegate: brings back the window it was given, or, when told to, only answers.
class ReopeningDelegate : public AcceptanceApplicationDelegate {
public:
    explicit ReopeningDelegate(QWidget* window, bool shows = true) : m_window(window), m_shows(shows) {}

    QWidget* mainWindow() const override { return m_window.data(); }
    bool applicationShouldHandleReopen(bool) override {
        ++reopenRequests;
        if (m_shows && !m_window.isNull()) {
            m_window->show();
        }
        // The answer is not what counts.
        return false;
    }

    int reopenRequests = 0;

private:
    // Becomes null when the widget is destroyed, so a late request finds no window instead of a
    // dangling pointer.
    QPointer<QWidget> m_window;
    bool m_shows;
};

class MainWindowRestorationTest : public DriverStepTest {};

TEST_F(MainWindowRestorationTest, TheSameWindowComesBackPassingOverAPanelListedBeforeIt) {
    // Created first, so first in the window list, and visible.
    QDialog panel;
    panel.show();
    show(configuration());
    QWidget* const shown = &window();
    ReopeningDelegate delegate(shown);
    // Declared after the delegate and therefore destroyed before it, so the registration does not
    // outlive the object it was given.
    const AcceptanceApplicationDelegate::Registration registration(delegate);

    perform(Interaction::RestoreMainWindowFromDock{});
    EXPECT_EQ(delegate.reopenRequests, 1);
    EXPECT_EQ(&window(), shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(MainWindowRestorationTest, WithoutADelegateTheWindowStaysClosed) {
    show(configuration());
    // An assertion that ends the test: with a delegate left registered, the failure expected below
    // would mean nothing.
    ASSERT_EQ(AcceptanceApplicationDelegate::registered(), nullptr);
    EXPECT_EQ(failure(Interaction::RestoreMainWindowFromDock{}),
              AcceptanceAccessibilityError::menuBarActionUnavailable().debugDescription());
    EXPECT_FALSE(window().isVisible());
}

TEST_F(MainWindowRestorationTest, AMenuBarCompanionFailsTheStepBeforeTheWindowIsTouched) {
    show(configuration());
    ReopeningDelegate delegate(&window());
    const AcceptanceApplicationDelegate::Registration registration(delegate);
    auto* companion = new QWidget(&root());
    companion->setObjectName(QStringLiteral("menu-bar-companion"));
    companion->setGeometry(0, 0, 10, 10);
    companion->show();
    settle();

    EXPECT_EQ(failure(Interaction::RestoreMainWindowFromDock{}),
              AcceptanceAccessibilityError::unexpectedHelp("menu-bar-companion").debugDescription());
    // Still visible and no request counted: the companion was noticed before the window was
    // closed.
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(delegate.reopenRequests, 0);
}

} // namespace
