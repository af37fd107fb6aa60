/*
 * Checks the statistics figures, rows, headings and month/year picker against hand-computed values
 * for fixed dates. Most tests build an ActivityRecordingSnapshot, pass it to a
 * StatisticsPresentation together with a month and a fixed current day, and compare the rows or
 * summary that come back. The expected values rest on intervals that include both their ends and
 * on partial records that weigh half in the degree-adjusted rate. Ended series have to be in a
 * snapshot before their records are added, because the helper that adds a record looks there to
 * choose between history and current records. The last test repeats the main paths with a Chinese
 * calendar, where days are counted in that calendar and labels stay Gregorian.
 */
#include "Presentation/Statistics/StatisticsPresentation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace StatisticsPresentationTests {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Shared by the calendars built here, so that a date turned into an instant by one of them and
// read back by another stays the same day.
constexpr const char* zone = "America/New_York";

// Pairs the calendar under test with a Gregorian one in the same locale and zone. For "gregorian"
// the two agree; the Chinese test depends on them differing.
CalendarMonthPresentation monthPresentation(const std::string& identifier) {
    return CalendarMonthPresentation(Calendar(identifier, "en_US", zone, 1), Calendar::gregorian("en_US", zone, 1));
}

// Dereferences the parse result without a check, so the text has to be a well-formed UUID.
Uuid statisticsUuid(const char* text) {
    return *Uuid::fromString(text);
}

// Leaves the era and the leap-month flag to the defaults of make. The numbers are not checked
// here, which lets tests build days such as 30 February on purpose.
CalendarDate day(std::int64_t year, std::int64_t month, std::int64_t dayOfMonth) {
    return CalendarDate::make(year, month, dayOfMonth);
}

// Sets no era and no leap month, and accepts months outside 1 to 12, which several tests use for a
// month the calendar lacks.
YearMonth gregorianMonth(std::int64_t year, std::int64_t month) {
    return YearMonth{std::nullopt, year, month, false};
}

// The fixed colour differs from the one ended() uses, so a row's colour shows which kind of series
// it came from.
VisibleActivityPreset statisticsPreset(const Uuid& id, const char* name, std::int64_t order,
                                       std::int64_t historicalOrder, const CalendarDate& trackingStart) {
    return VisibleActivityPreset{id, name, "#9B8ED0", order, historicalOrder, trackingStart};
}

// Takes the tracking end as well; expected intervals count that day too, as in 1 to 5 March giving
// five days.
VisibleEndedActivitySeries ended(const Uuid& id, const char* name, std::int64_t order, std::int64_t historicalOrder,
                                 const CalendarDate& trackingStart, const CalendarDate& trackingEnd) {
    return VisibleEndedActivitySeries{id, name, "#C884A8", order, historicalOrder, trackingStart, trackingEnd};
}

// Adds a record to a current activity, or to the history of an ended one.
void record(ActivityRecordingSnapshot& snapshot, const Uuid& id, const CalendarDate& date, CompletionLevel level) {
    // An ended series is recognised only if it is already in the snapshot. With the calls the
    // other way round, the record would go to the current records below.
    for (const auto& series : snapshot.endedActivitySeries) {
        if (series.activitySeriesID == id) {
            // The series itself builds the history entry from the record, so the entry is made
            // from the same object the snapshot holds.
            snapshot.historySnapshots.push_back(series.historySnapshot(VisibleActivityRecord{id, date, level}));
            return;
        }
    }
    // Copies all the current records out, appends one and assigns the whole list back, so each
    // call costs more as the snapshot grows. Nothing here stops two records for the same activity
    // and day.
    auto records = snapshot.activityRecords.values();
    records.push_back(VisibleActivityRecord{id, date, level});
    snapshot.activityRecords = records;
}

// In the expected figures both levels make a day recorded, but in the degree-adjusted rate a
// partial day adds 0.5 and a complete one 1.
constexpr auto partial = CompletionLevel::partial;
constexpr auto complete = CompletionLevel::complete;

// The first digits rise from A to F, so the text order of these ids is plain to see where a test
// depends on it. Tests reuse the ids for activities with other names.
const Uuid readingSeries = statisticsUuid("A0000000-0000-4000-8000-000000000001");
const Uuid runningSeries = statisticsUuid("B0000000-0000-4000-8000-000000000002");
const Uuid later = statisticsUuid("C0000000-0000-4000-8000-000000000003");
const Uuid swimming = statisticsUuid("D0000000-0000-4000-8000-000000000004");
const Uuid cycling = statisticsUuid("E0000000-0000-4000-8000-000000000005");
const Uuid forgotten = statisticsUuid("F0000000-0000-4000-8000-000000000006");

// Passed in as a value instead of read from the clock, so the day counts below stay the same
// whenever the tests run. It is the last day counted for current activities.
const CalendarDate today = day(2026, 3, 20);

