#pragma once

#include "Core/ApplicationConfiguration.h"
#include "Core/CalendarDate.h"
#include "Platform/Calendar.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

class ModelContext;

// Why the stored dates could not be brought into the configured calendar. Start-up ends with it; the store
// is left as it was.
class CalendarStorageMigrationError : public std::runtime_error {
public:
    enum class Case {
        // The "calendarIdentifier" row names no calendar; `text()` is the row's text.
        invalidCalendarIdentifier,
        // A stored day has no place in the old calendar or no reading in the new one; `date()` is it as stored.
        invalidCalendarDate,
        // An ended series' day texts do not parse; `text()` is the series' identifier text.
        invalidEndedSeries,
    };

    static CalendarStorageMigrationError invalidCalendarIdentifier(std::string text);
    static CalendarStorageMigrationError invalidCalendarDate(const CalendarDate& date);
    static CalendarStorageMigrationError invalidEndedSeries(std::string identifier);

    Case errorCase() const { return m_case; }
    const std::string& text() const { return m_text; }
    const std::optional<CalendarDate>& date() const { return m_date; }

    bool operator==(const CalendarStorageMigrationError& other) const {
        return m_case == other.m_case && m_text == other.m_text && m_date == other.m_date;
    }

private:
    CalendarStorageMigrationError(Case errorCase, std::string text, std::optional<CalendarDate> date);

    Case m_case;
    std::string m_text;
    std::optional<CalendarDate> m_date;
};

// The two steps that run each time a store is opened, before anything else reads it: every stored day is
// expressed in the calendar named by the "calendarIdentifier" row, which must follow the configured one.
struct CalendarStorageMigration {
    // When the row names another calendar (or, for a store with rows but no row, the legacy calendar does),
    // converts every stored day through its instant into `calendar`, then writes the row; all in one save.
    // A failure rolls the context back and throws, so the store keeps its old days and row.
    static void migrateCalendarDatesIfNeeded(ModelContext& context, const Calendar& calendar,
                                             std::optional<ApplicationCalendarIdentifier> legacyCalendarIdentifier);
    // Fills in the missing leap flags of tracking starts and, in calendars that keep eras, missing eras (the era in
    // which the stored year, month and day fall when read in `currentEra`; none without a current era); saves only
    // when something changed.
    static void backfillCalendarDateIdentity(ModelContext& context, const Calendar& calendar,
                                             std::optional<std::int64_t> currentEra, bool preservesEraIdentity);

    // The system of a calendar as it was made (its own identifier, so "iso8601" stays iso8601).
    static ApplicationCalendarIdentifier identifier(const Calendar& calendar);

    CalendarStorageMigration() = delete;
};
