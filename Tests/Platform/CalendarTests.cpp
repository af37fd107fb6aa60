/*
 * Checks calendar arithmetic and localized date text against fixed instants. Each test builds its
 * own calendars from a system, a locale, a time zone and a first weekday, so neither the machine's
 * zone nor its clock affects the results, and the tests can run in any order. Components go
 * through a calendar to an instant and back, and formatters take their locale and calendar system
 * from the calendar they are made from. The expected values rest on the time zone rules and locale
 * texts in the installed data, so a change there can fail a test while the code stays the same.
 */
#include "Platform/Calendar.h"
#include "Platform/DateFormatter.h"

#include <gtest/gtest.h>

namespace {

// 2025-03-09 12:00:00 UTC.
const Instant noonMarch9 = Instant::fromUnixSeconds(1741521600);

TEST(CalendarTests, KeepsTheIdentifierItWasMadeForAndFallsBackToGMT) {
    const Calendar iso("iso8601", "en_US", "Europe/Paris", 2);
    EXPECT_EQ(iso.identifier(), "iso8601");
    EXPECT_EQ(iso.timeZoneIdentifier(), "Europe/Paris");
    EXPECT_EQ(iso.firstWeekday(), 2);
    EXPECT_TRUE(iso.hasRecognizedTimeZone());

    const Calendar unknown("gregorian", "en_US", "Mars/Olympus", 1);
    EXPECT_FALSE(unknown.hasRecognizedTimeZone());
    EXPECT_EQ(unknown.timeZoneIdentifier(), "GMT");
    // The last second of 9 March in GMT: a zone even one second ahead would already read day 10.
    const auto components = unknown.components(Instant::fromUnixSeconds(1741564800 - 1)); // 23:59:59 UTC
    EXPECT_EQ(components.day, 9);
}

TEST(CalendarTests, ReadsComponentsInItsOwnTimeZone) {
    const Calendar tokyo = Calendar::gregorian("en_US", "Asia/Tokyo", 1);
    const Calendar losAngeles = Calendar::gregorian("en_US", "America/Los_Angeles", 1);
    // In Tokyo, nine hours ahead, this is 08:00 on 10 March; in Los Angeles, seven hours behind
    // since that morning's clock change, it is 16:00 on 9 March.
    const Instant lateEvening = Instant::fromUnixSeconds(1741564800 - 3600); // 23:00 UTC on 9 March
    EXPECT_EQ(tokyo.components(lateEvening).day, 10);
    EXPECT_EQ(losAngeles.components(lateEvening).day, 9);
    EXPECT_EQ(tokyo.components(lateEvening).era, 1);
    EXPECT_EQ(tokyo.components(lateEvening).isLeapMonth, false);
    // Weekdays count from 1 for Sunday, so Monday is 2.
    EXPECT_EQ(tokyo.weekday(lateEvening), 2); // Monday 10 March
}

TEST(CalendarTests, DateOfComponentsIsTheStartOfTheDayAndRollsOver) {
    const Calendar calendar = Calendar::gregorian("en_US", "America/Los_Angeles", 1);
    const auto start = calendar.date({std::nullopt, 2025, 3, 9, false});
    // Stops the test here when there is no date, since the next check dereferences it.
    ASSERT_TRUE(start);
    // 9 March 2025 starts at 08:00 UTC (PST, the day the clocks move forward).
    EXPECT_EQ(start->unixSeconds(), 1741507200);
    // February 2025 has 28 days, so day 30 runs two days over, to 2 March.
    const auto rolled = calendar.date({std::nullopt, 2025, 2, 30, false});
    ASSERT_TRUE(rolled);
    EXPECT_EQ(calendar.components(*rolled).month, 3);
    EXPECT_EQ(calendar.components(*rolled).day, 2);
    // A missing year gives no date rather than a default one.
    EXPECT_FALSE(calendar.date({std::nullopt, std::nullopt, 3, 9, false}));
    // This year exceeds 2,147,483,647, the largest 32-bit value, and must be refused rather than
    // wrapped into some other year.
    EXPECT_FALSE(calendar.date({std::nullopt, 5'000'000'000, 3, 9, false}));
}

TEST(CalendarTests, DayIntervalFollowsDaylightSavingTime) {
    const Calendar calendar = Calendar::gregorian("en_US", "America/Los_Angeles", 1);
    const auto interval = calendar.dayInterval(noonMarch9);
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->start.unixSeconds(), 1741507200);
    // The day runs from 08:00 UTC to 07:00 UTC on the 10th, because its end is already in daylight
    // time; adding a flat 86400 seconds would overshoot by an hour.
    EXPECT_DOUBLE_EQ(interval->duration(), 23 * 3600);
}

TEST(CalendarTests, MonthIntervalAddingDaysAndDayDifference) {
    const Calendar calendar = Calendar::gregorian("en_US", "UTC", 1);
    const auto february = calendar.monthInterval(Instant::fromUnixSeconds(1739577600)); // 15 Feb 2025
    ASSERT_TRUE(february);
    EXPECT_EQ(february->start.unixSeconds(), 1738368000); // 1 Feb 2025
    EXPECT_DOUBLE_EQ(february->duration(), 28 * 86400);

    // 28 days lead from 1 February to 1 March, and the remaining 12 to 13 March.
    const auto later = calendar.addingDays(40, february->start);
    ASSERT_TRUE(later);
    EXPECT_EQ(calendar.components(*later).month, 3);
    EXPECT_EQ(calendar.components(*later).day, 13);
    EXPECT_EQ(calendar.daysBetween(february->start, *later), 40);
    EXPECT_EQ(calendar.daysBetween(*later, february->start), -40);
    // An hour apart but on the same day: only the day counts here, not the instant.
    EXPECT_EQ(calendar.compareDays(february->start, february->start.addingSeconds(3600)),
              std::weak_ordering::equivalent);
    EXPECT_EQ(calendar.compareDays(february->start, *later), std::weak_ordering::less);
}

TEST(CalendarTests, CountsDaysAcrossAMissingMidnight) {
    // In Santiago 6 September 2026 begins at 01:00: the clocks skip midnight.
    const Calendar santiago = Calendar::gregorian("en_US", "America/Santiago", 1);
    const auto sixth = santiago.date({std::nullopt, 2026, 9, 6, false});
    const auto seventh = santiago.date({std::nullopt, 2026, 9, 7, false});
    ASSERT_TRUE(sixth && seventh);
    // Only 23 hours separate these two starts, so dividing the elapsed seconds by 86400 and
    // dropping the rest would give 0.
    EXPECT_EQ(santiago.daysBetween(*sixth, *seventh), 1);
    EXPECT_EQ(santiago.daysBetween(*seventh, *sixth), -1);
    EXPECT_EQ(santiago.daysBetween(*sixth, sixth->addingSeconds(3600)), 0);
}

TEST(CalendarTests, JulianDaysLeadToTheStartsOfDaysInAnyCalendar) {
    // Santiago skips the midnight of 6 September 2026; its day starts at 01:00, as `date` gives it.
    const Calendar santiago = Calendar::gregorian("en_US", "America/Santiago", 1);
    const Calendar chinese("chinese", "en_US", "America/Santiago", 1);
    for (const std::int64_t day : {5, 6, 7}) {
        const auto start = santiago.date({std::nullopt, 2026, 9, day, false});
        ASSERT_TRUE(start);
        // Thirteen hours in is past noon, where an astronomical Julian day would have changed;
        // this number must hold for the whole local day, and so match the one taken at its start
        // below.
        const auto julianDay = santiago.julianDay(start->addingSeconds(13 * 3600));
        ASSERT_TRUE(julianDay);
        EXPECT_EQ(santiago.startOfJulianDay(*julianDay), start) << day;
        EXPECT_EQ(chinese.startOfJulianDay(*julianDay), start) << day;
        EXPECT_EQ(chinese.julianDay(*start), julianDay) << day;
    }
    EXPECT_EQ(santiago.greatestDayOfMonth(), 31);
    EXPECT_EQ(chinese.greatestDayOfMonth(), 30);
    // Ethiopic months have 30 days, apart from a short thirteenth of 5 or 6.
    EXPECT_EQ(Calendar("ethiopic", "en_US", "GMT", 1).greatestDayOfMonth(), 30);
}

TEST(CalendarTests, ChineseCalendarHasCyclesAndLeapMonths) {
    const Calendar chinese("chinese", "zh_CN", "Asia/Shanghai", 2);
    // 2025-07-25 is the first day of the leap sixth month of year 42 of cycle 78.
    const auto leapDay = chinese.date({78, 42, 6, 1, true});
    ASSERT_TRUE(leapDay);
    const auto components = chinese.components(*leapDay);
    EXPECT_EQ(components, (DateComponents{78, 42, 6, 1, true}));
    // Same numbers without the leap flag: the ordinary sixth month, which comes before the leap
    // one.
    const auto ordinary = chinese.date({78, 42, 6, 1, false});
    ASSERT_TRUE(ordinary);
    EXPECT_LT(*ordinary, *leapDay);
}

TEST(CalendarTests, JapaneseEraChangesMidMonth) {
    const Calendar japanese("japanese", "ja_JP", "Asia/Tokyo", 1);
    // Heisei began on 8 January 1989; the day before was Showa 64.
    const auto heiseiStart = japanese.date({235, 1, 1, 8, false});
    ASSERT_TRUE(heiseiStart);
    // One day back crosses the era boundary inside January, so era and year change together, from
    // year 1 to year 64.
    const auto dayBefore = japanese.addingDays(-1, *heiseiStart);
    ASSERT_TRUE(dayBefore);
    const auto components = japanese.components(*dayBefore);
    EXPECT_EQ(components.era, 234);
    EXPECT_EQ(components.year, 64);
    EXPECT_EQ(components.day, 7);
}

TEST(CalendarTests, FormatsLocalizedTemplates) {
    const Calendar calendar = Calendar::gregorian("en_US", "UTC", 1);
    EXPECT_EQ(DateFormatter::fromTemplate(calendar, "yMMM").string(noonMarch9), "Mar 2025");
    // The template only names the fields; the locale sets their order and punctuation, so the
    // weekday comes first though it is asked for last.
    EXPECT_EQ(DateFormatter::fromTemplate(calendar, "yMMMdEEEE").string(noonMarch9), "Sunday, Mar 9, 2025");
    EXPECT_EQ(DateFormatter::fromTemplate(calendar, "d").string(noonMarch9), "9");
    const auto formatter = DateFormatter::fromTemplate(calendar, "EEEEEE");
    ASSERT_EQ(formatter.shortWeekdaySymbols().size(), 7u);
    EXPECT_EQ(formatter.shortWeekdaySymbols().front(), "Sun");
    EXPECT_EQ(formatter.weekdaySymbols().back(), "Saturday");
    // The lists are indexed from 0, so December is at 11 and September at 8.
    EXPECT_EQ(formatter.shortMonthSymbols().at(11), "Dec");
    EXPECT_EQ(formatter.monthSymbols().at(8), "September");

    const Calendar japanese("japanese", "en_US", "UTC", 1);
    EXPECT_NE(DateFormatter::fromTemplate(japanese, "GyMMMdEEEE").string(noonMarch9).find("Reiwa"), std::string::npos);
}

// Any text may name the locale: one ICU cannot make a locale of (a language part of twelve letters or more makes a
// bogus locale) gives a calendar and formatters of ICU's root locale, with the calendar system still in force.
TEST(CalendarTests, ALocaleICUCannotMakeFallsBackToTheRootLocale) {
    const std::string locales[] = {
        "abcdefghijkl", std::string(300, 'q'), "en_US@calendar", "@=;;==", "-_-_-", "en\xff\xfe_US", ""};
    for (const std::string& locale : locales) {
        SCOPED_TRACE(locale);
        for (const char* system : {"gregorian", "chinese", "hebrew"}) {
            const Calendar calendar(system, locale, "UTC", 1);
            // The identifier stays as given, even when another locale is in force.
            EXPECT_EQ(calendar.localeIdentifier(), locale);
            // The locale affects texts, not the reckoning of days, so a calendar of the same
            // system in a valid locale gives the expected components.
            EXPECT_EQ(calendar.components(noonMarch9), Calendar(system, "en_US", "UTC", 1).components(noonMarch9));
            EXPECT_FALSE(DateFormatter::fromTemplate(calendar, "yMMMd").string(noonMarch9).empty());
            EXPECT_EQ(DateFormatter::fromTemplate(calendar, "EEEEEE").shortWeekdaySymbols().size(), 7u);
        }
    }
}

} // namespace
