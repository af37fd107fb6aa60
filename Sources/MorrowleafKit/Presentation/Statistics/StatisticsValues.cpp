/*
 * Converts the statistics page's values to and from JSON, and its two mode enums to and from their
 * raw names. Enum decoding goes through the name tables, while encoding goes through `rawValue`,
 * so the two spellings have to agree for a value to survive a round trip. The structs are written
 * as objects keyed by field name and read back key by key; nested months, years and modes use
 * their own converters here. The picker's year block is the exception: it travels as a two-element
 * array and is checked for order when read.
 */
#include "Presentation/Statistics/StatisticsValues.h"

#include "Platform/Json.h"

namespace {

// Read by both `statisticsMode` and the JSON decoder; the spellings must match `rawValue`. The
// count has to equal the number of pairs: a larger one would add a value-initialised pair whose
// empty name matches an empty text.
constexpr std::array<std::pair<StatisticsMode, std::string_view>, 2> modeNames = {{
    {StatisticsMode::monthly, "monthly"},
    {StatisticsMode::lifetime, "lifetime"},
}};

constexpr std::array<std::pair<StatisticsPickerMode, std::string_view>, 2> pickerModeNames = {{
    {StatisticsPickerMode::month, "month"},
    {StatisticsPickerMode::year, "year"},
}};

// Scans the table in order and compares exactly, case included: "monthly" gives
// `StatisticsMode::monthly`, while "Monthly" matches nothing and gives `nullopt`.
template <typename Enum, std::size_t Count>
std::optional<Enum> fromRawValue(const std::array<std::pair<Enum, std::string_view>, Count>& names,
                                 std::string_view text) {
    for (const auto& [value, name] : names) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

// A closed range written as [lower, upper].
struct YearBlockJson {
    GregorianYearRange range;
};

void from_json(const nlohmann::json& json, YearBlockJson& block) {
    // Must come before the element reads: indexing a const array past its end is undefined in
    // nlohmann.
    if (!json.is_array() || json.size() != 2) {
        throw JsonDecodingError({}, "expected an array of two integers");
    }
    block.range = GregorianYearRange{Json::integer(json[0]), Json::integer(json[1])};
    // Equal bounds pass, so [2020, 2039] and [2020, 2020] are accepted, while [2039, 2020] throws.
    if (block.range.lowerBound > block.range.upperBound) {
        throw JsonDecodingError({}, "the lower bound lies above the upper bound");
    }
}

} // namespace

// Everything but `monthly` comes out as "lifetime", so a further mode needs a branch here as well
// as a table entry.
std::string_view rawValue(StatisticsMode mode) {
    return mode == StatisticsMode::monthly ? "monthly" : "lifetime";
}

std::optional<StatisticsMode> statisticsMode(std::string_view text) {
    return fromRawValue(modeNames, text);
}

// Display text, not a raw name: `lifetime` shows as "All time", which `statisticsMode` would not
// read back.
std::string_view label(StatisticsMode mode) {
    return mode == StatisticsMode::monthly ? "Monthly" : "All time";
}

// Without this overload nlohmann would write the enum as its underlying integer.
void to_json(nlohmann::json& json, StatisticsMode mode) {
    json = std::string(rawValue(mode));
}

// Unlike `statisticsMode`, has no optional to return; a value outside the table is left to
// `Json::enumeration`.
void from_json(const nlohmann::json& json, StatisticsMode& mode) {
    mode = Json::enumeration(json, modeNames);
}

std::string_view rawValue(StatisticsPickerMode mode) {
    return mode == StatisticsPickerMode::month ? "month" : "year";
}

std::optional<StatisticsPickerMode> statisticsPickerMode(std::string_view text) {
    return fromRawValue(pickerModeNames, text);
}

void to_json(nlohmann::json& json, StatisticsPickerMode mode) {
    json = std::string(rawValue(mode));
}

void from_json(const nlohmann::json& json, StatisticsPickerMode& mode) {
    mode = Json::enumeration(json, pickerModeNames);
}

// nlohmann makes an object of the braced list because each element is a pair that starts with a
// string.
void to_json(nlohmann::json& json, const VisibleStatisticsPickerMonth& month) {
    json = {{"month", month.month},
            {"label", month.label},
            {"accessibilityLabel", month.accessibilityLabel},
            {"isSelected", month.isSelected}};
}

void from_json(const nlohmann::json& json, VisibleStatisticsPickerMonth& month) {
    month.month = Json::required<std::int64_t>(json, "month");
    month.label = Json::required<std::string>(json, "label");
    month.accessibilityLabel = Json::required<std::string>(json, "accessibilityLabel");
    month.isSelected = Json::required<bool>(json, "isSelected");
}

void to_json(nlohmann::json& json, const VisibleStatisticsPickerYear& year) {
    json = {
        {"year", year.year}, {"label", year.label}, {"isSupported", year.isSupported}, {"isSelected", year.isSelected}};
}

void from_json(const nlohmann::json& json, VisibleStatisticsPickerYear& year) {
    year.year = Json::required<std::int64_t>(json, "year");
    year.label = Json::required<std::string>(json, "label");
    year.isSupported = Json::required<bool>(json, "isSupported");
    year.isSelected = Json::required<bool>(json, "isSelected");
}

// The bounds go out lower first, the order `YearBlockJson` expects on the way back.
void to_json(nlohmann::json& json, const VisibleStatisticsPicker& picker) {
    json = {{"mode", picker.mode},
            {"headerLabel", picker.headerLabel},
            {"displayedYear", picker.displayedYear},
            {"yearBlock", nlohmann::json::array({picker.yearBlock.lowerBound, picker.yearBlock.upperBound})},
            {"monthChoices", picker.monthChoices},
            {"yearChoices", picker.yearChoices},
            {"canNavigatePrevious", picker.canNavigatePrevious},
            {"canNavigateNext", picker.canNavigateNext}};
}

// Fields are assigned one after another, so an exception part way leaves the earlier ones already
// overwritten. A reversed year block throws before `yearBlock` is touched.
void from_json(const nlohmann::json& json, VisibleStatisticsPicker& picker) {
    picker.mode = Json::required<StatisticsPickerMode>(json, "mode");
    picker.headerLabel = Json::required<std::string>(json, "headerLabel");
    picker.displayedYear = Json::required<std::int64_t>(json, "displayedYear");
    picker.yearBlock = Json::required<YearBlockJson>(json, "yearBlock").range;
    picker.monthChoices = Json::required<std::vector<VisibleStatisticsPickerMonth>>(json, "monthChoices");
    picker.yearChoices = Json::required<std::vector<VisibleStatisticsPickerYear>>(json, "yearChoices");
    picker.canNavigatePrevious = Json::required<bool>(json, "canNavigatePrevious");
    picker.canNavigateNext = Json::required<bool>(json, "canNavigateNext");
}

// Percentages are written both as numbers and as finished texts, so a reader can show the row
// without formatting anything.
void to_json(nlohmann::json& json, const VisibleStatisticsRow& row) {
    json = {{"activitySeriesID", row.activitySeriesID},
            {"activityName", row.activityName},
            {"colorHex", row.colorHex},
            {"reportingStart", row.reportingStart},
            {"reportingEnd", row.reportingEnd},
            {"recordedDayCount", row.recordedDayCount},
            {"reportingDayCount", row.reportingDayCount},
            {"partialRecordedDayCount", row.partialRecordedDayCount},
            {"primaryPercentage", row.primaryPercentage},
            {"degreeAdjustedPercentage", row.degreeAdjustedPercentage},
            {"primaryPercentageText", row.primaryPercentageText},
            {"recordedDayFractionText", row.recordedDayFractionText},
            {"degreeAdjustedPercentageText", row.degreeAdjustedPercentageText},
            {"isEnded", row.isEnded},
            {"accessibilityLabel", row.accessibilityLabel}};
}

// Takes the texts and counts as stored and derives none from another; a field added to the row
// needs the same key here and in `to_json`.
void from_json(const nlohmann::json& json, VisibleStatisticsRow& row) {
    row.activitySeriesID = Json::required<Uuid>(json, "activitySeriesID");
    row.activityName = Json::required<std::string>(json, "activityName");
    row.colorHex = Json::required<std::string>(json, "colorHex");
    row.reportingStart = Json::required<CalendarDate>(json, "reportingStart");
    row.reportingEnd = Json::required<CalendarDate>(json, "reportingEnd");
    row.recordedDayCount = Json::required<std::int64_t>(json, "recordedDayCount");
    row.reportingDayCount = Json::required<std::int64_t>(json, "reportingDayCount");
    row.partialRecordedDayCount = Json::required<std::int64_t>(json, "partialRecordedDayCount");
    row.primaryPercentage = Json::required<double>(json, "primaryPercentage");
    row.degreeAdjustedPercentage = Json::required<double>(json, "degreeAdjustedPercentage");
    row.primaryPercentageText = Json::required<std::string>(json, "primaryPercentageText");
    row.recordedDayFractionText = Json::required<std::string>(json, "recordedDayFractionText");
    row.degreeAdjustedPercentageText = Json::required<std::string>(json, "degreeAdjustedPercentageText");
    row.isEnded = Json::required<bool>(json, "isEnded");
    row.accessibilityLabel = Json::required<std::string>(json, "accessibilityLabel");
}
