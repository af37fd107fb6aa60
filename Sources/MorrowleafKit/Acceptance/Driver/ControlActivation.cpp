#include "Acceptance/Driver/ControlActivation.h"

#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/StatisticsPickerControl.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"

namespace {

using namespace AcceptanceProcessReporter;
using ControlActivation::Row;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;
namespace Labels = AccessibilityLabels;

bool isStatisticsModeLabel(const std::string& label) {
    return label == ::label(StatisticsMode::monthly) || label == ::label(StatisticsMode::lifetime);
}

// Page switching and month navigation: whatever no row names.
Task<void> awaitFallback(std::string label, ControlActivation::Snapshot snapshot, ApplicationRuntime& runtime) {
    Task<void> page = waitForPrimaryPageIfNeeded(label, runtime);
    co_await page;
    if (label == Labels::previousMonth || label == Labels::nextMonth) {
        Task<void> moved =
            waitForCondition([&runtime, month = snapshot.selectedMonth] { return runtime.selectedMonth() != month; });
        co_await moved;
    } else if (label == Labels::today) {
        Task<void> today = waitForCondition(
            [&runtime] { return runtime.selectedMonth() == runtime.dateFreshness().currentDate().yearMonth(); });
        co_await today;
    }
}

} // namespace

namespace ControlActivation {

Snapshot Snapshot::of(const ApplicationRuntime& runtime) {
    Snapshot snapshot;
    snapshot.selectedMonth = runtime.selectedMonth();
    snapshot.statisticsPickerDisplayedYear = runtime.statisticsPickerDisplayedYear();
    snapshot.statisticsPickerYearBlockStart = runtime.statisticsPickerYearBlockStart();
    snapshot.isStatisticsPresented = runtime.isStatisticsPresented();
    snapshot.statisticsReturnLabel = runtime.statisticsReturnLabel();
    return snapshot;
}

Row row(const std::string& label, const Snapshot& snapshot, bool pressedInPicker) {
    const auto is = [&label](std::string_view text) { return label == text; };
    if (is(Labels::addActivity)) {
        return Row::addActivity;
    }
    if (is(Labels::finishEditingActivity)) {
        return Row::finishEditingActivity;
    }
    if (is(Labels::cancelAddingActivity)) {
        return Row::cancelAddingActivity;
    }
    if (is(Labels::closeDailyRecords)) {
        return Row::closeDailyRecords;
    }
    if (is(Labels::goToActivities)) {
        return Row::goToActivities;
    }
    if (is(Labels::closeSettings)) {
        return Row::closeSettings;
    }
    if (is(Labels::clearRecordsOnly) || is(Labels::clearAllData)) {
        return Row::historyClearing;
    }
    if (is(Labels::openSettings)) {
        return Row::openSettings;
    }
    if (is(Labels::viewStatistics)) {
        return Row::viewStatistics;
    }
    if (is(Labels::joinProductTelemetry)) {
        return Row::joinProductTelemetry;
    }
    if (is(Labels::declineProductTelemetry)) {
        return Row::declineProductTelemetry;
    }
    if (is(Labels::chooseStatisticsMonth)) {
        return Row::chooseStatisticsMonth;
    }
    if (is(Labels::chooseYear)) {
        return Row::chooseYear;
    }
    if (is(Labels::previousYear) || is(Labels::nextYear)) {
        return Row::stepYear;
    }
    if (is(Labels::previousYearBlock) || is(Labels::nextYearBlock)) {
        return Row::stepYearBlock;
    }
    if (is(Labels::today) && pressedInPicker) {
        return Row::statisticsPickerToday;
    }
    if (is(Labels::shareMonthImage)) {
        return Row::shareMonthImage;
    }
    if (is(Labels::shareYourProgress)) {
        return Row::shareMilestone;
    }
    if (is(Labels::closeMilestoneBanner)) {
        return Row::closeMilestoneBanner;
    }
    if (is(Labels::closeImagePreview)) {
        return Row::closeImagePreview;
    }
    if (isStatisticsModeLabel(label)) {
        return Row::statisticsMode;
    }
    if (snapshot.isStatisticsPresented && label == snapshot.statisticsReturnLabel) {
        return Row::statisticsReturn;
    }
    return Row::fallback;
}

} // namespace ControlActivation

