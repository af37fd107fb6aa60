#pragma once

#include "Acceptance/VisibleElementFrame.h"
#include "Core/ActivityPreset.h"
#include "Core/ActivityRecord.h"
#include "Core/ActivitySeriesHistory.h"
#include "Core/ApplicationConfiguration.h"
#include "Core/CalendarDate.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/Instant.h"
#include "Presentation/Sharing/ShareMonthImage.h"
#include "Presentation/Sharing/VisibleElementSize.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Presentation/Statistics/StatisticsValues.h"
#include "Telemetry/ProductTelemetry.h"

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

class ApplicationRuntime;

// Everything the application shows and holds at one moment: the acceptance report. Built on request and dropped.
// The five geometry maps are empty as built; only a run through the real window measures them.
//
// JSON: keys are the field names; the eleven optional fields are left out when absent and may be missing when read,
// every other key is required; maps are objects, and stay {} when empty.
struct VisibleApplicationState {
    std::string selectedPrimaryPage;
    std::vector<std::string> primaryPageChoices;
    std::string presentedMainContent;
    std::optional<std::string> statisticsOrigin;
    std::string selectedStatisticsMode;
    YearMonth selectedStatisticsMonth;
    std::optional<VisibleStatisticsPicker> statisticsPicker;
    // At most one of the two lists is filled: the rows of the statistics mode on screen.
    std::vector<VisibleStatisticsRow> monthlyStatisticsRows;
    std::vector<VisibleStatisticsRow> lifetimeStatisticsRows;
    std::map<std::string, VisibleElementFrame> statisticsRegionFrames;
    YearMonth selectedMonth;
    std::optional<CalendarDate> selectedCalendarDate;
    VisibleCalendarMonth calendarMonth;
    std::vector<std::string> visibleTexts;
    std::int64_t activityPresetCount = 0;
    std::vector<VisibleActivityPreset> activityPresets;
    std::optional<VisibleActivityPresetEditSession> activityPresetEditSession;
    std::vector<VisibleActivityRecord> activityRecords;
    std::int64_t recordingDayTotal = 0;
    std::optional<VisibleMilestoneRecognition> milestoneRecognition;
    std::optional<VisibleMilestoneBanner> milestoneBanner;
    std::vector<VisibleEndedActivitySeries> endedActivitySeries;
    std::vector<VisibleHistorySnapshot> historySnapshots;
    std::optional<VisibleActivityPresetDeletionConfirmation> activityPresetDeletionConfirmation;
    bool isHistoryClearingConfirmationPresented = false;
    std::optional<VisibleDateInspector> dateInspector;
    std::map<std::string, double> calendarActivityLineWidths;
    std::map<std::string, VisibleElementFrame> calendarActivityLineFrames;
    std::map<std::string, VisibleElementSize> calendarDayCellSizes;
    std::map<std::string, VisibleElementFrame> applicationRegionFrames;
    // Only while a preview image is ready.
    std::optional<VisibleShareImagePreview> shareImagePreview;
    std::optional<std::string> shareImageFailureFeedback;
    std::optional<std::string> validationFeedback;
    ApplicationEnvironment environment;
    Instant currentInstant;
    std::string localStorageIdentity;
    VisibleProductTelemetryState productTelemetry;

    bool operator==(const VisibleApplicationState&) const = default;
};

// The runtime's state now, read at one instant of its clock; its texts are the runtime's own account of what is on
// screen. Changes nothing. Main thread only.
VisibleApplicationState visibleState(const ApplicationRuntime& runtime);

void to_json(nlohmann::json& json, const VisibleApplicationState& state);
void from_json(const nlohmann::json& json, VisibleApplicationState& state);
