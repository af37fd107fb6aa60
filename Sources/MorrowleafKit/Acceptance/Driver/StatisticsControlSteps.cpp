/*
 * Translates a pressed statistics control into the runtime state it must lead to and suspends
 * until that state holds. The stepping rows work out their goal once, from the snapshot, so it
 * stays put while the display changes; the other rows need only the runtime. Within a row the
 * label tells the direction or the mode. The conditions hold the runtime by reference, so it must
 * outlive the wait.
 */
#include "Acceptance/Driver/ControlActivation.h"
#include "Acceptance/Driver/StandardWait.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"

// The statistics rows of control activation: the month selector, the picker's controls, the range buttons and the
// way back. Each waits for its effect on the runtime, then lets the page settle; none presses anything itself.

namespace {

namespace Labels = AccessibilityLabels;
using ControlActivation::Row;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;

constexpr std::chrono::milliseconds pickerOpenedPause{200};
constexpr std::chrono::milliseconds yearPagePause{150};
constexpr std::chrono::milliseconds yearStepPause{100};
constexpr std::chrono::milliseconds yearBlockStepPause{150};
constexpr std::chrono::milliseconds modePause{200};
constexpr std::chrono::milliseconds returnPause{300};

// Any label other than the two "previous" ones counts as a step forward, so this is only
// meaningful for the labels of the stepping rows.
std::int64_t stepOf(const std::string& label) {
    return label == Labels::previousYear || label == Labels::previousYearBlock ? -1 : 1;
}

// Whatever is not the monthly label is taken as lifetime. The leading :: is needed because the
// parameter hides the function of the same name.
StatisticsMode modeNamed(const std::string& label) {
    return label == ::label(StatisticsMode::monthly) ? StatisticsMode::monthly : StatisticsMode::lifetime;
}

} // namespace

namespace ControlActivation {

Task<void> awaitStatisticsControl(Row row, std::string label, Snapshot snapshot, ApplicationRuntime& runtime) {
    switch (row) {
    case Row::chooseStatisticsMonth: {
        Task<void> opened = waitForCondition([&runtime] { return runtime.isStatisticsPickerPresented(); });
        co_await opened;
        Task<void> settled = pauseFor(pickerOpenedPause);
        co_await settled;
        break;
    }
    case Row::chooseYear: {
        Task<void> years =
            waitForCondition([&runtime] { return runtime.statisticsPickerMode() == StatisticsPickerMode::year; });
        co_await years;
        Task<void> settled = pauseFor(yearPagePause);
        co_await settled;
        break;
    }
    case Row::stepYear: {
        // With 2025 in the snapshot, previousYear makes the goal 2024. The test is for equality,
        // so a press that moved two years does not pass.
        const std::int64_t year = snapshot.statisticsPickerDisplayedYear + stepOf(label);
        Task<void> moved =
            waitForCondition([&runtime, year] { return runtime.statisticsPickerDisplayedYear() == year; });
        co_await moved;
        Task<void> settled = pauseFor(yearStepPause);
        co_await settled;
        break;
    }
    case Row::stepYearBlock: {
        // A block spans twenty years: from a start of 2020 the next block must start at 2040 and
        // the previous one at 2000.
        const std::int64_t start = snapshot.statisticsPickerYearBlockStart + 20 * stepOf(label);
        Task<void> moved =
            waitForCondition([&runtime, start] { return runtime.statisticsPickerYearBlockStart() == start; });
        co_await moved;
        Task<void> settled = pauseFor(yearBlockStepPause);
        co_await settled;
        break;
    }
    case Row::statisticsPickerToday: {
        // The choice must be made and the picker closed as well. The current date is read anew at
        // each test, so the goal follows a change of month during the wait. This is the one row
        // handled here that ends without a settling pause.
        Task<void> chosen = waitForCondition([&runtime] {
            return runtime.selectedStatisticsMonth() == runtime.dateFreshness().currentDate().yearMonth() &&
                   !runtime.isStatisticsPickerPresented();
        });
        co_await chosen;
        break;
    }
    case Row::statisticsMode: {
        const StatisticsMode mode = modeNamed(label);
        Task<void> selected = waitForCondition([&runtime, mode] { return runtime.selectedStatisticsMode() == mode; });
        co_await selected;
        Task<void> settled = pauseFor(modePause);
        co_await settled;
        break;
    }
    case Row::statisticsReturn: {
        Task<void> left = waitForCondition([&runtime] { return !runtime.isStatisticsPresented(); });
        co_await left;
        Task<void> settled = pauseFor(returnPause);
        co_await settled;
        break;
    }
    // Rows that belong to other groups finish at once, with no wait and no error.
    default:
        break;
    }
}

} // namespace ControlActivation
