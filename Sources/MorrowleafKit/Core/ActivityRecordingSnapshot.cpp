/*
 * Sorts the records by whether their activity is current or ended, and joins the ended ones with
 * their series to form the history. The inputs are moved into the snapshot only after both passes
 * have read them.
 */
#include "Core/ActivityRecordingSnapshot.h"

#include <unordered_map>
#include <unordered_set>

ActivityRecordingSnapshot ActivityRecordingSnapshot::make(std::vector<VisibleActivityPreset> presets,
                                                          const std::vector<VisibleActivityRecord>& records,
                                                          std::vector<VisibleEndedActivitySeries> endedSeries) {
    std::unordered_set<Uuid> presetIDs;
    for (const auto& preset : presets) {
        presetIDs.insert(preset.id);
    }

    ActivityRecordingSnapshot snapshot;
    std::vector<VisibleActivityRecord> current;
    // The pointers refer to the caller's `records`, which stays unchanged for the whole call;
    // grouping once avoids a scan of all records per ended series.
    std::unordered_map<Uuid, std::vector<const VisibleActivityRecord*>> recordsBySeries;
    for (const auto& record : records) {
        if (presetIDs.contains(record.activitySeriesID)) {
            current.push_back(record);
        }
        recordsBySeries[record.activitySeriesID].push_back(&record);
    }
    snapshot.activityRecords = ActivityRecordList(current);

    for (const auto& series : endedSeries) {
        const auto group = recordsBySeries.find(series.activitySeriesID);
        // A series without records adds no history but still stays in `endedActivitySeries`.
        if (group == recordsBySeries.end()) {
            continue;
        }
        for (const auto* record : group->second) {
            snapshot.historySnapshots.push_back(series.historySnapshot(*record));
        }
    }

    snapshot.activityPresets = std::move(presets);
    snapshot.endedActivitySeries = std::move(endedSeries);
    return snapshot;
}
