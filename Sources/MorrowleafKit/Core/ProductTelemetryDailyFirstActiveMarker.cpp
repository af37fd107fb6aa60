/*
 * Turns the daily marker into a JSON object and back; both directions must use the same two keys,
 * or a written marker could not be read again.
 */
#include "Core/ProductTelemetryDailyFirstActiveMarker.h"

#include "Platform/Json.h"

void to_json(nlohmann::json& json, const ProductTelemetryDailyFirstActiveMarker& marker) {
    json = nlohmann::json::object();
    json["telemetryIdentifier"] = marker.telemetryIdentifier;
    json["date"] = marker.date;
}

void from_json(const nlohmann::json& json, ProductTelemetryDailyFirstActiveMarker& marker) {
    marker.telemetryIdentifier = Json::required<std::string>(json, "telemetryIdentifier");
    marker.date = Json::required<CalendarDate>(json, "date");
}
