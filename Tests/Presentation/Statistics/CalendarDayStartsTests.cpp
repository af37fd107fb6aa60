#include "Presentation/Statistics/CalendarDayStarts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Span {
    const char* calendar;
    const char* zone;
    // Gregorian first and last day, both included.
    int fromYear, fromMonth, fromDay;
    int toYear, toMonth, toDay;
};

// Every day of the span as the calendar numbers it, and around each numbers that may name no day: day 0, day 1 and
// the days before and after (before an era that began mid-month, after the month's last), the other leap flag and
// (where the calendar keeps eras) the neighbouring eras.
std::vector<CalendarDate> candidates(const Calendar& calendar, const Span& span, bool preservingEra) {
    const Calendar gregorian = Calendar::gregorian("en_US", span.zone, 1);
    auto instant = *gregorian.date({std::nullopt, span.fromYear, span.fromMonth, span.fromDay, false});
    const auto end = *gregorian.date({std::nullopt, span.toYear, span.toMonth, span.toDay, false});
    std::vector<CalendarDate> dates;
    while (instant <= end) {
        const auto date = *CalendarDate::from(instant.addingSeconds(12 * 3600), calendar, preservingEra);
        dates.push_back(date);
        for (const std::int64_t day :
             {std::int64_t(0), std::int64_t(1), date.day - 1, date.day + 1, std::int64_t(31), std::int64_t(32)}) {
            dates.push_back(CalendarDate{date.era, date.year, date.month, day, date.isLeapMonth});
        }
        dates.push_back(CalendarDate{date.era, date.year, date.month, date.day, !date.isLeapMonth});
        if (date.era) {
            dates.push_back(CalendarDate{*date.era + 1, date.year, date.month, date.day, date.isLeapMonth});
            dates.push_back(CalendarDate{*date.era - 1, date.year, date.month, date.day, date.isLeapMonth});
        }
        instant = *gregorian.addingDays(1, instant);
    }
    return dates;
}

TEST(CalendarDayStartsTests, GiveWhatEachDayConvertedOnItsOwnGives) {
    const std::vector<std::pair<Span, bool>> spans = {
        // Lunisolar years with a leap month (2023 has a second second month).
        {{"chinese", "America/New_York", 2022, 11, 1, 2024, 3, 1}, true},
        // A midnight the clocks skip (Santiago, 6 September 2026).
        {{"chinese", "America/Santiago", 2026, 8, 1, 2026, 10, 15}, true},
        {{"gregorian", "America/Santiago", 2026, 8, 1, 2026, 10, 15}, false},
        // Eras that begin within a month: Heisei on 8 January 1989, Reiwa on 1 May 2019.
        {{"japanese", "Asia/Tokyo", 1988, 12, 1, 1989, 2, 28}, true},
        {{"japanese", "Asia/Tokyo", 2019, 4, 1, 2019, 6, 30}, true},
        // The reform of October 1582, whose days run 1 to 4, then 15 to 31.
        {{"gregorian", "GMT", 1582, 9, 20, 1582, 11, 10}, false},
        // A thirteenth month of five or six days, and a leap month of a solar-lunar year.
        {{"ethiopic", "Africa/Addis_Ababa", 2023, 8, 20, 2023, 9, 20}, false},
        {{"hebrew", "Asia/Jerusalem", 2024, 1, 15, 2024, 5, 15}, false},
        {{"islamic-umalqura", "Asia/Riyadh", 2025, 1, 1, 2025, 4, 30}, false},
    };
    for (const auto& [span, preservingEra] : spans) {
        SCOPED_TRACE(std::string(span.calendar) + " " + span.zone + " " + std::to_string(span.fromYear));
        const Calendar calendar(span.calendar, "en_US", span.zone, 1);
        CalendarDayStarts starts(calendar);
        for (const CalendarDate& date : candidates(calendar, span, preservingEra)) {
            ASSERT_EQ(starts.dayStart(date), date.representedDate(calendar)) << date.persistenceValue();
        }
        EXPECT_GT(starts.monthCount(), 0u);
    }
}

} // namespace
