#include "Core/LocalPersistence.h"
#include "Core/SeptemberScreenshotData.h"
#include "Support/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

ApplicationConfiguration
configuration(const CalendarDate& today,
              ApplicationCalendarIdentifier calendar = ApplicationCalendarIdentifier::gregorian) {
    ApplicationConfiguration result;
    result.today = today;
    result.localeIdentifier = "en_US";
    result.calendarIdentifier = calendar;
    result.firstWeekday = 1;
    result.timeZoneIdentifier = "America/New_York";
    return result;
}

const ApplicationConfiguration october = configuration(gregorianDay(2026, 10, 2));

template <typename Action> std::optional<ScreenshotDataError::Case> screenshotFailure(Action action) {
    try {
        action();
    } catch (const ScreenshotDataError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// The records of September 2026 by day, and by day the activities recorded.
std::map<std::int64_t, std::vector<VisibleActivityRecord>> septemberRecords(LocalPersistence& store) {
    std::map<std::int64_t, std::vector<VisibleActivityRecord>> days;
    for (const auto& record : store.activityRecords()) {
        if (record.date.year == 2026 && record.date.month == 9) {
            days[record.date.day].push_back(record);
        }
    }
    return days;
}

// The 24 day counts before shuffling, capped at `cap`.
std::multiset<std::size_t> dayCounts(std::size_t cap) {
    std::multiset<std::size_t> counts;
    for (std::size_t index = 0; index < 24; ++index) {
        counts.insert(std::min<std::size_t>(index < 2 ? 3 : index < 6 ? 4 : 5, cap));
    }
    return counts;
}

class SeptemberScreenshotDataTests : public StoreTest {
protected:
    void createActivities(LocalPersistence& store, int count, const CalendarDate& trackingStart) {
        for (int number = 1; number <= count; ++number) {
            store.createActivityPreset(testID(number), "Activity " + std::to_string(number),
                                       "#0000" + std::to_string(10 + number), number - 1, trackingStart);
        }
    }
};

TEST_F(SeptemberScreenshotDataTests, TheGeneratorFollowsItsSeed) {
    ScreenshotRandomGenerator random;
    EXPECT_EQ(random.next(), 0x53BEB3A2CDC7D807u);
    EXPECT_EQ(random.next(), 0xA066360EE9B036BCu);
    EXPECT_EQ(random.next(), 0xD4949C5A8D3ECBD5u);

    // The bounded draw is the high half of the 128-bit product: 0x53BEB3A2CDC7D807 × 100 / 2^64 = 32.7.
    ScreenshotRandomGenerator bounded;
    EXPECT_EQ(bounded.next(100), 32u);
    const std::uint64_t afterOneDraw = bounded.state;
    std::vector<int> single{7};
    bounded.shuffle(single);
    EXPECT_EQ(bounded.state, afterOneDraw);
    EXPECT_EQ(bounded.next(1), 0u);
}

TEST_F(SeptemberScreenshotDataTests, NeedsActivitiesAndAFinishedGregorianSeptember) {
    auto store = openStore();
    EXPECT_EQ(screenshotFailure([&] { SeptemberScreenshotData::makePersistence(*store, october); }),
              ScreenshotDataError::Case::noActivityPresets);
    EXPECT_EQ(screenshotFailure([&] {
                  SeptemberScreenshotData::makePersistence(
                      *store, configuration(CalendarDate::make(43, 8, 1, 78), ApplicationCalendarIdentifier::chinese));
              }),
              ScreenshotDataError::Case::noActivityPresets);
    createActivities(*store, 1, gregorianDay(2026, 1, 1));
    EXPECT_EQ(screenshotFailure([&] {
                  SeptemberScreenshotData::makePersistence(
                      *store, configuration(gregorianDay(2026, 10, 2), ApplicationCalendarIdentifier::iso8601));
              }),
              ScreenshotDataError::Case::septemberNotFinished);
    EXPECT_EQ(screenshotFailure(
                  [&] { SeptemberScreenshotData::makePersistence(*store, configuration(gregorianDay(2026, 9, 29))); }),
              ScreenshotDataError::Case::septemberNotFinished);
    for (const auto& today : {gregorianDay(2026, 9, 30), gregorianDay(2030, 1, 1)}) {
        EXPECT_EQ(screenshotFailure([&] { SeptemberScreenshotData::makePersistence(*store, configuration(today)); }),
                  std::nullopt);
    }
    EXPECT_STREQ(ScreenshotDataError::noActivityPresets().what(),
                 "Add activities before opening September screenshot mode.");
    EXPECT_STREQ(ScreenshotDataError::septemberNotFinished().what(),
                 "September screenshot mode requires a Gregorian date on or after September 30, 2026.");
}

TEST_F(SeptemberScreenshotDataTests, FillsTwentyFourDaysWithUpToFiveActivitiesEach) {
    struct Case {
        int activities;
        std::multiset<std::size_t> recordsPerDay;
    };
    const Case cases[] = {{1, dayCounts(1)}, {2, dayCounts(1)}, {3, dayCounts(2)}, {7, dayCounts(5)}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.activities) + " activities");
        std::filesystem::remove_all(storePath().parent_path());
        auto store = openStore();
        createActivities(*store, testCase.activities, gregorianDay(2026, 1, 1));
        auto copy = SeptemberScreenshotData::makePersistence(*store, october);
        const auto days = septemberRecords(*copy);
        EXPECT_EQ(days.size(), 24u);
        std::multiset<std::size_t> perDay;
        for (const auto& [day, records] : days) {
            EXPECT_GE(day, 1);
            EXPECT_LE(day, 30);
            std::set<Uuid> activities;
            for (const auto& record : records) {
                activities.insert(record.activitySeriesID);
            }
            EXPECT_EQ(activities.size(), records.size());
            perDay.insert(records.size());
        }
        EXPECT_EQ(perDay, testCase.recordsPerDay);
    }
}

