#pragma once

#include "Core/ActivityRecord.h"
#include "Core/ActivityRecordingSnapshot.h"
#include "Core/CalendarAnnotationPresentation.h"
#include "Core/CalendarDate.h"
#include "Platform/BoundedMemo.h"
#include "Platform/Calendar.h"
#include "Platform/DateFormatter.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One cell of the month grid. As built, a day carries all its lines; only a presented copy is cut to what a
// cell can show and carries the overflow mark.
struct VisibleCalendarDay {
    CalendarDate date;
    std::string dayLabel;
    VisibleCalendarAnnotation annotation;
    std::string accessibilityLabel;
    bool isInSelectedMonth = false;
    bool isToday = false;
    bool canOpenDateInspector = false;
    std::vector<VisibleActivityLine> activityLines;
    std::int64_t hiddenActivityLineCount = 0;
    // All three present exactly when hiddenActivityLineCount > 0.
    std::optional<std::string> overflowLabel;
    std::optional<std::string> overflowAccessibilityLabel;
    std::optional<std::string> overflowAccessibilityIdentifier;
    std::string accessibilityIdentifier;

    bool showsActivityLines() const { return !activityLines.empty() || hiddenActivityLineCount > 0; }
    // At most 8 lines in full screen and 4 otherwise; when more, the last place goes to a "+n" mark.
    VisibleCalendarDay presented(bool isFullScreen) const;
    // How many of `lineCount` lines a presented day keeps.
    static std::size_t presentedLineCount(std::size_t lineCount, bool isFullScreen);
    // Sets the count of lines left out and the "+n" mark's texts, or clears them for 0.
    void setHiddenActivityLineCount(std::int64_t hidden);

    bool operator==(const VisibleCalendarDay&) const = default;
};

void to_json(nlohmann::json& json, const VisibleCalendarDay& day);
void from_json(const nlohmann::json& json, VisibleCalendarDay& day);

// A month of the configured calendar as six weeks of seven days, starting on the configured first weekday.
struct VisibleCalendarMonth {
    YearMonth yearMonth;
    std::string monthTitle;
    // Short and full weekday names in grid order; both empty when the locale has no seven names.
    std::vector<std::string> weekdayLabels;
    std::vector<std::string> weekdayAccessibilityLabels;
    // Always 42.
    std::vector<VisibleCalendarDay> days;

    bool operator==(const VisibleCalendarMonth&) const = default;
};

void to_json(nlohmann::json& json, const VisibleCalendarMonth& month);
void from_json(const nlohmann::json& json, VisibleCalendarMonth& month);

// Which of each day's lines a month grid is built with.
enum class CalendarMonthLines {
    all,
    // As each day's `presented(false)` or `presented(true)` would keep them; the lines left out are never built.
    presentedInWindow,
    presentedFullScreen,
    // Only the days: for a question about the grid's dates.
    none,
};

// A month offered by the month picker: the configured month that holds the 15th of a Gregorian month.
struct CalendarMonthChoice {
    YearMonth yearMonth;
    // The Gregorian month in English, such as "Mar 2026".
    std::string accessibilityLabel;

    const YearMonth& id() const { return yearMonth; }
};

// A Gregorian year offered by the year picker.
struct CalendarYearChoice {
    std::optional<std::int64_t> era;
    std::int64_t year = 0;
    // The start of 1 January of the year in the presentation calendar.
    Instant anchorDate;
    std::string label;

    // The era (or "none"), ":" and the year, such as "none:2026".
    std::string id() const;
};

// Both ends included.
struct GregorianYearRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;

    bool contains(std::int64_t year) const { return lowerBound <= year && year <= upperBound; }
    bool operator==(const GregorianYearRange&) const = default;
};

// The records and history entries of one snapshot grouped by the month they fall in, so that a month grid looks
// only at its own month's. Refers to the entries of the snapshot's lists: valid for as long as it is kept up to date
// with every change of that snapshot (a record list keeps its entries in place; the history list is rebuilt whole).
class CalendarMonthRecordIndex {
public:
    struct Record {
        const std::string* key = nullptr;
        const VisibleActivityRecord* record = nullptr;
    };
    // Each list in snapshot order.
    struct Entries {
        std::vector<Record> records;
        std::vector<const VisibleHistorySnapshot*> histories;
    };

    CalendarMonthRecordIndex() = default;
    explicit CalendarMonthRecordIndex(const ActivityRecordingSnapshot& snapshot);

    // Absent when nothing falls in the month.
    const Entries* entries(const YearMonth& month) const;

    // A record added to the snapshot's `activityRecords` under `key`.
    void addRecord(const std::string& key, const VisibleActivityRecord& record);
    // A record that left it: the address it had, and its date.
    void removeRecord(const VisibleActivityRecord* address, const CalendarDate& date);

private:
    std::unordered_map<YearMonth, Entries> m_months;
};

