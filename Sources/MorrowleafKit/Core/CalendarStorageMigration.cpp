/*
 * Rewrites the stored days of presets, records and ended series from one calendar into another,
 * and notes in a metadata row which calendar they are now in. Migration compares that row with the
 * configured calendar, picks the calendar the days were written in, then passes each day through
 * its instant into the new one; days and row go out in a single save. Backfill afterwards
 * completes the tracking starts of presets. It reads their stored years in the configured
 * calendar, so it has to run after the migration.
 */
#include "Core/CalendarStorageMigration.h"

#include "Core/ApplicationMetadata.h"
#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Core/StoredEndedActivitySeries.h"

namespace {

// The same civil day in the new calendar: both calendars share the configured time zone.
CalendarDate converted(const CalendarDate& date, const Calendar& oldCalendar, const Calendar& newCalendar,
                       bool preservingEra) {
    // Throwing here or below stops the whole migration, and the caller's catch undoes the days
    // already converted, so no store ends up with days in two calendars.
    const auto instant = date.representedDate(oldCalendar);
    if (!instant) {
        throw CalendarStorageMigrationError::invalidCalendarDate(date);
    }
    const auto result = CalendarDate::from(*instant, newCalendar, preservingEra);
    if (!result) {
        throw CalendarStorageMigrationError::invalidCalendarDate(date);
    }
    return *result;
}

} // namespace

// The base class is initialised before the members, so the message is built while `text` and
// `date` still hold their values; they are moved from only afterwards. The date is dereferenced in
// the invalidCalendarDate case alone, so whoever makes that case must pass one.
CalendarStorageMigrationError::CalendarStorageMigrationError(Case errorCase, std::string text,
                                                             std::optional<CalendarDate> date)
    : std::runtime_error(errorCase == Case::invalidCalendarIdentifier
                             ? "The store's dates are kept in an unknown calendar \"" + text + "\""
                         : errorCase == Case::invalidCalendarDate
                             ? "The stored date " + date->persistenceValue() +
                                   " cannot be converted to the configured calendar"
                             : "The stored activity " + text + " has tracking dates that cannot be read"),
      m_case(errorCase), m_text(std::move(text)), m_date(std::move(date)) {}

CalendarStorageMigrationError CalendarStorageMigrationError::invalidCalendarIdentifier(std::string text) {
    return CalendarStorageMigrationError(Case::invalidCalendarIdentifier, std::move(text), std::nullopt);
}

CalendarStorageMigrationError CalendarStorageMigrationError::invalidCalendarDate(const CalendarDate& date) {
    return CalendarStorageMigrationError(Case::invalidCalendarDate, {}, date);
}

CalendarStorageMigrationError CalendarStorageMigrationError::invalidEndedSeries(std::string identifier) {
    return CalendarStorageMigrationError(Case::invalidEndedSeries, std::move(identifier), std::nullopt);
}

ApplicationCalendarIdentifier CalendarStorageMigration::identifier(const Calendar& calendar) {
    return applicationCalendarIdentifierFromPlatform(calendar.identifier());
}

