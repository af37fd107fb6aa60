/*
 * Turns a snapshot of recorded activities into statistics rows, a combined summary, a heading and
 * the month or year picker. A read first trims the calendar memo, then groups the records by
 * series with their dates resolved to day-start instants, then picks a reporting interval for each
 * series and counts the records inside it. Monthly and lifetime statistics share that counting and
 * differ in how they choose the interval. The grouped records point into the memo and the series
 * point into the snapshot, so neither may change until the rows are built. The sorted rows keep a
 * link to their series, which the summary uses to count distinct days across activities.
 */
#include "Statistics/StatisticsPresentation.h"

#include <algorithm>
#include <functional>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unordered_map>

// What the statistics keep of the configured calendar between reads. Each answer depends only on the calendar,
// so keeping it cannot change a result.
class StatisticsCalendarMemo {
public:
    // When the calendar cannot represent the date, instant is empty and ordinal stays 0. The first
    // real day also has ordinal 0, so check instant before using the ordinal.
    struct DayStart {
        std::optional<Instant> instant;
        // Numbers the distinct instants, so that distinct days can be counted without hashing them again.
        std::uint32_t ordinal = 0;
    };

    // Both fields stay empty when the calendar has no interval for the month.
    struct MonthSpan {
        std::optional<Instant> start;
        // The start of the month's last day.
        std::optional<Instant> lastDay;
    };

    // The second calendar takes its zone from the member, because the parameter has already been
    // moved from at that point.
    explicit StatisticsCalendarMemo(Calendar calendar)
        : m_calendar(std::move(calendar)),
          m_civilCalendar(Calendar::gregorian("en_US", m_calendar.timeZoneIdentifier(), 1)) {}

    // Called before each read, never during one: a read holds references into the memo.
    void trim() {
        // The days of a century with room to spare; past this (dates from no calendar) it starts over.
        constexpr std::size_t limit = 1 << 18;
        // The limit is 262144 entries, against about 36525 days in a century. All four maps are
        // cleared together because a stored day carries a number handed out by m_ordinals;
        // clearing one without the other would give the same number to two different days.
        if (m_dayStarts.size() > limit || m_dates.size() > limit) {
            m_dayStarts.clear();
            m_ordinals.clear();
            m_dates.clear();
            m_months.clear();
        }
    }

    // Resolves a date once and keeps the answer, including the answer that the calendar has no
    // such date. The returned reference stays valid while more days are added, since unordered_map
    // does not move its elements on a rehash; clearing the map in trim ends its life.
    const DayStart& dayStart(const CalendarDate& date) {
        if (const auto found = m_dayStarts.find(date); found != m_dayStarts.end()) {
            return found->second;
        }
        DayStart day{date.representedDate(m_calendar), 0};
        if (day.instant) {
            // The map's size is read before the insertion, so the first instant gets 0, the next
            // new one 1, and so on without gaps. Two dates that resolve to the same instant share
            // one number, because try_emplace leaves an existing entry alone.
            const auto [ordinal, inserted] =
                m_ordinals.try_emplace(day.instant->secondsSinceReferenceDate, std::uint32_t(m_ordinals.size()));
            day.ordinal = ordinal->second;
        }
        return m_dayStarts.emplace(date, day).first->second;
    }

    std::optional<Instant> representedDate(const CalendarDate& date) { return dayStart(date).instant; }

    // The distinct instants numbered so far.
    std::size_t dayCount() const { return m_ordinals.size(); }

    // The era flag is part of the key because the same instant may be written as a different date
    // with and without it. Failed conversions are kept too, as an empty optional.
    std::optional<CalendarDate> calendarDate(Instant instant, bool preservingEra) {
        const DateKey key{instant.secondsSinceReferenceDate, preservingEra};
        if (const auto found = m_dates.find(key); found != m_dates.end()) {
            return found->second;
        }
        return m_dates.emplace(key, CalendarDate::from(instant, m_calendar, preservingEra)).first->second;
    }

    const MonthSpan& monthSpan(const YearMonth& month) {
        if (const auto found = m_months.find(month); found != m_months.end()) {
            return found->second;
        }
        MonthSpan span;
        if (const auto interval = month.representedInterval(m_calendar)) {
            span.start = interval->start;
            // The interval's end is the first moment after the month, so one day is taken off. For
            // an April that ends at the start of 1 May this gives the start of 30 April.
            span.lastDay = m_calendar.addingDays(-1, interval->end);
        }
        return m_months.emplace(month, span).first->second;
    }

