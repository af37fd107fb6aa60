/*
 * Builds ended activity series from stored text, converts them to and from JSON, and joins them
 * with single records for the history. Stored values pass through `visibleValue`, which gives
 * either a complete series or nothing.
 */
#include "Core/ActivitySeriesHistory.h"

#include "Platform/Json.h"
#include "Platform/Text.h"

// Day and level come from the record, everything else from the series. The record's own series
// identifier is not compared, so the caller must pass a record of this series, as the grouping in
// `ActivityRecordingSnapshot::make` does.
VisibleHistorySnapshot VisibleEndedActivitySeries::historySnapshot(const VisibleActivityRecord& record) const {
    return VisibleHistorySnapshot{activitySeriesID,      activityName,  colorHex,    order,
                                  historicalOrder,       trackingStart, trackingEnd, record.date,
                                  record.completionLevel};
}

// Name and colour go through `Text::canonicallyEqual` rather than a plain string comparison.
// Comparing whole snapshots uses this operator for their ended series.
bool VisibleEndedActivitySeries::operator==(const VisibleEndedActivitySeries& other) const {
    return activitySeriesID == other.activitySeriesID && Text::canonicallyEqual(activityName, other.activityName) &&
           Text::canonicallyEqual(colorHex, other.colorHex) && order == other.order &&
           historicalOrder == other.historicalOrder && trackingStart == other.trackingStart &&
           trackingEnd == other.trackingEnd;
}

void to_json(nlohmann::json& json, const VisibleEndedActivitySeries& series) {
    json = {{"activitySeriesID", series.activitySeriesID},
            {"activityName", series.activityName},
            {"colorHex", series.colorHex},
            {"order", series.order},
            {"historicalOrder", series.historicalOrder},
            {"trackingStart", series.trackingStart},
            {"trackingEnd", series.trackingEnd}};
}

// The keys must stay the same as those in `to_json`, or written series can no longer be read back.
void from_json(const nlohmann::json& json, VisibleEndedActivitySeries& series) {
    series.activitySeriesID = Json::required<Uuid>(json, "activitySeriesID");
    series.activityName = Json::required<std::string>(json, "activityName");
    series.colorHex = Json::required<std::string>(json, "colorHex");
    series.order = Json::required<std::int64_t>(json, "order");
    series.historicalOrder = Json::required<std::int64_t>(json, "historicalOrder");
    series.trackingStart = Json::required<CalendarDate>(json, "trackingStart");
    series.trackingEnd = Json::required<CalendarDate>(json, "trackingEnd");
}

std::optional<ActivitySeriesTrackingDates> EndedActivitySeriesValue::trackingDates(std::string_view trackingStartValue,
                                                                                   std::string_view trackingEndValue) {
    const auto start = CalendarDate::fromPersistenceValue(trackingStartValue);
    const auto end = CalendarDate::fromPersistenceValue(trackingEndValue);
    // One unreadable date discards both, so callers never get half a period.
    if (!start || !end) {
        return std::nullopt;
    }
    return ActivitySeriesTrackingDates{*start, *end};
}

std::optional<VisibleEndedActivitySeries>
EndedActivitySeriesValue::visibleValue(std::string_view identifier, std::string name, std::string colorHex,
                                       std::int64_t sortOrder, std::int64_t frozenOrder,
                                       std::string_view trackingStartValue, std::string_view trackingEndValue) {
    const auto id = Uuid::fromString(identifier);
    if (!id) {
        return std::nullopt;
    }
    const auto dates = trackingDates(trackingStartValue, trackingEndValue);
    if (!dates) {
        return std::nullopt;
    }
    // The two orders go in reversed from the parameter list: sortOrder 5 and frozenOrder 2 are
    // stored as 2, then 5. Both have the same type, so swapping them by mistake would still
    // compile.
    return VisibleEndedActivitySeries{*id,       std::move(name), std::move(colorHex), frozenOrder,
                                      sortOrder, dates->start,    dates->end};
}
