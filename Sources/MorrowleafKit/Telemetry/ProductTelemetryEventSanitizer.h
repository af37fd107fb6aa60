#pragma once

#include "Telemetry/ProductTelemetry.h"

#include <optional>
#include <string_view>

// The one gate every telemetry event passes before it reaches an adapter: only the known event names,
// only allow-listed properties with allowed values, and every property its name requires.
class ProductTelemetryEventSanitizer {
public:
    ProductTelemetryEventSanitizer() = delete;

    // The event as it may leave the process, or nothing when its name is unknown or a required property
    // did not survive. Disallowed properties are dropped silently.
    static std::optional<ProductTelemetrySemanticEvent> sanitize(const ProductTelemetrySemanticEvent& event);

private:
    static bool isApprovedSharedProperty(std::string_view key, const ProductTelemetryPropertyValue& value);
    static bool isApprovedFeatureProperty(std::string_view key, const ProductTelemetryPropertyValue& value,
                                          ProductTelemetryEventName name);
    static bool hasRequiredFeatureProperties(const ProductTelemetryProperties& properties,
                                             ProductTelemetryEventName name);
};
