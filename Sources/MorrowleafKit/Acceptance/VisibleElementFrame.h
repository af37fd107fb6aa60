#pragma once

#include <nlohmann/json_fwd.hpp>

// Where an element stands on screen, as the accessibility interface reports it, and its size, all in points.
struct VisibleElementFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const VisibleElementFrame&) const = default;
};

void to_json(nlohmann::json& json, const VisibleElementFrame& frame);
void from_json(const nlohmann::json& json, VisibleElementFrame& frame);