    // Whole days between two day starts. Local day numbers depend only on the zone, so the Gregorian calendar
    // of the same zone answers for any calendar system without a lunisolar computation.
    std::optional<std::int64_t> daysBetween(Instant from, Instant to) const {
        return m_civilCalendar.daysBetween(from, to);
    }

private:
    struct DateKey {
        double seconds = 0;
        bool preservingEra = false;
        bool operator==(const DateKey&) const = default;
    };
    struct DateKeyHash {
        std::size_t operator()(const DateKey& key) const noexcept {
            // Mixing in a constant gives the two era variants of one instant different hashes.
            // Zero and minus zero compare equal as doubles, and std::hash gives them equal hashes
            // as well, so the hash agrees with the defaulted equality.
            return std::hash<double>{}(key.seconds) ^ (key.preservingEra ? 0x9E3779B97F4A7C15ULL : 0);
        }
    };

    // Must stay declared before m_civilCalendar, whose initializer reads the time zone from it;
    // members are initialized in declaration order.
    Calendar m_calendar;
    Calendar m_civilCalendar;
    std::unordered_map<CalendarDate, DayStart> m_dayStarts;
    // Seconds of an instant to its ordinal. The size of this map is both the next free number and
    // the length needed for an array indexed by ordinal.
    std::unordered_map<double, std::uint32_t> m_ordinals;
    std::unordered_map<DateKey, std::optional<CalendarDate>, DateKeyHash> m_dates;
    std::unordered_map<YearMonth, MonthSpan> m_months;
};

