#include "Presentation/Records/DateInspectorPresentation.h"

#include "Core/ActivitySeriesKey.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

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

VisibleDateInspector dateInspector(const CalendarDate& date, const CalendarDate& today,
                                   const ActivityRecordingSnapshot& snapshot, const CalendarMonthRecordIndex& months,
                                   const CalendarMonthPresentation& presentation) {
    const Calendar& calendar = presentation.calendar();

    // The day's levels by activity; the record key allows one per activity and day, the first one counts.
    std::unordered_map<Uuid, CompletionLevel> levels;
    std::vector<const VisibleHistorySnapshot*> histories;
    if (const auto* entries = months.entries(date.yearMonth())) {
        for (const auto& entry : entries->records) {
            if (entry.record->date == date) {
                levels.try_emplace(entry.record->activitySeriesID, entry.record->completionLevel);
            }
        }
        for (const auto* history : entries->histories) {
            if (history->date == date) {
                histories.push_back(history);
            }
        }
    }

    const auto dayStart = date.representedDate(calendar);
    const auto todayStart = today.representedDate(calendar);
    std::vector<VisibleDateInspectorRow> recordable;
    std::vector<VisibleDateInspectorRow> unavailable;
    for (const auto& preset : snapshot.activityPresets) {
        const auto start = preset.trackingStart.representedDate(calendar);
        const bool isRecordable = dayStart && todayStart && start &&
                                  calendar.compareDays(*dayStart, *start) != std::weak_ordering::less &&
                                  calendar.compareDays(*dayStart, *todayStart) != std::weak_ordering::greater;
        const auto level = levels.find(preset.id);
        auto row = VisibleDateInspectorRow::make(
            preset.id, preset.name, preset.colorHex,
            level == levels.end() ? std::nullopt : std::optional(level->second), isRecordable, false,
            isRecordable ? std::nullopt
                         : std::optional(std::string(VisibleDateInspectorRow::availableFromPrefix) +
                                         presentation.localizedDateTitle(preset.trackingStart)));
        (isRecordable ? recordable : unavailable).push_back(std::move(row));
    }
    const auto key = [](const VisibleHistorySnapshot* history) {
        return PlacedSeriesKey{history->order, history->historicalOrder, true, history->activitySeriesID};
    };
    std::stable_sort(histories.begin(), histories.end(),
                     [&](const VisibleHistorySnapshot* first, const VisibleHistorySnapshot* second) {
                         return key(first) < key(second);
                     });

    VisibleDateInspector inspector;
    inspector.date = date;
    inspector.dateLabel = presentation.localizedDateTitle(date);
    inspector.rows = std::move(recordable);
    inspector.rows.insert(inspector.rows.end(), std::make_move_iterator(unavailable.begin()),
                          std::make_move_iterator(unavailable.end()));
    for (const auto* history : histories) {
        inspector.rows.push_back(VisibleDateInspectorRow::make(history->activitySeriesID, history->activityName,
                                                               history->colorHex, history->completionLevel, false, true,
                                                               std::string("Activity deleted")));
    }
    return inspector;
}
