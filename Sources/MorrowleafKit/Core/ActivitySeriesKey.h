#pragma once

#include "Platform/Uuid.h"

#include <cstdint>

// How a list puts current activities and ended series together. Within either, a series goes by its order, then
// its historical order; the identifier settles the rest (its upper-case text sorts as its bytes do, so the bytes
// are compared).
enum class ActivitySeriesListing {
    // One sequence by place; at the same place an ended series comes before a current activity.
    byPlace,
    // Every current activity, then every ended series.
    currentFirst,
};

// Where a current activity or an ended series stands in a list of the kind `listing`.
template <ActivitySeriesListing listing> struct ActivitySeriesKey {
    std::int64_t order = 0;
    std::int64_t historicalOrder = 0;
    bool isEnded = false;
    Uuid activitySeriesID;

    bool operator<(const ActivitySeriesKey& other) const {
        if constexpr (listing == ActivitySeriesListing::currentFirst) {
            if (isEnded != other.isEnded) {
                return !isEnded;
            }
        }
        if (order != other.order) {
            return order < other.order;
        }
        if (historicalOrder != other.historicalOrder) {
            return historicalOrder < other.historicalOrder;
        }
        if constexpr (listing == ActivitySeriesListing::byPlace) {
            if (isEnded != other.isEnded) {
                return isEnded;
            }
        }
        return activitySeriesID < other.activitySeriesID;
    }
};

using PlacedSeriesKey = ActivitySeriesKey<ActivitySeriesListing::byPlace>;
using CurrentFirstSeriesKey = ActivitySeriesKey<ActivitySeriesListing::currentFirst>;