// Two current activities, one starting after today, two deleted ones with history (one ended in March, one in
// February) and one deleted without any. Daylight saving time starts on 8 March.
ActivityRecordingSnapshot sampleSnapshot() {
    // The series must be filled in before the record calls further down, because record() searches
    // endedActivitySeries.
    ActivityRecordingSnapshot snapshot;
    // Listed out of order on purpose: Running has order 1 and Reading order 0, yet Reading is
    // expected first. Their historical orders, 1 and 4, point the other way, so sorting by those
    // would fail.
    snapshot.activityPresets = {statisticsPreset(runningSeries, "Running", 1, 1, day(2025, 12, 1)),
                                statisticsPreset(readingSeries, "Reading", 0, 4, day(2026, 3, 10)),
                                statisticsPreset(later, "Later", 2, 6, day(2026, 3, 25))};
    // Swimming precedes Cycling by order (0 before 1) although its historical order is the larger
    // (5 against 3), so order has to be compared first.
    snapshot.endedActivitySeries = {ended(swimming, "Swimming", 0, 5, day(2026, 1, 1), day(2026, 3, 5)),
                                    ended(cycling, "Cycling", 1, 3, day(2025, 11, 1), day(2026, 2, 10)),
                                    ended(forgotten, "Forgotten", 3, 7, day(2025, 1, 1), day(2025, 6, 1))};
    // Before its tracking start: counted nowhere.
    record(snapshot, readingSeries, day(2026, 2, 28), complete);
    // The first of these lies on the tracking start and the last on today, so both ends of the
    // interval must be included to reach three records. Two complete and one partial weigh 2.5.
    record(snapshot, readingSeries, day(2026, 3, 10), complete);
    record(snapshot, readingSeries, day(2026, 3, 12), partial);
    record(snapshot, readingSeries, day(2026, 3, 20), complete);
    // Running has two records in February and three in March, so the monthly rows must split them
    // by month while the all-time row counts five.
    record(snapshot, runningSeries, day(2026, 2, 2), complete);
    record(snapshot, runningSeries, day(2026, 2, 14), partial);
    record(snapshot, runningSeries, day(2026, 3, 1), complete);
    // Falls on the same day as a Reading record. It counts for both rows but only once among the
    // summary's distinct recording days.
    record(snapshot, runningSeries, day(2026, 3, 12), complete);
    record(snapshot, runningSeries, day(2026, 3, 15), partial);
    record(snapshot, swimming, day(2026, 2, 10), complete);
    record(snapshot, swimming, day(2026, 3, 3), partial);
    // Lies on Swimming's tracking end; an interval that left out its last day would lose this
    // record.
    record(snapshot, swimming, day(2026, 3, 5), complete);
    // Both Cycling's last tracked day and a day on which Swimming has a record, which gives the
    // all-time summary its second shared day.
    record(snapshot, cycling, day(2026, 2, 10), complete);
    return snapshot;
}

// The label holds the mode, the rates and the counts as text, so comparing it covers most figures
// of a row in one string.
struct ExpectedRow {
    std::string name;
    CalendarDate start;
    CalendarDate end;
    std::string label;
};

// Rows are compared by position, so a wrong order fails as well as a wrong value. The size check
// comes first because the loop indexes both lists; when it fails it leaves only this helper, not
// the calling test.
void expectRows(const std::vector<VisibleStatisticsRow>& rows, const std::vector<ExpectedRow>& expected) {
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(expected[index].name);
        EXPECT_EQ(rows[index].activityName, expected[index].name);
        EXPECT_EQ(rows[index].reportingStart, expected[index].start);
        EXPECT_EQ(rows[index].reportingEnd, expected[index].end);
        EXPECT_EQ(rows[index].accessibilityLabel, expected[index].label);
    }
}

// GoogleTest builds a new fixture object for each test, so nothing a presentation may keep between
// reads carries over from one test to the next.
class StatisticsPresentationTests : public testing::Test {
protected:
    // Has to stay declared before m_statistics: members are initialised in declaration order, and
    // the next one is built from this.
    CalendarMonthPresentation m_months = monthPresentation("gregorian");
    StatisticsPresentation m_statistics{m_months};
};

// The interval starts at the later of the month's first day and the tracking start, and stops at
// the earliest of the month's end, today and the tracking end. Reading in March therefore runs
// from the 10th to the 20th, 11 days, and its three records give 3/11 or 27.3%.
TEST_F(StatisticsPresentationTests, MonthlyRowsCountDaysFromTrackingStartToTodayOrTrackingEnd) {
    const auto snapshot = sampleSnapshot();
    const auto rows = m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 3), today);
    // Later starts after today, Cycling ended in February and Forgotten has no history: no rows.
    expectRows(rows, {{"Reading", day(2026, 3, 10), today,
                       "Reading, Monthly 27.3%, Recorded days 3/11, By completion 22.7%, Partial days 1"},
                      {"Running", day(2026, 3, 1), today,
                       "Running, Monthly 15%, Recorded days 3/20, By completion 12.5%, Partial days 1"},
                      {"Swimming", day(2026, 3, 1), day(2026, 3, 5),
                       "Swimming, Ended, Monthly 40%, Recorded days 2/5, By completion 30%, Partial days 1"}});
    // Checks the separate fields behind the label, since the label shows only rounded text.
    const auto& first = rows.front();
    EXPECT_EQ(first.activitySeriesID, readingSeries);
    EXPECT_EQ(first.colorHex, "#9B8ED0");
    EXPECT_EQ(first.recordedDayCount, 3);
    EXPECT_EQ(first.reportingDayCount, 11);
    EXPECT_EQ(first.partialRecordedDayCount, 1);
    EXPECT_DOUBLE_EQ(first.primaryPercentage, 3.0 / 11 * 100);
    // Two complete days plus half of one partial day make 2.5, divided by the same 11 days as the
    // primary rate.
    EXPECT_DOUBLE_EQ(first.degreeAdjustedPercentage, 2.5 / 11 * 100);
    EXPECT_EQ(first.recordedDayFractionText, "3/11");
    EXPECT_FALSE(first.isEnded);
    EXPECT_TRUE(rows.back().isEnded);
    EXPECT_EQ(rows.back().colorHex, "#C884A8");

    // February: Reading has not started; Cycling is counted up to its end; Swimming over the whole month.
    expectRows(m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 2), today),
               {{"Running", day(2026, 2, 1), day(2026, 2, 28),
                 "Running, Monthly 7.1%, Recorded days 2/28, By completion 5.4%, Partial days 1"},
                {"Swimming", day(2026, 2, 1), day(2026, 2, 28),
                 "Swimming, Ended, Monthly 3.6%, Recorded days 1/28, By completion 3.6%, Partial days 0"},
                {"Cycling", day(2026, 2, 1), day(2026, 2, 10),
                 "Cycling, Ended, Monthly 10%, Recorded days 1/10, By completion 10%, Partial days 0"}});

    // A month after today's has no rows at all.
    EXPECT_TRUE(m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 4), today).empty());
    // Nor does a month the calendar does not have.
    EXPECT_TRUE(m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 13), today).empty());
}

