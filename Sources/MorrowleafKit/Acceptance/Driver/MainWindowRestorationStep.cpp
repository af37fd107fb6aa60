#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceApplicationDelegate.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "Acceptance/Toolkit/AcceptanceWindows.h"

#include <QPointer>
#include <QWidget>

// Closing the main window leaves the application running, and the reopen request brings that same window back.

namespace {

using namespace AcceptanceProcessReporter;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;

// No view carries it: the application has no menu-bar companion.
constexpr std::string_view menuBarCompanion = "menu-bar-companion";
constexpr std::chrono::milliseconds beforeClosePause{300};

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::RestoreMainWindowFromDock, ApplicationRuntime&) {
    const std::string companion(menuBarCompanion);
    if (elementWithIdentifier(companion)) {
        throw AcceptanceAccessibilityError::unexpectedHelp(companion);
    }
    // Held for the step: the window closed is the one expected back.
    const QPointer<QWidget> window = AcceptanceWindows::firstMainCapableWindow();
    if (window.isNull()) {
        throw AcceptanceAccessibilityError::mainWindowUnavailable();
    }
    Task<void> pausing = pauseFor(beforeClosePause);
    co_await pausing;

    if (!window.isNull()) {
        window->close();
    }
    Task<void> closed = waitForCondition([window] { return window.isNull() || !window->isVisible(); });
    co_await closed;

    AcceptanceApplicationDelegate* const delegate = AcceptanceApplicationDelegate::registered();
    if (delegate == nullptr) {
        throw AcceptanceAccessibilityError::menuBarActionUnavailable();
    }
    // Its answer does not matter; only the window coming back does.
    delegate->applicationShouldHandleReopen(false);
    Task<void> back = waitForCondition([window] { return !window.isNull() && window->isVisible(); });
    co_await back;
}

} // namespace InteractionSteps
