#include "Presentation/Records/DateInspectorPresentation.h"

#include <gtest/gtest.h>

namespace {

enum class Kind { recordable, notRecordable, history };

VisibleDateInspectorRow row(Kind kind, std::optional<CompletionLevel> level) {
    const bool isHistory = kind == Kind::history;
    return VisibleDateInspectorRow::make(
        Uuid::random(), "Activity", "#9B8ED0", level, kind == Kind::recordable, isHistory,
        kind == Kind::recordable ? std::nullopt
        : isHistory              ? std::optional<std::string>("Activity deleted")
                                 : std::optional<std::string>("Available from Monday, Mar 9, 2026"));
}

// `recorded` rows carry a level (the first `complete` of them complete), the rest none.
VisibleDateInspector inspector(int rows, int recorded, int complete) {
    VisibleDateInspector result;
    for (int index = 0; index < rows; ++index) {
        std::optional<CompletionLevel> level;
        if (index < recorded) {
            level = index < complete ? CompletionLevel::complete : CompletionLevel::partial;
        }
        result.rows.push_back(row(Kind::recordable, level));
    }
    return result;
}

TEST(DateInspectorPresentationTests, PercentageRoundsHalvesAwayFromZero) {
    const struct {
        int rows, recorded, complete;
        std::int64_t percentage;
    } cases[] = {
        {0, 0, 0, 0},  {3, 1, 0, 33}, {3, 2, 1, 67},  {8, 1, 0, 13},  {8, 5, 5, 63},
        {8, 7, 0, 88}, {2, 1, 1, 50}, {4, 4, 4, 100}, {5, 5, 0, 100}, {7, 0, 0, 0},
    };
    for (const auto& percentageCase : cases) {
        SCOPED_TRACE(std::to_string(percentageCase.recorded) + " of " + std::to_string(percentageCase.rows));
        const auto summary =
            dailyRecordingSummary(inspector(percentageCase.rows, percentageCase.recorded, percentageCase.complete));
        EXPECT_EQ(summary.totalCount, percentageCase.rows);
        EXPECT_EQ(summary.recordedCount, percentageCase.recorded);
        EXPECT_EQ(summary.completeCount, percentageCase.complete);
        EXPECT_EQ(summary.percentage(), percentageCase.percentage);
    }
}

TEST(DateInspectorPresentationTests, OnlyRecordableAndHistoryRowsCount) {
    VisibleDateInspector day;
    day.rows = {row(Kind::recordable, CompletionLevel::partial), row(Kind::recordable, std::nullopt),
                row(Kind::notRecordable, std::nullopt), row(Kind::history, CompletionLevel::complete)};

    const auto rows = dailyRecordingRows(day);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], day.rows[0]);
    EXPECT_EQ(rows[1], day.rows[1]);
    EXPECT_EQ(rows[2], day.rows[3]);

    const auto summary = dailyRecordingSummary(day);
    EXPECT_EQ(summary.totalCount, 3);
    EXPECT_EQ(summary.recordedCount, 2);
    EXPECT_EQ(summary.completeCount, 1);
    EXPECT_EQ(summary.percentage(), 67);

    VisibleDateInspector notYetTracked;
    notYetTracked.rows = {row(Kind::notRecordable, std::nullopt), row(Kind::notRecordable, std::nullopt)};
    EXPECT_TRUE(dailyRecordingRows(notYetTracked).empty());
    EXPECT_EQ(dailyRecordingSummary(notYetTracked).totalCount, 0);
    EXPECT_EQ(dailyRecordingSummary(notYetTracked).percentage(), 0);
}

} // namespace
