#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

// What a confirmed clearing removes: the records only (activities stay, tracking restarts), or everything.
enum class HistoryClearingScope { history, all };

std::string_view rawValue(HistoryClearingScope scope);
// Exactly "history" or "all"; anything else is absent.
std::optional<HistoryClearingScope> historyClearingScope(std::string_view rawValue);

std::string_view confirmationTitle(HistoryClearingScope scope);
// `activityCount` is the number of current activities; the history wording does not use it.
std::string confirmationDetail(HistoryClearingScope scope, std::int64_t activityCount);

void to_json(nlohmann::json& json, HistoryClearingScope scope);
void from_json(const nlohmann::json& json, HistoryClearingScope& scope);