// Here the month plays no part. Running counts 31 + 31 + 28 + 20 = 110 days from 1 December to 20
// March. That span holds the 23-hour day of 8 March, so dividing elapsed time by 24 hours and
// rounding down would come out one day short.
TEST_F(StatisticsPresentationTests, LifetimeRowsRunFromTrackingStartToTodayOrTrackingEnd) {
    const auto rows = m_statistics.lifetimeStatisticsRows(sampleSnapshot(), today);
    // Swimming counts 31 + 28 + 5 = 64 days and Cycling 30 + 31 + 31 + 10 = 102. Cycling's 1/102
    // is 0.98%, which rounds to a whole number and is shown without a decimal.
    expectRows(rows, {{"Reading", day(2026, 3, 10), today,
                       "Reading, All time 27.3%, Recorded days 3/11, By completion 22.7%, Partial days 1"},
                      {"Running", day(2025, 12, 1), today,
                       "Running, All time 4.5%, Recorded days 5/110, By completion 3.6%, Partial days 2"},
                      {"Swimming", day(2026, 1, 1), day(2026, 3, 5),
                       "Swimming, Ended, All time 4.7%, Recorded days 3/64, By completion 3.9%, Partial days 1"},
                      {"Cycling", day(2025, 11, 1), day(2026, 2, 10),
                       "Cycling, Ended, All time 1%, Recorded days 1/102, By completion 1%, Partial days 0"}});
}

// Three counts are kept apart: distinct days with a record, recorded days added up over the rows,
// and reporting days added up over the rows. The rate divides the second by the third, so a day
// shared by two activities weighs twice there.
TEST_F(StatisticsPresentationTests, SummaryCountsEachRecordedDayOnceAndPicksTheMostConsistentActivity) {
    const auto snapshot = sampleSnapshot();
    const auto monthly =
        m_statistics.statisticsSummary(StatisticsMode::monthly, snapshot, gregorianMonth(2026, 3), today);
    // Days 1, 3, 5, 10, 12, 15 and 20; the 12th has two records.
    EXPECT_EQ(monthly.recordingDayCount, 7);
    // The sums over Reading, Running and Swimming: 3 + 3 + 2 = 8 recorded days out of 11 + 20 + 5
    // = 36.
    EXPECT_EQ(monthly.recordedDayCount, 8);
    EXPECT_EQ(monthly.reportingDayCount, 36);
    EXPECT_DOUBLE_EQ(monthly.recordingRate, 8.0 / 36);
    EXPECT_EQ(monthly.recordingRateText, "22.2%");
    ASSERT_TRUE(monthly.mostConsistentActivity);
    // Swimming wins with 40% against 27.3% and 15%, so an ended activity can be picked too.
    EXPECT_EQ(monthly.mostConsistentActivity->activityName, "Swimming");
    EXPECT_EQ(*monthly.mostConsistentActivity,
              m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 3), today).back());

    // The selected month does not matter for all time; 10 February carries two deleted activities' records.
    const auto lifetime =
        m_statistics.statisticsSummary(StatisticsMode::lifetime, snapshot, gregorianMonth(2020, 1), today);
    // The rows hold 3 + 5 + 3 + 1 = 12 records; 12 March and 10 February are each shared by two
    // activities, which leaves 10 distinct days.
    EXPECT_EQ(lifetime.recordingDayCount, 10);
    EXPECT_EQ(lifetime.recordedDayCount, 12);
    // 11 + 110 + 64 + 102 days.
    EXPECT_EQ(lifetime.reportingDayCount, 287);
    EXPECT_EQ(lifetime.recordingRateText, "4.2%");
    ASSERT_TRUE(lifetime.mostConsistentActivity);
    EXPECT_EQ(lifetime.mostConsistentActivity->activityName, "Reading");

    // With no rows the reporting count is zero, and the rate has to come out as 0 and not as the
    // result of a division by zero.
    const auto empty = m_statistics.statisticsSummary(StatisticsMode::monthly, {}, gregorianMonth(2026, 3), today);
    EXPECT_EQ(empty, (VisibleStatisticsSummary{0, 0, 0, 0.0, "0%", std::nullopt}));
}

