/*
 * Checks the month grid that CalendarMonthPresentation builds from a configured calendar, a
 * recording snapshot and a today: which dates fill its 42 cells, and each day's texts, flags,
 * activity lines and JSON form. Small builder functions make the calendars, activities, ended
 * series and days, and the tests compare the results with literal values or with a second path to
 * the same answer, such as a whole grid cut down afterwards. The titles and the month and year
 * choices used for picking a month are checked for several calendars too. The tests share only
 * constant identifiers, so they can run in any order.
 */
#include "Core/CalendarAnnotationPresentation.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Support/JsonExpectations.h"

#include <cstddef>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Pairs the calendar under test with an en_US Gregorian calendar in the same zone. That second
// calendar is why the expected titles stay English even when the locale is de_DE or fr_FR, while
// weekday labels follow the configured locale.
CalendarMonthPresentation presentation(const std::string& identifier, int firstWeekday,
                                       const std::string& locale = "en_US",
                                       const std::string& zone = "America/New_York") {
    Calendar calendar(identifier, locale, zone, firstWeekday);
    // Reads the zone back from the calendar just built, so both calendars share it. This has to
    // happen before the return statement moves that calendar away.
    Calendar presentationCalendar = Calendar::gregorian("en_US", calendar.timeZoneIdentifier(), 1);
    return CalendarMonthPresentation(std::move(calendar), std::move(presentationCalendar));
}

// The parse result is dereferenced without a check, so the text has to be a well-formed UUID.
Uuid uuid(const char* text) {
    return *Uuid::fromString(text);
}

// The first digits differ so that the order of identifiers is easy to read. retiredLow (F1) and
// retiredHigh (F2) share a display order in one test, where the lower identifier is expected
// first. No preset is ever made for stray, so its record must not produce a line.
const Uuid reading = uuid("AAAAAAAA-0000-4000-8000-000000000001");
const Uuid running = uuid("BBBBBBBB-0000-4000-8000-000000000002");
const Uuid writing = uuid("CCCCCCCC-0000-4000-8000-000000000003");
const Uuid stray = uuid("DDDDDDDD-0000-4000-8000-000000000004");
const Uuid retiredSameOrder = uuid("EEEEEEEE-0000-4000-8000-000000000005");
const Uuid retiredHigh = uuid("F2000000-0000-4000-8000-000000000006");
const Uuid retiredLow = uuid("F1000000-0000-4000-8000-000000000007");

// The order goes into two neighbouring fields, so within a preset the two never disagree.
VisibleActivityPreset preset(const Uuid& id, const char* name, const char* color, std::int64_t order) {
    return VisibleActivityPreset{id, name, color, order, order, CalendarDate::make(2025, 1, 1)};
}

// The colour #111111 is used by no preset, so a line with that colour can only have come from an
// ended series and not from a current activity.
VisibleHistorySnapshot history(const Uuid& id, const char* name, std::int64_t order, const CalendarDate& date,
                               CompletionLevel level) {
    return VisibleHistorySnapshot{
        id, name, "#111111", order, order, CalendarDate::make(2025, 1, 1), CalendarDate::make(2026, 2, 1), date, level};
}

// Reduces lines to their identifiers and keeps their sequence, so that a matcher such as
// ElementsAre checks the display order as well as the set.
std::vector<std::string> identifiers(const std::vector<VisibleActivityLine>& lines) {
    std::vector<std::string> result;
    for (const auto& line : lines) {
        result.push_back(line.activitySeriesID.uuidString());
    }
    return result;
}

// Builds a day by hand, without a grid, for the tests of cutting and overflow texts. The date,
// label and identifier all describe 2 March 2026 and must stay in step, because the expected
// overflow texts name that day. The activity identifiers are random, so two calls never give equal
// days; compare only with copies of the same one.
VisibleCalendarDay dayWithLines(std::size_t count) {
    VisibleCalendarDay day;
    day.date = CalendarDate::make(2026, 3, 2);
    day.accessibilityLabel = "Monday, Mar 2, 2026";
    day.accessibilityIdentifier = "calendar-day:none:2026:3:2:ordinary";
    for (std::size_t index = 0; index < count; ++index) {
        day.activityLines.push_back(VisibleActivityLine::make(Uuid::random(), "Activity " + std::to_string(index),
                                                              "#9B8ED0", CompletionLevel::complete, day.date,
                                                              day.accessibilityLabel));
    }
    return day;
}

// One grid to build and what its first cell must show. leadIn is the number of cells before the
// first day of the month. A YearMonth is written as era, year, month and leap flag, and a
// CalendarDate as year, month, day and then era.
struct GridCase {
    const char* identifier;
    int firstWeekday;
    YearMonth month;
    std::size_t leadIn;
    CalendarDate firstDay;
    const char* firstWeekdayLabel;
    const char* firstDayTitle;
};

