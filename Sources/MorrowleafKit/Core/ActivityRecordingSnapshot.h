#pragma once

#include "Core/ActivityPreset.h"
#include "Core/ActivityRecord.h"
#include "Core/ActivityRecordList.h"
#include "Core/ActivitySeriesHistory.h"

#include <vector>

// Everything recorded at one moment, as values. Every store change returns a new one.
struct ActivityRecordingSnapshot {
    std::vector<VisibleActivityPreset> activityPresets;
    // Records of current activities only, in the given order (a store's snapshot: by stored record key).
    ActivityRecordList activityRecords;
    std::vector<VisibleEndedActivitySeries> endedActivitySeries;
    // Records of deleted activities joined with their series: series by series in the given series order, each
    // group in the given record order. A record of an activity that is neither current nor ended is in no list.
    std::vector<VisibleHistorySnapshot> historySnapshots;

    // Takes the sorted lists the store reads; presets and ended series are kept as given.
    static ActivityRecordingSnapshot make(std::vector<VisibleActivityPreset> presets,
                                          const std::vector<VisibleActivityRecord>& records,
                                          std::vector<VisibleEndedActivitySeries> endedSeries);

    bool operator==(const ActivityRecordingSnapshot&) const = default;
};
