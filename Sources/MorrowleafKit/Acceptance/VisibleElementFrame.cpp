/*
 * Carries an element's frame to and from JSON as an object of four numbers, each of which must be
 * present when it is read back.
 */
#include "Acceptance/VisibleElementFrame.h"

#include "Platform/Json.h"

void to_json(nlohmann::json& json, const VisibleElementFrame& frame) {
    json = {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

void from_json(const nlohmann::json& json, VisibleElementFrame& frame) {
    frame.x = Json::required<double>(json, "x");
    frame.y = Json::required<double>(json, "y");
    frame.width = Json::required<double>(json, "width");
    frame.height = Json::required<double>(json, "height");
}
