/*
 * Converts days and months, as a calendar system numbers them, to and from instants, text, JSON
 * and hash values. Whether a day or month exists is tested by a round trip: the Calendar makes an
 * instant from the numbers, CalendarDate::from reads it back, and the two are compared. Parsing
 * text and JSON therefore checks only the shape, and a day that does not exist shows up when it
 * meets a Calendar. The era takes part in equality, so it is read back only when the value has
 * one.
 */
#include "Core/CalendarDate.h"

#include "Core/IntegerText.h"
#include "Platform/Json.h"

#include <limits>
#include <vector>

namespace {

DateComponents componentsOf(const std::optional<std::int64_t>& era, std::int64_t year, std::int64_t month,
                            std::int64_t day, bool isLeapMonth) {
    return DateComponents{era, year, month, day, isLeapMonth};
}

// An optional sign followed by one or more ASCII digits, fitting 64 bits; leading zeros are fine.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    // Read as a magnitude so that the most negative value still fits.
    const auto parsed = parseSignedMagnitude(text, 10);
    if (!parsed) {
        return std::nullopt;
    }
    const std::uint64_t magnitude = parsed->magnitude;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (parsed->isNegative) {
        // The negative side reaches one further: -9223372036854775808 has the magnitude limit + 1,
        // which does not fit a signed value before negation, so the minimum is returned directly.
        if (magnitude > limit + 1) {
            return std::nullopt;
        }
        return magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

// The shifts of the seed make the order matter, so month 3 with day 9 and month 9 with day 3
// normally give different hashes.
std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

std::optional<CalendarDate> CalendarDate::from(Instant instant, const Calendar& calendar, bool preservingEra) {
    const DateComponents components = calendar.components(instant);
    if (!components.year || !components.month || !components.day) {
        return std::nullopt;
    }
    CalendarDate date;
    // Equality compares the era too, so a date read for comparison with an era-less one must drop
    // it.
    date.era = preservingEra ? components.era : std::nullopt;
    date.year = *components.year;
    date.month = *components.month;
    date.day = *components.day;
    date.isLeapMonth = components.isLeapMonth.value_or(false);
    return date;
}

// 30 February 2025 becomes an instant on 2 March, reads back as different numbers and is therefore
// absent. Reading the era back only when this date has one keeps a missing era from counting as a
// difference.
std::optional<Instant> CalendarDate::representedDate(const Calendar& calendar) const {
    const auto instant = calendar.date(componentsOf(era, year, month, day, isLeapMonth));
    if (!instant) {
        return std::nullopt;
    }
    // The calendar rolls impossible days over; only a day that reads back unchanged exists.
    const auto readBack = from(*instant, calendar, era.has_value());
    if (!readBack || *readBack != *this) {
        return std::nullopt;
    }
    return instant;
}

std::optional<std::weak_ordering> CalendarDate::comparison(const CalendarDate& other, const Calendar& calendar) const {
    const auto first = representedDate(calendar);
    if (!first) {
        return std::nullopt;
    }
    const auto second = other.representedDate(calendar);
    if (!second) {
        return std::nullopt;
    }
    return calendar.compareDays(*first, *second);
}

std::string CalendarDate::persistenceValue() const {
    std::string text = era ? std::to_string(*era) : std::string("none");
    text += ':' + std::to_string(year) + ':' + std::to_string(month) + ':' + std::to_string(day) + ':';
    text += isLeapMonth ? "leap" : "ordinary";
    return text;
}

// Splits at each colon and keeps empty pieces, so 2025:3:9 fails on its three parts and
// none::3:9:ordinary on its empty year. A day such as 31 February passes here, since no calendar
// is involved.
std::optional<CalendarDate> CalendarDate::fromPersistenceValue(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto colon = text.find(':', start);
        if (colon == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    if (parts.size() != 5) {
        return std::nullopt;
    }
    const auto year = parseInteger(parts[1]);
    const auto month = parseInteger(parts[2]);
    const auto day = parseInteger(parts[3]);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    if (parts[4] != "leap" && parts[4] != "ordinary") {
        return std::nullopt;
    }
    std::optional<std::int64_t> era;
    if (parts[0] != "none") {
        era = parseInteger(parts[0]);
        if (!era) {
            return std::nullopt;
        }
    }
    return CalendarDate{era, *year, *month, *day, parts[4] == "leap"};
}

std::optional<DateInterval> YearMonth::representedInterval(const Calendar& calendar) const {
    const bool preservingEra = era.has_value();
    const auto belongs = [&](Instant instant) {
        const auto date = CalendarDate::from(instant, calendar, preservingEra);
        return date && date->yearMonth() == *this;
    };

    std::optional<Instant> start;
    // The month's first day may not exist under this era. If an era starts on the 8th, days 1 to 7
    // read back under the old one and are passed over, and day 8 becomes the start. A month the
    // calendar lacks matches on no day.
    for (std::int64_t day = 1; day <= 31 && !start; ++day) {
        const auto instant = calendar.date(componentsOf(era, year, month, day, isLeapMonth));
        if (instant && belongs(*instant)) {
            start = instant;
        }
    }
    if (!start) {
        return std::nullopt;
    }
    const auto interval = calendar.monthInterval(*start);
    if (!interval) {
        return std::nullopt;
    }
    // The end is exclusive, so the last day is one day before it. When both ends belong to this
    // month, the days between are taken to belong as well.
    const auto last = calendar.addingDays(-1, interval->end);
    if (!last) {
        return std::nullopt;
    }
    if (belongs(interval->start) && belongs(*last)) {
        return interval;
    }

    // The calendar's month and this month differ (an era changing mid-month): walk its days.
    std::optional<Instant> firstMatch;
    Instant cursor = interval->start;
    while (cursor < interval->end) {
        const bool matches = belongs(cursor);
        if (matches && !firstMatch) {
            firstMatch = cursor;
        }
        // With an era ending on the 7th, the first day that no longer belongs, the 8th, is the
        // exclusive end.
        if (!matches && firstMatch) {
            return DateInterval{*firstMatch, cursor};
        }
        const auto next = calendar.addingDays(1, cursor);
        if (!next) {
            return std::nullopt;
        }
        cursor = *next;
    }
    if (!firstMatch) {
        return std::nullopt;
    }
    // Reached when the match runs to the end of the calendar's month, as for an era that starts
    // inside it.
    return DateInterval{*firstMatch, interval->end};
}

// Uses the same fields as operator==, so equal dates hash alike; a missing era starts from a fixed
// seed.
std::size_t std::hash<CalendarDate>::operator()(const CalendarDate& date) const noexcept {
    std::size_t seed = date.era ? std::hash<std::int64_t>{}(*date.era) : 0x5A5A5A5AULL;
    seed = combine(seed, std::hash<std::int64_t>{}(date.year));
    seed = combine(seed, std::hash<std::int64_t>{}(date.month));
    seed = combine(seed, std::hash<std::int64_t>{}(date.day));
    return combine(seed, date.isLeapMonth ? 1 : 0);
}

std::size_t std::hash<YearMonth>::operator()(const YearMonth& month) const noexcept {
    std::size_t seed = month.era ? std::hash<std::int64_t>{}(*month.era) : 0x5A5A5A5AULL;
    seed = combine(seed, std::hash<std::int64_t>{}(month.year));
    seed = combine(seed, std::hash<std::int64_t>{}(month.month));
    return combine(seed, month.isLeapMonth ? 1 : 0);
}

void to_json(nlohmann::json& json, const CalendarDate& date) {
    // Starting from an empty object drops whatever `json` held before.
    json = nlohmann::json::object();
    Json::putOptional(json, "era", date.era);
    json["year"] = date.year;
    json["month"] = date.month;
    json["day"] = date.day;
    json["isLeapMonth"] = date.isLeapMonth;
}

void from_json(const nlohmann::json& json, CalendarDate& date) {
    date.era = Json::optional<std::int64_t>(json, "era");
    date.year = Json::required<std::int64_t>(json, "year");
    date.month = Json::required<std::int64_t>(json, "month");
    date.day = Json::required<std::int64_t>(json, "day");
    date.isLeapMonth = Json::required<bool>(json, "isLeapMonth");
}

void to_json(nlohmann::json& json, const YearMonth& month) {
    json = nlohmann::json::object();
    Json::putOptional(json, "era", month.era);
    json["year"] = month.year;
    json["month"] = month.month;
    json["isLeapMonth"] = month.isLeapMonth;
}

void from_json(const nlohmann::json& json, YearMonth& month) {
    month.era = Json::optional<std::int64_t>(json, "era");
    month.year = Json::required<std::int64_t>(json, "year");
    month.month = Json::required<std::int64_t>(json, "month");
    month.isLeapMonth = Json::required<bool>(json, "isLeapMonth");
}
