#pragma once

#include "Core/CalendarDate.h"
#include "Platform/Uuid.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How much of an activity was done on a day; no record is an absent level, never a third case.
enum class CompletionLevel { partial, complete };

std::string_view rawValue(CompletionLevel level);
// Exactly "partial" or "complete"; anything else is absent.
std::optional<CompletionLevel> completionLevel(std::string_view rawValue);
// 0.5 for partial, 1.0 for complete.
double progress(CompletionLevel level);
// The spoken progress of a day: "Not recorded, 0%", "Partially complete, 50%" or "Complete, 100%".
std::string_view progressAccessibilityValue(std::optional<CompletionLevel> level);

void to_json(nlohmann::json& json, CompletionLevel level);
void from_json(const nlohmann::json& json, CompletionLevel& level);

// One recorded day of a live activity.
struct VisibleActivityRecord {
    Uuid activitySeriesID;
    CalendarDate date;
    CompletionLevel completionLevel = CompletionLevel::partial;

    bool operator==(const VisibleActivityRecord&) const = default;
};

void to_json(nlohmann::json& json, const VisibleActivityRecord& record);
void from_json(const nlohmann::json& json, VisibleActivityRecord& record);

// One record of a deleted activity, joined with the name, colour, orders and tracking window frozen at deletion.
struct VisibleHistorySnapshot {
    Uuid activitySeriesID;
    std::string activityName;
    std::string colorHex;
    std::int64_t order = 0;
    std::int64_t historicalOrder = 0;
    CalendarDate trackingStart;
    CalendarDate trackingEnd;
    CalendarDate date;
    CompletionLevel completionLevel = CompletionLevel::partial;

    bool operator==(const VisibleHistorySnapshot& other) const;
};

void to_json(nlohmann::json& json, const VisibleHistorySnapshot& snapshot);
void from_json(const nlohmann::json& json, VisibleHistorySnapshot& snapshot);

// One activity bar inside a day of the month grid, for a live activity or a deleted one's history.
struct VisibleActivityLine {
    Uuid activitySeriesID;
    std::string activityName;
    std::string colorHex;
    CompletionLevel completionLevel = CompletionLevel::partial;
    double lengthFraction = 0;
    std::string accessibilityLabel;
    std::string accessibilityIdentifier;

    // The line of one record; `dateLabel` is the day's formatted date, which starts the spoken label.
    static VisibleActivityLine make(const Uuid& activitySeriesID, std::string activityName, std::string colorHex,
                                    CompletionLevel level, const CalendarDate& date, std::string_view dateLabel);

    bool operator==(const VisibleActivityLine& other) const;
};

void to_json(nlohmann::json& json, const VisibleActivityLine& line);
void from_json(const nlohmann::json& json, VisibleActivityLine& line);

// One activity row of the date inspector.
struct VisibleDateInspectorRow {
    Uuid activitySeriesID;
    std::string activityName;
    std::string colorHex;
    std::optional<CompletionLevel> completionLevel;
    double progress = 0;
    std::string progressAccessibilityValue;
    std::vector<std::string> actionLabels;
    bool isRecordable = false;
    bool isHistorySnapshot = false;
    // Absent for a recordable row; otherwise why the day cannot be recorded: the first day that can be, after
    // `availableFromPrefix`, or "Activity deleted".
    std::optional<std::string> recordingAvailabilityText;

    static constexpr std::string_view availableFromPrefix = "Available from ";

    // Fills progress, its spoken value and the three action labels from the level and the name.
    static VisibleDateInspectorRow make(const Uuid& activitySeriesID, std::string activityName, std::string colorHex,
                                        std::optional<CompletionLevel> level, bool isRecordable, bool isHistorySnapshot,
                                        std::optional<std::string> recordingAvailabilityText);
    // "Partial, ", "Complete, " and "Clear record, ", each followed by the name, in button order.
    static std::vector<std::string> actionLabelsFor(std::string_view activityName);

    bool operator==(const VisibleDateInspectorRow& other) const;
};

void to_json(nlohmann::json& json, const VisibleDateInspectorRow& row);
void from_json(const nlohmann::json& json, VisibleDateInspectorRow& row);

// The daily-records sheet of one day.
struct VisibleDateInspector {
    CalendarDate date;
    std::string dateLabel;
    std::vector<VisibleDateInspectorRow> rows;

    bool operator==(const VisibleDateInspector& other) const;
};

void to_json(nlohmann::json& json, const VisibleDateInspector& inspector);
void from_json(const nlohmann::json& json, VisibleDateInspector& inspector);

// The record key and the reading of a stored record row.
struct ActivityRecordValue {
    // The activity's upper-case UUID text, ":" and the date text ("…:none:2025:12:3:ordinary"): one row per
    // activity and day, and the leap and ordinary month of the same numbers stay apart.
    static std::string key(const Uuid& activitySeriesID, const CalendarDate& date);
    // The key for a stored identifier text; absent when the text is no UUID, so a re-dated row keeps its old key.
    static std::optional<std::string> key(std::string_view activitySeriesIdentifier, const CalendarDate& date);
    // The recorded day of a stored row's five fields. No calendar is consulted.
    static CalendarDate calendarDate(std::optional<std::int64_t> era, std::int64_t year, std::int64_t month,
                                     std::int64_t day, bool isLeapMonth);
    // The visible record of a stored row: absent when the identifier is no UUID text or the level text is neither
    // "partial" nor "complete" (case-sensitive). The stored key is not consulted.
    static std::optional<VisibleActivityRecord> visibleValue(std::string_view activitySeriesIdentifier,
                                                             const CalendarDate& date,
                                                             std::string_view completionLevelRawValue);

    ActivityRecordValue() = delete;
};
