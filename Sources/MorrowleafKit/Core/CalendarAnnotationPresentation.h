#pragma once

#include <nlohmann/json_fwd.hpp>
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
