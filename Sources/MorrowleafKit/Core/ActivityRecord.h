#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

// How much of an activity was done on a day; no record is an absent level, never a third case.
enum class CompletionLevel { partial, complete };

std::string_view rawValue(CompletionLevel level);
// Exactly "partial" or "complete"; anything else is absent.
std::optional<CompletionLevel> completionLevel(std::string_view rawValue);
// 0.5 for partial, 1.0 for complete.
double progress(CompletionLevel level);

void to_json(nlohmann::json& json, CompletionLevel level);
void from_json(const nlohmann::json& json, CompletionLevel& level);