void CalendarStorageMigration::migrateCalendarDatesIfNeeded(
    ModelContext& context, const Calendar& calendar,
    std::optional<ApplicationCalendarIdentifier> legacyCalendarIdentifier) {
    const auto row = ApplicationMetadata::row(context, LocalPersistence::MetadataKey::calendarIdentifier);
    const ApplicationCalendarIdentifier current = identifier(calendar);
    // In the usual case the row already matches, and nothing is fetched or saved. A text that
    // names no calendar does not match either and goes on to the check below.
    if (row && row->value() == rawValue(current)) {
        return;
    }

    // Fetched before the old calendar is chosen, because a missing row means something different
    // for an empty store than for one with days in it.
    const auto presets = context.fetch<StoredActivityPreset>(StoredActivityPreset::fetchOrder());
    const auto records = context.fetch<StoredActivityRecord>();
    const auto endedSeries = context.fetch<StoredEndedActivitySeries>(StoredEndedActivitySeries::fetchOrder());

    // Stays at the current calendar for an empty store without a row, which then only gets its row
    // written.
    ApplicationCalendarIdentifier old = current;
    if (row) {
        const auto stored = applicationCalendarIdentifier(row->value());
        if (!stored) {
            // Thrown before any row is edited, so this exit needs no rollback.
            throw CalendarStorageMigrationError::invalidCalendarIdentifier(row->value());
        }
        old = *stored;
    } else if (!presets.empty() || !records.empty() || !endedSeries.empty()) {
        // Without a legacy calendar the days are taken to be in the current one already: `old`
        // equals `current`, the conversion is skipped and only the row is written.
        old = legacyCalendarIdentifier.value_or(current);
    }

    try {
        if (old != current) {
            // Only the calendar system differs from `calendar`. With another time zone, the
            // instant of a day could read back as the day before or after.
            const Calendar oldCalendar(std::string(foundationIdentifier(old)), calendar.localeIdentifier(),
                                       calendar.timeZoneIdentifier(), calendar.firstWeekday());
            // Decided by the calendar the days are going to, not the one they come from.
            const bool preservingEra = preservesEraIdentity(current);
            for (const auto& preset : presets) {
                preset->setTrackingStart(
                    converted(preset->trackingStartCalendarDate(), oldCalendar, calendar, preservingEra));
            }
            for (const auto& record : records) {
                record->setCalendarDate(converted(record->calendarDate(), oldCalendar, calendar, preservingEra));
            }
            for (const auto& series : endedSeries) {
                // These days are kept as text, so reading them can fail, unlike the dates of
                // presets and records above.
                const auto dates = series->trackingDates();
                if (!dates) {
                    throw CalendarStorageMigrationError::invalidEndedSeries(series->identifier());
                }
                const CalendarDate start = converted(dates->start, oldCalendar, calendar, preservingEra);
                const CalendarDate end = converted(dates->end, oldCalendar, calendar, preservingEra);
                series->setTrackingStartValue(start.persistenceValue());
                series->setTrackingEndValue(end.persistenceValue());
            }
        }
        // Saved together with the days: if the row still named the old calendar after the days had
        // been converted, the next opening would convert them a second time.
        ApplicationMetadata::write(context, LocalPersistence::MetadataKey::calendarIdentifier,
                                   std::string(rawValue(current)));
        context.save();
    } catch (...) {
        // Also reached when the save itself fails. Edits left pending in the context could
        // otherwise be written by a later save.
        context.rollback();
        throw;
    }
}

void CalendarStorageMigration::backfillCalendarDateIdentity(ModelContext& context, const Calendar& calendar,
                                                            std::optional<std::int64_t> currentEra,
                                                            bool preservesEraIdentity) {
    bool changed = false;
    for (const auto& preset : context.fetch<StoredActivityPreset>(StoredActivityPreset::fetchOrder())) {
        // Done before the era step, which passes the leap flag on as part of the day to look up.
        if (!preset->trackingStartIsLeapMonth()) {
            preset->setTrackingStartIsLeapMonth(false);
            changed = true;
        }
        // Without a current era there is no era to read the stored year in, so none is filled in.
        if (preservesEraIdentity && currentEra && !preset->trackingStartEra()) {
            const DateComponents components{currentEra, preset->trackingStartYear(), preset->trackingStartMonth(),
                                            preset->trackingStartDay(), preset->trackingStartIsLeapMonth()};
            // The era is taken from the day as read back, not copied from `currentEra`. A day that
            // cannot be placed, or reads back without an era, is left as it is and tried again at
            // the next opening.
            if (const auto instant = calendar.date(components)) {
                if (const auto date = CalendarDate::from(*instant, calendar, true); date && date->era) {
                    preset->setTrackingStartEra(date->era);
                    changed = true;
                }
            }
        }
    }
    if (changed) {
        context.save();
    }
}
