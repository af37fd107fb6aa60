#include "Acceptance/ApplicationAcceptanceHarness.h"

#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/ApplicationAcceptanceReportWriter.h"
#include "Acceptance/StatisticsPickerControl.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/CalendarNavigationError.h"
#include "Runtime/PrimaryPage.h"

#include <stdexcept>
#include <utility>

ApplicationAcceptanceHarness ApplicationAcceptanceHarness::launch(ApplicationConfiguration configuration,
                                                                  std::function<Instant()> currentInstantProvider,
                                                                  ApplicationRuntime::Dependencies dependencies) {
    // No save panel: a save through it answers as cancelled.
    dependencies.shareImageDestination = nullptr;
    return ApplicationAcceptanceHarness(std::make_unique<ApplicationRuntime>(
        std::move(configuration), std::move(currentInstantProvider), false, std::move(dependencies)));
}

ApplicationAcceptanceHarness::ApplicationAcceptanceHarness(std::unique_ptr<ApplicationRuntime> runtime)
    : m_runtime(std::move(runtime)) {}

ApplicationAcceptanceHarness::ApplicationAcceptanceHarness(ApplicationAcceptanceHarness&&) noexcept = default;
ApplicationAcceptanceHarness&
ApplicationAcceptanceHarness::operator=(ApplicationAcceptanceHarness&&) noexcept = default;
ApplicationAcceptanceHarness::~ApplicationAcceptanceHarness() = default;

ApplicationRuntime& ApplicationAcceptanceHarness::runtime() const {
    if (!m_runtime) {
        throw std::logic_error("The acceptance harness was closed");
    }
    return *m_runtime;
}

VisibleApplicationState ApplicationAcceptanceHarness::visibleState() const {
    return ::visibleState(runtime());
}

GregorianYearRange ApplicationAcceptanceHarness::supportedGregorianYearRange() const {
    return runtime().supportedGregorianYearRange();
}

bool ApplicationAcceptanceHarness::canShowPreviousMonth() const {
    return runtime().canShowPreviousMonth();
}

bool ApplicationAcceptanceHarness::canShowNextMonth() const {
    return runtime().canShowNextMonth();
}

