#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceControlVerifications.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "Acceptance/Toolkit/AcceptanceWindows.h"
#include "Runtime/ApplicationRuntime.h"
#include "Views/Widgets/ColorWell.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>

// Checks of what the report does not show: the colour wells on screen, keyboard focus, disabled controls and help.

namespace {

using namespace AcceptanceProcessReporter;
using InteractionSteps::pauseFor;

constexpr std::chrono::milliseconds afterDisabledPressPause{100};
const std::string colorWellContext = "native activity color wells";

// The colour wells in the view and below it, at any depth; other windows are not the view's.
std::int64_t colorWellCount(const QWidget* view) {
    std::int64_t count = dynamic_cast<const ColorWell*>(view) != nullptr ? 1 : 0;
    for (const QObject* child : view->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget != nullptr && !widget->isWindow()) {
            count += colorWellCount(widget);
        }
    }
    return count;
}

bool isFocused(const AccessibilityElement& element) {
    const AccessibilityRead read = element.attribute(AccessibilityAttribute::focused);
    const double* focused = read.succeeded() ? read.as<double>() : nullptr;
    return focused != nullptr && *focused != 0;
}

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::VerifyActivityColorWellCount step, ApplicationRuntime&) {
    const QPointer<QWidget> window = AcceptanceWindows::mainWindow();
    if (window.isNull()) {
        throw AcceptanceAccessibilityError::mainWindowUnavailable();
    }
    Task<void> counted = waitUntil(interactionTimeout, colorWellContext, [window, expected = step.count] {
        return !window.isNull() && colorWellCount(window) == expected;
    });
    co_await counted;
}

Task<void> perform(Interaction::VerifyKeyboardFocus step, ApplicationRuntime&) {
    for (const std::string& label : step.labels) {
        verifyKeyboardFocus(label);
    }
    co_return;
}

Task<void> perform(Interaction::VerifyFocusedControl step, ApplicationRuntime&) {
    Task<void> focused = waitForCondition([label = step.label] {
        const std::vector<AccessibilityElement> elements = labeledElements(label);
        return std::any_of(elements.begin(), elements.end(), isFocused);
    });
    co_await focused;
}

Task<void> perform(Interaction::VerifyDisabledControls step, ApplicationRuntime& runtime) {
    for (const std::string& label : step.labels) {
        const std::vector<VisibleActivityRecord> before = runtime.activityRecords().values();
        verifyDisabledControl(label);
        Task<void> settled = pauseFor(afterDisabledPressPause);
        co_await settled;
        if (!(runtime.activityRecords() == before)) {
            throw AcceptanceAccessibilityError::disabledControlActivated();
        }
    }
}

Task<void> perform(Interaction::VerifyNoHelp step, ApplicationRuntime&) {
    verifyNoHelp(step.identifier);
    co_return;
}

} // namespace InteractionSteps
