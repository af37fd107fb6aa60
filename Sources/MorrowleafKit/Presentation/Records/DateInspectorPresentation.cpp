#include "Presentation/Records/DateInspectorPresentation.h"

#include <cmath>

namespace {

bool countsForTheDay(const VisibleDateInspectorRow& row) {
    return row.isRecordable || row.isHistorySnapshot;
}

} // namespace

std::int64_t VisibleDailyRecordingSummary::percentage() const {
    if (totalCount == 0) {
        return 0;
    }
    const double share = static_cast<double>(recordedCount) / static_cast<double>(totalCount);
    return static_cast<std::int64_t>(std::round(share * 100.0));
}

std::vector<VisibleDateInspectorRow> dailyRecordingRows(const VisibleDateInspector& inspector) {
    std::vector<VisibleDateInspectorRow> rows;
    for (const auto& row : inspector.rows) {
        if (countsForTheDay(row)) {
            rows.push_back(row);
        }
    }
    return rows;
}

VisibleDailyRecordingSummary dailyRecordingSummary(const VisibleDateInspector& inspector) {
    VisibleDailyRecordingSummary summary;
    for (const auto& row : inspector.rows) {
        if (!countsForTheDay(row)) {
            continue;
        }
        ++summary.totalCount;
        if (row.completionLevel) {
            ++summary.recordedCount;
            if (*row.completionLevel == CompletionLevel::complete) {
                ++summary.completeCount;
            }
        }
    }
    return summary;
}
