/*
 * Writes a measured size as a JSON object of width and height, and reads both back as required
 * doubles.
 */
#include "Presentation/Sharing/VisibleElementSize.h"

#include "Platform/Json.h"

void to_json(nlohmann::json& json, const VisibleElementSize& size) {
    json = {{"width", size.width}, {"height", size.height}};
}

void from_json(const nlohmann::json& json, VisibleElementSize& size) {
    size.width = Json::required<double>(json, "width");
    size.height = Json::required<double>(json, "height");
}