// Alignment, the day texts and flags, for several calendars and first weekdays.
TEST(CalendarMonthPresentationTests, GridAlignsSixWeeksToTheFirstWeekday) {
    // 1 March 2026 is a Sunday, so weeks starting on Sunday need no lead-in, weeks starting on
    // Monday need six days (23 to 28 February) and weeks starting on Saturday need one. The
    // Chinese title of 16 February 2026 ends in 2025, because the twelfth month still belongs to
    // the Chinese year that began in 2025.
    const GridCase cases[] = {
        {"gregorian",
         1,
         {std::nullopt, 2026, 3, false},
         0,
         CalendarDate::make(2026, 3, 1),
         "Sun",
         "Sunday, Mar 1, 2026"},
        {"gregorian",
         2,
         {std::nullopt, 2026, 3, false},
         6,
         CalendarDate::make(2026, 2, 23),
         "Mon",
         "Monday, Feb 23, 2026"},
        {"gregorian",
         7,
         {std::nullopt, 2026, 3, false},
         1,
         CalendarDate::make(2026, 2, 28),
         "Sat",
         "Saturday, Feb 28, 2026"},
        {"chinese", 2, {78, 43, 1, false}, 1, CalendarDate::make(42, 12, 29, 78), "Mon", "Monday, Mo12 29, 2025"},
        {"chinese", 1, {78, 42, 6, true}, 5, CalendarDate::make(42, 6, 26, 78), "Sun", "Sunday, Mo6 26, 2025"},
        {"japanese", 1, {236, 8, 3, false}, 0, CalendarDate::make(8, 3, 1, 236), "Sun", "Sunday, Mar 1, 8 Reiwa"},
    };
    for (const auto& gridCase : cases) {
        SCOPED_TRACE(std::string(gridCase.identifier) + " first weekday " + std::to_string(gridCase.firstWeekday));
        const auto monthPresentation = presentation(gridCase.identifier, gridCase.firstWeekday);
        const auto& calendar = monthPresentation.calendar();
        const auto month = monthPresentation.calendarMonth(gridCase.month, {}, CalendarDate::make(1, 1, 1));

        EXPECT_EQ(month.yearMonth, gridCase.month);
        ASSERT_EQ(month.days.size(), 42u);
        ASSERT_EQ(month.weekdayLabels.size(), 7u);
        EXPECT_EQ(month.weekdayLabels.front(), gridCase.firstWeekdayLabel);
        EXPECT_EQ(month.days.front().date, gridCase.firstDay);
        EXPECT_EQ(month.days.front().accessibilityLabel, std::string(gridCase.firstDayTitle));

        const auto gridStart = *month.days.front().date.representedDate(calendar);
        // The interval's end is taken as the start of the next month, so March gives 31. A grid
        // with six lead-in days then has its month in cells 6 to 36.
        const auto monthLength = *calendar.daysBetween(gridCase.month.representedInterval(calendar)->start,
                                                       gridCase.month.representedInterval(calendar)->end);
        for (std::size_t index = 0; index < month.days.size(); ++index) {
            const auto& day = month.days[index];
            SCOPED_TRACE(day.accessibilityIdentifier);
            const auto start = day.date.representedDate(calendar);
            ASSERT_TRUE(start);
            // Distance from the first cell must equal the index, which rules out a skipped,
            // repeated or misplaced day anywhere in the grid.
            EXPECT_EQ(calendar.daysBetween(gridStart, *start), static_cast<std::int64_t>(index));
            // Weekdays run from 1 for Sunday to 7 for Saturday, and the formula wraps around after
            // 7. With first weekday 7, cell 0 gives 6 % 7 + 1 = 7 and cell 1 gives 7 % 7 + 1 = 1.
            EXPECT_EQ(calendar.weekday(*start), (gridCase.firstWeekday - 1 + static_cast<int>(index)) % 7 + 1);
            // Days carry an era exactly when the requested month does: none for the Gregorian
            // cases, one for the Chinese and Japanese ones. This also holds for lead-in and
            // trailing days.
            EXPECT_EQ(day.date.era.has_value(), gridCase.month.era.has_value());
            EXPECT_EQ(day.dayLabel, std::to_string(day.date.day));
            EXPECT_EQ(day.accessibilityLabel, monthPresentation.localizedDateTitle(day.date));
            EXPECT_EQ(day.accessibilityIdentifier, "calendar-day:" + day.date.persistenceValue());
            const bool inMonth = index >= gridCase.leadIn && index < gridCase.leadIn + monthLength;
            EXPECT_EQ(day.isInSelectedMonth, inMonth);
            // The flag must agree with the date itself. In the leap month case this also tells the
            // ordinary sixth month in the lead-in from the leap sixth month.
            EXPECT_EQ(day.date.yearMonth() == gridCase.month, inMonth);
            if (inMonth) {
                EXPECT_EQ(day.date.day, static_cast<std::int64_t>(index - gridCase.leadIn + 1));
            }
            EXPECT_FALSE(day.isToday);
            EXPECT_FALSE(day.canOpenDateInspector); // today lies far in the past
            EXPECT_TRUE(day.activityLines.empty());
            EXPECT_EQ(day.hiddenActivityLineCount, 0);
            // A grid built with the default settings carries every line and cuts nothing, so the
            // overflow texts stay unset until a day is presented.
            EXPECT_FALSE(day.overflowLabel || day.overflowAccessibilityLabel || day.overflowAccessibilityIdentifier);
        }
    }
}

// In Santiago the clocks skip from midnight to one on 6 September 2026: the day still starts, once.
TEST(CalendarMonthPresentationTests, GridCountsWholeDaysAcrossAMissingMidnight) {
    // The Chinese calendar runs through the same gap, because its days start at the same local
    // midnights as the Gregorian ones.
    for (const char* identifier : {"gregorian", "chinese"}) {
        const auto monthPresentation = presentation(identifier, 1, "en_US", "America/Santiago");
        const auto& calendar = monthPresentation.calendar();
        // Names 6 September in the Gregorian calendar, turns it into an instant and reads that
        // instant in the configured calendar. keepsEra decides whether the result has an era, so
        // that it can equal the dates in the grid.
        const auto selected = CalendarDate::from(
            *CalendarDate::make(2026, 9, 6).representedDate(monthPresentation.presentationCalendar()), calendar,
            CalendarMonthPresentation::keepsEra(calendar));
        ASSERT_TRUE(selected);
        const auto month = monthPresentation.calendarMonth(selected->yearMonth(), {}, *selected);
        ASSERT_EQ(month.days.size(), 42u);
        for (std::size_t index = 1; index < month.days.size(); ++index) {
            // The day after the gap starts only 23 hours later, since 6 September runs from one
            // o'clock to midnight. A repeated day would give 0 hours and a skipped one about 47 or
            // 48, so the range of 23 to 25 catches both while allowing a clock change either way.
            const auto hours = month.days[index].date.representedDate(calendar)->secondsSince(
                                   *month.days[index - 1].date.representedDate(calendar)) /
                               3600;
            EXPECT_TRUE(hours >= 23 && hours <= 25) << identifier << " " << month.days[index].accessibilityIdentifier;
        }
        const auto today = std::find_if(month.days.begin(), month.days.end(),
                                        [](const VisibleCalendarDay& day) { return day.isToday; });
        // Must come before the iterator is used: if no cell were marked as today, the lines below
        // would dereference the end.
        ASSERT_NE(today, month.days.end());
        EXPECT_TRUE(today->canOpenDateInspector);
        // Today is the last day that opens. In the Gregorian grid 7 September lies in the same
        // month, so it is closed for being later than today, not for belonging to another month.
        EXPECT_FALSE(std::next(today)->canOpenDateInspector);
    }
}