namespace InteractionSteps {

Task<void> perform(Interaction::ActivateControl step, ApplicationRuntime& runtime) {
    const std::string label = step.label;
    const ControlActivation::Snapshot snapshot = ControlActivation::Snapshot::of(runtime);

    bool pressedInPicker = false;
    if (snapshot.isStatisticsPresented && isStatisticsModeLabel(label)) {
        pressControlWithExactLabel(label);
    } else if (runtime.isStatisticsPickerPresented()) {
        pressedInPicker = true;
        activateStatisticsPickerControl(label, runtime);
    } else {
        pressControlWithLabel(label);
    }

    const Row row = ControlActivation::row(label, snapshot, pressedInPicker);
    switch (row) {
    case Row::addActivity: {
        Task<AccessibilityElement> field = waitForTextField("", textFieldTimeout);
        co_await field;
        break;
    }
    case Row::finishEditingActivity: {
        Task<void> finished = waitForCondition([&runtime] {
            return !runtime.activityPresetEditSession() || runtime.activityValidationFeedback().has_value();
        });
        co_await finished;
        break;
    }
    case Row::cancelAddingActivity: {
        Task<void> cleared = waitForCondition([&runtime] { return !runtime.activityValidationFeedback(); });
        co_await cleared;
        Task<void> adding = waitForEnabledControl(std::string(Labels::addActivity), enabledControlTimeout);
        co_await adding;
        Task<void> statistics = waitForEnabledControl(std::string(Labels::viewStatistics), enabledControlTimeout);
        co_await statistics;
        break;
    }
    case Row::closeDailyRecords: {
        Task<void> closed = waitForCondition([&runtime] { return !runtime.selectedCalendarDate(); });
        co_await closed;
        break;
    }
    case Row::goToActivities: {
        Task<void> shown = waitForCondition(
            [&runtime] { return runtime.selectedPage() == PrimaryPage::activity && !runtime.selectedCalendarDate(); });
        co_await shown;
        break;
    }
    case Row::closeSettings: {
        Task<void> closed = waitForCondition([&runtime] { return !runtime.isSettingsPresented(); });
        co_await closed;
        Task<void> settled = pauseFor(ControlActivation::settingsPause);
        co_await settled;
        break;
    }
    case Row::historyClearing: {
        Task<void> asked = waitForCondition([&runtime] { return runtime.isHistoryClearingConfirmationPresented(); });
        co_await asked;
        // The title follows the scope the runtime holds now, not the label.
        const std::string title(confirmationTitle(runtime.historyClearingScope()));
        Task<std::vector<std::string>> shown = waitForAccessibilityTexts({title}, accessibilityTextsTimeout);
        co_await shown;
        break;
    }
    case Row::openSettings: {
        Task<void> opened = waitForCondition([&runtime] { return runtime.isSettingsPresented(); });
        co_await opened;
        Task<void> settled = pauseFor(ControlActivation::settingsPause);
        co_await settled;
        break;
    }
    case Row::viewStatistics: {
        Task<void> opened = waitForCondition([&runtime] { return runtime.isStatisticsPresented(); });
        co_await opened;
        Task<void> settled = pauseFor(ControlActivation::statisticsPause);
        co_await settled;
        break;
    }
    case Row::joinProductTelemetry: {
        Task<void> joined = waitForCondition([&runtime] {
            return runtime.productTelemetryParticipation() == ProductTelemetryParticipation::participating &&
                   runtime.telemetryIdentifier().has_value();
        });
        co_await joined;
        Task<void> settled = pauseFor(ControlActivation::telemetryPause);
        co_await settled;
        break;
    }
    case Row::declineProductTelemetry: {
        Task<void> declined = waitForCondition(
            [&runtime] { return runtime.productTelemetryParticipation() == ProductTelemetryParticipation::refused; });
        co_await declined;
        Task<void> settled = pauseFor(ControlActivation::telemetryPause);
        co_await settled;
        break;
    }
    case Row::chooseStatisticsMonth:
    case Row::chooseYear:
    case Row::stepYear:
    case Row::stepYearBlock:
    case Row::statisticsPickerToday:
    case Row::statisticsMode:
    case Row::statisticsReturn: {
        Task<void> statistics = ControlActivation::awaitStatisticsControl(row, label, snapshot, runtime);
        co_await statistics;
        break;
    }
    case Row::shareMonthImage:
    case Row::shareMilestone:
    case Row::closeMilestoneBanner:
    case Row::closeImagePreview: {
        Task<void> sharing = ControlActivation::awaitSharingControl(row, label, snapshot, runtime);
        co_await sharing;
        break;
    }
    case Row::fallback: {
        Task<void> fallback = awaitFallback(label, snapshot, runtime);
        co_await fallback;
        break;
    }
    }
}

} // namespace InteractionSteps
