#pragma once

#include "Core/ActivityRecord.h"
#include "Core/CalendarDate.h"
#include "Platform/Uuid.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// A deleted activity, frozen with its name, colour, orders and tracking window. Its records live on as history.
struct VisibleEndedActivitySeries {
    Uuid activitySeriesID;
    std::string activityName;
    std::string colorHex;
    // The list position the activity had on the day of deletion; two series may share it.
    std::int64_t order = 0;
    // The stored sort order the activity had.
    std::int64_t historicalOrder = 0;
    CalendarDate trackingStart;
    // The day of deletion.
    CalendarDate trackingEnd;

    // One record of this series joined with the frozen values. The tracking window is not consulted.
    VisibleHistorySnapshot historySnapshot(const VisibleActivityRecord& record) const;

    bool operator==(const VisibleEndedActivitySeries& other) const;
};

void to_json(nlohmann::json& json, const VisibleEndedActivitySeries& series);
void from_json(const nlohmann::json& json, VisibleEndedActivitySeries& series);

struct ActivitySeriesTrackingDates {
    CalendarDate start;
    CalendarDate end;

    bool operator==(const ActivitySeriesTrackingDates&) const = default;
};

// The reading of a stored ended-series row, whose two days are kept as date texts ("none:2025:3:9:ordinary").
// A row is written from a preset value: identifier = the preset's upper-case UUID text, sortOrder = its
// historicalOrder, frozenOrder = its order, and the two days as CalendarDate::persistenceValue().
struct EndedActivitySeriesValue {
    // Both days, or absent when either text does not parse.
    static std::optional<ActivitySeriesTrackingDates> trackingDates(std::string_view trackingStartValue,
                                                                    std::string_view trackingEndValue);
    // Absent when the identifier is no UUID text or either date text does not parse. The stored frozen
    // position becomes `order`, the stored sort order `historicalOrder`.
    static std::optional<VisibleEndedActivitySeries>
    visibleValue(std::string_view identifier, std::string name, std::string colorHex, std::int64_t sortOrder,
                 std::int64_t frozenOrder, std::string_view trackingStartValue, std::string_view trackingEndValue);

    EndedActivitySeriesValue() = delete;
};