// February 2026 starts on a Sunday and has 28 days, so there is no lead-in and the last two rows
// come from March. The grid keeps its 42 cells even though four rows would hold the month.
TEST(CalendarMonthPresentationTests, FebruaryStartingOnSundayFillsFourRowsAndTwoOfMarch) {
    const auto month =
        presentation("gregorian", 1).calendarMonth({std::nullopt, 2026, 2, false}, {}, CalendarDate::make(2026, 3, 10));
    ASSERT_EQ(month.days.size(), 42u);
    EXPECT_EQ(month.monthTitle, "Feb 2026");
    for (std::size_t index = 0; index < 42; ++index) {
        const auto& day = month.days[index];
        // Cell 28 gives 28 - 27 = 1 March and cell 41 gives 14 March.
        const auto expected = index < 28 ? CalendarDate::make(2026, 2, static_cast<std::int64_t>(index) + 1)
                                         : CalendarDate::make(2026, 3, static_cast<std::int64_t>(index) - 27);
        EXPECT_EQ(day.date, expected);
        EXPECT_EQ(day.isInSelectedMonth, index < 28);
        // Today is 10 March, so the cells for 1 to 10 March are not in the future, yet they stay
        // closed because they belong to another month.
        EXPECT_EQ(day.canOpenDateInspector, index < 28);
    }
    EXPECT_EQ(nlohmann::json(month)["days"].size(), 42u);
}

TEST(CalendarMonthPresentationTests, TodayDecidesWhichDaysOpenTheInspector) {
    const auto monthPresentation = presentation("gregorian", 7);
    const YearMonth march{std::nullopt, 2026, 3, false};

    const auto month = monthPresentation.calendarMonth(march, {}, CalendarDate::make(2026, 3, 10));
    for (const auto& day : month.days) {
        SCOPED_TRACE(day.accessibilityIdentifier);
        // Both conditions are needed. Cell 0 is 28 February and the trailing cells are early
        // April, where the day number alone would wrongly pass for 1 to 10 April.
        const bool upToToday = day.isInSelectedMonth && day.date.day <= 10;
        EXPECT_EQ(day.canOpenDateInspector, upToToday);
        EXPECT_EQ(day.isToday, day.date == CalendarDate::make(2026, 3, 10));
    }

    // Today on the lead-in day: marked as today, but a day of another month never opens the inspector.
    const auto early = monthPresentation.calendarMonth(march, {}, CalendarDate::make(2026, 2, 28));
    EXPECT_TRUE(early.days.front().isToday);
    EXPECT_FALSE(early.days.front().isInSelectedMonth);
    for (const auto& day : early.days) {
        EXPECT_FALSE(day.canOpenDateInspector) << day.accessibilityIdentifier;
    }

    // A today the calendar does not have compares with nothing.
    const auto impossible = monthPresentation.calendarMonth(march, {}, CalendarDate::make(2026, 2, 30));
    for (const auto& day : impossible.days) {
        EXPECT_FALSE(day.canOpenDateInspector) << day.accessibilityIdentifier;
    }
}

