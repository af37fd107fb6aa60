#pragma once

#include "Core/CalendarDate.h"

#include <nlohmann/json_fwd.hpp>
#include <string>

// The last mainland-China day on which the daily-first-active event went out, per identifier. A stored row of the
// store's metadata, so it sits with the dates rather than with the telemetry values below them.
struct ProductTelemetryDailyFirstActiveMarker {
    std::string telemetryIdentifier;
    CalendarDate date;

    bool operator==(const ProductTelemetryDailyFirstActiveMarker&) const = default;
};

void to_json(nlohmann::json& json, const ProductTelemetryDailyFirstActiveMarker& marker);
void from_json(const nlohmann::json& json, ProductTelemetryDailyFirstActiveMarker& marker);