namespace {

using DayStart = StatisticsCalendarMemo::DayStart;

struct StatisticsRecord {
    // Points into the memo and is valid until the memo is trimmed. Its instant may be empty.
    const DayStart* day = nullptr;
    CompletionLevel completionLevel = CompletionLevel::partial;
};

// A current activity, or a deleted one that left history. Points into the snapshot, which outlives a read.
struct StatisticsSeries {
    const Uuid* activitySeriesID = nullptr;
    const std::string* activityName = nullptr;
    const std::string* colorHex = nullptr;
    std::int64_t order = 0;
    std::int64_t historicalOrder = 0;
    const CalendarDate* trackingStart = nullptr;
    // Absent for a current activity.
    const CalendarDate* trackingEnd = nullptr;
    bool isEnded = false;
    // Points into the groups of the list that holds this series, not into the snapshot.
    const std::vector<StatisticsRecord>* records = nullptr;
};

// The series point at elements of groups. Moving the list keeps those elements in place, but a
// copy would hold series that still point into the list it was copied from.
struct StatisticsSeriesList {
    // One group per identifier; two presets with one identifier would share it.
    std::vector<std::vector<StatisticsRecord>> groups;
    std::vector<StatisticsSeries> series;
};

// The same span twice: calendar dates for the row to show, and instants for comparing and
// counting. Both ends are included.
struct StatisticsReportingInterval {
    CalendarDate start;
    CalendarDate end;
    Instant startDate;
    Instant endDate;
};

// A row together with the keys it is sorted by, which the visible row does not carry in full.
struct OrderedStatisticsRow {
    std::int64_t order = 0;
    std::int64_t historicalOrder = 0;
    bool isEnded = false;
    VisibleStatisticsRow row;
    // Position in the series list, not among the rows. The two differ because series without an
    // interval give no row and the rows are sorted afterwards.
    std::size_t seriesIndex = 0;
};

// Current before ended, then list position, historical order and identifier text. Upper-case hexadecimal text
// with hyphens at fixed places sorts as the identifier's bytes do.
bool listsBefore(const OrderedStatisticsRow& first, const OrderedStatisticsRow& second) {
    // Each key is compared only when the ones before it are equal, which gives std::sort the
    // strict ordering it requires.
    if (first.isEnded != second.isEnded) {
        return !first.isEnded;
    }
    if (first.order != second.order) {
        return first.order < second.order;
    }
    if (first.historicalOrder != second.historicalOrder) {
        return first.historicalOrder < second.historicalOrder;
    }
    return first.row.activitySeriesID < second.row.activitySeriesID;
}

// Groups the records of `records` into `groups` by identifier; records of identifiers without a group are left out.
template <typename Record>
void groupRecords(const std::vector<Record>& records, const std::unordered_map<Uuid, std::size_t>& groupIndices,
                  std::vector<std::vector<StatisticsRecord>>& groups, StatisticsCalendarMemo& memo) {
    for (const auto& record : records) {
        const auto found = groupIndices.find(record.activitySeriesID);
        if (found != groupIndices.end()) {
            // Stores the address of the memo's entry, so a date shared by many records is resolved
            // once. A record whose date the calendar lacks is still grouped here and is left out
            // later, when the rows are counted.
            groups[found->second].push_back(StatisticsRecord{&memo.dayStart(record.date), record.completionLevel});
        }
    }
}

// Numbers the groups first, fills them next, and takes pointers to them last. Current records go
// to presets and history snapshots to ended series, through separate index maps, so an identifier
// present in both would have two independent groups.
StatisticsSeriesList statisticsSeries(const ActivityRecordingSnapshot& snapshot, StatisticsCalendarMemo& memo) {
    StatisticsSeriesList list;
    std::unordered_map<Uuid, std::size_t> presetGroups;
    for (const auto& preset : snapshot.activityPresets) {
        // A repeated identifier keeps its first number and does not use up another, so the numbers
        // stay dense.
        presetGroups.try_emplace(preset.id, presetGroups.size());
    }
    std::unordered_map<Uuid, std::size_t> endedGroups;
    for (const auto& ended : snapshot.endedActivitySeries) {
        // Ended groups are numbered after the preset groups: with three distinct presets the first
        // ended series gets 3. This needs the preset map to be complete.
        endedGroups.try_emplace(ended.activitySeriesID, presetGroups.size() + endedGroups.size());
    }
    // The groups get their final size here. Resizing them once the series hold pointers to them
    // would leave those pointers dangling.
    list.groups.resize(presetGroups.size() + endedGroups.size());
    groupRecords(snapshot.activityRecords, presetGroups, list.groups, memo);
    groupRecords(snapshot.historySnapshots, endedGroups, list.groups, memo);

    list.series.reserve(snapshot.activityPresets.size() + snapshot.endedActivitySeries.size());
    for (const auto& preset : snapshot.activityPresets) {
        // A preset is listed even when its group is empty, so an activity without recordings still
        // gets a row with 0%. The null tracking end marks it as current.
        list.series.push_back(StatisticsSeries{&preset.id, &preset.name, &preset.colorHex, preset.order,
                                               preset.historicalOrder, &preset.trackingStart, nullptr, false,
                                               &list.groups[presetGroups.at(preset.id)]});
    }
    for (const auto& ended : snapshot.endedActivitySeries) {
        const auto& group = list.groups[endedGroups.at(ended.activitySeriesID)];
        // A deleted activity without history is gone from the statistics.
        if (group.empty()) {
            continue;
        }
        list.series.push_back(StatisticsSeries{&ended.activitySeriesID, &ended.activityName, &ended.colorHex,
                                               ended.order, ended.historicalOrder, &ended.trackingStart,
                                               &ended.trackingEnd, true, &group});
    }
    return list;
}

// Reads the percentage and fraction texts from the row, so those have to be filled in before the
// call. With 15 recorded days out of 30, the label contains ", Recorded days 15/30".
std::string accessibilityLabel(const VisibleStatisticsRow& row, StatisticsMode mode) {
    std::string text = row.activityName;
    if (row.isEnded) {
        text += ", Ended";
    }
    text.append(", ").append(label(mode)).append(" ").append(row.primaryPercentageText);
    text.append(", Recorded days ").append(row.recordedDayFractionText);
    text.append(", By completion ").append(row.degreeAdjustedPercentageText);
    text.append(", Partial days ").append(std::to_string(row.partialRecordedDayCount));
    return text;
}

using ReportingIntervalFunction = std::function<std::optional<StatisticsReportingInterval>(const StatisticsSeries&)>;

// Builds one row for each series that has an interval and sorts the result. The callback must
// return an interval whose start is not after its end; both callers check this, which keeps the
// day count at one or more and the divisions below away from zero.
std::vector<OrderedStatisticsRow> statisticsRows(const StatisticsSeriesList& list, StatisticsMode mode,
                                                 const ReportingIntervalFunction& reportingInterval,
                                                 const StatisticsCalendarMemo& memo) {
    std::vector<OrderedStatisticsRow> rows;
    for (std::size_t index = 0; index < list.series.size(); ++index) {
        const auto& series = list.series[index];
        const auto interval = reportingInterval(series);
        if (!interval) {
            continue;
        }
        const auto days = memo.daysBetween(interval->startDate, interval->endDate);
        if (!days) {
            continue;
        }
        VisibleStatisticsRow row;
        // The difference leaves out one of the two end days. From 1 to 30 April is 29 days apart
        // but 30 reporting days.
        row.reportingDayCount = *days + 1;
        double weightedSum = 0;
        for (const auto& record : *series.records) {
            const auto& instant = record.day->instant;
            // Both ends of the interval count. The empty check has to come first because the
            // comparisons dereference the instant.
            if (!instant || *instant < interval->startDate || interval->endDate < *instant) {
                continue;
            }
            // This counts records, so it equals the number of days as long as a series holds one
            // record per day.
            ++row.recordedDayCount;
            if (record.completionLevel == CompletionLevel::partial) {
                ++row.partialRecordedDayCount;
                // A partial record counts as half a day in the adjusted rate and as a whole day in
                // the primary one. With 30 reporting days, 12 other and 6 partial records, the
                // primary rate is 18/30 or 60% and the adjusted rate is 15/30 or 50%.
                weightedSum += 0.5;
            } else {
                weightedSum += 1.0;
            }
        }
        const auto reportingDays = static_cast<double>(row.reportingDayCount);
        row.primaryPercentage = static_cast<double>(row.recordedDayCount) / reportingDays * 100;
        row.degreeAdjustedPercentage = weightedSum / reportingDays * 100;
        row.primaryPercentageText = StatisticsPresentation::statisticsPercentageText(row.primaryPercentage);
        row.degreeAdjustedPercentageText =
            StatisticsPresentation::statisticsPercentageText(row.degreeAdjustedPercentage);
        row.recordedDayFractionText =
            std::to_string(row.recordedDayCount) + "/" + std::to_string(row.reportingDayCount);
        row.activitySeriesID = *series.activitySeriesID;
        row.activityName = *series.activityName;
        row.colorHex = *series.colorHex;
        row.reportingStart = interval->start;
        row.reportingEnd = interval->end;
        row.isEnded = series.isEnded;
        // Comes after the texts, name and ended flag are set, since the label is put together from
        // them.
        row.accessibilityLabel = accessibilityLabel(row, mode);
        rows.push_back(
            OrderedStatisticsRow{series.order, series.historicalOrder, series.isEnded, std::move(row), index});
    }
    std::sort(rows.begin(), rows.end(), listsBefore);
    return rows;
}

// Cuts each series' tracking period down to the selected month and to today. With April selected,
// tracking since 10 April and today being 20 April, the interval runs from 10 to 20 April, which
// is 11 reporting days. A month or a today that the calendar lacks gives no rows at all.
std::vector<OrderedStatisticsRow> monthlyRows(const StatisticsSeriesList& list, const YearMonth& month,
                                              const CalendarDate& today, StatisticsCalendarMemo& memo) {
    const auto span = memo.monthSpan(month);
    if (!span.start || !span.lastDay) {
        return {};
    }
    const auto todayStart = memo.representedDate(today);
    if (!todayStart) {
        return {};
    }
    // The reporting dates keep their era if the selected month has one, so that they are written
    // in the same form as the month.
    const bool preservingEra = month.era.has_value();
    const auto interval = [&](const StatisticsSeries& series) -> std::optional<StatisticsReportingInterval> {
        const auto trackingStart = memo.representedDate(*series.trackingStart);
        if (!trackingStart) {
            return std::nullopt;
        }
        const Instant start = std::max(*trackingStart, *span.start);
        Instant end = std::min(*todayStart, *span.lastDay);
        if (series.trackingEnd) {
            // A tracking end the calendar does not have is ignored here.
            if (const auto trackingEnd = memo.representedDate(*series.trackingEnd)) {
                end = std::min(*trackingEnd, end);
            }
        }
        // Happens when the month lies ahead of today, when tracking began after the month or when
        // it ended before it. Such a series gets no row, rather than a row with 0%.
        if (end < start) {
            return std::nullopt;
        }
        // Either end may come from the month's own bounds, which are known only as instants, so
        // both dates are derived back from the clamped instants.
        const auto startDate = memo.calendarDate(start, preservingEra);
        const auto endDate = memo.calendarDate(end, preservingEra);
        if (!startDate || !endDate) {
            return std::nullopt;
        }
        return StatisticsReportingInterval{*startDate, *endDate, start, end};
    };
    return statisticsRows(list, StatisticsMode::monthly, interval, memo);
}

// Covers a series from its tracking start to today, or to its tracking end if it has one. The
// stored dates go into the row unchanged, with no conversion back from instants.
std::vector<OrderedStatisticsRow> lifetimeRows(const StatisticsSeriesList& list, const CalendarDate& today,
                                               StatisticsCalendarMemo& memo) {
    const auto interval = [&](const StatisticsSeries& series) -> std::optional<StatisticsReportingInterval> {
        // An ended series ends on its tracking end, even one after today.
        const CalendarDate& endDate = series.trackingEnd ? *series.trackingEnd : today;
        const auto start = memo.representedDate(*series.trackingStart);
        const auto end = memo.representedDate(endDate);
        // An ended series whose tracking end the calendar lacks is dropped here, unlike in the
        // monthly rows. A series that starts after today is dropped too.
        if (!start || !end || *end < *start) {
            return std::nullopt;
        }
        return StatisticsReportingInterval{*series.trackingStart, endDate, *start, *end};
    };
    return statisticsRows(list, StatisticsMode::lifetime, interval, memo);
}

// Moves the rows out in their sorted order and drops the sort keys and the series index. The
// argument's rows are left moved-from.
std::vector<VisibleStatisticsRow> visibleRows(std::vector<OrderedStatisticsRow>&& rows) {
    std::vector<VisibleStatisticsRow> visible;
    visible.reserve(rows.size());
    for (auto& row : rows) {
        visible.push_back(std::move(row.row));
    }
    return visible;
}

struct MonthSymbols {
    std::vector<std::string> abbreviated;
    std::vector<std::string> full;
};

// Built on first use and then shared. No date is formatted with this formatter, it is read for its
// month names, so the time zone has no bearing on the result.
const MonthSymbols& englishMonthSymbols() {
    static const MonthSymbols symbols = [] {
        const auto formatter = DateFormatter::withPattern(Calendar::gregorian("en_US", "GMT", 1), "MMM");
        return MonthSymbols{formatter.shortMonthSymbols(), formatter.monthSymbols()};
    }();
    return symbols;
}

} // namespace