// From 1 September 2020 to 20 March 2026 is 2,027 days, each with one partial record, so a single
// day lost or counted twice breaks the equalities.
TEST_F(StatisticsPresentationTests, CountsEveryDayOfALongHistoryOnEachRead) {
    const Calendar calendar = Calendar::gregorian("en_US", zone, 1);
    ActivityRecordingSnapshot snapshot;
    snapshot.activityPresets = {statisticsPreset(readingSeries, "Reading", 0, 0, day(2020, 9, 1))};
    const Instant last = *today.representedDate(calendar);
    std::int64_t days = 0;
    // Steps by calendar days and not by a fixed number of seconds, because the span crosses clock
    // changes where a day has 23 or 25 hours.
    for (Instant instant = *day(2020, 9, 1).representedDate(calendar); instant <= last;
         instant = *calendar.addingDays(1, instant)) {
        record(snapshot, readingSeries, *CalendarDate::from(instant, calendar, false), partial);
        ++days;
    }
    // Reads twice from the same presentation, so that a second call, which could draw on results
    // kept from the first, has to give the same figures.
    for (int read = 0; read < 2; ++read) {
        const auto summary =
            m_statistics.statisticsSummary(StatisticsMode::lifetime, snapshot, gregorianMonth(2026, 3), today);
        EXPECT_EQ(summary.recordingDayCount, days);
        EXPECT_EQ(summary.reportingDayCount, days);
        EXPECT_EQ(summary.recordingRateText, "100%");
        ASSERT_TRUE(summary.mostConsistentActivity);
        EXPECT_EQ(summary.mostConsistentActivity->partialRecordedDayCount, days);
        // Every day is recorded, so the primary rate is 100%, but only partially, so the adjusted
        // one is half of that.
        EXPECT_EQ(summary.mostConsistentActivity->degreeAdjustedPercentageText, "50%");
    }
}

// Activities over `days` days up to today (lifetime), each with the given number of records.
ActivityRecordingSnapshot ratios(const std::vector<std::pair<int, int>>& recordedOfDays) {
    // Used both to step through days and to number them, so the start dates and the record dates
    // agree.
    const Calendar calendar = Calendar::gregorian("en_US", zone, 1);
    const Instant todayStart = *today.representedDate(calendar);
    ActivityRecordingSnapshot snapshot;
    for (std::size_t index = 0; index < recordedOfDays.size(); ++index) {
        const auto [recorded, days] = recordedOfDays[index];
        // Appends the index as the last digit, which keeps the UUID at its proper length only for
        // indexes 0 to 9; a longer list would need another scheme.
        const Uuid id = statisticsUuid(("00000000-0000-4000-8000-00000000000" + std::to_string(index)).c_str());
        // Steps back days - 1, since today is counted too: 10 days start on 11 March and end on 20
        // March.
        const auto start = *CalendarDate::from(*calendar.addingDays(1 - days, todayStart), calendar, false);
        snapshot.activityPresets.push_back(
            statisticsPreset(id, ("Activity " + std::to_string(index)).c_str(), std::int64_t(index), 0, start));
        // Records run backwards from today, one a day. The recorded number should not exceed the
        // days, or the extra records would lie before the tracking start and not be counted.
        for (int offset = 0; offset < recorded; ++offset) {
            record(snapshot, id, *CalendarDate::from(*calendar.addingDays(-offset, todayStart), calendar, false),
                   complete);
        }
    }
    return snapshot;
}

// Ties are broken by the number of reporting days, then by row order. 3/10 and 6/20 are both 30%,
// so the 20-day activity wins in either position; two rows of 2/4 leave the first. If no activity
// has a record there is no pick at all.
TEST_F(StatisticsPresentationTests, MostConsistentActivityPrefersTheHigherRateThenTheLongerInterval) {
    const struct {
        std::vector<std::pair<int, int>> rows;
        std::optional<std::string> expected;
    } cases[] = {
        {{{3, 10}, {6, 20}}, "Activity 1"},       {{{6, 20}, {3, 10}}, "Activity 0"},
        {{{1, 2}, {2, 4}, {3, 6}}, "Activity 2"}, {{{2, 4}, {2, 4}}, "Activity 0"},
        {{{0, 5}, {1, 9}}, "Activity 1"},         {{{0, 5}, {0, 1}}, std::nullopt},
        {{{1, 3}, {2, 5}}, "Activity 1"},
    };
    for (const auto& testCase : cases) {
        // Lifetime mode keeps the interval exactly as long as the pair says; a monthly one would
        // be cut at the start of March.
        const auto summary = m_statistics.statisticsSummary(StatisticsMode::lifetime, ratios(testCase.rows),
                                                            gregorianMonth(2026, 3), today);
        const auto name = summary.mostConsistentActivity
                              ? std::optional<std::string>(summary.mostConsistentActivity->activityName)
                              : std::nullopt;
        // Compares optionals, so an unexpected pick and a missing one both fail; the message
        // prints the pairs of the case.
        EXPECT_EQ(name, testCase.expected) << testing::PrintToString(testCase.rows);
    }
}

