/*
 * Builds the acceptance report from a running application and carries it to and from JSON.
 * visibleState reads the runtime's getters into one plain value, and the two JSON functions map
 * that value field by field under the same key strings. The geometry maps go through JSON although
 * visibleState leaves them empty, so a report whose frames were measured elsewhere keeps them
 * across a round trip. A field added to the struct has to be added to all three functions by hand,
 * since nothing ties a key to a field at compile time.
 */
#include "Acceptance/VisibleApplicationState.h"

#include "Acceptance/VisibleTexts.h"
#include "Platform/Json.h"
#include "Runtime/ApplicationRuntime.h"
#include "Runtime/PrimaryPage.h"
#include "Telemetry/ProductTelemetryAdapter.h"

namespace {

// A map of measurements, naming the failing entry's key in a decoding error.
template <typename Value> std::map<std::string, Value> requiredMap(const nlohmann::json& object, const char* key) {
    // This read stands outside the try block, so an error it throws leaves as it is, without key
    // being added by the handler below.
    const auto json = Json::required<nlohmann::json>(object, key);
    try {
        // Checked before the loop because items() also walks an array, with the index as the name:
        // without this, [1.5, 2] would read as a map holding the names 0 and 1.
        Json::requireObject(json);
        std::map<std::string, Value> map;
        for (const auto& [name, value] : json.items()) {
            try {
                map.emplace(name, Json::read<Value>(value));
            } catch (const JsonDecodingError& error) {
                // The path of an error is built from the inside out. A bad entry "a" under
                // calendarDayCellSizes is wrapped with "a" here, leaves the inner try, and is
                // wrapped with calendarDayCellSizes by the outer handler.
                throw error.inside(name);
            }
        }
        return map;
    } catch (const JsonDecodingError& error) {
        throw error.inside(key);
    }
}

// Collects the telemetry part of the report. The adapter's effects and queued events are not
// runtime getters: two free functions derive them from the adapter, while the other fields come
// straight from the runtime.
VisibleProductTelemetryState productTelemetryState(const ApplicationRuntime& runtime) {
    VisibleProductTelemetryState state;
    state.participation = runtime.productTelemetryParticipation();
    state.isParticipationPromptPresented = runtime.isProductTelemetryParticipationPromptPresented();
    state.disclosure = runtime.productTelemetryDisclosure();
    state.telemetryIdentifier = runtime.telemetryIdentifier();
    state.adapterEffects = reportedEffects(runtime.productTelemetryAdapter());
    state.queuedEvents = reportedQueuedEvents(runtime.productTelemetryAdapter());
    state.participationFailureFeedback = runtime.productTelemetryChoiceFailureFeedback();
    return state;
}

} // namespace

// Fills each field the runtime can answer for and leaves the geometry maps as constructed. Values
// that several fields share are read up front, so that the parts of one report agree with each
// other.
VisibleApplicationState visibleState(const ApplicationRuntime& runtime) {
    // One reading of the clock for the milestone, its banner and the reported instant.
    const Instant instant = runtime.currentInstant();
    // Read once and used twice: the text list is built from this month and the same value is
    // stored as calendarMonth, so the day labels in both describe the same days.
    const VisibleCalendarMonth month = runtime.calendarMonth();
    // Bound as a reference, so nothing is copied yet. The assignments below copy the lists, and
    // the report then owns its own.
    const ActivityRecordingSnapshot& snapshot = runtime.recording().snapshot();
    const bool showsStatistics = runtime.isStatisticsPresented();
    const StatisticsMode mode = runtime.selectedStatisticsMode();

    VisibleApplicationState state;
    state.selectedPrimaryPage = label(runtime.selectedPage());
    // Both pages, in this fixed order, whichever one is selected. label() gives a view, hence the
    // explicit strings.
    state.primaryPageChoices = {std::string(label(PrimaryPage::activity)), std::string(label(PrimaryPage::calendar))};
    state.presentedMainContent = runtime.presentedMainContent();
    // Without an origin the field stays empty, and to_json then leaves its key out.
    if (const auto& origin = runtime.statisticsOrigin()) {
        state.statisticsOrigin = std::string(label(*origin));
    }
    state.selectedStatisticsMode = label(mode);
    state.selectedStatisticsMonth = runtime.selectedStatisticsMonth();
    state.statisticsPicker = runtime.statisticsPicker();
    // Rows are reported only for the mode that is on screen. With the calendar showing, both lists
    // stay empty whatever mode is selected, and they are written as empty arrays, not left out.
    if (showsStatistics && mode == StatisticsMode::monthly) {
        state.monthlyStatisticsRows = runtime.monthlyStatisticsRows();
    }
    if (showsStatistics && mode == StatisticsMode::lifetime) {
        state.lifetimeStatisticsRows = runtime.lifetimeStatisticsRows();
    }
    state.selectedMonth = runtime.selectedMonth();
    state.selectedCalendarDate = runtime.selectedCalendarDate();
    state.visibleTexts = visibleTexts(runtime, month, instant);
    state.calendarMonth = month;
    // Taken from the same snapshot as the list below, so count and list agree here. from_json
    // reads the two separately and does not compare them.
    state.activityPresetCount = static_cast<std::int64_t>(snapshot.activityPresets.size());
    state.activityPresets = snapshot.activityPresets;
    state.activityPresetEditSession = runtime.activityPresetEditSession();
    // Copied through iterators, so the snapshot's container need not be a vector as the report's
    // is.
    state.activityRecords.assign(snapshot.activityRecords.begin(), snapshot.activityRecords.end());
    state.recordingDayTotal = runtime.recordingDayTotal();
    state.milestoneRecognition = runtime.milestoneRecognition(instant);
    state.milestoneBanner = runtime.milestoneBanner(instant);
    state.endedActivitySeries = snapshot.endedActivitySeries;
    state.historySnapshots = snapshot.historySnapshots;
    state.activityPresetDeletionConfirmation = runtime.activityPresetDeletionConfirmation();
    state.isHistoryClearingConfirmationPresented = runtime.isHistoryClearingConfirmationPresented();
    state.dateInspector = runtime.dateInspector();
    state.shareImagePreview = runtime.visibleShareImagePreview();
    state.shareImageFailureFeedback = runtime.shareImageFailureFeedback();
    // A different getter from the toast message that the activities page adds to visibleTexts, so
    // do not take one for the other in a check.
    state.validationFeedback = runtime.activityValidationFeedback();
    state.environment = runtime.configuration().environment();
    state.currentInstant = instant;
    state.localStorageIdentity = runtime.localStorageIdentity();
    state.productTelemetry = productTelemetryState(runtime);
    return state;
}