// The memo takes its calendar here and keeps it for the life of the object, so a different
// calendar needs a new presentation.
StatisticsPresentation::StatisticsPresentation(const CalendarMonthPresentation& monthPresentation)
    : m_monthPresentation(monthPresentation),
      m_memo(std::make_unique<StatisticsCalendarMemo>(monthPresentation.calendar())) {}

// The move constructor and destructor are defined in this place because they need the full
// definition of StatisticsCalendarMemo. A moved-from object has no memo left, so the statistics
// reads must not be called on it.
StatisticsPresentation::StatisticsPresentation(StatisticsPresentation&&) noexcept = default;
StatisticsPresentation::~StatisticsPresentation() = default;

// This and the other statistics reads are const, yet they add to the shared memo. Two reads of the
// same object must therefore not run at the same time.
std::vector<VisibleStatisticsRow>
StatisticsPresentation::monthlyStatisticsRows(const ActivityRecordingSnapshot& snapshot,
                                              const YearMonth& selectedStatisticsMonth,
                                              const CalendarDate& today) const {
    // Has to come before the series are built, because from then on the records point into the
    // memo.
    m_memo->trim();
    const auto list = statisticsSeries(snapshot, *m_memo);
    return visibleRows(monthlyRows(list, selectedStatisticsMonth, today, *m_memo));
}

