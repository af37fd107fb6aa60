/*
 * Builds an on-disk store of generated activities for the window benchmarks. configuration()
 * settles the store's path, calendar and fixed today; fill() then opens that path, inserts
 * everything into one context and saves once. Dates start as New York Gregorian noons and are
 * converted to the configured calendar, so stores in different calendars cover the same days.
 */
#include "Support/TenYearStore.h"

#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"

#include <cstdio>
#include <memory>
#include <vector>

Instant TenYearStore::gregorianNoon(std::int64_t year, std::int64_t month, std::int64_t day) {
    return CalendarDate::make(year, month, day)
        .representedDate(Calendar::gregorian("en_US", zone, 1))
        ->addingSeconds(12 * 3600);
}

ApplicationConfiguration TenYearStore::configuration(ApplicationCalendarIdentifier identifier,
                                                     const std::string& folder) {
    ApplicationConfiguration configuration;
    configuration.localeIdentifier = "en_US";
    configuration.calendarIdentifier = identifier;
    configuration.firstWeekday = 2;
    configuration.timeZoneIdentifier = zone;
    configuration.storeURL = folder + "/Morrowleaf/Morrowleaf.store";
    configuration.outputDirectory = folder;
    configuration.applicationMetadata = ApplicationBundleMetadata{"Quillory", std::nullopt, "1.0.0"};
    // Comes after the locale, calendar, weekday and zone, because calendar() is asked of the
    // configuration still being filled.
    configuration.today =
        *CalendarDate::from(gregorianNoon(2026, 3, 31), configuration.calendar(), preservesEraIdentity(identifier));
    return configuration;
}

std::size_t TenYearStore::fill(const ApplicationConfiguration& configuration, bool recorded) {
    const Calendar calendar = configuration.calendar();
    const bool preservingEra = preservesEraIdentity(configuration.calendarIdentifier);
    LocalPersistence filling(configuration.storeURL, calendar, configuration.today.era, preservingEra, std::nullopt);
    std::vector<CalendarDate> days;
    const Instant last = gregorianNoon(2026, 3, 31);
    // Both ends are noon, so <= takes in 31 March 2026: 3652 days, with the leap days of 2020 and
    // 2024.
    for (Instant day = gregorianNoon(2016, 4, 1); day <= last; day = *calendar.addingDays(1, day)) {
        days.push_back(*CalendarDate::from(day, calendar, preservingEra));
    }
    ModelContext& context = filling.modelContainer().mainContext();
    std::size_t recordCount = 0;
    for (int number = 0; number < activityCount; ++number) {
        // Holds 36 characters of UUID text and the terminating null. The identifiers are the same
        // on every run, so the window benchmarks can find Activity 0 by a fixed one.
        char identifier[37];
        std::snprintf(identifier, sizeof identifier, "7B0D1C5E-0000-4000-8000-%012d", number);
        const Uuid id = *Uuid::fromString(identifier);
        char color[16];
        std::snprintf(color, sizeof color, "#0000%02d", number);
        context.insert(std::make_shared<StoredActivityPreset>(id, "Activity " + std::to_string(number), color, number,
                                                              days.front()));
        // Without `recorded` the loop ends at once and only the presets are stored; with it, 20
        // activities over 3652 days give 73040 records.
        for (std::size_t index = 0; recorded && index < days.size(); ++index) {
            context.insert(std::make_shared<StoredActivityRecord>(
                id, days[index], index % 3 == 0 ? CompletionLevel::partial : CompletionLevel::complete));
            ++recordCount;
        }
    }
    context.save();
    return recordCount;
}
