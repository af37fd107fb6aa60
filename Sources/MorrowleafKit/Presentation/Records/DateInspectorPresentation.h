#pragma once

#include "Core/ActivityRecord.h"
#include "Core/ActivityRecordingSnapshot.h"
#include "Core/CalendarDate.h"

#include <cstdint>
#include <vector>

class CalendarMonthPresentation;
class CalendarMonthRecordIndex;

// The summary card of the date inspector: how many of the day's activities are recorded and complete.
struct VisibleDailyRecordingSummary {
    std::int64_t totalCount = 0;
    std::int64_t recordedCount = 0;
    std::int64_t completeCount = 0;

    // Recorded share in whole percent, halves away from zero; 0 when there is nothing to record.
    std::int64_t percentage() const;
};

// The rows that count for the day: recordable ones and deleted activities' records, in the inspector's order.
// A current activity that cannot be recorded on the day is left out.
std::vector<VisibleDateInspectorRow> dailyRecordingRows(const VisibleDateInspector& inspector);
// Partial and complete records count alike as recorded.
VisibleDailyRecordingSummary dailyRecordingSummary(const VisibleDateInspector& inspector);

// The daily-records sheet of `date`: the current activities recordable on the day, then those that are not (the day
// lies before their tracking start or after today), each in list order; then the day's records of ended series.
// `months` indexes this very snapshot.
VisibleDateInspector dateInspector(const CalendarDate& date, const CalendarDate& today,
                                   const ActivityRecordingSnapshot& snapshot, const CalendarMonthRecordIndex& months,
                                   const CalendarMonthPresentation& presentation);