std::vector<VisibleStatisticsRow>
StatisticsPresentation::lifetimeStatisticsRows(const ActivityRecordingSnapshot& snapshot,
                                               const CalendarDate& today) const {
    m_memo->trim();
    const auto list = statisticsSeries(snapshot, *m_memo);
    return visibleRows(lifetimeRows(list, today, *m_memo));
}

// Builds the same rows as the list for that mode and reduces them to totals, a count of distinct
// days and the most consistent activity. The selected month has no effect in lifetime mode.
VisibleStatisticsSummary StatisticsPresentation::statisticsSummary(StatisticsMode mode,
                                                                   const ActivityRecordingSnapshot& snapshot,
                                                                   const YearMonth& selectedStatisticsMonth,
                                                                   const CalendarDate& today) const {
    m_memo->trim();
    const auto list = statisticsSeries(snapshot, *m_memo);
    const auto rows = mode == StatisticsMode::monthly ? monthlyRows(list, selectedStatisticsMonth, today, *m_memo)
                                                      : lifetimeRows(list, today, *m_memo);

    VisibleStatisticsSummary summary;
    // The totals add up days per activity, so one calendar day counts once for each activity that
    // covers it. Rows with 10/20 and 5/10 give 15/30, a rate of 50%, which weights each activity
    // by its number of reporting days.
    for (const auto& ordered : rows) {
        summary.recordedDayCount += ordered.row.recordedDayCount;
        summary.reportingDayCount += ordered.row.reportingDayCount;
    }
    summary.recordingRate = summary.reportingDayCount == 0 ? 0.0
                                                           : static_cast<double>(summary.recordedDayCount) /
                                                                 static_cast<double>(summary.reportingDayCount);
    summary.recordingRateText = statisticsPercentageText(summary.recordingRate * 100);

    // Days with anything recorded inside the rows' intervals, each counted once across all series.
    std::vector<bool> counted(m_memo->dayCount(), false);
    // The flags are indexed by day ordinal. All record days were numbered while the series were
    // built, so they fit the size taken just before this loop, even if the lookups below number
    // further days.
    for (const auto& ordered : rows) {
        const auto start = m_memo->representedDate(ordered.row.reportingStart);
        const auto end = m_memo->representedDate(ordered.row.reportingEnd);
        if (!start || !end) {
            continue;
        }
        for (const auto& record : *list.series[ordered.seriesIndex].records) {
            const auto& instant = record.day->instant;
            if (!instant || *instant < *start || *end < *instant || record.day->ordinal >= counted.size()) {
                continue;
            }
            // The first record of a day sets its flag and raises the count. Two activities
            // recorded on the same day add one recording day, not two.
            if (!counted[record.day->ordinal]) {
                counted[record.day->ordinal] = true;
                ++summary.recordingDayCount;
            }
        }
    }

    // The highest rate wins, compared exactly; a tie goes to the longer interval, a full tie to the earlier row.
    const VisibleStatisticsRow* candidate = nullptr;
    for (const auto& ordered : rows) {
        const auto& row = ordered.row;
        // Activities without recordings cannot win. If none has any, mostConsistentActivity keeps
        // its default.
        if (row.recordedDayCount == 0) {
            continue;
        }
        if (candidate == nullptr) {
            candidate = &row;
            continue;
        }
        // Compares two fractions by cross-multiplying, which avoids rounding. A row with 3/4
        // against a holder with 5/7 gives 3*7=21 against 5*4=20, so the row takes over. With 10/20
        // against 5/10 both products are 100, and the longer interval wins.
        const auto challenger = row.recordedDayCount * candidate->reportingDayCount;
        const auto holder = candidate->recordedDayCount * row.reportingDayCount;
        if (challenger > holder || (challenger == holder && row.reportingDayCount > candidate->reportingDayCount)) {
            candidate = &row;
        }
    }
    if (candidate != nullptr) {
        summary.mostConsistentActivity = *candidate;
    }
    return summary;
}