// Current activities take their lines from the records, ended series from the history snapshots,
// and both are merged by display order. For equal orders the test expects the ended series before
// the current activity (both 1), and the lower identifier first among two ended series (both 5),
// although the snapshot lists the higher one first.
TEST(CalendarMonthPresentationTests, LinesOfCurrentActivitiesAndHistoryInDisplayOrder) {
    const auto march2 = CalendarDate::make(2026, 3, 2);
    ActivityRecordingSnapshot snapshot;
    // Array order differs from display order on purpose.
    snapshot.activityPresets = {preset(writing, "Writing", "#C884A8", 2), preset(running, "Running", "#E4B96B", 1),
                                preset(reading, "Reading", "#9B8ED0", 0)};
    snapshot.activityRecords = {
        {running, march2, CompletionLevel::complete},
        {reading, march2, CompletionLevel::partial},
        {reading, march2, CompletionLevel::complete}, // a later duplicate is ignored
        {stray, march2, CompletionLevel::complete},   // no current activity: no line
        {writing, CalendarDate::make(2026, 3, 3), CompletionLevel::complete},
        {reading, CalendarDate::make(2026, 2, 28), CompletionLevel::complete}, // lead-in day: no line
        {reading, CalendarDate::make(2025, 3, 2), CompletionLevel::complete},  // same numbers, other year
    };
    // The April entry falls on a trailing cell of this grid, which runs from 28 February to 10
    // April. It must give no line, just like the record on the lead-in day.
    snapshot.historySnapshots = {
        history(retiredHigh, "Old high", 5, march2, CompletionLevel::partial),
        history(retiredSameOrder, "Old", 1, march2, CompletionLevel::complete),
        history(retiredLow, "Old low", 5, march2, CompletionLevel::complete),
        history(retiredLow, "Old low", 5, CalendarDate::make(2026, 4, 2), CompletionLevel::complete),
    };

    const auto month = presentation("gregorian", 7)
                           .calendarMonth({std::nullopt, 2026, 3, false}, snapshot, CalendarDate::make(2026, 3, 10));
    ASSERT_EQ(month.days.size(), 42u);
    // The grid starts on Saturday 28 February, so cell 1 is 1 March, cell 2 is 2 March and cell 3
    // is 3 March.
    const auto& day = month.days[2];
    ASSERT_EQ(day.date, march2);
    EXPECT_THAT(identifiers(day.activityLines),
                ElementsAre(reading.uuidString(), retiredSameOrder.uuidString(), running.uuidString(),
                            retiredLow.uuidString(), retiredHigh.uuidString()));
    EXPECT_TRUE(day.showsActivityLines());

    // The first line is Reading at partial, which shows that the first record of the day won over
    // the complete duplicate after it. Partial draws half the length and reads as 50%, complete
    // the full length and 100%.
    const auto& partial = day.activityLines[0];
    EXPECT_EQ(partial.activityName, "Reading");
    EXPECT_EQ(partial.colorHex, "#9B8ED0");
    EXPECT_EQ(partial.completionLevel, CompletionLevel::partial);
    EXPECT_EQ(partial.lengthFraction, 0.5);
    EXPECT_EQ(partial.accessibilityLabel, "Monday, Mar 2, 2026, Reading, Partially complete, 50%");
    EXPECT_EQ(partial.accessibilityIdentifier, "activity-line:" + reading.uuidString() + ":none:2026:3:2:ordinary");

    // No preset has this identifier, so the name and colour can only come from the history
    // snapshot itself.
    const auto& frozen = day.activityLines[1];
    EXPECT_EQ(frozen.activityName, "Old");
    EXPECT_EQ(frozen.colorHex, "#111111");
    EXPECT_EQ(frozen.lengthFraction, 1.0);
    EXPECT_EQ(frozen.accessibilityLabel, "Monday, Mar 2, 2026, Old, Complete, 100%");
    EXPECT_EQ(frozen.accessibilityIdentifier,
              "activity-line:" + retiredSameOrder.uuidString() + ":none:2026:3:2:ordinary");

    EXPECT_THAT(identifiers(month.days[3].activityLines), ElementsAre(writing.uuidString()));
    EXPECT_TRUE(month.days[0].activityLines.empty()); // 28 February
    for (const auto& other : month.days) {
        if (other.date != march2 && other.date != CalendarDate::make(2026, 3, 3)) {
            EXPECT_FALSE(other.showsActivityLines()) << other.accessibilityIdentifier;
        }
    }
}

// Every line is the line VisibleActivityLine::make gives for its record on its day, whichever activity, level and day
// came before it in the grid; a grid read through the month index is the grid read from the whole snapshot.
TEST(CalendarMonthPresentationTests, EveryLineIsTheLineOfItsRecordOnItsDay) {
    ActivityRecordingSnapshot snapshot;
    snapshot.activityPresets = {preset(reading, "Reading", "#9B8ED0", 0), preset(running, "Running", "#E4B96B", 1),
                                preset(writing, "Writing", "#C884A8", 2)};
    std::vector<VisibleActivityRecord> records;
    // What one line should show, kept apart from the record it comes from. The name and colour
    // pointers refer to strings inside the snapshot's presets, so the presets must not change
    // while the expectations are in use; the loop below appends to the history only.
    struct Expected {
        Uuid id;
        const char* name;
        const char* color;
        CompletionLevel level;
    };
    // By day of March.
    std::map<std::int64_t, std::vector<Expected>> expected;
    for (std::int64_t day = 1; day <= 31; ++day) {
        const auto date = CalendarDate::make(2026, 3, day);
        // Each activity on its own days, at a level that changes from day to day and differs between activities.
        for (std::size_t position = 0; position < snapshot.activityPresets.size(); ++position) {
            const auto& activity = snapshot.activityPresets[position];
            // Leaves each activity out on every fourth day, at most one activity a day: Writing on
            // day 2, Running on day 3, Reading on day 4, none on day 5.
            if ((day + static_cast<std::int64_t>(position)) % 4 == 0) {
                continue;
            }
            // A partial level falls on a different activity from one day to the next. On day 1 the
            // sums are 1, 2 and 3, so only Writing is partial; on day 2 it is Running.
            const auto level = (day + static_cast<std::int64_t>(position)) % 3 == 0 ? CompletionLevel::partial
                                                                                    : CompletionLevel::complete;
            records.push_back({activity.id, date, level});
            expected[day].push_back({activity.id, activity.name.c_str(), activity.colorHex.c_str(), level});
        }
        if (day % 5 == 0) {
            // An ended series between the first and the second activity.
            const auto level = day % 2 == 0 ? CompletionLevel::partial : CompletionLevel::complete;
            snapshot.historySnapshots.push_back(history(retiredLow, "Old low", 1, date, level));
            auto& lines = expected[day];
            // The ended series has order 1, so it belongs after Reading (order 0) and before
            // Running (also 1). On day 20 Reading is left out, so the series goes to the very
            // front instead. The check for an empty list comes first because front() needs an
            // element.
            lines.insert(lines.begin() + (lines.empty() || lines.front().id != reading ? 0 : 1),
                         {retiredLow, "Old low", "#111111", level});
            // The same series ended again under another name, after the last activity.
            snapshot.historySnapshots.push_back(history(retiredLow, "Renamed", 3, date, level));
            lines.push_back({retiredLow, "Renamed", "#111111", level});
        }
    }
    snapshot.activityRecords = records;

    const auto monthPresentation = presentation("gregorian", 1);
    const YearMonth march{std::nullopt, 2026, 3, false};
    const auto today = CalendarDate::make(2026, 3, 31);
    const auto month = monthPresentation.calendarMonth(march, snapshot, today);
    std::size_t lineCount = 0;
    for (const auto& day : month.days) {
        SCOPED_TRACE(day.accessibilityIdentifier);
        std::vector<VisibleActivityLine> lines;
        // The expectations are keyed by day number alone, so without this check the trailing cell
        // for 1 April would be compared with the lines of 1 March.
        if (day.isInSelectedMonth) {
            for (const auto& line : expected[day.date.day]) {
                lines.push_back(VisibleActivityLine::make(line.id, line.name, line.color, line.level, day.date,
                                                          day.accessibilityLabel));
            }
        }
        EXPECT_EQ(day.activityLines, lines);
        lineCount += day.activityLines.size();
    }
    // Guards against a comparison of empty lists that would pass for nothing. The loop above sets
    // up 82 lines: 93 for three activities on 31 days, less 23 left out, plus 12 from the history.
    EXPECT_GT(lineCount, 60u);

    // The index is built from the same snapshot that is passed beside it and is handed over by
    // pointer, so it has to stay alive for the call.
    const CalendarMonthRecordIndex recordIndex(snapshot);
    EXPECT_EQ(monthPresentation.calendarMonth(march, snapshot, today, &recordIndex), month);
}

