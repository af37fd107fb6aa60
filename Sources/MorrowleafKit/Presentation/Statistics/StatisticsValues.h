#pragma once

#include "Core/CalendarDate.h"
#include "Platform/Uuid.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The range the statistics page reports on.
enum class StatisticsMode { monthly, lifetime };

inline constexpr std::array<StatisticsMode, 2> allStatisticsModes = {StatisticsMode::monthly, StatisticsMode::lifetime};

std::string_view rawValue(StatisticsMode mode);
// Exactly "monthly" or "lifetime"; anything else, the labels included, is absent.
std::optional<StatisticsMode> statisticsMode(std::string_view rawValue);
// "Monthly" or "All time": the segment title, which also opens a row's spoken percentage.
std::string_view label(StatisticsMode mode);

void to_json(nlohmann::json& json, StatisticsMode mode);
void from_json(const nlohmann::json& json, StatisticsMode& mode);

// The page of the statistics month picker: twelve months of one year, or twenty years.
enum class StatisticsPickerMode { month, year };

std::string_view rawValue(StatisticsPickerMode mode);
// Exactly "month" or "year"; anything else is absent.
std::optional<StatisticsPickerMode> statisticsPickerMode(std::string_view rawValue);

void to_json(nlohmann::json& json, StatisticsPickerMode mode);
void from_json(const nlohmann::json& json, StatisticsPickerMode& mode);

// One Gregorian month cell of the picker's month page.
struct VisibleStatisticsPickerMonth {
    std::int64_t month = 0;
    // "Jan" ... "Dec".
    std::string label;
    // The label and the displayed year, such as "Dec 2025"; the cell's identifier is built from it.
    std::string accessibilityLabel;
    bool isSelected = false;

    bool operator==(const VisibleStatisticsPickerMonth&) const = default;
};

void to_json(nlohmann::json& json, const VisibleStatisticsPickerMonth& month);
void from_json(const nlohmann::json& json, VisibleStatisticsPickerMonth& month);

// One Gregorian year cell of the picker's year page.
struct VisibleStatisticsPickerYear {
    std::int64_t year = 0;
    // Plain digits, no grouping.
    std::string label;
    bool isSupported = false;
    bool isSelected = false;

    bool operator==(const VisibleStatisticsPickerYear&) const = default;
};

void to_json(nlohmann::json& json, const VisibleStatisticsPickerYear& year);
void from_json(const nlohmann::json& json, VisibleStatisticsPickerYear& year);

// The open picker as drawn. Only the cells of the page shown are filled.
struct VisibleStatisticsPicker {
    StatisticsPickerMode mode = StatisticsPickerMode::month;
    std::string headerLabel;
    std::int64_t displayedYear = 0;
    // Twenty years from a multiple of 20; JSON writes it as [lower, upper].
    GregorianYearRange yearBlock;
    std::vector<VisibleStatisticsPickerMonth> monthChoices;
    std::vector<VisibleStatisticsPickerYear> yearChoices;
    bool canNavigatePrevious = false;
    bool canNavigateNext = false;

    bool operator==(const VisibleStatisticsPicker&) const = default;
};

void to_json(nlohmann::json& json, const VisibleStatisticsPicker& picker);
void from_json(const nlohmann::json& json, VisibleStatisticsPicker& picker);

// The statistics of one series (a current activity or a deleted one's history) over one reporting interval.
struct VisibleStatisticsRow {
    Uuid activitySeriesID;
    std::string activityName;
    std::string colorHex;
    // Both days counted.
    CalendarDate reportingStart;
    CalendarDate reportingEnd;
    std::int64_t recordedDayCount = 0;
    // At least 1.
    std::int64_t reportingDayCount = 0;
    std::int64_t partialRecordedDayCount = 0;
    // 0 to 100, unrounded.
    double primaryPercentage = 0;
    // Partial records weigh 0.5; 0 to 100, unrounded.
    double degreeAdjustedPercentage = 0;
    std::string primaryPercentageText;
    // Recorded and reporting days joined by "/", such as "4/6".
    std::string recordedDayFractionText;
    std::string degreeAdjustedPercentageText;
    bool isEnded = false;
    std::string accessibilityLabel;

    const Uuid& id() const { return activitySeriesID; }

    bool operator==(const VisibleStatisticsRow&) const = default;
};

void to_json(nlohmann::json& json, const VisibleStatisticsRow& row);
void from_json(const nlohmann::json& json, VisibleStatisticsRow& row);

// The summary cards of the page. Never reported, so it has no JSON form.
struct VisibleStatisticsSummary {
    // Distinct days with at least one counted record.
    std::int64_t recordingDayCount = 0;
    std::int64_t recordedDayCount = 0;
    std::int64_t reportingDayCount = 0;
    // A fraction from 0 to 1.
    double recordingRate = 0;
    std::string recordingRateText;
    std::optional<VisibleStatisticsRow> mostConsistentActivity;

    bool operator==(const VisibleStatisticsSummary&) const = default;
};
