#pragma once

#include "Core/ActivityRecordingSnapshot.h"
#include "Core/CalendarDate.h"
#include "Core/LocalPersistence.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Presentation/Statistics/StatisticsPresentation.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

// What the month grid, the date inspector and the recorded-day total look up: built from the snapshot, then kept up
// to date with each change of one record; built afresh after any other change.
struct RecordingSnapshotIndex {
    std::uint64_t generation = 0;
    CalendarMonthRecordIndex months;
    // Records and history entries per day.
    std::unordered_map<CalendarDate, std::int64_t> entriesByDate;
    // Made at the first monthly statistics read, then kept up to date alongside.
    std::optional<StatisticsRecordIndex> statistics;
    // The lines of the month grids read since, less the days a change touched.
    CalendarMonthLineMemo lines;

    // The index of `snapshot`, the store's state of `generation`; no statistics yet.
    static RecordingSnapshotIndex make(const ActivityRecordingSnapshot& snapshot, std::uint64_t generation);

    // Follows one record removed, added or changed in place; `statisticsPresentation` made the statistics index.
    void followRecordChange(const LocalPersistence::ActivityRecordChange& change,
                            const StatisticsPresentation& statisticsPresentation);
};