// The two records differ from a near match by the leap flag alone. The ordinary 6-28 even appears
// in this grid, as a lead-in cell, since the grid starts at the ordinary 6-26; it still gives no
// line because it is outside the month.
TEST(CalendarMonthPresentationTests, LeapMonthLinesStayApartFromTheOrdinaryMonth) {
    ActivityRecordingSnapshot snapshot;
    snapshot.activityPresets = {preset(reading, "Reading", "#9B8ED0", 0)};
    snapshot.activityRecords = {{reading, CalendarDate::make(42, 6, 2, 78, true), CompletionLevel::complete},
                                {reading, CalendarDate::make(42, 6, 28, 78, false), CompletionLevel::complete}};
    const auto month =
        presentation("chinese", 1).calendarMonth({78, 42, 6, true}, snapshot, CalendarDate::make(43, 1, 1, 78));
    for (const auto& day : month.days) {
        const bool recorded = day.date == CalendarDate::make(42, 6, 2, 78, true);
        EXPECT_EQ(day.activityLines.size(), recorded ? 1u : 0u) << day.accessibilityIdentifier;
        EXPECT_EQ(day.canOpenDateInspector, day.isInSelectedMonth) << day.accessibilityIdentifier;
    }
    // Five lead-in days come first, so cell 5 is the first of the leap month. The identifier ends
    // in leap, which keeps it apart from the ordinary 6-1.
    EXPECT_EQ(month.days[5].accessibilityIdentifier, "calendar-day:78:42:6:1:leap");
    EXPECT_EQ(month.monthTitle, "Aug 2025");
}

// The annotation names the civil date shown, also where the zone runs far ahead of Shanghai.
TEST(CalendarMonthPresentationTests, DaysAreAnnotatedByTheirCivilDateInTheConfiguredZone) {
    // Midnight of 1 March in Kiritimati, at UTC+14, is still 18:00 on 28 February in Shanghai. An
    // annotation worked out from the instant in Shanghai time would be a day behind, so the
    // expected value is built from the year, month and day shown.
    for (const char* zone : {"Pacific/Kiritimati", "America/New_York", "Asia/Shanghai"}) {
        const auto month = presentation("gregorian", 1, "en_US", zone)
                               .calendarMonth({std::nullopt, 2026, 3, false}, {}, CalendarDate::make(2026, 3, 1));
        for (const auto& day : month.days) {
            EXPECT_EQ(day.annotation, CalendarAnnotationPresentation::annotation(
                                          CivilDate{day.date.year, day.date.month, day.date.day}))
                << zone << " " << day.accessibilityIdentifier;
        }
    }
}

TEST(CalendarMonthPresentationTests, PresentedDaysCutTheirLinesToTheCell) {
    struct Case {
        std::size_t lines;
        bool isFullScreen;
        std::size_t kept;
        std::int64_t hidden;
    };
    // A window cell shows up to 4 lines and a full-screen cell up to 8. Beyond that, one line
    // gives way to the overflow label: 5 lines in a window become 3 kept and 2 hidden, and 9 in
    // full screen become 7 and 2. The label therefore never stands for a single hidden line.
    const Case cases[] = {{0, false, 0, 0}, {4, false, 4, 0}, {5, false, 3, 2}, {9, false, 3, 6},
                          {8, true, 8, 0},  {9, true, 7, 2},  {5, true, 5, 0}};
    for (const auto& presentedCase : cases) {
        SCOPED_TRACE(std::to_string(presentedCase.lines) + (presentedCase.isFullScreen ? " full screen" : ""));
        const auto day = dayWithLines(presentedCase.lines);
        const auto presented = day.presented(presentedCase.isFullScreen);
        ASSERT_EQ(presented.activityLines.size(), presentedCase.kept);
        // The kept lines must be the first ones, in unchanged order. Only the start of the full
        // list is compared, which works because the size check above has already fixed how many
        // lines were kept.
        EXPECT_TRUE(
            std::equal(presented.activityLines.begin(), presented.activityLines.end(), day.activityLines.begin()));
        EXPECT_EQ(presented.hiddenActivityLineCount, presentedCase.hidden);
        EXPECT_EQ(presented.overflowLabel.has_value(), presentedCase.hidden > 0);
        EXPECT_EQ(presented.overflowAccessibilityLabel.has_value(), presentedCase.hidden > 0);
        EXPECT_EQ(presented.overflowAccessibilityIdentifier.has_value(), presentedCase.hidden > 0);
        EXPECT_EQ(presented.accessibilityIdentifier, day.accessibilityIdentifier);
        EXPECT_EQ(presented.showsActivityLines(), presentedCase.lines > 0);
    }

    // Five lines in a window leave two hidden. That number appears in the label and in the spoken
    // text, and the identifier names the same day under another prefix.
    const auto presented = dayWithLines(5).presented(false);
    EXPECT_EQ(presented.overflowLabel, "+2");
    EXPECT_EQ(presented.overflowAccessibilityLabel, "+2, Monday, Mar 2, 2026, 2 more activity records");
    EXPECT_EQ(presented.overflowAccessibilityIdentifier, "calendar-overflow:none:2026:3:2:ordinary");

    // Presenting again counts only the lines the copy carries.
    const auto again = presented.presented(false);
    EXPECT_EQ(again.activityLines.size(), 3u);
    EXPECT_EQ(again.hiddenActivityLineCount, 0);
    EXPECT_FALSE(again.overflowLabel || again.overflowAccessibilityLabel || again.overflowAccessibilityIdentifier);
}