// nlohmann finds this function and from_json by argument-dependent lookup, so both must stay in
// the struct's namespace, with these names and signatures.
void to_json(nlohmann::json& json, const VisibleApplicationState& state) {
    // Starts from a fresh object and drops whatever json held. Otherwise a reused value could keep
    // the key of an optional field that is now absent.
    json = nlohmann::json::object();
    json["selectedPrimaryPage"] = state.selectedPrimaryPage;
    json["primaryPageChoices"] = state.primaryPageChoices;
    json["presentedMainContent"] = state.presentedMainContent;
    Json::putOptional(json, "statisticsOrigin", state.statisticsOrigin);
    json["selectedStatisticsMode"] = state.selectedStatisticsMode;
    json["selectedStatisticsMonth"] = state.selectedStatisticsMonth;
    Json::putOptional(json, "statisticsPicker", state.statisticsPicker);
    json["monthlyStatisticsRows"] = state.monthlyStatisticsRows;
    json["lifetimeStatisticsRows"] = state.lifetimeStatisticsRows;
    // A map with string keys becomes a JSON object, and an empty one becomes {} and not null,
    // which is the form requiredMap asks for when reading.
    json["statisticsRegionFrames"] = nlohmann::json(state.statisticsRegionFrames);
    json["selectedMonth"] = state.selectedMonth;
    Json::putOptional(json, "selectedCalendarDate", state.selectedCalendarDate);
    json["calendarMonth"] = state.calendarMonth;
    json["visibleTexts"] = state.visibleTexts;
    json["activityPresetCount"] = state.activityPresetCount;
    json["activityPresets"] = state.activityPresets;
    Json::putOptional(json, "activityPresetEditSession", state.activityPresetEditSession);
    json["activityRecords"] = state.activityRecords;
    json["recordingDayTotal"] = state.recordingDayTotal;
    Json::putOptional(json, "milestoneRecognition", state.milestoneRecognition);
    Json::putOptional(json, "milestoneBanner", state.milestoneBanner);
    json["endedActivitySeries"] = state.endedActivitySeries;
    json["historySnapshots"] = state.historySnapshots;
    Json::putOptional(json, "activityPresetDeletionConfirmation", state.activityPresetDeletionConfirmation);
    json["isHistoryClearingConfirmationPresented"] = state.isHistoryClearingConfirmationPresented;
    Json::putOptional(json, "dateInspector", state.dateInspector);
    json["calendarActivityLineWidths"] = nlohmann::json(state.calendarActivityLineWidths);
    json["calendarActivityLineFrames"] = nlohmann::json(state.calendarActivityLineFrames);
    json["calendarDayCellSizes"] = nlohmann::json(state.calendarDayCellSizes);
    json["applicationRegionFrames"] = nlohmann::json(state.applicationRegionFrames);
    Json::putOptional(json, "shareImagePreview", state.shareImagePreview);
    Json::putOptional(json, "shareImageFailureFeedback", state.shareImageFailureFeedback);
    Json::putOptional(json, "validationFeedback", state.validationFeedback);
    json["environment"] = state.environment;
    json["currentInstant"] = state.currentInstant;
    json["localStorageIdentity"] = state.localStorageIdentity;
    json["productTelemetry"] = state.productTelemetry;
}

