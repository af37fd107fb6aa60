#pragma once

#include "Core/ActivityRecordingSnapshot.h"
#include "Core/CalendarDate.h"
#include "Platform/Calendar.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Presentation/Statistics/StatisticsValues.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class StatisticsCalendarMemo;

// Where the runtime's month picker stands; the runtime owns and moves these values.
struct StatisticsPickerState {
    bool isPresented = false;
    StatisticsPickerMode mode = StatisticsPickerMode::month;
    // The Gregorian year of the month page.
    std::int64_t displayedYear = 0;
    // The first year of the year page's twenty; the runtime keeps it a year minus (that year modulo 20).
    std::int64_t yearBlockStart = 0;

    bool operator==(const StatisticsPickerState&) const = default;
};

// The records and history entries of one snapshot by the start of their day in one calendar, so that a month's
// statistics look only at that month's days. Refers to the entries of the snapshot's lists, as the month grid's
// index does: valid for as long as it is kept up to date with every change of that snapshot. Made and changed by
// the StatisticsPresentation of its calendar; entries whose day the calendar does not have are left out.
struct StatisticsRecordIndex {
    struct Day {
        std::vector<const VisibleActivityRecord*> records;
        std::vector<const VisibleHistorySnapshot*> histories;
    };
    // By day start, in seconds since the reference date.
    std::map<double, Day> days;
    // History entries per identifier, those left out included: a deleted activity without any has no row.
    std::unordered_map<Uuid, std::int64_t> historyCounts;
};

// The all-time figures of one snapshot and day with the counts they are summed from, so that a change of one record
// is counted in or out without reading the others. Made and followed by one StatisticsPresentation.
class LifetimeStatisticsTally {
public:
    LifetimeStatisticsTally(LifetimeStatisticsTally&&) noexcept;
    LifetimeStatisticsTally& operator=(LifetimeStatisticsTally&&) noexcept;
    ~LifetimeStatisticsTally();

    const CalendarDate& today() const;

private:
    friend class StatisticsPresentation;
    struct Kept;
    explicit LifetimeStatisticsTally(std::unique_ptr<Kept> kept);

    std::unique_ptr<Kept> m_kept;
};

// The statistics page's figures, computed from the state the runtime passes in. Days are counted in the configured
// calendar; the picker, its month names and the heading's month are Gregorian and English.
//
// Made once per configuration, next to the runtime's CalendarMonthPresentation, which must outlive it. Main thread
// only. Every result is recomputed from its arguments; what is kept between calls (day starts, dates of instants,
// month spans) depends only on the calendar, so it never changes a result: it spares the lunisolar calendars an
// astronomical computation for every record on every read.
class StatisticsPresentation {
public:
    explicit StatisticsPresentation(const CalendarMonthPresentation& monthPresentation);
    StatisticsPresentation(StatisticsPresentation&&) noexcept;
    ~StatisticsPresentation();

    // One row per series with days in the month up to today, current activities first, then ended ones, each
    // by list position, historical order and identifier text. Empty when the month or today has no days here.
    // With `recordIndex` (made by this presentation from this very snapshot and kept up to date with it) only the
    // month's days are looked at; the result is the same.
    std::vector<VisibleStatisticsRow> monthlyStatisticsRows(const ActivityRecordingSnapshot& snapshot,
                                                            const YearMonth& selectedStatisticsMonth,
                                                            const CalendarDate& today,
                                                            const StatisticsRecordIndex* recordIndex = nullptr) const;
    // One row per series from its tracking start to today, or to its tracking end once deleted.
    // All time reads every record anyway, and reads the snapshot's lists faster than an index by day.
    std::vector<VisibleStatisticsRow> lifetimeStatisticsRows(const ActivityRecordingSnapshot& snapshot,
                                                             const CalendarDate& today) const;
    // The all-time figures of `snapshot` as of `today`, counted from every record.
    LifetimeStatisticsTally lifetimeTally(const ActivityRecordingSnapshot& snapshot, const CalendarDate& today) const;
    // Counts out what stood under one record key of the current activities' records before a change, and counts in
    // what stands there after it; the change may have touched nothing else. False when the tally can no longer
    // follow, and must be made afresh.
    bool followRecordChange(LifetimeStatisticsTally& tally, const std::optional<VisibleActivityRecord>& before,
                            const std::optional<VisibleActivityRecord>& after) const;
    // The all-time rows and their summary, as `lifetimeStatisticsRows` and `statisticsSummary` give them for the
    // tally's snapshot and day.
    struct LifetimeStatistics {
        std::vector<VisibleStatisticsRow> rows;
        VisibleStatisticsSummary summary;
    };
    LifetimeStatistics lifetimeStatistics(const LifetimeStatisticsTally& tally) const;
    // The summary of the mode's rows; `recordIndex` serves the monthly one as it serves the monthly rows.
    VisibleStatisticsSummary statisticsSummary(StatisticsMode mode, const ActivityRecordingSnapshot& snapshot,
                                               const YearMonth& selectedStatisticsMonth, const CalendarDate& today,
                                               const StatisticsRecordIndex* recordIndex = nullptr) const;

    // The index of `snapshot`'s entries in this presentation's calendar.
    StatisticsRecordIndex recordIndex(const ActivityRecordingSnapshot& snapshot) const;
    // A record added to the snapshot's `activityRecords`.
    void addRecord(StatisticsRecordIndex& index, const VisibleActivityRecord& record) const;
    // A record that left it: the address it had, and its date.
    void removeRecord(StatisticsRecordIndex& index, const VisibleActivityRecord* address,
                      const CalendarDate& date) const;
    // "Every little effort adds up." for all time; otherwise the Gregorian month that holds the middle of the
    // selected month, abbreviated, and ", beautifully recorded.".
    std::string statisticsHeading(StatisticsMode mode, const YearMonth& selectedStatisticsMonth) const;
    // Absent while the picker is closed. Without a supported range (today has no day here) no year is
    // supported and neither arrow moves.
    std::optional<VisibleStatisticsPicker>
    statisticsPicker(const StatisticsPickerState& state, const YearMonth& selectedStatisticsMonth,
                     const std::optional<GregorianYearRange>& supportedRange) const;

    // The English Gregorian month name ("Sep" or "September"); the number in decimal outside 1 to 12.
    static std::string monthName(std::int64_t month, bool abbreviated);
    // A percentage (0 to 100) in "en_US" with at most one fraction digit, halves rounded up, and "%".
    static std::string statisticsPercentageText(double percentage);

private:
    const CalendarMonthPresentation& m_monthPresentation;
    std::unique_ptr<StatisticsCalendarMemo> m_memo;
};