// Takes rates from the row counts through to their text, then tests the rounding alone with values
// on or near a half.
TEST_F(StatisticsPresentationTests, PercentagesComeFromTheCountsAndRoundHalvesUp) {
    // Started today: one day. Over four days one complete and one partial record. One partial record over 16 days
    // gives 6.25 and 3.125.
    ActivityRecordingSnapshot snapshot;
    // The intervals up to 20 March are 4, 16 and 1 days. Reading gets 2/4 = 50% and 1.5/4 = 37.5%;
    // the activity that starts today still has one reporting day, so its rate is 0/1.
    snapshot.activityPresets = {statisticsPreset(readingSeries, "Reading", 0, 0, day(2026, 3, 17)),
                                statisticsPreset(runningSeries, "Running", 1, 1, day(2026, 3, 5)),
                                statisticsPreset(later, "Today", 2, 2, today)};
    record(snapshot, readingSeries, day(2026, 3, 18), complete);
    record(snapshot, readingSeries, day(2026, 3, 19), partial);
    record(snapshot, runningSeries, day(2026, 3, 9), partial);
    const auto rows = m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 3), today);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].accessibilityLabel,
              "Reading, Monthly 50%, Recorded days 2/4, By completion 37.5%, Partial days 1");
    EXPECT_EQ(rows[1].accessibilityLabel,
              "Running, Monthly 6.3%, Recorded days 1/16, By completion 3.1%, Partial days 1");
    EXPECT_EQ(rows[2].accessibilityLabel, "Today, Monthly 0%, Recorded days 0/1, By completion 0%, Partial days 0");
    EXPECT_EQ(rows[2].reportingStart, today);
    EXPECT_EQ(rows[2].reportingEnd, today);

    // Exact halves such as 6.25 must go up, where rounding to even would give 6.2. The double
    // nearest 0.15 is slightly below it, so formatting it directly to one decimal gives 0.1 and
    // not the expected 0.2. A zero decimal is dropped, also after a carry, as when 99.95 becomes
    // 100%.
    const std::pair<double, const char*> texts[] = {
        {50, "50%"},
        {100, "100%"},
        {200.0 / 3, "66.7%"},
        {6.25, "6.3%"},
        {3.125, "3.1%"},
        {0, "0%"},
        {0.05, "0.1%"},
        {0.15, "0.2%"},
        {12.5, "12.5%"},
        {99.95, "100%"},
        {1.0 / 80 * 100, "1.3%"},
        {3.0 / 80 * 100, "3.8%"},
        {1.0 / 400 * 100, "0.3%"},
        {2.0 / 3 * 100, "66.7%"},
        {1.0 / 3 * 100, "33.3%"},
    };
    for (const auto& [value, text] : texts) {
        EXPECT_EQ(StatisticsPresentation::statisticsPercentageText(value), text) << value;
    }
}

// Current activities precede ended ones even when their order is larger: First and Second have
// order 1 and still come before ended series with order 0.
TEST_F(StatisticsPresentationTests, RowsListCurrentActivitiesFirstThenByOrderAndIdentifierText) {
    // The two presets with these ids share order and historical order, so only the id text
    // decides: "0A" sorts before "A0". They are added to the snapshot the other way round, so
    // keeping the input order would fail.
    const Uuid first = statisticsUuid("0A000000-0000-4000-8000-000000000000");
    const Uuid second = statisticsUuid("A0000000-0000-4000-8000-000000000000");
    ActivityRecordingSnapshot snapshot;
    snapshot.activityPresets = {statisticsPreset(second, "Second", 1, 2, day(2026, 3, 1)),
                                statisticsPreset(first, "First", 1, 2, day(2026, 3, 1)),
                                statisticsPreset(readingSeries, "Zero", 0, 9, day(2026, 3, 1))};
    // Also listed against the expected order. Both have order 0, so the decision falls to the
    // later keys, and historical order and id text alike put "Ended early" first.
    snapshot.endedActivitySeries = {ended(cycling, "Ended late", 0, 1, day(2026, 1, 1), day(2026, 3, 2)),
                                    ended(swimming, "Ended early", 0, 0, day(2026, 1, 1), day(2026, 3, 2))};
    // Ended series without history get no row, so each needs a record inside the month to appear
    // in the list.
    record(snapshot, cycling, day(2026, 3, 1), complete);
    record(snapshot, swimming, day(2026, 3, 1), complete);
    std::vector<std::string> names;
    for (const auto& row : m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 3), today)) {
        names.push_back(row.activityName);
    }
    EXPECT_THAT(names, ElementsAre("Zero", "First", "Second", "Ended early", "Ended late"));
}

