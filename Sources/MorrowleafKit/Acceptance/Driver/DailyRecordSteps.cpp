#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/ActivityPresetLookup.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceApplicationDelegate.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Core/ActivityRecordingError.h"
#include "Runtime/ApplicationRuntime.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

// Recording or clearing one activity on the open day through the date inspector's buttons, and giving the main
// window a new size.

namespace {

using namespace AcceptanceProcessReporter;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;

constexpr std::chrono::milliseconds resizedPause{300};

VisibleActivityPreset recordedActivityNamed(const ApplicationRuntime& runtime, const std::string& name) {
    std::optional<VisibleActivityPreset> preset = InteractionSteps::activityPresetNamed(runtime, name);
    if (!preset) {
        throw ActivityRecordingError::activityPresetNotFound();
    }
    return *preset;
}

// The activity's record on the day open now, if both exist.
const VisibleActivityRecord* selectedDayRecord(const ApplicationRuntime& runtime, const Uuid& activity) {
    const std::optional<CalendarDate>& date = runtime.selectedCalendarDate();
    if (!date) {
        return nullptr;
    }
    for (const VisibleActivityRecord& record : runtime.activityRecords()) {
        if (record.activitySeriesID == activity && record.date == *date) {
            return &record;
        }
    }
    return nullptr;
}

// One side in whole points within what the window allows; only called with a positive finite request.
int sideWithin(double requested, int minimum, int maximum) {
    return static_cast<int>(
        std::lround(std::clamp(requested, static_cast<double>(minimum), static_cast<double>(maximum))));
}

// What the screens hold together. A window beyond them is never shown whole, and asking for one would only make the
// platform allocate its backing store (20000 × 20000 points cost 1.6 GB). Empty without a screen.
QSize screensExtent() {
    QRect extent;
    for (const QScreen* screen : QGuiApplication::screens()) {
        extent = extent.united(screen->geometry());
    }
    return extent.size();
}

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::SetCompletionLevel step, ApplicationRuntime& runtime) {
    const VisibleActivityPreset activity = recordedActivityNamed(runtime, step.activityName);
    const std::vector<std::string> labels = VisibleDateInspectorRow::actionLabelsFor(step.activityName);
    pressControlWithLabel(step.completionLevel == CompletionLevel::partial ? labels[0] : labels[1]);
    Task<void> recorded = waitForCondition([&runtime, id = activity.id, level = step.completionLevel] {
        const VisibleActivityRecord* record = selectedDayRecord(runtime, id);
        return record != nullptr && record->completionLevel == level;
    });
    co_await recorded;
}

Task<void> perform(Interaction::ClearActivityRecord step, ApplicationRuntime& runtime) {
    const VisibleActivityPreset activity = recordedActivityNamed(runtime, step.activityName);
    pressControlWithLabel(VisibleDateInspectorRow::actionLabelsFor(step.activityName)[2]);
    Task<void> cleared =
        waitForCondition([&runtime, id = activity.id] { return selectedDayRecord(runtime, id) == nullptr; });
    co_await cleared;
}

// Acts on the main window the application keeps, never on a panel that happens to come first. The size asked of the
// window is the request within what the screens hold (its width within their width, its height within their height),
// then within the window's minimum and maximum, in whole points; the window takes it as far as the platform grants
// it (a window manager may give less), and the step goes on after its pause without checking the size it got.
Task<void> perform(Interaction::ResizeWindow step, ApplicationRuntime&) {
    const auto usable = [](double side) { return std::isfinite(side) && side > 0; };
    AcceptanceApplicationDelegate* delegate = AcceptanceApplicationDelegate::registered();
    const QPointer<QWidget> window = delegate != nullptr ? delegate->mainWindow() : nullptr;
    const QSize screens = screensExtent();
    if (!usable(step.width) || !usable(step.height) || window.isNull() || screens.isEmpty()) {
        throw AcceptanceAccessibilityError::windowUnavailable();
    }
    const QSize minimum = window->minimumSize();
    const QSize maximum = window->maximumSize();
    const QSize size(
        sideWithin(std::min(step.width, static_cast<double>(screens.width())), minimum.width(), maximum.width()),
        sideWithin(std::min(step.height, static_cast<double>(screens.height())), minimum.height(), maximum.height()));
    window->resize(size);
    Task<void> settled = pauseFor(resizedPause);
    co_await settled;
}

} // namespace InteractionSteps