// The data itself, not only its shape: for a fixed store the same days, activities and levels every time.
TEST_F(SeptemberScreenshotDataTests, AFixedStoreGivesFixedRecords) {
    auto store = openStore();
    createActivities(*store, 7, gregorianDay(2026, 1, 1));
    auto copy = SeptemberScreenshotData::makePersistence(*store, october);
    std::size_t complete = 0;
    std::size_t partial = 0;
    std::vector<std::int64_t> partialDays;
    for (const auto& [day, records] : septemberRecords(*copy)) {
        for (const auto& record : records) {
            if (record.completionLevel == CompletionLevel::complete) {
                ++complete;
            } else {
                ++partial;
                partialDays.push_back(day);
            }
        }
    }
    const auto days = septemberRecords(*copy);
    std::vector<std::int64_t> recordedDays;
    for (const auto& [day, records] : days) {
        recordedDays.push_back(day);
    }
    EXPECT_EQ(complete, 80u);
    EXPECT_EQ(partial, 32u);
    EXPECT_EQ(recordedDays, (std::vector<std::int64_t>{1,  2,  3,  4,  6,  8,  9,  10, 11, 13, 14, 15,
                                                       17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28, 29}));
    EXPECT_EQ(partialDays, (std::vector<std::int64_t>{2,  3,  3,  6,  8,  8,  9,  10, 10, 10, 11, 13, 13, 15, 15, 18,
                                                      18, 19, 22, 23, 23, 24, 25, 26, 26, 27, 27, 28, 29, 29, 29, 29}));
    std::vector<Uuid> firstDay;
    for (const auto& record : days.at(1)) {
        firstDay.push_back(record.activitySeriesID);
    }
    EXPECT_EQ(firstDay, (std::vector{testID(1), testID(2), testID(3), testID(6)}));
}

TEST_F(SeptemberScreenshotDataTests, KeepsExistingDaysAndRecordsAndCopiesTheRest) {
    auto store = openStore();
    createActivities(*store, 7, gregorianDay(2025, 3, 2));
    store->createActivityPreset(testID(8), "Late", "#000088", 7, gregorianDay(2026, 10, 15));
    store->createActivityPreset(testID(9), "Gone", "#000099", 8, gregorianDay(2026, 1, 1));
    store->setCompletionLevel(CompletionLevel::partial, testID(9), gregorianDay(2026, 9, 3), std::nullopt);
    store->deleteActivityPreset(testID(9), 8, gregorianDay(2026, 9, 20), std::nullopt);
    // Records on 26 days of an activity that no longer exists: they fix the days without blocking any draw. One
    // record of a current activity keeps its level whatever is drawn.
    for (int day = 1; day <= 26; ++day) {
        store->setCompletionLevel(CompletionLevel::complete, testID(77), gregorianDay(2026, 9, day), std::nullopt);
    }
    store->setCompletionLevel(CompletionLevel::partial, testID(1), gregorianDay(2026, 9, 26), std::nullopt);
    const std::string before = storeDump(storePath());

    auto copy = SeptemberScreenshotData::makePersistence(*store, october);
    EXPECT_EQ(storeDump(storePath()), before);
    EXPECT_TRUE(copy->modelContainer().configuration().isStoredInMemoryOnly());
    EXPECT_EQ(copy->modelContainer().configuration().name(), "MorrowleafScreenshot");

    const auto snapshot = copy->recordingSnapshot();
    ASSERT_EQ(snapshot.activityPresets.size(), 8u);
    EXPECT_EQ(snapshot.activityPresets[0].trackingStart, gregorianDay(2025, 3, 2));
    EXPECT_EQ(snapshot.activityPresets[7].trackingStart, gregorianDay(2026, 9, 1));
    EXPECT_EQ(snapshot.activityPresets[7].historicalOrder, 7);
    EXPECT_EQ(snapshot.endedActivitySeries, store->recordingSnapshot().endedActivitySeries);
    EXPECT_EQ(snapshot.historySnapshots, store->recordingSnapshot().historySnapshots);

    const auto days = septemberRecords(*copy);
    ASSERT_EQ(days.size(), 26u);
    EXPECT_EQ(days.begin()->first, 1);
    EXPECT_EQ(days.rbegin()->first, 26);
    std::vector<std::size_t> generated;
    for (const auto& [day, records] : days) {
        std::size_t count = 0;
        for (const auto& record : records) {
            if (record.activitySeriesID == testID(1) && day == 26) {
                EXPECT_EQ(record.completionLevel, CompletionLevel::partial);
            }
            count += record.activitySeriesID != testID(77) && record.activitySeriesID != testID(9);
        }
        generated.push_back(count);
    }
    // Eight activities: at most five a day, as the 24 shuffled counts say; the 25th day uses the first count again.
    EXPECT_EQ(std::multiset<std::size_t>(generated.begin(), generated.begin() + 24), dayCounts(5));
    EXPECT_EQ(generated[24], generated[0]);
    // Every record of the source is in the copy.
    for (const auto& record : store->activityRecords()) {
        const auto& records = copy->activityRecords();
        EXPECT_NE(std::find(records.begin(), records.end(), record), records.end());
    }

    // The same store gives the same data again.
    auto again = SeptemberScreenshotData::makePersistence(*store, october);
    EXPECT_EQ(again->recordingSnapshot(), snapshot);
    EXPECT_EQ(again->activityRecords(), copy->activityRecords());
    EXPECT_EQ(storeDump(storePath()), before);
}

} // namespace
