#include "Presentation/Statistics/CalendarDayStarts.h"

CalendarDayStarts::CalendarDayStarts(Calendar calendar)
    : m_calendar(std::move(calendar)),
      m_civilCalendar(Calendar::gregorian("en_US", m_calendar.timeZoneIdentifier(), 1)) {}

void CalendarDayStarts::clear() {
    m_months.clear();
    m_firstDays.clear();
}

// A month's days are contiguous and their numbers rise with each day. So when day 1 lies on Julian day J and day k
// on J + k - 1, every day between is numbered one more than the day before; and when the day after is another
// month's, the month has exactly k days. Its length is found by reading back days from the calendar's greatest
// day number downwards; a day read back as the first of the next month is kept, so that a following month needs
// no conversion of its own first day.
CalendarDayStarts::MonthDays CalendarDayStarts::monthDays(const YearMonth& month) {
    const bool preservingEra = month.era.has_value();
    std::int64_t firstJulianDay = 0;
    if (const auto known = m_firstDays.find(month); known != m_firstDays.end()) {
        firstJulianDay = known->second;
    } else {
        const CalendarDate first{month.era, month.year, month.month, 1, month.isLeapMonth};
        const auto firstStart = first.representedDate(m_calendar);
        const auto julianDay = firstStart ? m_civilCalendar.julianDay(*firstStart) : std::nullopt;
        if (!julianDay) {
            return {};
        }
        firstJulianDay = *julianDay;
    }
    const std::int64_t greatestDay = m_calendar.greatestDayOfMonth();
    for (std::int64_t day = greatestDay; day >= 1; --day) {
        const std::int64_t julianDay = firstJulianDay + day - 1;
        const auto start = m_civilCalendar.startOfJulianDay(julianDay);
        const auto date = start ? CalendarDate::from(*start, m_calendar, preservingEra) : std::nullopt;
        if (!date) {
            return {};
        }
        if (date->yearMonth() != month) {
            // A later month's day; the day above was one too.
            if (date->day == 1) {
                m_firstDays.emplace(date->yearMonth(), julianDay);
            }
            continue;
        }
        if (date->day != day) {
            // Numbers that skip (a calendar reform): day by day.
            return {};
        }
        if (day == greatestDay) {
            // Learn where the next month begins, which the next month would otherwise convert itself.
            const auto nextStart = m_civilCalendar.startOfJulianDay(julianDay + 1);
            const auto next = nextStart ? CalendarDate::from(*nextStart, m_calendar, preservingEra) : std::nullopt;
            if (next && next->day == 1 && next->yearMonth() != month) {
                m_firstDays.emplace(next->yearMonth(), julianDay + 1);
            }
        }
        return MonthDays{true, firstJulianDay, day};
    }
    return {};
}

std::optional<Instant> CalendarDayStarts::dayStart(const CalendarDate& date) {
    const YearMonth month = date.yearMonth();
    auto found = m_months.find(month);
    if (found == m_months.end()) {
        found = m_months.emplace(month, monthDays(month)).first;
    }
    const MonthDays& days = found->second;
    if (!days.isCounted) {
        return date.representedDate(m_calendar);
    }
    if (date.day < 1 || date.day > days.dayCount) {
        return std::nullopt;
    }
    return m_civilCalendar.startOfJulianDay(days.firstJulianDay + date.day - 1);
}