std::string StatisticsPresentation::statisticsHeading(StatisticsMode mode,
                                                      const YearMonth& selectedStatisticsMonth) const {
    if (mode == StatisticsMode::lifetime) {
        return "Every little effort adds up.";
    }
    const auto selector = m_monthPresentation.calendarSelectorYearMonth(selectedStatisticsMonth);
    // Falls back to the month's own number when the selector has no matching month.
    const std::int64_t month = selector ? selector->month : selectedStatisticsMonth.month;
    // A number outside 1 to 12 has no English name here, so the localized title is used instead.
    // Month 4 gives "Apr, beautifully recorded."
    const std::string name = month >= 1 && month <= 12
                                 ? monthName(month, true)
                                 : m_monthPresentation.localizedMonthTitle(selectedStatisticsMonth);
    return name + ", beautifully recorded.";
}

std::optional<VisibleStatisticsPicker>
StatisticsPresentation::statisticsPicker(const StatisticsPickerState& state, const YearMonth& selectedStatisticsMonth,
                                         const std::optional<GregorianYearRange>& supportedRange) const {
    if (!state.isPresented) {
        return std::nullopt;
    }
    const auto selection = m_monthPresentation.calendarSelectorYearMonth(selectedStatisticsMonth);
    // Nothing is marked as selected in month mode while another year is displayed, and the header
    // then shows the year alone.
    const bool selectionInDisplayedYear = selection && selection->year == state.displayedYear;

    VisibleStatisticsPicker picker;
    picker.mode = state.mode;
    picker.displayedYear = state.displayedYear;
    // The block includes both ends, hence 19: a block starting at 2020 runs to 2039 and holds 20
    // years.
    picker.yearBlock = GregorianYearRange{state.yearBlockStart, state.yearBlockStart + 19};
    if (state.mode == StatisticsPickerMode::month) {
        const std::string yearText = std::to_string(state.displayedYear);
        picker.monthChoices.reserve(12);
        for (std::int64_t month = 1; month <= 12; ++month) {
            std::string name = monthName(month, true);
            std::string accessibility = name + " " + yearText;
            picker.monthChoices.push_back(
                VisibleStatisticsPickerMonth{month, std::move(name), std::move(accessibility),
                                             selectionInDisplayedYear && selection->month == month});
        }
        // Without a supported range both arrows are off. With a range of 2020 to 2025, displaying
        // 2020 turns off the previous arrow and displaying 2025 the next one.
        picker.canNavigatePrevious = supportedRange && supportedRange->lowerBound < state.displayedYear;
        picker.canNavigateNext = supportedRange && state.displayedYear < supportedRange->upperBound;
        picker.headerLabel = selectionInDisplayedYear
                                 ? monthName(selection->month, true) + " " + std::to_string(selection->year)
                                 : yearText;
    } else {
        picker.yearChoices.reserve(20);
        // Years outside the supported range are listed as well and differ by their flag, so a
        // block has the same number of entries wherever it lies.
        for (std::int64_t year = picker.yearBlock.lowerBound; year <= picker.yearBlock.upperBound; ++year) {
            picker.yearChoices.push_back(VisibleStatisticsPickerYear{year, std::to_string(year),
                                                                     supportedRange && supportedRange->contains(year),
                                                                     selection && selection->year == year});
        }
        // Either arrow moves while the neighbouring block still holds a supported year.
        picker.canNavigatePrevious = supportedRange && state.yearBlockStart - 1 >= supportedRange->lowerBound;
        // The next block starts at yearBlockStart + 20. For the block from 2020, an upper bound of
        // 2040 leaves the arrow on and 2039 turns it off.
        picker.canNavigateNext = supportedRange && supportedRange->upperBound >= state.yearBlockStart + 20;
        picker.headerLabel =
            std::to_string(picker.yearBlock.lowerBound) + "-" + std::to_string(picker.yearBlock.upperBound) + "年";
    }
    return picker;
}

