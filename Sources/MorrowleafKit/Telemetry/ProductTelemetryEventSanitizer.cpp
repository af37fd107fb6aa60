/*
 * Turns a raw event into one built only from approved parts. The name is matched first, since the
 * rules for feature properties depend on it; then each property is tested against the shared and
 * the feature rules, and those that pass are copied to a new map. The required properties are
 * checked last, on that new map, so a required value that was not allowed counts as missing. The
 * input is left unchanged.
 */
#include "Telemetry/ProductTelemetryEventSanitizer.h"

#include "Platform/Text.h"

#include <initializer_list>

namespace {

// Null when another type is held; otherwise the pointer is valid only as long as the value itself.
const std::string* textOf(const ProductTelemetryPropertyValue& value) {
    return std::get_if<std::string>(&value.value);
}

bool isCount(const ProductTelemetryPropertyValue& value) {
    const auto* number = std::get_if<std::int64_t>(&value.value);
    // Zero counts; a negative number, a text or a boolean does not.
    return number != nullptr && *number >= 0;
}

bool isOneOf(const ProductTelemetryPropertyValue& value, std::initializer_list<std::string_view> allowed) {
    const auto* text = textOf(value);
    if (text == nullptr) {
        return false;
    }
    for (const auto candidate : allowed) {
        // Exact and case-sensitive: "macos" does not match "macOS".
        if (*text == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<ProductTelemetrySemanticEvent>
ProductTelemetryEventSanitizer::sanitize(const ProductTelemetrySemanticEvent& event) {
    const auto name = productTelemetryEventName(event.name);
    if (!name) {
        return std::nullopt;
    }
    ProductTelemetryProperties properties;
    for (const auto& [key, value] : event.properties) {
        // A key outside both lists fails here whatever its value, so a new property needs a rule
        // below before it can pass.
        if (isApprovedSharedProperty(key, value) || isApprovedFeatureProperty(key, value, *name)) {
            properties.emplace(key, value);
        }
    }
    // A dailyFirstActive event with activity_preset_count -1 loses that property above and is
    // refused here as a whole.
    if (!hasRequiredFeatureProperties(properties, *name)) {
        return std::nullopt;
    }
    return ProductTelemetrySemanticEvent{std::string(rawValue(*name)), event.timestamp, std::move(properties)};
}

bool ProductTelemetryEventSanitizer::isApprovedSharedProperty(std::string_view key,
                                                              const ProductTelemetryPropertyValue& value) {
    if (key == "platform") {
        return isOneOf(value, {"macOS"});
    }
    if (key == "app_version") {
        const auto* text = textOf(value);
        // The only approved text without a fixed list of values; it just must not be blank.
        return text != nullptr && !Text::isBlank(*text);
    }
    if (key == "cpu_architecture") {
        return isOneOf(value, {"apple_silicon", "intel"});
    }
    if (key == "os_major_version") {
        return isCount(value);
    }
    return false;
}

bool ProductTelemetryEventSanitizer::isApprovedFeatureProperty(std::string_view key,
                                                               const ProductTelemetryPropertyValue& value,
                                                               ProductTelemetryEventName name) {
    switch (name) {
    case ProductTelemetryEventName::dailyFirstActive:
        // Both counts are also required below, so the keys in the two methods must stay the same.
        return (key == "activity_preset_count" || key == "lifetime_recording_day_total") && isCount(value);
    case ProductTelemetryEventName::milestoneBannerHandled:
        return key == "action" && isOneOf(value, {"clicked", "dismissed"});
    case ProductTelemetryEventName::statisticsOpened:
    case ProductTelemetryEventName::sharePreviewOpened:
    case ProductTelemetryEventName::imageSaved:
        // These events carry shared properties only.
        return false;
    }
    return false;
}

bool ProductTelemetryEventSanitizer::hasRequiredFeatureProperties(const ProductTelemetryProperties& properties,
                                                                  ProductTelemetryEventName name) {
    switch (name) {
    case ProductTelemetryEventName::dailyFirstActive:
        return properties.contains("activity_preset_count") && properties.contains("lifetime_recording_day_total");
    case ProductTelemetryEventName::milestoneBannerHandled:
        return properties.contains("action");
    case ProductTelemetryEventName::statisticsOpened:
    case ProductTelemetryEventName::sharePreviewOpened:
    case ProductTelemetryEventName::imageSaved:
        // Missing shared properties never cause a refusal, here or for the other names.
        return true;
    }
    // Reached only by a value outside the enumerators; it refuses the event.
    return false;
}
