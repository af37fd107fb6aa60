#pragma once

#include "Core/ActivityRecording.h"
#include "Core/LocalPersistence.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The stream of changes the recording-store crash writer applies: change n depends only on n and the snapshot
// after change n - 1, so a replica that applies the same changes in memory knows what the store must hold after
// any number of them. Every kind of change occurs; records make up most of them.
namespace RecordingCrashWorkload {

inline Calendar calendar() {
    return Calendar("gregorian", "en_US", "UTC", 1);
}

inline std::unique_ptr<LocalPersistence> open(const std::optional<std::filesystem::path>& path) {
    return std::make_unique<LocalPersistence>(path, calendar(), std::nullopt, false, std::nullopt);
}

// Change n happens on day n after 1 January 2020.
inline CalendarDate today(std::int64_t sequence) {
    const Calendar gregorian = calendar();
    const auto start = CalendarDate::make(2020, 1, 1).representedDate(gregorian);
    return *CalendarDate::from(*gregorian.addingDays(sequence, *start), gregorian, false);
}

inline Uuid activityID(std::int64_t sequence) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012lld", static_cast<long long>(sequence));
    return *Uuid::fromString(text);
}

inline std::string color(std::int64_t sequence) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06llX", static_cast<unsigned long long>(sequence & 0xFFFFFF));
    return text;
}

inline PersistedMilestoneRecognition milestone(std::int64_t sequence) {
    return {sequence, Instant{static_cast<double>(sequence)}, sequence % 2 == 0};
}

inline ActivityRecording::Change change(std::int64_t sequence, const ActivityRecordingSnapshot& snapshot) {
    using Change = ActivityRecording::Change;
    const auto& presets = snapshot.activityPresets;
    if (presets.size() < 3) {
        return Change::create(activityID(sequence), "Activity " + std::to_string(sequence), color(sequence));
    }
    const auto count = static_cast<std::int64_t>(presets.size());
    const auto& chosen = presets[static_cast<std::size_t>(sequence % count)];
    switch (sequence % 20) {
    case 0:
        return Change::remove(chosen.id);
    case 1:
        return Change::rename(chosen.id, "Name " + std::to_string(sequence));
    case 2:
        return Change::move(presets.front().id, count - 1);
    case 3:
        return Change::recolor(chosen.id, color(sequence));
    case 4:
        return Change::update(chosen.id, "Updated " + std::to_string(sequence), color(sequence));
    case 19:
        if (sequence % 200 == 199) {
            return Change::clear(HistoryClearingScope::history);
        }
        break;
    default:
        break;
    }
    // A day between the activity's tracking start and today.
    const Calendar gregorian = calendar();
    const auto span = *gregorian.daysBetween(*chosen.trackingStart.representedDate(gregorian),
                                             *today(sequence).representedDate(gregorian));
    const auto day = *CalendarDate::from(
        *gregorian.addingDays(-(sequence * 7919 % (span + 1)), *today(sequence).representedDate(gregorian)), gregorian,
        false);
    const std::optional<CompletionLevel> levels[] = {std::nullopt, CompletionLevel::partial, CompletionLevel::complete};
    return Change::record(chosen.id, day, levels[sequence % 3]);
}

inline void apply(ActivityRecording& recording, std::int64_t sequence) {
    recording.apply(change(sequence, recording.snapshot()), today(sequence), milestone(sequence));
}

} // namespace RecordingCrashWorkload
