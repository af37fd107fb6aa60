/*
 * Pins the raw texts, JSON forms, decoding errors and comparison rules of the statistics value
 * types. Two builders supply complete values: monthPage feeds the form test and, turned into JSON,
 * the base that the rejection test damages one key at a time, while sampleRow feeds the row and
 * summary checks. Expected JSON is mostly spelled out as literals, so a renamed key or a changed
 * value shape shows up here. The tests share no mutable state and can run in any order.
 */
#include "Presentation/Statistics/StatisticsValues.h"
#include "Support/JsonExpectations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(StatisticsValuesTests, ModesReadOnlyTheirRawTexts) {
    EXPECT_THAT(allStatisticsModes, testing::ElementsAre(StatisticsMode::monthly, StatisticsMode::lifetime));
    EXPECT_EQ(label(StatisticsMode::monthly), "Monthly");
    EXPECT_EQ(label(StatisticsMode::lifetime), "All time");
    // Goes from raw text to mode, mode to JSON and JSON back to mode, so the parser and both JSON
    // directions have to agree on one spelling.
    for (const auto mode : allStatisticsModes) {
        EXPECT_EQ(statisticsMode(rawValue(mode)), mode);
        EXPECT_EQ(nlohmann::json(mode), nlohmann::json(std::string(rawValue(mode))));
        EXPECT_EQ(nlohmann::json(rawValue(mode)).get<StatisticsMode>(), mode);
    }
    // Display labels are not accepted as raw texts, so a label can be reworded without changing
    // what decodes.
    EXPECT_EQ(statisticsMode("Monthly"), std::nullopt);
    EXPECT_EQ(statisticsMode("All time"), std::nullopt);
    EXPECT_EQ(statisticsMode(""), std::nullopt);
    // The plain parser answers nullopt for an unknown text, whereas JSON decoding has to report an
    // error.
    EXPECT_THAT(decodingError<StatisticsMode>(nlohmann::json("All time")), testing::HasSubstr("not a valid value"));

    for (const auto mode : {StatisticsPickerMode::month, StatisticsPickerMode::year}) {
        EXPECT_EQ(statisticsPickerMode(rawValue(mode)), mode);
        EXPECT_EQ(nlohmann::json(rawValue(mode)).get<StatisticsPickerMode>(), mode);
    }
    // The round trip above would still pass if the raw text changed on both sides; this literal
    // fixes the spelling itself.
    EXPECT_EQ(nlohmann::json(StatisticsPickerMode::year), nlohmann::json("year"));
    EXPECT_EQ(statisticsPickerMode("Year"), std::nullopt);
    // A value of the wrong JSON type gets a different message from a string that names no mode.
    EXPECT_THAT(decodingError<StatisticsPickerMode>(nlohmann::json(1)), testing::HasSubstr("expected a string"));
}

// A page with December 2025 selected. The year block includes both ends, so 2020 to 2039 spans 20
// years, and yearChoices stays empty because this page offers months.
VisibleStatisticsPicker monthPage() {
    VisibleStatisticsPicker picker;
    picker.mode = StatisticsPickerMode::month;
    picker.headerLabel = "Dec 2025";
    picker.displayedYear = 2025;
    picker.yearBlock = {2020, 2039};
    const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::int64_t month = 1; month <= 12; ++month) {
        // Months count from 1 and the array from 0: month 12 reads names[11], giving "Dec", "Dec
        // 2025" and the only selected cell.
        const std::string name = names[month - 1];
        picker.monthChoices.push_back({month, name, name + " 2025", month == 12});
    }
    picker.canNavigatePrevious = true;
    picker.canNavigateNext = false;
    return picker;
}

TEST(StatisticsValuesTests, PickerPagesHaveTheirJsonForms) {
    const auto month = monthPage();
    nlohmann::json monthCells = nlohmann::json::array();
    for (const auto& cell : month.monthChoices) {
        monthCells.push_back({{"month", cell.month},
                              {"label", cell.label},
                              {"accessibilityLabel", cell.accessibilityLabel},
                              {"isSelected", cell.isSelected}});
    }
    // The year block is written as a two-element array, and the unused yearChoices still appears
    // as an empty array.
    expectJsonForm(month, nlohmann::json{{"mode", "month"},
                                         {"headerLabel", "Dec 2025"},
                                         {"displayedYear", 2025},
                                         {"yearBlock", {2020, 2039}},
                                         {"monthChoices", monthCells},
                                         {"yearChoices", nlohmann::json::array()},
                                         {"canNavigatePrevious", true},
                                         {"canNavigateNext", false}});
    // The expected cells were copied from the page itself, so this literal checks one of them
    // independently; index 11 is December.
    EXPECT_EQ(nlohmann::json(month)["monthChoices"][11]["accessibilityLabel"], "Dec 2025");

    // canNavigatePrevious is never assigned here, so the false expected below also pins the
    // member's default.
    VisibleStatisticsPicker year;
    year.mode = StatisticsPickerMode::year;
    year.headerLabel = "1960-1979年";
    year.displayedYear = 1977;
    year.yearBlock = {1960, 1979};
    nlohmann::json yearCells = nlohmann::json::array();
    for (std::int64_t value = 1960; value <= 1979; ++value) {
        // Unsupported years keep their cells: 1976 is neither supported nor selected, 1977 is
        // both, and 1978 is supported only.
        year.yearChoices.push_back({value, std::to_string(value), value >= 1977, value == 1977});
        yearCells.push_back({{"year", value},
                             {"label", std::to_string(value)},
                             {"isSupported", value >= 1977},
                             {"isSelected", value == 1977}});
    }
    year.canNavigateNext = true;
    expectJsonForm(year, nlohmann::json{{"mode", "year"},
                                        {"headerLabel", "1960-1979年"},
                                        {"displayedYear", 1977},
                                        {"yearBlock", {1960, 1979}},
                                        {"monthChoices", nlohmann::json::array()},
                                        {"yearChoices", yearCells},
                                        {"canNavigatePrevious", false},
                                        {"canNavigateNext", true}});
}

