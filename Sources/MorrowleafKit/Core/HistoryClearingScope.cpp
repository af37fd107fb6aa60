/*
 * Gives each clearing scope its name, its confirmation wording and its JSON form. JSON is written
 * through `rawValue` but read through `scopeNames`, so the two must spell a scope alike for a
 * written value to be read back.
 */
#include "Core/HistoryClearingScope.h"

#include "Platform/Json.h"

namespace {

// Serves both the text lookup and the JSON reader; a new scope needs an entry here and its own
// branch in the two-way choices below.
constexpr std::array<std::pair<HistoryClearingScope, std::string_view>, 2> scopeNames = {{
    {HistoryClearingScope::history, "history"},
    {HistoryClearingScope::all, "all"},
}};

} // namespace

std::string_view rawValue(HistoryClearingScope scope) {
    return scope == HistoryClearingScope::history ? "history" : "all";
}

std::optional<HistoryClearingScope> historyClearingScope(std::string_view text) {
    for (const auto& [scope, name] : scopeNames) {
        if (name == text) {
            return scope;
        }
    }
    return std::nullopt;
}

std::string_view confirmationTitle(HistoryClearingScope scope) {
    return scope == HistoryClearingScope::history ? "Clear history?" : "Clear all data?";
}

std::string confirmationDetail(HistoryClearingScope scope, std::int64_t activityCount) {
    if (scope == HistoryClearingScope::history) {
        return "All records and progress will be deleted. Activity names and colors will be kept, with tracking "
               "starting again today.";
    }
    // A count of 1 gives "1 activity"; 0 and 3 give "0 activities" and "3 activities".
    return "All records and " + std::to_string(activityCount) + " " + (activityCount == 1 ? "activity" : "activities") +
           " will be deleted, leaving an empty calendar.";
}

void to_json(nlohmann::json& json, HistoryClearingScope scope) {
    json = std::string(rawValue(scope));
}

void from_json(const nlohmann::json& json, HistoryClearingScope& scope) {
    scope = Json::enumeration(json, scopeNames);
}