// A date that cannot be converted must be left out, not moved to a nearby real day or allowed to
// fail the whole read.
TEST_F(StatisticsPresentationTests, DatesTheCalendarDoesNotHaveOnlyShrinkTheFigures) {
    ActivityRecordingSnapshot snapshot;
    // The activity starting on 30 February gets a row in neither mode, since there is no first day
    // to count from.
    snapshot.activityPresets = {statisticsPreset(readingSeries, "Reading", 0, 0, day(2026, 3, 1)),
                                statisticsPreset(runningSeries, "Impossible start", 1, 1, day(2026, 2, 30))};
    // Two ends that need care: one that does not exist, and one five days after today.
    snapshot.endedActivitySeries = {ended(swimming, "Impossible end", 2, 2, day(2026, 3, 2), day(2026, 2, 31)),
                                    ended(cycling, "Ends after today", 3, 3, day(2026, 3, 15), day(2026, 3, 25))};
    record(snapshot, readingSeries, day(2026, 3, 5), complete);
    // If 31 February rolled over to 3 March, Reading would show 2/20 where 1/20 is expected.
    record(snapshot, readingSeries, day(2026, 2, 31), complete);
    // Other days with the same numbers: before Christ, a leap month the calendar lacks, a year out of any range.
    record(snapshot, readingSeries, CalendarDate::make(2026, 3, 5, 0), complete);
    record(snapshot, readingSeries, CalendarDate::make(2026, 3, 5, std::nullopt, true), complete);
    // The cast makes the shift a 64-bit one; shifting a plain int by 40 would be undefined where
    // int has 32 bits.
    record(snapshot, readingSeries, CalendarDate::make(std::int64_t(1) << 40, 3, 5), complete);
    // The only record of the series whose end does not exist. In March it counts over the 2nd to
    // the 20th, 19 days, and gives 5.3%.
    record(snapshot, swimming, day(2026, 3, 4), complete);
    // The same record is 1 of 6 days in the monthly row (15 to 20 March) and 1 of 11 in the
    // all-time row (15 to 25 March).
    record(snapshot, cycling, day(2026, 3, 16), complete);

    // Monthly: an end the calendar lacks is ignored, and today bounds every interval.
    expectRows(m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 3), today),
               {{"Reading", day(2026, 3, 1), today,
                 "Reading, Monthly 5%, Recorded days 1/20, By completion 5%, Partial days 0"},
                {"Impossible end", day(2026, 3, 2), today,
                 "Impossible end, Ended, Monthly 5.3%, Recorded days 1/19, By completion 5.3%, Partial days 0"},
                {"Ends after today", day(2026, 3, 15), today,
                 "Ends after today, Ended, Monthly 16.7%, Recorded days 1/6, By completion 16.7%, Partial days 0"}});
    // All time: that end drops the series, and a deleted activity runs to its tracking end even past today.
    expectRows(m_statistics.lifetimeStatisticsRows(snapshot, today),
               {{"Reading", day(2026, 3, 1), today,
                 "Reading, All time 5%, Recorded days 1/20, By completion 5%, Partial days 0"},
                {"Ends after today", day(2026, 3, 15), day(2026, 3, 25),
                 "Ends after today, Ended, All time 9.1%, Recorded days 1/11, By completion 9.1%, Partial days 0"}});
    // Without a day for today there is nothing to count up to.
    EXPECT_TRUE(m_statistics.monthlyStatisticsRows(snapshot, gregorianMonth(2026, 3), day(2026, 3, 32)).empty());
}

// Only monthly mode looks at the month; the all-time heading stays the same even for month 13.
TEST_F(StatisticsPresentationTests, HeadingNamesTheGregorianMonthInMonthlyMode) {
    EXPECT_EQ(m_statistics.statisticsHeading(StatisticsMode::monthly, gregorianMonth(2025, 12)),
              "Dec, beautifully recorded.");
    EXPECT_EQ(m_statistics.statisticsHeading(StatisticsMode::lifetime, gregorianMonth(2025, 12)),
              "Every little effort adds up.");
    EXPECT_EQ(m_statistics.statisticsHeading(StatisticsMode::lifetime, gregorianMonth(2026, 13)),
              "Every little effort adds up.");
    // A month the calendar lacks falls back to its own number, and past 12 to its title.
    EXPECT_EQ(m_statistics.statisticsHeading(StatisticsMode::monthly, YearMonth{std::nullopt, 2026, 4, true}),
              "Apr, beautifully recorded.");
    // With no month name for 13, the heading shows year and number instead of failing.
    EXPECT_EQ(m_statistics.statisticsHeading(StatisticsMode::monthly, gregorianMonth(2026, 13)),
              "2026-13, beautifully recorded.");
}

// The flag chooses the short form. Numbers outside 1 to 12 come back as plain digits, including
// zero and negative ones, so a bad month must not index past the names.
TEST(StatisticsMonthNameTests, NamesGregorianMonthsInEnglish) {
    EXPECT_EQ(StatisticsPresentation::monthName(9, true), "Sep");
    EXPECT_EQ(StatisticsPresentation::monthName(9, false), "September");
    EXPECT_EQ(StatisticsPresentation::monthName(1, true), "Jan");
    EXPECT_EQ(StatisticsPresentation::monthName(12, false), "December");
    EXPECT_EQ(StatisticsPresentation::monthName(13, true), "13");
    EXPECT_EQ(StatisticsPresentation::monthName(0, true), "0");
    EXPECT_EQ(StatisticsPresentation::monthName(-1, false), "-1");
}

// Keeps the cells' order, so a comparison also checks that the months run from January to
// December.
std::vector<std::string> accessibilityLabels(const VisibleStatisticsPicker& picker) {
    std::vector<std::string> labels;
    for (const auto& cell : picker.monthChoices) {
        labels.push_back(cell.accessibilityLabel);
    }
    return labels;
}

// Returns a list and not one month, so a test can tell no selection from one and from several.
std::vector<std::int64_t> selectedMonths(const VisibleStatisticsPicker& picker) {
    std::vector<std::int64_t> months;
    for (const auto& cell : picker.monthChoices) {
        if (cell.isSelected) {
            months.push_back(cell.month);
        }
    }
    return months;
}