// Assigns the fields one after another and stops at the first error thrown, so state may then be
// half filled and a caller that catches the error should drop it. On success each field has been
// overwritten, so nothing of an earlier value remains. Keys not named here are ignored.
void from_json(const nlohmann::json& json, VisibleApplicationState& state) {
    using Json::optional;
    using Json::required;
    // Pages and modes travel as their label texts and are not turned back into enum values, so an
    // unknown label is read without an error.
    state.selectedPrimaryPage = required<std::string>(json, "selectedPrimaryPage");
    state.primaryPageChoices = required<std::vector<std::string>>(json, "primaryPageChoices");
    state.presentedMainContent = required<std::string>(json, "presentedMainContent");
    // Assigned even when the key is missing, which clears any origin that state held before.
    state.statisticsOrigin = optional<std::string>(json, "statisticsOrigin");
    state.selectedStatisticsMode = required<std::string>(json, "selectedStatisticsMode");
    state.selectedStatisticsMonth = required<YearMonth>(json, "selectedStatisticsMonth");
    state.statisticsPicker = optional<VisibleStatisticsPicker>(json, "statisticsPicker");
    state.monthlyStatisticsRows = required<std::vector<VisibleStatisticsRow>>(json, "monthlyStatisticsRows");
    state.lifetimeStatisticsRows = required<std::vector<VisibleStatisticsRow>>(json, "lifetimeStatisticsRows");
    // The map must be present even when nothing was measured: {} is accepted, a missing key is an
    // error. A failing entry is reported with both its own name and the map's key.
    state.statisticsRegionFrames = requiredMap<VisibleElementFrame>(json, "statisticsRegionFrames");
    state.selectedMonth = required<YearMonth>(json, "selectedMonth");
    state.selectedCalendarDate = optional<CalendarDate>(json, "selectedCalendarDate");
    state.calendarMonth = required<VisibleCalendarMonth>(json, "calendarMonth");
    state.visibleTexts = required<std::vector<std::string>>(json, "visibleTexts");
    state.activityPresetCount = required<std::int64_t>(json, "activityPresetCount");
    state.activityPresets = required<std::vector<VisibleActivityPreset>>(json, "activityPresets");
    state.activityPresetEditSession = optional<VisibleActivityPresetEditSession>(json, "activityPresetEditSession");
    state.activityRecords = required<std::vector<VisibleActivityRecord>>(json, "activityRecords");
    state.recordingDayTotal = required<std::int64_t>(json, "recordingDayTotal");
    state.milestoneRecognition = optional<VisibleMilestoneRecognition>(json, "milestoneRecognition");
    state.milestoneBanner = optional<VisibleMilestoneBanner>(json, "milestoneBanner");
    state.endedActivitySeries = required<std::vector<VisibleEndedActivitySeries>>(json, "endedActivitySeries");
    state.historySnapshots = required<std::vector<VisibleHistorySnapshot>>(json, "historySnapshots");
    state.activityPresetDeletionConfirmation =
        optional<VisibleActivityPresetDeletionConfirmation>(json, "activityPresetDeletionConfirmation");
    state.isHistoryClearingConfirmationPresented = required<bool>(json, "isHistoryClearingConfirmationPresented");
    state.dateInspector = optional<VisibleDateInspector>(json, "dateInspector");
    state.calendarActivityLineWidths = requiredMap<double>(json, "calendarActivityLineWidths");
    state.calendarActivityLineFrames = requiredMap<VisibleElementFrame>(json, "calendarActivityLineFrames");
    state.calendarDayCellSizes = requiredMap<VisibleElementSize>(json, "calendarDayCellSizes");
    state.applicationRegionFrames = requiredMap<VisibleElementFrame>(json, "applicationRegionFrames");
    state.shareImagePreview = optional<VisibleShareImagePreview>(json, "shareImagePreview");
    state.shareImageFailureFeedback = optional<std::string>(json, "shareImageFailureFeedback");
    state.validationFeedback = optional<std::string>(json, "validationFeedback");
    state.environment = required<ApplicationEnvironment>(json, "environment");
    state.currentInstant = required<Instant>(json, "currentInstant");
    state.localStorageIdentity = required<std::string>(json, "localStorageIdentity");
    state.productTelemetry = required<VisibleProductTelemetryState>(json, "productTelemetry");
}
