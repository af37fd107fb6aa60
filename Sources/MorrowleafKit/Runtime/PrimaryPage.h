#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

// The two main pages.
enum class PrimaryPage { activity, calendar };

std::string_view rawValue(PrimaryPage page);
// Exactly "activity" or "calendar"; anything else is absent.
std::optional<PrimaryPage> primaryPage(std::string_view rawValue);
// "Activities" or "Calendar".
std::string_view label(PrimaryPage page);

void to_json(nlohmann::json& json, PrimaryPage page);
void from_json(const nlohmann::json& json, PrimaryPage& page);