// A grid built for its cells holds exactly the presented days of the whole grid; built for its dates alone, the
// same days without lines.
TEST(CalendarMonthPresentationTests, AGridBuiltForItsCellsIsTheWholeGridPresented) {
    ActivityRecordingSnapshot snapshot;
    std::vector<VisibleActivityRecord> records;
    for (std::int64_t order = 0; order < 10; ++order) {
        std::string text = "00000000-0000-4000-8000-0000000000";
        // Adding 10 keeps the suffix at two digits for orders 0 to 9, which fills the last group
        // to the twelve digits a UUID needs. The identifiers also rise with the display order.
        text += std::to_string(10 + order);
        const auto id = *Uuid::fromString(text);
        snapshot.activityPresets.push_back(preset(id, "Activity", "#9B8ED0", order));
        // Day d of March holds the first d activities: from no line to more than either cell shows.
        for (std::int64_t day = order + 1; day <= 12; ++day) {
            records.push_back({id, CalendarDate::make(2026, 3, day), CompletionLevel::complete});
        }
    }
    snapshot.activityRecords = records;
    // 4 March holds four current activities, so this ended series makes five lines and comes last
    // by its order. A window cell then keeps three and hides two, the ended series among them,
    // while full screen shows all five.
    snapshot.historySnapshots = {
        history(retiredLow, "Old low", 5, CalendarDate::make(2026, 3, 4), CompletionLevel::complete)};
    const CalendarMonthRecordIndex recordIndex(snapshot);
    const auto monthPresentation = presentation("gregorian", 1);
    const YearMonth march{std::nullopt, 2026, 3, false};
    const auto today = CalendarDate::make(2026, 3, 20);
    const auto whole = monthPresentation.calendarMonth(march, snapshot, today, &recordIndex);
    // Adds up the hidden lines of a month. With these records a window grid hides 43 and a
    // full-screen grid 11; a sum of zero would mean that the comparison never reached a day that
    // needs cutting.
    const auto hiddenCount = [](const VisibleCalendarMonth& month) {
        std::int64_t hidden = 0;
        for (const auto& day : month.days) {
            hidden += day.hiddenActivityLineCount;
        }
        return hidden;
    };
    for (const bool isFullScreen : {false, true}) {
        SCOPED_TRACE(isFullScreen ? "full screen" : "window");
        const auto cut = monthPresentation.calendarMonth(march, snapshot, today, &recordIndex,
                                                         isFullScreen ? CalendarMonthLines::presentedFullScreen
                                                                      : CalendarMonthLines::presentedInWindow);
        ASSERT_EQ(cut.days.size(), whole.days.size());
        for (std::size_t index = 0; index < whole.days.size(); ++index) {
            EXPECT_EQ(cut.days[index], whole.days[index].presented(isFullScreen)) << index;
        }
        EXPECT_GT(hiddenCount(cut), 0);
        EXPECT_EQ(cut.monthTitle, whole.monthTitle);
    }

    const auto dates = monthPresentation.calendarMonth(march, snapshot, today, &recordIndex, CalendarMonthLines::none);
    ASSERT_EQ(dates.days.size(), whole.days.size());
    for (std::size_t index = 0; index < whole.days.size(); ++index) {
        // Clearing the lines is enough to get the expected day, because the whole grid has no
        // overflow. A grid built for dates alone must therefore report no hidden lines either,
        // even on days that have records.
        auto withoutLines = whole.days[index];
        withoutLines.activityLines.clear();
        EXPECT_EQ(dates.days[index], withoutLines) << index;
    }
}

