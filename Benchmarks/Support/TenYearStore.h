#pragma once

#include "Core/ApplicationConfiguration.h"
#include "Platform/Instant.h"

#include <cstddef>
#include <cstdint>
#include <string>

// An on-disk store of 20 activities in a folder, recorded every day from April 2016 to March 2026 (partial on every
// third day) or not at all, with today fixed on 31 March 2026 in America/New_York.
namespace TenYearStore {

inline constexpr int activityCount = 20;
inline constexpr const char* zone = "America/New_York";

Instant gregorianNoon(std::int64_t year, std::int64_t month, std::int64_t day);
// The configuration of a store in `folder`, in the calendar `identifier`.
ApplicationConfiguration configuration(ApplicationCalendarIdentifier identifier, const std::string& folder);
// Fills the configuration's store in one transaction and returns the number of records written. Activity n is
// named "Activity n".
std::size_t fill(const ApplicationConfiguration& configuration, bool recorded);

} // namespace TenYearStore
