#pragma once

#include "Platform/Calendar.h"
#include "Platform/Instant.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

enum class CalendarAnnotationKind { lunarDate, namedHoliday };

void to_json(nlohmann::json& json, CalendarAnnotationKind kind);
void from_json(const nlohmann::json& json, CalendarAnnotationKind& kind);

// The short Chinese text under a day number: a holiday name or the day of the lunar calendar.
struct VisibleCalendarAnnotation {
    std::string label;
    std::string accessibilityLabel;
    CalendarAnnotationKind kind = CalendarAnnotationKind::lunarDate;

    bool usesSystemRed() const { return kind == CalendarAnnotationKind::namedHoliday; }

    bool operator==(const VisibleCalendarAnnotation&) const = default;
};

void to_json(nlohmann::json& json, const VisibleCalendarAnnotation& annotation);
void from_json(const nlohmann::json& json, VisibleCalendarAnnotation& annotation);

// A Gregorian day by its numbers, in no time zone of its own.
struct CivilDate {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;

    // The Gregorian day on which `instant` falls in the time zone of `calendar` (whatever its system).
    static std::optional<CivilDate> of(Instant instant, const Calendar& calendar);

    bool operator==(const CivilDate&) const = default;
};

template <> struct std::hash<CivilDate> { std::size_t operator()(const CivilDate& date) const noexcept; };

// Mainland-China holidays and Chinese lunar dates of days. Free of state apart from a memo of results.
// Safe to use from any thread.
struct CalendarAnnotationPresentation {
    CalendarAnnotationPresentation() = delete;

    // The annotation of the Shanghai day on which `instant` falls.
    static VisibleCalendarAnnotation annotation(Instant instant);
    // The annotation of the day with these Gregorian numbers, read at the start of that day in Asia/Shanghai
    // (GMT when that zone is unknown). A grid passes each day's numbers in its own time zone, so that a day's
    // label does not move with the zone's distance from Shanghai.
    static VisibleCalendarAnnotation annotation(const CivilDate& date);

    // Forgets the remembered results, so that measurements can see the cost of computing them.
    static void discardRememberedAnnotations();
};