TEST(CalendarMonthPresentationTests, DayAndMonthJson) {
    VisibleCalendarDay day;
    day.date = CalendarDate::make(2026, 3, 2);
    day.dayLabel = "2";
    day.annotation = VisibleCalendarAnnotation{"十四", "农历十四", CalendarAnnotationKind::lunarDate};
    day.accessibilityLabel = "Monday, Mar 2, 2026";
    day.isInSelectedMonth = true;
    day.canOpenDateInspector = true;
    day.accessibilityIdentifier = "calendar-day:none:2026:3:2:ordinary";
    // The day has no overflow, so the expected object leaves out the three overflow keys, which
    // are named separately in the last argument. The date has no era, and that key is absent as
    // well.
    expectJsonForm(day, Json::parse(R"({"date": {"year": 2026, "month": 3, "day": 2, "isLeapMonth": false},
        "dayLabel": "2", "annotation": {"label": "十四", "accessibilityLabel": "农历十四", "kind": "lunarDate"},
        "accessibilityLabel": "Monday, Mar 2, 2026", "isInSelectedMonth": true, "isToday": false,
        "canOpenDateInspector": true, "activityLines": [], "hiddenActivityLineCount": 0,
        "accessibilityIdentifier": "calendar-day:none:2026:3:2:ordinary"})"),
                   {"overflowLabel", "overflowAccessibilityLabel", "overflowAccessibilityIdentifier"});

    const auto overflowing = dayWithLines(6).presented(false);
    const nlohmann::json json = overflowing;
    EXPECT_EQ(json["overflowLabel"], "+3");
    EXPECT_EQ(json["overflowAccessibilityLabel"], "+3, Monday, Mar 2, 2026, 3 more activity records");
    EXPECT_EQ(json["overflowAccessibilityIdentifier"], "calendar-overflow:none:2026:3:2:ordinary");
    EXPECT_EQ(json["activityLines"].size(), 3u);
    EXPECT_EQ(json.get<VisibleCalendarDay>(), overflowing);
    // An explicit null for an optional text is read as no value, whereas a wrong type for a
    // required number is rejected with an error that names the key.
    auto withNull = json;
    withNull["overflowLabel"] = nullptr;
    EXPECT_FALSE(withNull.get<VisibleCalendarDay>().overflowLabel);
    auto wrongType = json;
    wrongType["hiddenActivityLineCount"] = "3";
    EXPECT_THAT(decodingError<VisibleCalendarDay>(wrongType), testing::HasSubstr("\"hiddenActivityLineCount\""));

    // A changed hidden count alone makes two days unequal, and it is enough for a day to count as
    // showing lines even when its line list is empty.
    auto hiddenOnly = day;
    hiddenOnly.hiddenActivityLineCount = 1;
    EXPECT_NE(hiddenOnly, day);
    EXPECT_TRUE(hiddenOnly.showsActivityLines());
    EXPECT_FALSE(day.showsActivityLines());

    const auto month =
        presentation("gregorian", 1).calendarMonth({std::nullopt, 2026, 2, false}, {}, CalendarDate::make(2026, 3, 10));
    const nlohmann::json monthJson = month;
    EXPECT_EQ(monthJson.size(), 5u);
    EXPECT_EQ(monthJson["days"].size(), 42u);
    EXPECT_EQ(monthJson["yearMonth"], Json::parse(R"({"year": 2026, "month": 2, "isLeapMonth": false})"));
    // Goes through compact text and back, so the whole month has to survive real serialization and
    // not just conversion to a JSON value.
    EXPECT_EQ(Json::parse(Json::compact(monthJson)).get<VisibleCalendarMonth>(), month);
    // Each of the five keys is required: with any one of them removed, decoding must fail and the
    // error must name the missing key.
    for (const char* key : {"yearMonth", "monthTitle", "weekdayLabels", "weekdayAccessibilityLabels", "days"}) {
        auto incomplete = monthJson;
        incomplete.erase(key);
        EXPECT_THAT(decodingError<VisibleCalendarMonth>(incomplete), testing::HasSubstr(key));
    }
}

// A month of another calendar can span two Gregorian months, so its title and its selector month
// come from its middle. The Chinese month from 17 February to 18 March has its middle in early
// March and is titled Mar 2026. A month that does not exist falls back to its plain numbers,
// without the leap flag, and has no selector month.
TEST(CalendarMonthPresentationTests, MonthTitlesNameTheGregorianMonthOfTheMiddle) {
    struct Case {
        const char* identifier;
        const char* locale;
        YearMonth month;
        const char* title;
        std::optional<YearMonth> selector;
    };
    const Case cases[] = {
        {"gregorian", "en_US", {std::nullopt, 2026, 3, false}, "Mar 2026", YearMonth{std::nullopt, 2026, 3, false}},
        {"gregorian", "de_DE", {std::nullopt, 2026, 12, false}, "Dec 2026", YearMonth{std::nullopt, 2026, 12, false}},
        {"japanese", "ja_JP", {236, 8, 3, false}, "Mar 2026", YearMonth{std::nullopt, 2026, 3, false}},
        // 17 February to 18 March, and 19 January to 16 February: each belongs to the month of its middle.
        {"chinese", "zh_CN", {78, 43, 1, false}, "Mar 2026", YearMonth{std::nullopt, 2026, 3, false}},
        {"chinese", "en_US", {78, 42, 12, false}, "Feb 2026", YearMonth{std::nullopt, 2026, 2, false}},
        {"gregorian", "en_US", {std::nullopt, 2026, 13, false}, "2026-13", std::nullopt},
        {"chinese", "en_US", {78, 43, 6, true}, "43-6", std::nullopt}, // no leap sixth month that year
    };
    for (const auto& titleCase : cases) {
        SCOPED_TRACE(titleCase.title);
        const auto monthPresentation = presentation(titleCase.identifier, 1, titleCase.locale);
        EXPECT_EQ(monthPresentation.localizedMonthTitle(titleCase.month), titleCase.title);
        EXPECT_EQ(monthPresentation.calendarSelectorYearMonth(titleCase.month), titleCase.selector);
    }
}

// Titles follow the configured calendar's years and eras but use English words. Dates that do not
// exist, such as 30 February or day 31 of a Chinese month, fall back to their plain numbers.
// Weekday labels start at the first weekday and are in the language of the configured locale.
TEST(CalendarMonthPresentationTests, DateTitlesAndWeekdayLabelsFollowTheConfiguredCalendar) {
    EXPECT_EQ(presentation("gregorian", 1).localizedDateTitle(CalendarDate::make(2026, 3, 2)), "Monday, Mar 2, 2026");
    EXPECT_EQ(presentation("japanese", 1).localizedDateTitle(CalendarDate::make(8, 3, 2, 236)),
              "Monday, Mar 2, 8 Reiwa");
    EXPECT_EQ(presentation("roc", 1).localizedDateTitle(CalendarDate::make(115, 3, 2, 1)), "Monday, Mar 2, 115 Minguo");
    EXPECT_EQ(presentation("gregorian", 1).localizedDateTitle(CalendarDate::make(2026, 2, 30)), "2026-2-30");
    EXPECT_EQ(presentation("chinese", 1).localizedDateTitle(CalendarDate::make(43, 2, 31, 78)), "43-2-31");

    EXPECT_THAT(presentation("gregorian", 1).weekdayLabels(),
                ElementsAre("Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"));
    EXPECT_THAT(presentation("gregorian", 2).weekdayLabels(),
                ElementsAre("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"));
    EXPECT_THAT(presentation("gregorian", 7).weekdayAccessibilityLabels(),
                ElementsAre("Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"));
    EXPECT_THAT(presentation("chinese", 2, "zh_CN").weekdayLabels(),
                ElementsAre("周一", "周二", "周三", "周四", "周五", "周六", "周日"));
}