TEST(StatisticsValuesTests, PickerDecodingRejectsMisshapenValues) {
    const nlohmann::json valid = monthPage();
    // The yearBlock cases cover an object, too few and too many bounds, reversed bounds and a
    // bound given as text. The monthChoices case hides its bad month inside an otherwise complete
    // cell.
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"yearBlock", {{"lowerBound", 2020}, {"upperBound", 2039}}},
        {"yearBlock", {2020}},
        {"yearBlock", {2020, 2039, 2058}},
        {"yearBlock", {2039, 2020}},
        {"yearBlock", {2020, "2039"}},
        {"mode", "Month"},
        {"displayedYear", 2025.5},
        {"monthChoices",
         {{{"month", "1"}, {"label", "Jan"}, {"accessibilityLabel", "Jan 2025"}, {"isSelected", false}}}},
        {"canNavigateNext", 0},
    };
    for (const auto& [key, value] : cases) {
        // Copying the valid page afresh leaves exactly one damaged key per case.
        nlohmann::json broken = valid;
        broken[key] = value;
        // The error must name the top-level key, even when the fault lies in a nested cell.
        // Printing the value tells the yearBlock cases apart.
        EXPECT_THAT(decodingError<VisibleStatisticsPicker>(broken), testing::HasSubstr(key)) << value;
    }
}

// The figures are set by hand but agree: 17 to 20 March inclusive is 4 days, and 2 recorded days
// give 50%. Counting the partial day as half gives 1.5 of 4, or 37.5%.
VisibleStatisticsRow sampleRow() {
    VisibleStatisticsRow row;
    // The result is dereferenced unchecked, so the literal must stay a well-formed UUID.
    row.activitySeriesID = *Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000ABCD");
    row.activityName = "Reading";
    row.colorHex = "#9B8ED0";
    row.reportingStart = CalendarDate::make(2026, 3, 17);
    row.reportingEnd = CalendarDate::make(2026, 3, 20);
    row.recordedDayCount = 2;
    row.reportingDayCount = 4;
    row.partialRecordedDayCount = 1;
    row.primaryPercentage = 50;
    row.degreeAdjustedPercentage = 37.5;
    row.primaryPercentageText = "50%";
    row.recordedDayFractionText = "2/4";
    row.degreeAdjustedPercentageText = "37.5%";
    row.isEnded = false;
    row.accessibilityLabel = "Reading, Monthly 50%, Recorded days 2/4, By completion 37.5%, Partial days 1";
    return row;
}

TEST(StatisticsValuesTests, RowHasItsJsonFormAndComparesEveryField) {
    const auto row = sampleRow();
    expectJsonForm(
        row, nlohmann::json{{"activitySeriesID", "0A1B2C3D-0000-4000-8000-00000000ABCD"},
                            {"activityName", "Reading"},
                            {"colorHex", "#9B8ED0"},
                            {"reportingStart", {{"year", 2026}, {"month", 3}, {"day", 17}, {"isLeapMonth", false}}},
                            {"reportingEnd", {{"year", 2026}, {"month", 3}, {"day", 20}, {"isLeapMonth", false}}},
                            {"recordedDayCount", 2},
                            {"reportingDayCount", 4},
                            {"partialRecordedDayCount", 1},
                            {"primaryPercentage", 50.0},
                            {"degreeAdjustedPercentage", 37.5},
                            {"primaryPercentageText", "50%"},
                            {"recordedDayFractionText", "2/4"},
                            {"degreeAdjustedPercentageText", "37.5%"},
                            {"isEnded", false},
                            {"accessibilityLabel", row.accessibilityLabel}});
    EXPECT_EQ(row.id(), row.activitySeriesID);

    // The texts agree, the numbers do not.
    auto nearly = row;
    // Equality has to compare the stored number exactly, without a tolerance.
    nearly.primaryPercentage = 50.000001;
    EXPECT_NE(nearly, row);
    nlohmann::json textPercentage = row;
    // Numeric text is not converted to a number; decoding must fail and name the field.
    textPercentage["primaryPercentage"] = "50";
    EXPECT_THAT(decodingError<VisibleStatisticsRow>(textPercentage), testing::HasSubstr("primaryPercentage"));

    VisibleStatisticsSummary summary;
    auto withActivity = summary;
    withActivity.mostConsistentActivity = row;
    EXPECT_NE(summary, withActivity);
    auto otherActivity = withActivity;
    // Both summaries hold an activity here, so they differ only if equality looks inside the row
    // and not just at its presence.
    otherActivity.mostConsistentActivity->isEnded = true;
    EXPECT_NE(withActivity, otherActivity);
}

} // namespace
