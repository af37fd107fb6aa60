#include "Core/CalendarAnnotationPresentation.h"

#include "Platform/Json.h"

namespace {

constexpr std::array<std::pair<CalendarAnnotationKind, std::string_view>, 2> kindNames = {{
    {CalendarAnnotationKind::lunarDate, "lunarDate"},
    {CalendarAnnotationKind::namedHoliday, "namedHoliday"},
}};

} // namespace

void to_json(nlohmann::json& json, CalendarAnnotationKind kind) {
    json = kind == CalendarAnnotationKind::lunarDate ? "lunarDate" : "namedHoliday";
}

void from_json(const nlohmann::json& json, CalendarAnnotationKind& kind) { kind = Json::enumeration(json, kindNames); }

void to_json(nlohmann::json& json, const VisibleCalendarAnnotation& annotation) {
    json = {{"label", annotation.label}, {"accessibilityLabel", annotation.accessibilityLabel}, {"kind", annotation.kind}};
}

void from_json(const nlohmann::json& json, VisibleCalendarAnnotation& annotation) {
    annotation.label = Json::required<std::string>(json, "label");
    annotation.accessibilityLabel = Json::required<std::string>(json, "accessibilityLabel");
    annotation.kind = Json::required<CalendarAnnotationKind>(json, "kind");
}