// The filter is a plain function pointer, so callers can pass only lambdas without captures; their
// auto parameter is deduced from this type.
std::vector<std::int64_t> years(const VisibleStatisticsPicker& picker,
                                bool (*keep)(const VisibleStatisticsPickerYear&)) {
    std::vector<std::int64_t> result;
    for (const auto& cell : picker.yearChoices) {
        if (keep(cell)) {
            result.push_back(cell.year);
        }
    }
    return result;
}

// The displayed year and the selected month are separate inputs: turning to another year keeps the
// selection but shows no cell as selected.
TEST_F(StatisticsPresentationTests, PickerShowsTheMonthsOfTheDisplayedYearWithTheSelection) {
    // Both years are included, so 1977 and 2076 can still be displayed.
    const GregorianYearRange supported{1977, 2076};
    const auto december = gregorianMonth(2025, 12);
    // A closed picker gives no value at all, so there is no empty picker for a caller to draw.
    EXPECT_EQ(m_statistics.statisticsPicker({false, StatisticsPickerMode::month, 2025, 2020}, december, supported),
              std::nullopt);

    const auto opened =
        m_statistics.statisticsPicker({true, StatisticsPickerMode::month, 2025, 2020}, december, supported);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->mode, StatisticsPickerMode::month);
    // Names the month because the selection lies in the displayed year; for 2024 below the header
    // is the bare year.
    EXPECT_EQ(opened->headerLabel, "Dec 2025");
    EXPECT_EQ(opened->displayedYear, 2025);
    // The block starts at the year given in the state and spans 20 years, both ends included.
    EXPECT_EQ(opened->yearBlock, (GregorianYearRange{2020, 2039}));
    ASSERT_EQ(opened->monthChoices.size(), 12u);
    // The cells are indexed from zero, so index 8 is the ninth month.
    EXPECT_EQ(opened->monthChoices[8].label, "Sep");
    EXPECT_THAT(selectedMonths(*opened), ElementsAre(12));
    EXPECT_EQ(opened->monthChoices[11].accessibilityLabel, "Dec 2025");
    EXPECT_TRUE(opened->yearChoices.empty());
    EXPECT_TRUE(opened->canNavigatePrevious);
    EXPECT_TRUE(opened->canNavigateNext);

    const auto previousYear =
        m_statistics.statisticsPicker({true, StatisticsPickerMode::month, 2024, 2020}, december, supported);
    ASSERT_TRUE(previousYear);
    EXPECT_EQ(previousYear->headerLabel, "2024");
    EXPECT_TRUE(selectedMonths(*previousYear).empty());
    EXPECT_THAT(accessibilityLabels(*previousYear),
                ElementsAre("Jan 2024", "Feb 2024", "Mar 2024", "Apr 2024", "May 2024", "Jun 2024", "Jul 2024",
                            "Aug 2024", "Sep 2024", "Oct 2024", "Nov 2024", "Dec 2024"));

    // The arrows stop at the ends of the supported years; without them nothing moves.
    const struct {
        std::int64_t displayedYear;
        std::optional<GregorianYearRange> range;
        bool previous;
        bool next;
    } edges[] = {
        {1977, supported, false, true}, {1978, supported, true, true},      {2076, supported, true, false},
        {2075, supported, true, true},  {2025, std::nullopt, false, false},
    };
    // Moving is allowed only if the neighbouring year is supported: at 1977 the previous arrow is
    // off, at 1978 it is on.
    for (const auto& edge : edges) {
        // The remainder gives the start of the 20-year block: 1977 - 17 = 1960 and 2076 - 16 =
        // 2060.
        const auto picker = m_statistics.statisticsPicker(
            {true, StatisticsPickerMode::month, edge.displayedYear, edge.displayedYear - edge.displayedYear % 20},
            december, edge.range);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->canNavigatePrevious, edge.previous) << edge.displayedYear;
        EXPECT_EQ(picker->canNavigateNext, edge.next) << edge.displayedYear;
    }
}

