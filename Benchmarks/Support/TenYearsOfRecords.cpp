/*
 * Generates activity records in a fixed pattern under random identifiers, and can write the same
 * workload to a store. make() converts fixed Gregorian days to the given calendar, builds presets,
 * ended series and records, and packs them into a snapshot. writeStore() copies that snapshot into
 * a store and then deletes the ended activities. Its configuration has to use the calendar make()
 * was given, since the snapshot's dates are already expressed in it.
 */
#include "TenYearsOfRecords.h"

#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Days are given in the Gregorian calendar whatever calendar the workload uses, so a Chinese
// workload covers the same days as a Gregorian one.
Instant gregorianDay(std::int64_t year, std::int64_t month, std::int64_t day) {
    return *CalendarDate::make(year, month, day)
                .representedDate(Calendar::gregorian("en_US", TenYearsOfRecords::zone, 1));
}

} // namespace

// Every activity recorded on most days from April 2016 (by default) to March 2026, partial on every third day.
TenYearsOfRecords TenYearsOfRecords::make(const Calendar& calendar, int years) {
    const bool preservingEra = CalendarMonthPresentation::keepsEra(calendar);
    const auto date = [&](Instant instant) { return *CalendarDate::from(instant, calendar, preservingEra); };
    TenYearsOfRecords workload;
    workload.today = date(gregorianDay(2026, 3, 20));
    // Today need not fall in this month: in the Chinese calendar 15 March 2026 belongs to the
    // first month and 20 March to the second.
    workload.month = date(gregorianDay(2026, 3, 15)).yearMonth();
    const CalendarDate deletion = date(gregorianDay(2024, 6, 30));

    std::vector<CalendarDate> days;
    // Ten years give 3641 days. `years` has to be at least 1: with 0 the start would lie after the
    // end, `days` would stay empty and days.front() below would be undefined.
    for (Instant day = gregorianDay(2026 - years, 4, 1); day <= gregorianDay(2026, 3, 20);
         day = *calendar.addingDays(1, day)) {
        days.push_back(date(day));
    }
    std::vector<VisibleActivityRecord> records;
    std::vector<VisibleActivityPreset> presets;
    std::vector<VisibleEndedActivitySeries> endedSeries;
    for (int index = 0; index < activityCount; ++index) {
        // New on every run, so the order of the activities after the sort by key differs between
        // runs.
        const Uuid id = Uuid::random();
        const auto name = "Activity " + std::to_string(index);
        // Activities 16 to 19 are the ended ones; 0 to 15 become presets.
        const bool isEnded = index >= activityCount - endedActivityCount;
        if (isEnded) {
            endedSeries.push_back(
                VisibleEndedActivitySeries{id, name, "#9B8ED0", index, index, days.front(), deletion});
        } else {
            presets.push_back(VisibleActivityPreset{id, name, "#9B8ED0", static_cast<std::int64_t>(presets.size()),
                                                    index, days.front()});
        }
        for (std::size_t day = 0; day < days.size(); ++day) {
            // Leaves out one day in seven, shifted by activity: Activity 0 misses day indexes 6,
            // 13 and 20, Activity 1 misses 5, 12 and 19.
            if ((day + static_cast<std::size_t>(index)) % 7 == 6) {
                continue;
            }
            if (isEnded && days[day] == deletion) {
                break;
            }
            records.push_back(VisibleActivityRecord{
                id, days[day], day % 3 == 0 ? CompletionLevel::partial : CompletionLevel::complete});
        }
    }
    // As the store lists them: by record key text, so by identifier and then by date text.
    std::vector<std::pair<std::string, VisibleActivityRecord>> keyed;
    keyed.reserve(records.size());
    for (const auto& record : records) {
        // The key is built once per record here, not again in each comparison of the sort.
        keyed.emplace_back(ActivityRecordValue::key(record.activitySeriesID, record.date), record);
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& first, const auto& second) { return first.first < second.first; });
    records.clear();
    for (auto& [key, record] : keyed) {
        records.push_back(record);
    }
    workload.snapshot = ActivityRecordingSnapshot::make(std::move(presets), records, std::move(endedSeries));
    return workload;
}

ApplicationConfiguration TenYearsOfRecords::configuration(const std::string& identifier,
                                                          const std::filesystem::path& folder) {
    ApplicationConfiguration configuration;
    configuration.localeIdentifier = "en_US";
    configuration.calendarIdentifier = *applicationCalendarIdentifier(identifier);
    configuration.firstWeekday = 2;
    configuration.timeZoneIdentifier = zone;
    const Calendar calendar = configuration.calendar();
    configuration.today =
        *CalendarDate::from(gregorianDay(2026, 3, 20), calendar, CalendarMonthPresentation::keepsEra(calendar));
    configuration.storeURL = folder / "Morrowleaf" / "Morrowleaf.store";
    configuration.outputDirectory = folder;
    configuration.applicationMetadata = ApplicationBundleMetadata{"Quillory", std::nullopt, "1.0.0"};
    return configuration;
}

void TenYearsOfRecords::writeStore(const ApplicationConfiguration& configuration) const {
    LocalPersistence filling(configuration.storeURL, configuration.calendar(), today.era,
                             preservesEraIdentity(configuration.calendarIdentifier), std::nullopt);
    ModelContext& context = filling.modelContainer().mainContext();
    // Runs on through both loops, so the 16 presets take 0 to 15 and the ended activities 16 to
    // 19.
    std::int64_t order = 0;
    for (const auto& preset : snapshot.activityPresets) {
        context.insert(std::make_shared<StoredActivityPreset>(preset.id, preset.name, preset.colorHex, order++,
                                                              preset.trackingStart));
    }
    for (const auto& ended : snapshot.endedActivitySeries) {
        context.insert(std::make_shared<StoredActivityPreset>(ended.activitySeriesID, ended.activityName,
                                                              ended.colorHex, order++, ended.trackingStart));
    }
    for (const auto& record : snapshot.activityRecords) {
        context.insert(
            std::make_shared<StoredActivityRecord>(record.activitySeriesID, record.date, record.completionLevel));
    }
    // The snapshot holds history apart from its other records; it goes in as ordinary records,
    // before the deletions below.
    for (const auto& history : snapshot.historySnapshots) {
        context.insert(
            std::make_shared<StoredActivityRecord>(history.activitySeriesID, history.date, history.completionLevel));
    }
    context.save();
    // Stays 16 for each deletion: the ended activities stand right behind the 16 presets, so once
    // one is gone the next takes its place in the order. The deletions follow the save, so the
    // activities and their records are already stored.
    const auto current = static_cast<std::int64_t>(snapshot.activityPresets.size());
    for (const auto& ended : snapshot.endedActivitySeries) {
        filling.deleteActivityPreset(ended.activitySeriesID, current, ended.trackingEnd, std::nullopt);
    }
}

Instant TenYearsOfRecords::todayNoon(const Calendar& calendar) const {
    return today.representedDate(calendar)->addingSeconds(12 * 3600);
}
