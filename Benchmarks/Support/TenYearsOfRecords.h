#pragma once

#include "Core/ActivityRecordingSnapshot.h"
#include "Platform/Calendar.h"

// Ten years of daily records of 20 activities (the last 4 deleted in June 2024 and kept as history), as the
// statistics and the month grid see them, with today on 20 March 2026 in America/New_York.
struct TenYearsOfRecords {
    ActivityRecordingSnapshot snapshot;
    CalendarDate today;
    // March 2026, or the configured calendar's month holding 15 March 2026.
    YearMonth month;

    static constexpr int activityCount = 20;
    static constexpr int endedActivityCount = 4;
    static constexpr const char* zone = "America/New_York";

    // In the configured calendar `calendar` (which should use `zone`).
    static TenYearsOfRecords make(const Calendar& calendar);
};
