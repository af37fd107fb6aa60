#include "Presentation/Records/RecordingSnapshotIndex.h"

RecordingSnapshotIndex RecordingSnapshotIndex::make(const ActivityRecordingSnapshot& snapshot,
                                                    std::uint64_t generation) {
    RecordingSnapshotIndex index;
    index.generation = generation;
    index.months = CalendarMonthRecordIndex(snapshot);
    for (const auto& record : snapshot.activityRecords) {
        ++index.entriesByDate[record.date];
    }
    for (const auto& history : snapshot.historySnapshots) {
        ++index.entriesByDate[history.date];
    }
    return index;
}

void RecordingSnapshotIndex::followRecordChange(const LocalPersistence::ActivityRecordChange& change,
                                                const StatisticsPresentation& statisticsPresentation) {
    // A day whose entries changed gets its grid lines built afresh.
    for (const auto& record : {change.before, change.after}) {
        if (record) {
            lines.forget(record->date);
        }
    }
    if (change.removed) {
        lines.forget(change.removed->date);
    }
    if (change.added) {
        lines.forget(change.added->date);
    }
    if (change.removed) {
        months.removeRecord(change.removed->address, change.removed->date);
        if (statistics) {
            statisticsPresentation.removeRecord(*statistics, change.removed->address, change.removed->date);
        }
        if (const auto day = entriesByDate.find(change.removed->date);
            day != entriesByDate.end() && --day->second == 0) {
            entriesByDate.erase(day);
        }
    }
    if (change.added) {
        months.addRecord(*change.addedKey, *change.added);
        if (statistics) {
            statisticsPresentation.addRecord(*statistics, *change.added);
        }
        ++entriesByDate[change.added->date];
    }
}
