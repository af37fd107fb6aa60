#pragma once

#include "RecordingStoreCrashWorkload.h"

#include <map>

// What each of two writers does on one store at the same time: it sets, changes and clears levels of its own
// activity on days spread over six years, and renames that activity now and then. What the store must hold after
// both follows from each writer's own changes.
namespace RecordingConcurrentWorkload {

inline constexpr std::int64_t changeCount = 150;

inline Uuid activityID(int writer) {
    return RecordingCrashWorkload::activityID(1000 + writer);
}

inline CalendarDate trackingStart() {
    return CalendarDate::make(2020, 1, 1);
}

inline CalendarDate today() {
    return CalendarDate::make(2026, 1, 1);
}

inline std::string name(int writer, std::int64_t step) {
    return "Writer " + std::to_string(writer) + " at " + std::to_string(step);
}

// A day of the writer's activity: a few dozen days, each changed several times.
inline CalendarDate day(std::int64_t step) {
    const Calendar calendar = RecordingCrashWorkload::calendar();
    const auto start = trackingStart().representedDate(calendar);
    return *CalendarDate::from(*calendar.addingDays(step * 37 % 40 * 53, *start), calendar, false);
}

inline ActivityRecording::Change change(int writer, std::int64_t step) {
    if (step % 10 == 0) {
        return ActivityRecording::Change::rename(activityID(writer), name(writer, step));
    }
    const std::optional<CompletionLevel> levels[] = {CompletionLevel::complete, CompletionLevel::partial, std::nullopt};
    return ActivityRecording::Change::record(activityID(writer), day(step), levels[(step + writer) % 3]);
}

// The levels the writer's activity must hold after its first `steps` changes, by day, and its name.
struct Expected {
    std::map<std::string, CompletionLevel> levels;
    std::string name;
};

inline Expected expected(int writer, std::int64_t steps) {
    Expected result{{}, "Activity " + std::to_string(writer)};
    for (std::int64_t step = 1; step <= steps; ++step) {
        const auto applied = change(writer, step);
        if (const auto* rename = std::get_if<ActivityRecording::Change::Rename>(&applied.value)) {
            result.name = rename->name;
        } else {
            const auto& record = std::get<ActivityRecording::Change::Record>(applied.value);
            if (record.completion) {
                result.levels[record.date.persistenceValue()] = *record.completion;
            } else {
                result.levels.erase(record.date.persistenceValue());
            }
        }
    }
    return result;
}

} // namespace RecordingConcurrentWorkload
