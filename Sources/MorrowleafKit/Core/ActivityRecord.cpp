#include "Core/ActivityRecord.h"

#include "Platform/Json.h"

namespace {

constexpr std::array<std::pair<CompletionLevel, std::string_view>, 2> levelNames = {{
    {CompletionLevel::partial, "partial"},
    {CompletionLevel::complete, "complete"},
}};

} // namespace

std::string_view rawValue(CompletionLevel level) { return level == CompletionLevel::partial ? "partial" : "complete"; }

std::optional<CompletionLevel> completionLevel(std::string_view text) {
    for (const auto& [level, name] : levelNames) {
        if (name == text) {
            return level;
        }
    }
    return std::nullopt;
}

double progress(CompletionLevel level) { return level == CompletionLevel::partial ? 0.5 : 1.0; }

void to_json(nlohmann::json& json, CompletionLevel level) { json = std::string(rawValue(level)); }

void from_json(const nlohmann::json& json, CompletionLevel& level) { level = Json::enumeration(json, levelNames); }