void ApplicationAcceptanceHarness::activateControl(const std::string& label) {
    ApplicationRuntime& app = runtime();
    for (const PrimaryPage page : {PrimaryPage::activity, PrimaryPage::calendar}) {
        if (label == ::label(page)) {
            if (app.isStatisticsPresented()) {
                throw ApplicationAcceptanceError::controlNotFound(label);
            }
            app.select(page);
            return;
        }
    }
    if (app.isStatisticsPresented()) {
        activateStatisticsControl(label);
        return;
    }
    if (label == AccessibilityLabels::previousMonth) {
        showAdjacentMonth(-1);
    } else if (label == AccessibilityLabels::today) {
        app.showToday();
    } else if (label == AccessibilityLabels::nextMonth) {
        showAdjacentMonth(1);
    } else if (label == AccessibilityLabels::openSettings) {
        app.showSettings();
    } else if (label == AccessibilityLabels::closeSettings) {
        app.dismissSettings();
    } else if (label == AccessibilityLabels::viewStatistics) {
        app.showStatistics();
    } else if (label == AccessibilityLabels::shareMonthImage) {
        app.beginShareImagePreview(true);
    } else if (label == ApplicationRuntime::milestoneShareActionLabel) {
        // Returns before the share has started: the caller sees it only once it yields to the event loop.
        shareMilestoneLater(QPointer<ApplicationRuntime>(&app));
    } else if (label == ApplicationRuntime::milestoneCloseActionLabel) {
        app.closeMilestoneBanner();
    } else if (label == AccessibilityLabels::joinProductTelemetry) {
        app.joinProductTelemetry();
    } else if (label == AccessibilityLabels::declineProductTelemetry) {
        app.declineProductTelemetry();
    } else if (label == AccessibilityLabels::closeImagePreview) {
        app.dismissShareImagePreview();
    } else if (label == AccessibilityLabels::closeDailyRecords) {
        app.closeDateInspector();
    } else if (label == AccessibilityLabels::goToActivities) {
        app.showActivityPresetsFromDateInspector();
    } else {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
}

void ApplicationAcceptanceHarness::showAdjacentMonth(int offset) {
    ApplicationRuntime& app = runtime();
    // Past the supported years the month that stays selected is the one reported, as the month buttons do.
    if (!(offset < 0 ? app.canShowPreviousMonth() : app.canShowNextMonth())) {
        throw CalendarNavigationError::invalidMonth(app.selectedMonth());
    }
    if (offset < 0) {
        app.showPreviousMonth();
    } else {
        app.showNextMonth();
    }
}

void ApplicationAcceptanceHarness::activateStatisticsControl(const std::string& label) {
    ApplicationRuntime& app = runtime();
    if (label == app.statisticsReturnLabel()) {
        app.dismissStatistics();
    } else if (label == AccessibilityLabels::chooseStatisticsMonth) {
        app.showStatisticsPicker();
    } else if (app.isStatisticsPickerPresented()) {
        activateStatisticsPickerControl(label, app);
    } else if (label == ::label(StatisticsMode::monthly)) {
        app.selectStatisticsMode(StatisticsMode::monthly);
    } else if (label == ::label(StatisticsMode::lifetime)) {
        app.selectStatisticsMode(StatisticsMode::lifetime);
    } else {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
}

Task<void> ApplicationAcceptanceHarness::shareMilestoneLater(QPointer<ApplicationRuntime> runtime) {
    try {
        co_await yieldToEventLoop();
        if (runtime.isNull()) {
            co_return;
        }
        auto sharing = runtime->showMilestoneShareImagePreview();
        co_await sharing;
    } catch (...) {
        // The banner's share action reports nothing; a caller that needs the outcome awaits the preview itself.
    }
}

void ApplicationAcceptanceHarness::selectCalendarMonth(const YearMonth& month) {
    if (runtime().isStatisticsPresented()) {
        throw ApplicationAcceptanceError::controlNotFound("Choose month");
    }
    runtime().selectCalendarMonth(month);
}

void ApplicationAcceptanceHarness::selectStatisticsMonth(const YearMonth& month) {
    if (!runtime().isStatisticsPresented() || runtime().selectedStatisticsMode() != StatisticsMode::monthly) {
        throw ApplicationAcceptanceError::controlNotFound(std::string(AccessibilityLabels::chooseStatisticsMonth));
    }
    runtime().selectStatisticsMonth(month);
}

void ApplicationAcceptanceHarness::activateCalendarDate(const CalendarDate& date) {
    if (runtime().isStatisticsPresented()) {
        throw ApplicationAcceptanceError::controlNotFound("Date");
    }
    runtime().activateCalendarDate(date);
}

Uuid ApplicationAcceptanceHarness::createActivityPreset(const std::string& name, const std::string& colorHex) {
    return runtime().createActivityPreset(name, colorHex);
}

void ApplicationAcceptanceHarness::renameActivityPreset(const Uuid& id, const std::string& name) {
    runtime().renameActivityPreset(id, name);
}

void ApplicationAcceptanceHarness::recolorActivityPreset(const Uuid& id, const std::string& colorHex) {
    runtime().recolorActivityPreset(id, colorHex);
}

void ApplicationAcceptanceHarness::beginActivityPresetCreation() {
    runtime().select(PrimaryPage::activity);
    runtime().beginActivityPresetCreation();
}

void ApplicationAcceptanceHarness::beginActivityPresetEditing(const Uuid& id) {
    runtime().select(PrimaryPage::activity);
    runtime().beginActivityPresetEditing(id);
}

void ApplicationAcceptanceHarness::updateActivityPresetEdit(const std::optional<std::string>& name,
                                                            const std::optional<std::string>& colorHex) {
    if (name) {
        runtime().updateActivityPresetEditName(*name);
    }
    if (colorHex) {
        runtime().updateActivityPresetEditColor(*colorHex);
    }
}

Uuid ApplicationAcceptanceHarness::submitActivityPresetEdit() {
    return runtime().submitActivityPresetEdit();
}

void ApplicationAcceptanceHarness::deleteActivityPresetEditSession() {
    runtime().deleteActivityPresetEditSession();
}

void ApplicationAcceptanceHarness::moveActivityPreset(const Uuid& id, std::int64_t toIndex) {
    runtime().moveActivityPreset(id, toIndex);
}

void ApplicationAcceptanceHarness::requestActivityPresetDeletion(const Uuid& id) {
    runtime().requestActivityPresetDeletion(id);
}

void ApplicationAcceptanceHarness::confirmActivityPresetDeletion() {
    runtime().confirmActivityPresetDeletion();
}

void ApplicationAcceptanceHarness::requestHistoryClearing() {
    runtime().requestHistoryClearing(HistoryClearingScope::history);
}

void ApplicationAcceptanceHarness::cancelHistoryClearing() {
    runtime().cancelHistoryClearing();
}

void ApplicationAcceptanceHarness::clearHistory() {
    runtime().clearHistory();
}

void ApplicationAcceptanceHarness::clearAllData() {
    runtime().clearAllData();
}

void ApplicationAcceptanceHarness::setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID) {
    runtime().setCompletionLevel(level, activitySeriesID);
}

void ApplicationAcceptanceHarness::clearActivityRecord(const Uuid& activitySeriesID) {
    runtime().clearActivityRecord(activitySeriesID);
}

void ApplicationAcceptanceHarness::applicationDidBecomeActive() {
    runtime().applicationDidBecomeActive();
}

void ApplicationAcceptanceHarness::saveSharePNG(const std::filesystem::path& file) {
    runtime().saveSharePNG(file);
}

Task<void> ApplicationAcceptanceHarness::showShareImagePreview() {
    return runtime().showShareImagePreview();
}

Task<void> ApplicationAcceptanceHarness::showMilestoneShareImagePreview() {
    return runtime().showMilestoneShareImagePreview();
}

std::filesystem::path ApplicationAcceptanceHarness::writeReport(const std::string& name) {
    const VisibleApplicationState state = visibleState();
    return ApplicationAcceptanceReportWriter::write(state, runtime().configuration().outputDirectory, name);
}

void ApplicationAcceptanceHarness::close() {
    m_runtime.reset();
}