// The lines a month grid was last built with, day by day, so that a grid read again builds only the days whose
// entries changed since and copies the others. Kept beside a CalendarMonthRecordIndex by whoever keeps that up to
// date with the snapshot: each change of a record forgets the day it falls on; any other change of the snapshot
// (presets, ended series) calls for a memo of its own. Valid with one CalendarMonthPresentation only.
class CalendarMonthLineMemo {
public:
    // The lines of `date`'s day are built afresh at the next read.
    void forget(const CalendarDate& date);

private:
    friend class CalendarMonthPresentation;
    struct Day {
        std::vector<VisibleActivityLine> lines;
        std::int64_t hiddenActivityLineCount = 0;
    };
    // The days of one month, for one kind of grid.
    struct Month {
        std::optional<YearMonth> yearMonth;
        std::unordered_map<CalendarDate, Day> days;
    };

    // Empty when it remembers another month, which it forgets.
    Month& month(const YearMonth& yearMonth, CalendarMonthLines lines);

    // By CalendarMonthLines: all, presentedInWindow, presentedFullScreen.
    std::array<Month, 3> m_months;
};

// The calendar page's texts and month grid. Days and months are read in the configured calendar; month titles
// and the picker's choices speak of Gregorian months in English (the presentation calendar).
//
// Made once per configuration and used from the main thread. It keeps its formatters and a memo of day starts:
// both depend only on the two calendars it was made with, so they never change a result.
class CalendarMonthPresentation {
public:
    // `presentationCalendar` is Gregorian, "en_US", first weekday 1, in the configured calendar's time zone.
    CalendarMonthPresentation(Calendar calendar, Calendar presentationCalendar);

    const Calendar& calendar() const { return m_calendar; }
    const Calendar& presentationCalendar() const { return m_presentationCalendar; }

    // The Gregorian month and year of the month's middle, in English ("Mar 2026"); "2026-3" when the month has
    // no days in the configured calendar.
    std::string localizedMonthTitle(const YearMonth& month) const;
    // The full day title in the configured locale ("Monday, Mar 2, 2026"), with the era for the calendars that
    // keep one; "2026-3-2" for a day the calendar does not have.
    std::string localizedDateTitle(const CalendarDate& date) const;
    // Short and full weekday names starting at the configured first weekday.
    const std::vector<std::string>& weekdayLabels() const { return m_weekdayLabels; }
    const std::vector<std::string>& weekdayAccessibilityLabels() const { return m_weekdayAccessibilityLabels; }

    // The Gregorian month (no era) in which the month's middle falls; absent without a date interval.
    std::optional<YearMonth> calendarSelectorYearMonth(const YearMonth& month) const;
    // Gregorian year of today, less 49 to plus 50; absent when today has no day start in the configured calendar.
    std::optional<GregorianYearRange> supportedGregorianYearRange(const CalendarDate& today) const;
    std::vector<CalendarYearChoice> recentYearChoices(const GregorianYearRange& range) const;
    // The configured months that hold the 15th of each Gregorian month of the year; empty for a year with an era.
    // Not made distinct: two Gregorian months may name the same configured month.
    std::vector<CalendarMonthChoice> calendarMonthChoices(const CalendarYearChoice& yearChoice) const;

    // The 42-day grid of `selectedMonth` with the lines of what `snapshot` holds for its days. A month without
    // a date interval gives the month's texts and no days (that calendar state does not occur).
    // With `recordIndex` (made from this very snapshot and kept up to date with it) only the month's own entries are
    // looked at; with `lineMemo` (kept beside it) only the days it does not remember get their lines built, and it
    // remembers them. The result is the same.
    VisibleCalendarMonth calendarMonth(const YearMonth& selectedMonth, const ActivityRecordingSnapshot& snapshot,
                                       const CalendarDate& today, const CalendarMonthRecordIndex* recordIndex = nullptr,
                                       CalendarMonthLines lines = CalendarMonthLines::all,
                                       CalendarMonthLineMemo* lineMemo = nullptr) const;

    // True for the calendars whose dates keep their era ("chinese", "japanese", "roc").
    static bool keepsEra(const Calendar& calendar);

private:
    struct GridDates;
    // The 42 days from the start of the week of the month's first day, appended to `month` with their dates,
    // texts and annotations; fewer, and not complete, when a day cannot be counted.
    GridDates gridDates(VisibleCalendarMonth& month, const DateInterval& interval, const CalendarDate& today) const;
    VisibleCalendarAnnotation annotation(Instant dayStart) const;
    std::optional<Instant> startOfDay(const CalendarDate& date) const;
    // The month's interval, worked out once per month: in a lunisolar calendar it is a search over its days.
    std::optional<DateInterval> monthInterval(const YearMonth& month) const;

    Calendar m_calendar;
    Calendar m_presentationCalendar;
    // Gregorian in the configured zone: the civil date each grid day is annotated with, and the weekdays, day
    // steps and day starts of the grid, which depend only on the zone and cost far less here than in a lunisolar
    // calendar.
    Calendar m_civilCalendar;
    bool m_keepsEra = false;
    DateFormatter m_dayNumberFormatter;
    DateFormatter m_dayTitleFormatter;
    DateFormatter m_monthTitleFormatter;
    std::vector<std::string> m_weekdayLabels;
    std::vector<std::string> m_weekdayAccessibilityLabels;
    mutable std::unordered_map<CalendarDate, std::optional<Instant>> m_startsOfDays;
    mutable BoundedMemo<YearMonth, std::optional<DateInterval>> m_monthIntervals;
};