// Months count from 1. A number without a symbol comes back as its digits, so the result is never
// out of range of the symbol list.
std::string StatisticsPresentation::monthName(std::int64_t month, bool abbreviated) {
    const auto& symbols = abbreviated ? englishMonthSymbols().abbreviated : englishMonthSymbols().full;
    if (month >= 1 && static_cast<std::size_t>(month) <= symbols.size()) {
        return symbols[static_cast<std::size_t>(month - 1)];
    }
    return std::to_string(month);
}

// Expects a value already multiplied by 100. At most one decimal is shown and a zero decimal is
// dropped: 50 gives "50%" and 66.666 gives "66.7%".
std::string StatisticsPresentation::statisticsPercentageText(double percentage) {
    // ICU rounds the shortest decimal form of the double, so 6.25 gives 6.3 where printf would give 6.2.
    static const icu::number::LocalizedNumberFormatter formatter =
        icu::number::NumberFormatter::with()
            .precision(icu::number::Precision::minMaxFraction(0, 1))
            .roundingMode(UNUM_ROUND_HALFUP)
            .locale(icu::Locale("en_US"));
    UErrorCode status = U_ZERO_ERROR;
    // Both ICU calls share one status, and a failure in the first carries through the second, so a
    // single check afterwards is enough. On failure the number stays empty and the text becomes
    // "0%".
    const auto formatted = formatter.formatDouble(percentage, status);
    icu::UnicodeString text = formatted.toString(status);
    std::string number;
    if (U_SUCCESS(status)) {
        text.toUTF8String(number);
    }
    if (number.empty()) {
        number = "0";
    }
    return number + "%";
}
