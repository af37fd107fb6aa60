#pragma once

#include <nlohmann/json_fwd.hpp>

// A measured width and height: points for views, pixels for the month image.
struct VisibleElementSize {
    double width = 0;
    double height = 0;

    bool operator==(const VisibleElementSize&) const = default;
};

void to_json(nlohmann::json& json, const VisibleElementSize& size);
void from_json(const nlohmann::json& json, VisibleElementSize& size);
