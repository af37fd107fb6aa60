#include "Platform/Instant.h"

#include "Platform/Json.h"

#include <chrono>

Instant Instant::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromUnixSeconds(std::chrono::duration<double>(since).count());
}

void to_json(nlohmann::json& json, const Instant& instant) {
    json = instant.secondsSinceReferenceDate;
}

void from_json(const nlohmann::json& json, Instant& instant) {
    instant = Instant{Json::number(json)};
}