// The page always lists 20 years and marks the unsupported ones instead of leaving them out, so
// its size does not change at the edges of the range.
TEST_F(StatisticsPresentationTests, PickerYearPageShowsTwentyYearsWithTheSupportedOnes) {
    const GregorianYearRange supported{1977, 2076};
    const auto december = gregorianMonth(2025, 12);
    const auto page =
        m_statistics.statisticsPicker({true, StatisticsPickerMode::year, 2025, 2020}, december, supported);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->headerLabel, "2020-2039年");
    EXPECT_TRUE(page->monthChoices.empty());
    ASSERT_EQ(page->yearChoices.size(), 20u);
    EXPECT_EQ(page->yearChoices.front().year, 2020);
    EXPECT_EQ(page->yearChoices.front().label, "2020");
    EXPECT_EQ(page->yearChoices.back().year, 2039);
    EXPECT_THAT(years(*page, [](const auto& cell) { return cell.isSelected; }), ElementsAre(2025));
    EXPECT_EQ(years(*page, [](const auto& cell) { return cell.isSupported; }).size(), 20u);

    // The arrows follow whole blocks. Before 1960 lies 1940 to 1959, entirely below 1977, so there
    // is no way back; after 2060 comes 2080, beyond 2076, so there is no way on.
    const struct {
        std::int64_t blockStart;
        std::vector<std::int64_t> unsupported;
        bool previous;
        bool next;
    } blocks[] = {
        {1960,
         {1960, 1961, 1962, 1963, 1964, 1965, 1966, 1967, 1968, 1969, 1970, 1971, 1972, 1973, 1974, 1975, 1976},
         false,
         true},
        {1980, {}, true, true},
        {2040, {}, true, true},
        {2060, {2077, 2078, 2079}, true, false},
    };
    for (const auto& block : blocks) {
        // Only the block start changes while the displayed year stays 2025, so the page must
        // follow the block.
        const auto picker = m_statistics.statisticsPicker({true, StatisticsPickerMode::year, 2025, block.blockStart},
                                                          december, supported);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->headerLabel,
                  std::to_string(block.blockStart) + "-" + std::to_string(block.blockStart + 19) + "年");
        // Takes the expected years from a vector known only at run time, and also matches when
        // both lists are empty, as for 1980 and 2040.
        EXPECT_THAT(years(*picker, [](const auto& cell) { return !cell.isSupported; }),
                    ElementsAreArray(block.unsupported))
            << block.blockStart;
        // None of these blocks contains 2025, so no year may appear as selected.
        EXPECT_TRUE(years(*picker, [](const auto& cell) { return cell.isSelected; }).empty());
        EXPECT_EQ(picker->canNavigatePrevious, block.previous) << block.blockStart;
        EXPECT_EQ(picker->canNavigateNext, block.next) << block.blockStart;
    }

    // Without a supported range the page still opens, but no year counts as supported and both
    // arrows are off.
    const auto unsupported =
        m_statistics.statisticsPicker({true, StatisticsPickerMode::year, 2025, 2020}, december, std::nullopt);
    ASSERT_TRUE(unsupported);
    EXPECT_TRUE(years(*unsupported, [](const auto& cell) { return cell.isSupported; }).empty());
    EXPECT_FALSE(unsupported->canNavigatePrevious);
    EXPECT_FALSE(unsupported->canNavigateNext);
}

// The Chinese calendar's eleventh month of 2025 runs from 20 December 2025 to 18 January 2026; its middle falls in
// January.
TEST(StatisticsChineseCalendarTests, CountsChineseDaysWhilePickerAndHeadingSpeakGregorian) {
    const auto months = monthPresentation("chinese");
    const StatisticsPresentation statistics(months);
    const Calendar& chinese = months.calendar();
    const Calendar gregorian = Calendar::gregorian("en_US", zone, 1);
    // Takes Gregorian numbers and gives the Chinese date of the same day, by way of the instant at
    // which that day is represented. The last argument keeps the era, which the month and the rows
    // are then compared with.
    const auto chineseDay = [&](std::int64_t year, std::int64_t month, std::int64_t dayOfMonth) {
        return *CalendarDate::from(*day(year, month, dayOfMonth).representedDate(gregorian), chinese, true);
    };
    // 10 January is the 22nd day of the month that began on 20 December. The assertions below make
    // sure of this first, since the later figures depend on it.
    const auto eleventh = chineseDay(2026, 1, 10).yearMonth();
    ASSERT_EQ(eleventh.month, 11);
    ASSERT_TRUE(eleventh.era);
    const auto chineseToday = chineseDay(2026, 1, 10);

    // The displayed year is 2026 because the month is assigned to January, where its middle falls,
    // although it starts in December 2025.
    const auto picker = statistics.statisticsPicker({true, StatisticsPickerMode::month, 2026, 2020}, eleventh,
                                                    months.supportedGregorianYearRange(chineseToday));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->headerLabel, "Jan 2026");
    EXPECT_THAT(selectedMonths(*picker), ElementsAre(1));
    EXPECT_EQ(picker->monthChoices[0].accessibilityLabel, "Jan 2026");
    EXPECT_EQ(statistics.statisticsHeading(StatisticsMode::monthly, eleventh), "Jan, beautifully recorded.");

    ActivityRecordingSnapshot snapshot;
    // Tracking starts before the eleventh month, so the monthly row begins at that month's first
    // day while the all-time one begins here.
    snapshot.activityPresets = {statisticsPreset(readingSeries, "Reading", 0, 0, chineseDay(2025, 12, 1))};
    record(snapshot, readingSeries, chineseDay(2025, 12, 19), complete); // the tenth month
    record(snapshot, readingSeries, chineseDay(2025, 12, 20), complete);
    record(snapshot, readingSeries, chineseDay(2026, 1, 1), partial);
    record(snapshot, readingSeries, chineseDay(2026, 1, 10), complete);
    record(snapshot, readingSeries, chineseDay(2026, 1, 11), complete); // after today
    // Three of the five records lie between the month's first day and today, one of them partial:
    // 3/22 is 13.6% and 2.5/22 is 11.4%.
    const auto rows = statistics.monthlyStatisticsRows(snapshot, eleventh, chineseToday);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].reportingStart, (CalendarDate{eleventh.era, eleventh.year, 11, 1, false}));
    EXPECT_EQ(rows[0].reportingEnd, chineseToday);
    EXPECT_EQ(rows[0].accessibilityLabel,
              "Reading, Monthly 13.6%, Recorded days 3/22, By completion 11.4%, Partial days 1");
    // All time adds the record of 19 December but still not the one after today, hence 4. From 1
    // December to 10 January there are 31 + 10 = 41 days.
    const auto summary = statistics.statisticsSummary(StatisticsMode::lifetime, snapshot, eleventh, chineseToday);
    EXPECT_EQ(summary.recordingDayCount, 4);
    EXPECT_EQ(summary.reportingDayCount, 41);
}

} // namespace StatisticsPresentationTests
