#pragma once

#include "Core/CalendarDate.h"
#include "Platform/Calendar.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

// The start of each day of a calendar, as CalendarDate::representedDate gives it, found month by month: a month's
// first day and length are found with a few conversions, and its days are counted on from its first by local day
// numbers, which every calendar of the zone shares. A lunisolar calendar converts each date with an
// astronomical computation, so this spares thirty of them a month. A month whose days do not run 1, 2, 3 ... without
// a gap (an era beginning within it, a calendar reform) is converted day by day. Not thread-safe.
class CalendarDayStarts {
public:
    explicit CalendarDayStarts(Calendar calendar);

    // Absent exactly when representedDate is.
    std::optional<Instant> dayStart(const CalendarDate& date);

    // The months seen so far.
    std::size_t monthCount() const { return m_months.size(); }
    void clear();

private:
    struct MonthDays {
        // Counted on from the first day; otherwise each day is converted.
        bool isCounted = false;
        std::int64_t firstJulianDay = 0;
        std::int64_t dayCount = 0;
    };

    MonthDays monthDays(const YearMonth& month);

    Calendar m_calendar;
    // A Gregorian calendar of the same zone: cheap day arithmetic.
    Calendar m_civilCalendar;
    std::unordered_map<YearMonth, MonthDays> m_months;
    // First days of months not yet seen, found while reading the month before.
    std::unordered_map<YearMonth, std::int64_t> m_firstDays;
};
