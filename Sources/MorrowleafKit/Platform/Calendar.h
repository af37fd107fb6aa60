#pragma once

#include "Platform/Instant.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

// What a calendar system says of a day: each field may be missing.
struct DateComponents {
    std::optional<std::int64_t> era;
    std::optional<std::int64_t> year;
    std::optional<std::int64_t> month; // 1-based
    std::optional<std::int64_t> day;   // 1-based
    std::optional<bool> isLeapMonth;

    bool operator==(const DateComponents&) const = default;
};

// One calendar system with its locale, time zone and first weekday, over ICU.
// A value: copies are independent, and each copy may be used from one thread at a time.
class Calendar {
public:
    // `identifier` is an ICU calendar type ("gregorian", "chinese", "iso8601", ...). A time zone that ICU
    // does not recognise falls back to GMT. `firstWeekday` runs from 1 (Sunday) to 7 (Saturday).
    Calendar(std::string identifier, std::string localeIdentifier, std::string_view timeZoneIdentifier,
             int firstWeekday);
    Calendar(const Calendar& other);
    Calendar(Calendar&& other) noexcept;
    Calendar& operator=(const Calendar& other);
    Calendar& operator=(Calendar&& other) noexcept;
    ~Calendar();

    static Calendar gregorian(std::string localeIdentifier, std::string_view timeZoneIdentifier, int firstWeekday);

    // The identifier this calendar was made for (ICU itself reports iso8601 as "gregorian").
    const std::string& identifier() const;
    const std::string& localeIdentifier() const;
    // The zone in use: the requested identifier when recognised, "GMT" otherwise.
    const std::string& timeZoneIdentifier() const;
    bool hasRecognizedTimeZone() const;
    int firstWeekday() const;

    // The start of the day the components name; lenient, so out-of-range fields roll over (read them back).
    // Absent without year, month and day, or when a field does not fit the calendar's range at all.
    std::optional<Instant> date(const DateComponents& components) const;
    // Era, year, month, day and leap-month flag of the instant in this calendar's time zone.
    DateComponents components(Instant instant) const;
    // 1 (Sunday) to 7 (Saturday).
    std::optional<int> weekday(Instant instant) const;
    std::optional<DateInterval> dayInterval(Instant instant) const;
    std::optional<DateInterval> monthInterval(Instant instant) const;
    std::optional<Instant> addingDays(std::int64_t days, Instant instant) const;
    // Whole days from the day of `from` to the day of `to` (negative when `to` is earlier).
    std::optional<std::int64_t> daysBetween(Instant from, Instant to) const;
    // The local Julian day number of the instant's day, and back: the start of a local Julian day, as `date` would
    // give it for the components of that day in any calendar system of this zone.
    std::optional<std::int64_t> julianDay(Instant instant) const;
    std::optional<Instant> startOfJulianDay(std::int64_t julianDay) const;
    // The highest day number any month of this calendar system can have (31 for the Gregorian calendar).
    std::int64_t greatestDayOfMonth() const;
    std::weak_ordering compareDays(Instant first, Instant second) const;

    // The ICU calendar type of the user's current system calendar (from the default locale).
    static std::string currentSystemIdentifier();
    // The identifier of the process's current time zone.
    static std::string currentTimeZoneIdentifier();

    // For formatters made from this calendar; a copy of the ICU calendar.
    std::unique_ptr<icu::Calendar> icuCalendar() const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> m_implementation;
};
