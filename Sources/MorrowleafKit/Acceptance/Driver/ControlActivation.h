#pragma once

#include "Core/CalendarDate.h"
#include "Platform/Task.h"

#include <chrono>
#include <cstdint>
#include <string>

class ApplicationRuntime;

// Activating a control by its label: the runtime values read before the press, the press itself, and the label
// chain that decides which effect to wait for. The chain's statistics rows and its sharing and milestone rows each
// have a unit of their own.
namespace ControlActivation {

inline constexpr std::chrono::milliseconds settingsPause{300};
inline constexpr std::chrono::milliseconds statisticsPause{300};
inline constexpr std::chrono::milliseconds telemetryPause{200};

// Read once, in this order, before anything is pressed.
struct Snapshot {
    YearMonth selectedMonth;
    std::int64_t statisticsPickerDisplayedYear = 0;
    std::int64_t statisticsPickerYearBlockStart = 0;
    bool isStatisticsPresented = false;
    std::string statisticsReturnLabel;

    static Snapshot of(const ApplicationRuntime& runtime);
};

// What a pressed label waits for; the first row whose label test holds decides. Label tests are exact.
enum class Row {
    addActivity,
    finishEditingActivity,
    cancelAddingActivity,
    closeDailyRecords,
    goToActivities,
    closeSettings,
    historyClearing,
    openSettings,
    viewStatistics,
    joinProductTelemetry,
    declineProductTelemetry,
    chooseStatisticsMonth,
    chooseYear,
    stepYear,
    stepYearBlock,
    statisticsPickerToday,
    shareMonthImage,
    shareMilestone,
    closeMilestoneBanner,
    closeImagePreview,
    statisticsMode,
    statisticsReturn,
    fallback,
};

// `pressedInPicker`: the statistics picker was open before the press, which then went to the picker.
Row row(const std::string& label, const Snapshot& snapshot, bool pressedInPicker);

// The statistics rows (the picker's, the modes, the return label), after the press.
Task<void> awaitStatisticsControl(Row row, std::string label, Snapshot snapshot, ApplicationRuntime& runtime);
// The sharing and milestone rows, after the press.
Task<void> awaitSharingControl(Row row, std::string label, Snapshot snapshot, ApplicationRuntime& runtime);

} // namespace ControlActivation
