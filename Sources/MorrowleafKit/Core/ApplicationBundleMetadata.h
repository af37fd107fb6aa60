#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What the program carries about itself: the values of its information dictionary and its icon.
struct ApplicationBundle {
    // Keys such as "CFBundleName"; a value may be of any JSON type.
    nlohmann::json infoDictionary = nlohmann::json::object();
    // The icon image as the program holds it; absent when it has none.
    std::optional<QByteArray> iconImage;

    // The values compiled into this program.
    static ApplicationBundle main();
};

// The name, icon and version the application shows of itself.
struct ApplicationBundleMetadata {
    std::string displayName;
    std::optional<QByteArray> iconPNGData;
    std::optional<std::string> appVersion;

    // Reads the bundle's name, version and icon; never fails and never gives an empty name.
    static ApplicationBundleMetadata current(const ApplicationBundle& bundle = ApplicationBundle::main());

    bool operator==(const ApplicationBundleMetadata&) const = default;
};

void to_json(nlohmann::json& json, const ApplicationBundleMetadata& metadata);
void from_json(const nlohmann::json& json, ApplicationBundleMetadata& metadata);
