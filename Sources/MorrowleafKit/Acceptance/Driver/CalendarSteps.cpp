#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceControlVerifications.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"
#include "Runtime/CalendarNavigationError.h"

#include <algorithm>

// Opening a day of the month grid as a person would, and choosing the month of the calendar page or of the monthly
// statistics through the runtime.

namespace {

using namespace AcceptanceProcessReporter;
namespace Labels = AccessibilityLabels;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;

constexpr std::chrono::milliseconds monthSelectedPause{200};

// The label the grid gives the day's cell.
std::string dayLabel(const VisibleCalendarDay& day) {
    std::string label = std::string(Labels::datePrefix) + day.accessibilityLabel;
    if (!day.isInSelectedMonth) {
        label += Labels::adjacentMonthSuffix;
    }
    if (day.isToday) {
        label += Labels::todaySuffix;
    }
    return label;
}

// The step left the calendar as it found it.
Task<void> awaitUnchanged(ApplicationRuntime& runtime, YearMonth month, std::optional<CalendarDate> selected) {
    Task<void> unchanged = waitForCondition([&runtime, month, selected] {
        return runtime.selectedCalendarDate() == selected && runtime.selectedMonth() == month;
    });
    co_await unchanged;
}

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::ActivateCalendarDate step, ApplicationRuntime& runtime) {
    const CalendarDate date = step.date;
    const VisibleCalendarMonth grid = runtime.calendarMonth();
    const auto day = std::find_if(grid.days.begin(), grid.days.end(),
                                  [&date](const VisibleCalendarDay& candidate) { return candidate.date == date; });
    if (day == grid.days.end()) {
        throw CalendarNavigationError::dateNotVisible(date);
    }
    const YearMonth month = runtime.selectedMonth();
    const std::optional<CalendarDate> selected = runtime.selectedCalendarDate();
    const std::string label = dayLabel(*day);

    if (selected) {
        // While a day is open the grid takes no presses; scripts rely on this step passing without one.
        Task<void> unchanged = awaitUnchanged(runtime, month, selected);
        co_await unchanged;
    } else if (!day->isInSelectedMonth) {
        pressControlWithLabel(label);
        Task<void> switched =
            waitForCondition([&runtime, target = date.yearMonth()] { return runtime.selectedMonth() == target; });
        co_await switched;
    } else if (day->canOpenDateInspector) {
        pressControlWithLabel(label);
        Task<void> opened = waitForCondition([&runtime, date] { return runtime.selectedCalendarDate() == date; });
        co_await opened;
    } else {
        verifyNonEditableDate(label);
        Task<void> unchanged = awaitUnchanged(runtime, month, selected);
        co_await unchanged;
    }
}

Task<void> perform(Interaction::SelectCalendarMonth step, ApplicationRuntime& runtime) {
    const YearMonth month = step.month;
    runtime.selectCalendarMonth(month);
    Task<void> shown = waitForCondition([&runtime, month] { return runtime.selectedMonth() == month; });
    co_await shown;
    Task<void> settled = pauseFor(monthSelectedPause);
    co_await settled;
}

Task<void> perform(Interaction::SelectStatisticsMonth step, ApplicationRuntime& runtime) {
    const YearMonth month = step.month;
    runtime.selectStatisticsMonth(month);
    Task<void> chosen = waitForCondition([&runtime, month] { return runtime.selectedStatisticsMonth() == month; });
    co_await chosen;
    Task<void> settled = pauseFor(monthSelectedPause);
    co_await settled;
}

} // namespace InteractionSteps