TEST(CalendarMonthPresentationTests, YearChoicesSpanACenturyAroundToday) {
    // All three todays fall in Gregorian 2026, so they must give the same range whatever calendar
    // they are written in: 49 years before that year and 50 after it.
    for (const auto& [identifier, today] : {std::pair{"gregorian", CalendarDate::make(2026, 3, 10)},
                                            std::pair{"chinese", CalendarDate::make(43, 1, 20, 78)},
                                            std::pair{"japanese", CalendarDate::make(8, 3, 10, 236)}}) {
        SCOPED_TRACE(identifier);
        const auto monthPresentation = presentation(identifier, 1);
        const auto range = monthPresentation.supportedGregorianYearRange(today);
        // Has to be an assertion that stops the test, because the range is dereferenced on the
        // next line. A today that does not exist gives no range, as checked at the end.
        ASSERT_EQ(range, (GregorianYearRange{1977, 2076}));
        const auto choices = monthPresentation.recentYearChoices(*range);
        ASSERT_EQ(choices.size(), 100u);
        for (std::size_t index = 0; index < choices.size(); ++index) {
            // Choices are plain Gregorian years without an era, oldest first. Cell 49 is 1977 + 49
            // = 2026, the year whose anchor date is checked below.
            const auto year = 1977 + static_cast<std::int64_t>(index);
            EXPECT_FALSE(choices[index].era);
            EXPECT_EQ(choices[index].year, year);
            EXPECT_EQ(choices[index].label, std::to_string(year));
            EXPECT_EQ(choices[index].id(), "none:" + std::to_string(year));
        }
        // Midnight of 1 January in New York.
        EXPECT_EQ(choices[49].anchorDate, Instant::fromUnixSeconds(1767243600));
    }
    EXPECT_FALSE(presentation("gregorian", 1).supportedGregorianYearRange(CalendarDate::make(2026, 2, 30)));
    EXPECT_EQ((CalendarYearChoice{235, 8, {}, "8"}.id()), "235:8");
}

TEST(CalendarMonthPresentationTests, MonthChoicesHoldTheFifteenthOfEachGregorianMonth) {
    // The anchor date is left at its default, so the month choices have to come from the year
    // number.
    const CalendarYearChoice year2026{std::nullopt, 2026, {}, "2026"};
    const std::vector<std::string> labels{"Jan 2026", "Feb 2026", "Mar 2026", "Apr 2026", "May 2026", "Jun 2026",
                                          "Jul 2026", "Aug 2026", "Sep 2026", "Oct 2026", "Nov 2026", "Dec 2026"};

    const auto gregorian = presentation("gregorian", 2, "fr_FR").calendarMonthChoices(year2026);
    ASSERT_EQ(gregorian.size(), 12u);
    for (std::size_t index = 0; index < 12; ++index) {
        EXPECT_EQ(gregorian[index].id(), (YearMonth{std::nullopt, 2026, static_cast<std::int64_t>(index) + 1, false}));
        EXPECT_EQ(gregorian[index].accessibilityLabel, labels[index]);
    }

    // The Chinese months keep their era; the fourth month holds neither 15 May nor 15 June.
    const auto chinese = presentation("chinese", 1).calendarMonthChoices(year2026);
    std::vector<YearMonth> months;
    std::vector<std::string> chineseLabels;
    for (const auto& choice : chinese) {
        months.push_back(choice.yearMonth);
        chineseLabels.push_back(choice.accessibilityLabel);
    }
    EXPECT_THAT(chineseLabels, ElementsAreArray(labels));
    // The labels stay Gregorian while the values are Chinese months. 15 January and 15 February
    // 2026 still lie in Chinese year 42. 15 May falls in the third month and 15 June is the first
    // day of the fifth, so the list goes from 3 straight to 5.
    EXPECT_THAT(months,
                ElementsAre(YearMonth{78, 42, 11, false}, YearMonth{78, 42, 12, false}, YearMonth{78, 43, 1, false},
                            YearMonth{78, 43, 2, false}, YearMonth{78, 43, 3, false}, YearMonth{78, 43, 5, false},
                            YearMonth{78, 43, 6, false}, YearMonth{78, 43, 7, false}, YearMonth{78, 43, 8, false},
                            YearMonth{78, 43, 9, false}, YearMonth{78, 43, 10, false}, YearMonth{78, 43, 11, false}));

    // Japanese months change era in May 2019.
    const auto japanese = presentation("japanese", 1).calendarMonthChoices({std::nullopt, 2019, {}, "2019"});
    ASSERT_EQ(japanese.size(), 12u);
    // 15 April 2019 is in year 31 of one era and 15 May in year 1 of the next, so a single
    // Gregorian year gives months from two eras.
    EXPECT_EQ(japanese[3].yearMonth, (YearMonth{235, 31, 4, false}));
    EXPECT_EQ(japanese[4].yearMonth, (YearMonth{236, 1, 5, false}));

    // This year choice carries an era, unlike the plain Gregorian years offered by
    // recentYearChoices, and gives no months at all.
    EXPECT_TRUE(presentation("gregorian", 1).calendarMonthChoices({235, 8, {}, "8"}).empty());
}

} // namespace
