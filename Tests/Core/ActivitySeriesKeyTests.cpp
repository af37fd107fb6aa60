#include "Core/ActivitySeriesKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Named {
    std::string name;
    std::int64_t order = 0;
    std::int64_t historicalOrder = 0;
    bool isEnded = false;
    const char* id = "";
};

template <ActivitySeriesListing listing> std::vector<std::string> listed(const std::vector<Named>& series) {
    std::vector<std::pair<ActivitySeriesKey<listing>, std::string>> keys;
    for (const auto& one : series) {
        keys.push_back({{one.order, one.historicalOrder, one.isEnded, *Uuid::fromString(one.id)}, one.name});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (const auto& [key, name] : keys) {
        names.push_back(name);
    }
    return names;
}

// Two current activities and an ended series share a place; a current activity sits below them by its historical
// order and an ended series before all by its order. The identifiers differ in their first byte only.
TEST(ActivitySeriesKeyTests, EachListingPutsEndedSeriesWhereItsRuleSays) {
    const std::vector<Named> series{
        {"current at 1/1, id 0A", 1, 1, false, "0A000000-0000-4000-8000-000000000000"},
        {"ended at 1/1", 1, 1, true, "0B000000-0000-4000-8000-000000000000"},
        {"ended at 0/5", 0, 5, true, "0C000000-0000-4000-8000-000000000000"},
        {"current at 1/0", 1, 0, false, "0D000000-0000-4000-8000-000000000000"},
        {"current at 1/1, id 01", 1, 1, false, "01000000-0000-4000-8000-000000000000"},
    };
    EXPECT_EQ(listed<ActivitySeriesListing::byPlace>(series),
              (std::vector<std::string>{"ended at 0/5", "current at 1/0", "ended at 1/1", "current at 1/1, id 01",
                                        "current at 1/1, id 0A"}));
    EXPECT_EQ(listed<ActivitySeriesListing::currentFirst>(series),
              (std::vector<std::string>{"current at 1/0", "current at 1/1, id 01", "current at 1/1, id 0A",
                                        "ended at 0/5", "ended at 1/1"}));
}

} // namespace
