#pragma once

#include "Platform/Calendar.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// A month as a calendar system numbers it; it has a span only through a Calendar.
struct YearMonth {
    std::optional<std::int64_t> era;
    std::int64_t year = 0;
    std::int64_t month = 0;
    bool isLeapMonth = false;

    // The month's span in `calendar`, end exclusive; absent when the calendar has no such month.
    std::optional<DateInterval> representedInterval(const Calendar& calendar) const;

    bool operator==(const YearMonth&) const = default;
};

// A day as a calendar system numbers it; it becomes an instant only through a Calendar.
struct CalendarDate {
    std::optional<std::int64_t> era;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    bool isLeapMonth = false;

    static CalendarDate make(std::int64_t year, std::int64_t month, std::int64_t day,
                             std::optional<std::int64_t> era = std::nullopt, bool isLeapMonth = false) {
        return CalendarDate{era, year, month, day, isLeapMonth};
    }

    // The day on which `instant` falls in `calendar`; the era is kept only when `preservingEra`.
    static std::optional<CalendarDate> from(Instant instant, const Calendar& calendar, bool preservingEra);
    // Parses the date text ("none:2025:3:9:ordinary"); absent unless it has exactly that shape.
    static std::optional<CalendarDate> fromPersistenceValue(std::string_view text);

    YearMonth yearMonth() const { return YearMonth{era, year, month, isLeapMonth}; }
    // The start of the day in `calendar`; absent when the calendar would roll the day over.
    std::optional<Instant> representedDate(const Calendar& calendar) const;
    // The order of two days in `calendar`; absent when either has no instant there.
    std::optional<std::weak_ordering> comparison(const CalendarDate& other, const Calendar& calendar) const;
    // Era (or "none"), year, month, day and "leap" or "ordinary", joined by ":".
    std::string persistenceValue() const;

    bool operator==(const CalendarDate&) const = default;
};

template <> struct std::hash<CalendarDate> { std::size_t operator()(const CalendarDate& date) const noexcept; };
template <> struct std::hash<YearMonth> { std::size_t operator()(const YearMonth& month) const noexcept; };

void to_json(nlohmann::json& json, const CalendarDate& date);
void from_json(const nlohmann::json& json, CalendarDate& date);
void to_json(nlohmann::json& json, const YearMonth& month);
void from_json(const nlohmann::json& json, YearMonth& month);
