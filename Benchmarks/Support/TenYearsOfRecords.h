#pragma once

#include "Core/ActivityRecordingSnapshot.h"
#include "Core/ApplicationConfiguration.h"
#include "Platform/Calendar.h"

#include <filesystem>
#include <string>

// Ten years (or as many as asked) of daily records of 20 activities up to today (the last 4 deleted in June 2024 and
// kept as history), as the statistics and the month grid see them, with today on 20 March 2026 in America/New_York.
struct TenYearsOfRecords {
    ActivityRecordingSnapshot snapshot;
    CalendarDate today;
    // March 2026, or the configured calendar's month holding 15 March 2026.
    YearMonth month;

    static constexpr int activityCount = 20;
    static constexpr int endedActivityCount = 4;
    static constexpr const char* zone = "America/New_York";

    // In the configured calendar `calendar` (which should use `zone`); the records start in April `years` years
    // before today's.
    static TenYearsOfRecords make(const Calendar& calendar, int years = 10);

    // A configuration in the calendar named `identifier` ("gregorian", "chinese") with today on the workload's
    // today, its store at `folder`/Morrowleaf/Morrowleaf.store.
    static ApplicationConfiguration configuration(const std::string& identifier, const std::filesystem::path& folder);
    // Writes the workload's activities and records to the configuration's store, as the program would have stored
    // them, and deletes the ended activities on their day of deletion.
    void writeStore(const ApplicationConfiguration& configuration) const;
    // The instant today's noon.
    Instant todayNoon(const Calendar& calendar) const;
};
