/*
 * Builds the 42-day grid a calendar month is shown in, with its titles, day flags and activity
 * lines, and the choices of the year and month selector. calendarMonth finds the month's interval,
 * lays out the grid days, takes remembered lines from the memo, then cuts the remaining entries by
 * grid day and words their lines. The caller passes in the record index and the line memo; neither
 * is compared with the snapshot here, so both must be kept in step with it. Day starts are
 * memoised in the presentation object, so even const calls write to it.
 */
#include "Presentation/Shell/CalendarMonthPresentation.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Core/ActivitySeriesKey.h"
#include "Core/CalendarAnnotationPresentation.h"
#include "Platform/Json.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Six weeks of seven days. A 31-day month after the longest lead-in of 6 days takes 37 cells,
// which five weeks (35) could not hold.
constexpr std::size_t gridDayCount = 42;
// A long session could visit every day of the supported century; past this the memo starts over.
constexpr std::size_t startOfDayMemoLimit = 8192;

// The weekday names rotated to start at `firstWeekday`; empty unless the list has seven names.
std::vector<std::string> rotatedWeekdays(const std::vector<std::string>& names, int firstWeekday) {
    std::vector<std::string> rotated;
    rotated.reserve(7);
    for (int position = 0; position < 7; ++position) {
        // Weekdays count from 1, hence the subtraction; adding 7 before the second remainder keeps
        // the index in 0 to 6 even when the first is negative. With firstWeekday 2 the indices run
        // 1, 2, 3, 4, 5, 6, 0.
        const auto index = static_cast<std::size_t>(((firstWeekday - 1 + position) % 7 + 7) % 7);
        rotated.push_back(names[index]);
    }
    return rotated;
}

// The title of a month that has no interval: year 2025 and month 3 give "2025-3", unpadded, with
// era and leap mark left out.
std::string numericMonthTitle(const YearMonth& month) {
    return std::to_string(month.year) + "-" + std::to_string(month.month);
}

// The main and the presentation calendar need not begin a month on the same day, so the middle
// stands for the month better than its first instant, which may still lie in the other calendar's
// month before.
Instant middle(const DateInterval& interval) {
    return interval.start.addingSeconds(interval.duration() / 2);
}

// All four parts must agree: a leap month can share its number with an ordinary one, and a year
// number can recur in another era.
bool isInMonth(const CalendarDate& date, const YearMonth& month) {
    return date.year == month.year && date.month == month.month && date.isLeapMonth == month.isLeapMonth &&
           date.era == month.era;
}

// A line of a day before the display sort: its place among the day's lines (a deleted activity's history line
// first at the same place), what it shows, and the current activity it belongs to (none for a history line).
struct LineCandidate {
    PlacedSeriesKey key;
    // Points into the snapshot's preset or history entry, as colorHex does, so a candidate is
    // valid only while that stays in place. collectCandidates sets both, and add dereferences them
    // unchecked.
    const std::string* activityName = nullptr;
    const std::string* colorHex = nullptr;
    CompletionLevel completionLevel = CompletionLevel::partial;
    // The index into the snapshot's presets, or DayLines::noPreset for a history line; seriesTexts
    // chooses its cache by it.
    std::size_t presetPosition = 0;
};

bool displaysBefore(const LineCandidate& first, const LineCandidate& second) {
    return first.key < second.key;
}

// `first` followed by `second`, in one allocation.
void assignJoined(std::string& text, std::string_view first, std::string_view second) {
    // The two views must not point into `text`, as resizing may move its buffer before they are
    // copied.
    text.resize(first.size() + second.size());
    std::memcpy(text.data(), first.data(), first.size());
    std::memcpy(text.data() + first.size(), second.data(), second.size());
}

// What every line of one series repeats from day to day, as VisibleActivityLine::make words it: the identifier up to
// the date, and the spoken label after the day's title, for each level.
struct SeriesLineTexts {
    // The name these texts were worded with, so that seriesTexts can tell when a history entry
    // carries another.
    std::string name;
    std::string identifierPrefix;
    std::array<std::string, 2> labelEnds;

    SeriesLineTexts(const Uuid& id, std::string_view activityName) : name(activityName) {
        constexpr std::string_view prefix = AccessibilityIdentifiers::activityLinePrefix;
        constexpr std::string_view dateSeparator = ":";
        constexpr std::string_view separator = ", ";
        const std::string idText = id.uuidString();
        identifierPrefix.reserve(prefix.size() + idText.size() + dateSeparator.size());
        identifierPrefix.append(prefix).append(idText).append(dateSeparator);
        for (const CompletionLevel level : {CompletionLevel::partial, CompletionLevel::complete}) {
            const std::string_view progressText = progressAccessibilityValue(level);
            std::string& end = labelEnds[labelEnd(level)];
            end.reserve(2 * separator.size() + activityName.size() + progressText.size());
            // For an activity named Run this gives ", Run, " and the level's spoken value; add
            // puts the day's title in front.
            end.append(separator).append(activityName).append(separator).append(progressText);
        }
    }

    static std::size_t labelEnd(CompletionLevel level) { return level == CompletionLevel::partial ? 0 : 1; }
};

// Entries of the shown month by grid day, each day's in the order given: one list cut into days, made in two passes
// (count, then place) rather than a growing list per day.
template <typename Entry> class EntriesByDay {
public:
    // `forEach` calls its argument with each entry and the grid day it falls on (absent: none).
    template <typename ForEach> explicit EntriesByDay(ForEach forEach) {
        // The count of day i goes into slot i + 1, so that the running sum below turns slot i into
        // the place where day i begins. Counts of 2, 0 and 1 for the first three days give starts
        // 0, 2, 2, 3.
        forEach([&](const Entry&, std::optional<std::size_t> index) {
            if (index) {
                ++m_starts[*index + 1];
            }
        });
        for (std::size_t index = 1; index < m_starts.size(); ++index) {
            m_starts[index] += m_starts[index - 1];
        }
        m_entries.resize(m_starts.back());
        // A moving copy of the starts, as day() still needs the originals. The last start is left
        // out: it is the total and begins no day.
        std::array<std::size_t, gridDayCount> next{};
        std::copy(m_starts.begin(), m_starts.end() - 1, next.begin());
        // This pass must visit the same entries with the same indices as the first, which sized
        // the list. Visiting in order keeps each day's entries in the order given. Addresses are
        // stored, so the entries must be visited by reference and outlive this object.
        forEach([&](const Entry& entry, std::optional<std::size_t> index) {
            if (index) {
                m_entries[next[*index]++] = &entry;
            }
        });
    }

    std::span<const Entry* const> day(std::size_t index) const {
        // A day without entries has two equal starts and gives an empty span; the extra last start
        // closes the final grid day.
        return std::span(m_entries).subspan(m_starts[index], m_starts[index + 1] - m_starts[index]);
    }

private:
    std::vector<const Entry*> m_entries;
    std::array<std::size_t, gridDayCount + 1> m_starts{};
};

// The activity lines of one day after another; its lists are kept from day to day.
class DayLines {
public:
    DayLines(const ActivityRecordingSnapshot& snapshot, CalendarMonthLines lines)
        : m_snapshot(snapshot), m_lines(lines), m_firstRecords(snapshot.activityPresets.size()),
          m_presetTexts(snapshot.activityPresets.size()) {
        // Where each activity stands in the list; an identifier listed twice gets the same record for both places.
        for (std::size_t position = 0; position < snapshot.activityPresets.size(); ++position) {
            m_presetPositions[snapshot.activityPresets[position].id].push_back(position);
        }
    }

    // The day must already have its accessibility label and identifier, since the line labels
    // begin with the one and the overflow texts use both. gridDates sets them.
    void add(VisibleCalendarDay& day, std::string_view dateText, std::span<const VisibleActivityRecord* const> records,
             std::span<const VisibleHistorySnapshot* const> histories) {
        if (records.empty() && histories.empty()) {
            return;
        }
        collectCandidates(records, histories);
        // A cell shows a few of a day's lines; the others, two texts each, are not built for it.
        std::size_t built = m_candidates.size();
        if (m_lines != CalendarMonthLines::all) {
            // Of 10 candidates, 3 are built and 7 counted as hidden; in full screen it is 7 and 3.
            built = VisibleCalendarDay::presentedLineCount(m_candidates.size(),
                                                           m_lines == CalendarMonthLines::presentedFullScreen);
            day.setHiddenActivityLineCount(static_cast<std::int64_t>(m_candidates.size() - built));
        }
        day.activityLines.resize(built);
        for (std::size_t index = 0; index < built; ++index) {
            const LineCandidate& candidate = m_candidates[index];
            VisibleActivityLine& line = day.activityLines[index];
            line.activitySeriesID = candidate.key.activitySeriesID;
            line.activityName = *candidate.activityName;
            line.colorHex = *candidate.colorHex;
            line.completionLevel = candidate.completionLevel;
            line.lengthFraction = progress(candidate.completionLevel);
            const SeriesLineTexts& texts = seriesTexts(candidate);
            assignJoined(line.accessibilityLabel, day.accessibilityLabel,
                         texts.labelEnds[SeriesLineTexts::labelEnd(candidate.completionLevel)]);
            assignJoined(line.accessibilityIdentifier, texts.identifierPrefix, dateText);
        }
    }

private:
    // The day's lines in display order: each activity's first record of the day (later ones are ignored), and the
    // ended series' entries.
    void collectCandidates(std::span<const VisibleActivityRecord* const> records,
                           std::span<const VisibleHistorySnapshot* const> histories) {
        // The slots are kept from day to day, so what the last day left must go first. Collecting
        // by preset position instead of record order makes the lines come out in list order.
        std::fill(m_firstRecords.begin(), m_firstRecords.end(), nullptr);
        for (const auto* record : records) {
            // A record whose series is in no preset gives no line; such a series gets its lines
            // from history entries alone.
            if (const auto found = m_presetPositions.find(record->activitySeriesID); found != m_presetPositions.end()) {
                for (const auto position : found->second) {
                    if (m_firstRecords[position] == nullptr) {
                        m_firstRecords[position] = record;
                    }
                }
            }
        }
        m_candidates.clear();
        for (std::size_t position = 0; position < m_firstRecords.size(); ++position) {
            if (const auto* record = m_firstRecords[position]) {
                const auto& preset = m_snapshot.activityPresets[position];
                m_candidates.push_back(LineCandidate{{preset.order, preset.historicalOrder, false, preset.id},
                                                     &preset.name,
                                                     &preset.colorHex,
                                                     record->completionLevel,
                                                     position});
            }
        }
        for (const auto* history : histories) {
            m_candidates.push_back(
                LineCandidate{{history->order, history->historicalOrder, true, history->activitySeriesID},
                              &history->activityName,
                              &history->colorHex,
                              history->completionLevel,
                              noPreset});
        }
        // The activities come in list order already; only a day with history lines needs sorting.
        if (!std::is_sorted(m_candidates.begin(), m_candidates.end(), displaysBefore)) {
            // Stable, so that candidates whose keys compare equal keep the order they were
            // collected in.
            std::stable_sort(m_candidates.begin(), m_candidates.end(), displaysBefore);
        }
    }

    // Made once per grid for each current activity, and for each ended series under the name its entries carry.
    const SeriesLineTexts& seriesTexts(const LineCandidate& candidate) {
        const Uuid& id = candidate.key.activitySeriesID;
        if (candidate.presetPosition != noPreset) {
            // Cached by position rather than identifier, so an identifier listed twice under
            // different names has texts for each place.
            auto& texts = m_presetTexts[candidate.presetPosition];
            if (!texts) {
                texts.emplace(id, *candidate.activityName);
            }
            return *texts;
        }
        // The entries of an ended series may carry different names, while only one set of texts is
        // kept for each identifier. Without the comparison of names below, a line would speak the
        // name of an earlier entry.
        auto found = m_historyTexts.find(id);
        if (found == m_historyTexts.end()) {
            found = m_historyTexts.emplace(id, SeriesLineTexts(id, *candidate.activityName)).first;
        } else if (found->second.name != *candidate.activityName) {
            found->second = SeriesLineTexts(id, *candidate.activityName);
        }
        // The reference holds until this series' texts are replaced, so add finishes a line with
        // it before asking for the next.
        return found->second;
    }

    // The largest size_t value, which no position in the preset list reaches.
    static constexpr std::size_t noPreset = static_cast<std::size_t>(-1);

    // Held by reference, and the candidates point at its names and colours, so the snapshot must
    // outlive this object unchanged.
    const ActivityRecordingSnapshot& m_snapshot;
    CalendarMonthLines m_lines;
    std::unordered_map<Uuid, std::vector<std::size_t>> m_presetPositions;
    // One slot for each preset position, null where the activity has no record on the day.
    std::vector<const VisibleActivityRecord*> m_firstRecords;
    // One slot for each preset position, empty until a line of that activity is built; an activity
    // whose lines are all hidden is never worded.
    std::vector<std::optional<SeriesLineTexts>> m_presetTexts;
    std::unordered_map<Uuid, SeriesLineTexts> m_historyTexts;
    std::vector<LineCandidate> m_candidates;
};

// The search resumes behind the inserted text, so the loop ends even when `to` contains `from`.
// `from` must not be empty, as an empty text is found at every position.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto position = text.find(from); position != std::string::npos;
         position = text.find(from, position + to.size())) {
        text.replace(position, from.size(), to);
    }
}

} // namespace

// Up to the limit every line is shown. Beyond it one place is given up for the overflow label: 4
// lines show 4, but 5 show 3 and hide 2; in full screen 8 show 8, but 9 show 7 and hide 2.
std::size_t VisibleCalendarDay::presentedLineCount(std::size_t lineCount, bool isFullScreen) {
    const std::size_t limit = isFullScreen ? 8 : 4;
    return lineCount <= limit ? lineCount : limit - 1;
}

// Words the overflow texts from the day's own label and identifier, so those must be set before. A
// count of zero or less clears all three texts, which are thus present or absent together.
void VisibleCalendarDay::setHiddenActivityLineCount(std::int64_t hidden) {
    hiddenActivityLineCount = std::max<std::int64_t>(hidden, 0);
    if (hiddenActivityLineCount == 0) {
        overflowLabel.reset();
        overflowAccessibilityLabel.reset();
        overflowAccessibilityIdentifier.reset();
        return;
    }
    const std::string count = std::to_string(hidden);
    overflowLabel = "+" + count;
    // With 3 hidden this reads "+3, ", then the day's label, then ", 3 more activity records".
    overflowAccessibilityLabel = "+" + count + ", " + accessibilityLabel + ", " + count + " more activity records";
    std::string identifier = accessibilityIdentifier;
    // Only the prefix is exchanged; the date at the end stays, so the overflow label and its day
    // can be matched.
    replaceAll(identifier, AccessibilityIdentifiers::calendarDayPrefix,
               AccessibilityIdentifiers::calendarOverflowPrefix);
    overflowAccessibilityIdentifier = std::move(identifier);
}

// Meant for a day that holds all its lines, as the hidden count is worked out from the lines
// present: a day already cut to 3 would come out with 0 hidden.
VisibleCalendarDay VisibleCalendarDay::presented(bool isFullScreen) const {
    VisibleCalendarDay copy = *this;
    const std::size_t kept = presentedLineCount(activityLines.size(), isFullScreen);
    copy.activityLines.resize(kept);
    // The difference needs the uncut size, so it reads this day's list and not the copy's.
    copy.setHiddenActivityLineCount(static_cast<std::int64_t>(activityLines.size() - kept));
    return copy;
}

void to_json(nlohmann::json& json, const VisibleCalendarDay& day) {
    json = {{"date", day.date},
            {"dayLabel", day.dayLabel},
            {"annotation", day.annotation},
            {"accessibilityLabel", day.accessibilityLabel},
            {"isInSelectedMonth", day.isInSelectedMonth},
            {"isToday", day.isToday},
            {"canOpenDateInspector", day.canOpenDateInspector},
            {"activityLines", day.activityLines},
            {"hiddenActivityLineCount", day.hiddenActivityLineCount},
            {"accessibilityIdentifier", day.accessibilityIdentifier}};
    // These three have no value on a day that hides nothing, so from_json reads the same keys as
    // optional.
    Json::putOptional(json, "overflowLabel", day.overflowLabel);
    Json::putOptional(json, "overflowAccessibilityLabel", day.overflowAccessibilityLabel);
    Json::putOptional(json, "overflowAccessibilityIdentifier", day.overflowAccessibilityIdentifier);
}

void from_json(const nlohmann::json& json, VisibleCalendarDay& day) {
    day.date = Json::required<CalendarDate>(json, "date");
    day.dayLabel = Json::required<std::string>(json, "dayLabel");
    day.annotation = Json::required<VisibleCalendarAnnotation>(json, "annotation");
    day.accessibilityLabel = Json::required<std::string>(json, "accessibilityLabel");
    day.isInSelectedMonth = Json::required<bool>(json, "isInSelectedMonth");
    day.isToday = Json::required<bool>(json, "isToday");
    day.canOpenDateInspector = Json::required<bool>(json, "canOpenDateInspector");
    day.activityLines = Json::required<std::vector<VisibleActivityLine>>(json, "activityLines");
    // The count and the overflow texts are taken as stored, not worded again through
    // setHiddenActivityLineCount.
    day.hiddenActivityLineCount = Json::required<std::int64_t>(json, "hiddenActivityLineCount");
    day.overflowLabel = Json::optional<std::string>(json, "overflowLabel");
    day.overflowAccessibilityLabel = Json::optional<std::string>(json, "overflowAccessibilityLabel");
    day.overflowAccessibilityIdentifier = Json::optional<std::string>(json, "overflowAccessibilityIdentifier");
    day.accessibilityIdentifier = Json::required<std::string>(json, "accessibilityIdentifier");
}

void to_json(nlohmann::json& json, const VisibleCalendarMonth& month) {
    json = {{"yearMonth", month.yearMonth},
            {"monthTitle", month.monthTitle},
            {"weekdayLabels", month.weekdayLabels},
            {"weekdayAccessibilityLabels", month.weekdayAccessibilityLabels},
            {"days", month.days}};
}

void from_json(const nlohmann::json& json, VisibleCalendarMonth& month) {
    month.yearMonth = Json::required<YearMonth>(json, "yearMonth");
    month.monthTitle = Json::required<std::string>(json, "monthTitle");
    month.weekdayLabels = Json::required<std::vector<std::string>>(json, "weekdayLabels");
    month.weekdayAccessibilityLabels = Json::required<std::vector<std::string>>(json, "weekdayAccessibilityLabels");
    month.days = Json::required<std::vector<VisibleCalendarDay>>(json, "days");
}

// Year 7 of era 3 gives "3:7" and year 2025 without an era "none:2025", so equal year numbers of
// different eras keep separate identifiers.
std::string CalendarYearChoice::id() const {
    return (era ? std::to_string(*era) : std::string("none")) + ":" + std::to_string(year);
}

// In these calendars a year number alone does not name one year: the Chinese one counts its years
// in cycles of sixty, the Japanese one starts again with each era, and the ROC one counts years
// before and after its beginning.
bool CalendarMonthPresentation::keepsEra(const Calendar& calendar) {
    const auto& identifier = calendar.identifier();
    return identifier == "chinese" || identifier == "japanese" || identifier == "roc";
}

// Day numbers and day titles are formatted in the main calendar, month titles in the presentation
// calendar. The civil calendar and the formatters read m_calendar, m_presentationCalendar and
// m_keepsEra, so those must be declared before them: members are initialised in declaration order.
CalendarMonthPresentation::CalendarMonthPresentation(Calendar calendar, Calendar presentationCalendar)
    : m_calendar(std::move(calendar)), m_presentationCalendar(std::move(presentationCalendar)),
      m_civilCalendar(Calendar::gregorian("en_US", m_calendar.timeZoneIdentifier(), 1)),
      m_keepsEra(keepsEra(m_calendar)), m_dayNumberFormatter(DateFormatter::fromTemplate(m_calendar, "d")),
      m_dayTitleFormatter(DateFormatter::fromTemplate(m_calendar, m_keepsEra ? "GyMMMdEEEE" : "yMMMdEEEE")),
      m_monthTitleFormatter(DateFormatter::fromTemplate(m_presentationCalendar, "yMMM")) {
    const auto weekdayFormatter = DateFormatter::fromTemplate(m_calendar, "EEEEEE");
    const auto shortNames = weekdayFormatter.shortWeekdaySymbols();
    const auto fullNames = weekdayFormatter.weekdaySymbols();
    // Both lists are checked before either is used, as rotatedWeekdays indexes them unchecked. If
    // one falls short, both label lists stay empty, so they never differ in length.
    if (shortNames.size() == 7 && fullNames.size() == 7) {
        m_weekdayLabels = rotatedWeekdays(shortNames, m_calendar.firstWeekday());
        m_weekdayAccessibilityLabels = rotatedWeekdays(fullNames, m_calendar.firstWeekday());
    }
}

// Failures are remembered as well: a date the calendar does not have is stored as absent, and the
// conversion is not tried again while the entry lasts.
std::optional<Instant> CalendarMonthPresentation::startOfDay(const CalendarDate& date) const {
    if (const auto found = m_startsOfDays.find(date); found != m_startsOfDays.end()) {
        return found->second;
    }
    if (m_startsOfDays.size() >= startOfDayMemoLimit) {
        m_startsOfDays.clear();
    }
    const auto instant = date.representedDate(m_calendar);
    m_startsOfDays.emplace(date, instant);
    return instant;
}

// Absent when the main calendar cannot represent the month; the callers then answer with a numeric
// title, no selector month or a month without days.
std::optional<DateInterval> CalendarMonthPresentation::monthInterval(const YearMonth& month) const {
    return m_monthIntervals.value(month, [&] { return month.representedInterval(m_calendar); });
}

std::string CalendarMonthPresentation::localizedMonthTitle(const YearMonth& month) const {
    const auto interval = monthInterval(month);
    if (!interval) {
        return numericMonthTitle(month);
    }
    // When the month overlaps two months of the presentation calendar, the title names the one its
    // middle falls in.
    return m_monthTitleFormatter.string(middle(*interval));
}

std::string CalendarMonthPresentation::localizedDateTitle(const CalendarDate& date) const {
    // Only a day the calendar really has is titled; a rolled-over day would name another date.
    const auto instant = startOfDay(date);
    // A date such as 30 February 2025 keeps its bare numbers, "2025-2-30".
    if (!instant) {
        return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
    }
    return m_dayTitleFormatter.string(*instant);
}

std::optional<YearMonth> CalendarMonthPresentation::calendarSelectorYearMonth(const YearMonth& month) const {
    const auto interval = monthInterval(month);
    if (!interval) {
        return std::nullopt;
    }
    // Converts into the presentation calendar, in which the selector counts. The era is left out,
    // as it is in the choices recentYearChoices makes.
    const auto date = CalendarDate::from(middle(*interval), m_presentationCalendar, false);
    if (!date) {
        return std::nullopt;
    }
    return YearMonth{std::nullopt, date->year, date->month, date->isLeapMonth};
}

std::optional<GregorianYearRange>
CalendarMonthPresentation::supportedGregorianYearRange(const CalendarDate& today) const {
    // `today` is a date of the main calendar, so it must become an instant before the presentation
    // calendar can tell its year.
    const auto instant = startOfDay(today);
    if (!instant) {
        return std::nullopt;
    }
    const auto year = m_presentationCalendar.components(*instant).year;
    if (!year) {
        return std::nullopt;
    }
    // A hundred years, both ends included, with the present one as the fiftieth: 2025 gives 1976
    // to 2075.
    return GregorianYearRange{*year - 49, *year + 50};
}

std::vector<CalendarYearChoice> CalendarMonthPresentation::recentYearChoices(const GregorianYearRange& range) const {
    std::vector<CalendarYearChoice> choices;
    for (std::int64_t year = range.lowerBound; year <= range.upperBound; ++year) {
        // The first day of the year is its anchor; a year for which the presentation calendar has
        // none is left out of the list.
        const auto anchor = CalendarDate::make(year, 1, 1).representedDate(m_presentationCalendar);
        if (!anchor) {
            continue;
        }
        choices.push_back(CalendarYearChoice{std::nullopt, year, *anchor, std::to_string(year)});
    }
    return choices;
}

std::vector<CalendarMonthChoice>
CalendarMonthPresentation::calendarMonthChoices(const CalendarYearChoice& yearChoice) const {
    std::vector<CalendarMonthChoice> choices;
    // The loop below counts plain years of the presentation calendar, so a choice with an era has
    // no months here.
    if (yearChoice.era) {
        return choices;
    }
    for (std::int64_t month = 1; month <= 12; ++month) {
        // The 15th stands for the whole month when it is converted to the main calendar; the 1st
        // could still fall in the month before there.
        const auto fifteenth = CalendarDate::make(yearChoice.year, month, 15).representedDate(m_presentationCalendar);
        if (!fifteenth) {
            continue;
        }
        const auto date = CalendarDate::from(*fifteenth, m_calendar, m_keepsEra);
        if (!date) {
            continue;
        }
        // The value is the main calendar's month and the title the presentation calendar's, both
        // taken from one instant.
        choices.push_back(CalendarMonthChoice{date->yearMonth(), m_monthTitleFormatter.string(*fifteenth)});
    }
    return choices;
}

// Keeps the addresses of the snapshot's keys, records and history entries, not copies, so the
// index is valid only while these stay where they are.
CalendarMonthRecordIndex::CalendarMonthRecordIndex(const ActivityRecordingSnapshot& snapshot) {
    // addRecord searches each month's list by halves, so this loop relies on the records being
    // iterated in ascending key order.
    for (auto entry = snapshot.activityRecords.begin(); entry != snapshot.activityRecords.end(); ++entry) {
        m_months[entry->date.yearMonth()].records.push_back(Record{&entry.key(), &*entry});
    }
    for (const auto& history : snapshot.historySnapshots) {
        m_months[history.date.yearMonth()].histories.push_back(&history);
    }
}

// Inserts by key, as the order matters later: DayLines shows the first record an activity has on a
// day. An entry with the same key is not replaced, so an old one must be removed before. Key and
// record are kept by address and must stay in place.
void CalendarMonthRecordIndex::addRecord(const std::string& key, const VisibleActivityRecord& record) {
    auto& records = m_months[record.date.yearMonth()].records;
    const auto place =
        std::lower_bound(records.begin(), records.end(), key,
                         [](const Record& entry, const std::string& wanted) { return *entry.key < wanted; });
    records.insert(place, Record{&key, &record});
}

// Compares addresses only and never reads the record, which is why the date is passed along. It
// must be the date the record was added under, as only that month's list is searched.
void CalendarMonthRecordIndex::removeRecord(const VisibleActivityRecord* address, const CalendarDate& date) {
    const auto month = m_months.find(date.yearMonth());
    if (month == m_months.end()) {
        return;
    }
    auto& records = month->second.records;
    std::erase_if(records, [&](const Record& entry) { return entry.record == address; });
    // A month without entries leaves the map, so entries() answers null for it and not two empty
    // lists.
    if (records.empty() && month->second.histories.empty()) {
        m_months.erase(month);
    }
}

// Null when the month has no entries. The pointer leads into the index and must not be kept across
// removeRecord, which may erase the month.
const CalendarMonthRecordIndex::Entries* CalendarMonthRecordIndex::entries(const YearMonth& month) const {
    const auto found = m_months.find(month);
    return found == m_months.end() ? nullptr : &found->second;
}

// A day can be remembered once for each kind of lines, so every slot is cleared of it.
// calendarMonth takes remembered lines as they are; a changed day that is not forgotten would go
// on showing its old ones.
void CalendarMonthLineMemo::forget(const CalendarDate& date) {
    for (auto& month : m_months) {
        month.days.erase(date);
    }
}

// Each kind of lines has a slot of its own, as the kinds hold different numbers of lines for the
// same day. A slot remembers a single month: going from March to April and back builds March's
// lines again.
CalendarMonthLineMemo::Month& CalendarMonthLineMemo::month(const YearMonth& yearMonth, CalendarMonthLines lines) {
    Month& month = m_months.at(static_cast<std::size_t>(lines));
    if (month.yearMonth != yearMonth) {
        month.days.clear();
        month.yearMonth = yearMonth;
    }
    return month;
}

// The grid's days of the shown month by date, and each grid day's date text: what the day lines look up.
struct CalendarMonthPresentation::GridDates {
    // False when a day could not be counted; the grid then holds the days before it.
    bool isComplete = false;
    YearMonth month;
    // The grid index of each day of the shown month, by its day number: within a month a day number names one day.
    std::vector<std::optional<std::size_t>> indexByDay;
    std::array<std::string, gridDayCount> dateTexts;

    // The grid day of `date`; absent when it is not a day of the shown month in the grid.
    std::optional<std::size_t> index(const CalendarDate& date) const {
        // The month is compared first, since the 3rd of a neighbouring month would otherwise find
        // this month's 3rd. The test for a negative day must come before the cast, which would
        // turn it into a huge number.
        if (!isInMonth(date, month) || date.day < 0 || static_cast<std::uint64_t>(date.day) >= indexByDay.size()) {
            return std::nullopt;
        }
        return indexByDay[static_cast<std::size_t>(date.day)];
    }
};

// Fills month.days and returns the lookups for the day lines. When a day cannot be counted it
// returns early with isComplete still false, and calendarMonth then adds no lines.
CalendarMonthPresentation::GridDates CalendarMonthPresentation::gridDates(VisibleCalendarMonth& month,
                                                                          const DateInterval& interval,
                                                                          const CalendarDate& today) const {
    GridDates grid;
    grid.month = month.yearMonth;
    grid.indexByDay.reserve(gridDayCount);
    // Weekdays, day steps and day starts depend only on the time zone, so the Gregorian calendar of the same
    // zone answers them; in the lunisolar calendars each of these questions costs an astronomical computation.
    const int weekday = m_civilCalendar.weekday(interval.start).value_or(m_calendar.firstWeekday());
    // The number of days shown before the month's first. With weeks starting on weekday 2, a month
    // that begins on weekday 4 gets 2, and one that begins on weekday 1 gets (-1 + 7) % 7 = 6.
    const int leadIn = ((weekday - m_calendar.firstWeekday()) % 7 + 7) % 7;
    const auto gridStart = m_civilCalendar.addingDays(-leadIn, interval.start);
    if (!gridStart) {
        return grid;
    }

    // isInMonth compares eras too, so the grid's dates carry an era exactly when the selected
    // month does; otherwise no day would count as part of the month.
    const bool preservingEra = month.yearMonth.era.has_value();
    const auto todayStart = startOfDay(today);
    month.days.reserve(gridDayCount);
    for (std::size_t index = 0; index < gridDayCount; ++index) {
        const auto instant = m_civilCalendar.addingDays(static_cast<std::int64_t>(index), *gridStart);
        const auto date = instant ? CalendarDate::from(*instant, m_calendar, preservingEra) : std::nullopt;
        if (!date) {
            return grid;
        }
        VisibleCalendarDay day;
        day.date = *date;
        day.dayLabel = m_dayNumberFormatter.string(*instant);
        day.accessibilityLabel = m_dayTitleFormatter.string(*instant);
        day.annotation = annotation(*instant);
        day.isInSelectedMonth = isInMonth(day.date, month.yearMonth);
        day.isToday = day.date == today;
        if (day.isInSelectedMonth) {
            // Today and earlier days can be opened, later ones cannot, nor can a day when either
            // start is unknown. Days outside the month keep the field's default.
            const auto dayStart = startOfDay(day.date);
            day.canOpenDateInspector =
                dayStart && todayStart &&
                m_civilCalendar.compareDays(*dayStart, *todayStart) != std::weak_ordering::greater;
            // The first grid day of a day number keeps it, should a calendar ever repeat one.
            if (day.date.day >= 0) {
                const auto dayNumber = static_cast<std::size_t>(day.date.day);
                // The day number is the slot itself, so a month numbered 1 to 31 ends up with 32
                // slots and slot 0 stays empty.
                if (dayNumber >= grid.indexByDay.size()) {
                    grid.indexByDay.resize(dayNumber + 1);
                }
                if (!grid.indexByDay[dayNumber]) {
                    grid.indexByDay[dayNumber] = index;
                }
            }
        }
        // The same text ends the day's identifier and those of its lines, and is made only once.
        grid.dateTexts[index] = day.date.persistenceValue();
        day.accessibilityIdentifier = std::string(AccessibilityIdentifiers::calendarDayPrefix) + grid.dateTexts[index];
        month.days.push_back(std::move(day));
    }
    grid.isComplete = true;
    return grid;
}

// Annotated by the civil date of the day in the configured zone, so that a zone far from Shanghai still names the
// day it shows.
VisibleCalendarAnnotation CalendarMonthPresentation::annotation(Instant dayStart) const {
    // A part the calendar cannot give becomes 0, so a day is annotated in any case and the grid
    // goes on.
    const auto civil = m_civilCalendar.components(dayStart);
    return CalendarAnnotationPresentation::annotation(
        CivilDate{civil.year.value_or(0), civil.month.value_or(0), civil.day.value_or(0)});
}

// Without a record index the snapshot's entries are all scanned; with one only the month's are,
// which gives the same lines as long as the index matches the snapshot. A line memo supplies days
// built by earlier calls and receives those built now.
VisibleCalendarMonth
CalendarMonthPresentation::calendarMonth(const YearMonth& selectedMonth, const ActivityRecordingSnapshot& snapshot,
                                         const CalendarDate& today, const CalendarMonthRecordIndex* recordIndex,
                                         CalendarMonthLines lines, CalendarMonthLineMemo* lineMemo) const {
    VisibleCalendarMonth month;
    month.yearMonth = selectedMonth;
    month.weekdayLabels = m_weekdayLabels;
    month.weekdayAccessibilityLabels = m_weekdayAccessibilityLabels;

    // The supported calendars give every month an interval, a weekday and 42 countable days; should one ever
    // fail, the month keeps its texts and the days built so far.
    const auto interval = monthInterval(selectedMonth);
    if (!interval) {
        month.monthTitle = numericMonthTitle(selectedMonth);
        return month;
    }
    month.monthTitle = m_monthTitleFormatter.string(middle(*interval));
    const GridDates grid = gridDates(month, *interval, today);
    if (!grid.isComplete || lines == CalendarMonthLines::none) {
        return month;
    }

    // The days the memo remembers take its lines; the others are built.
    CalendarMonthLineMemo::Month* remembered = lineMemo != nullptr ? &lineMemo->month(selectedMonth, lines) : nullptr;
    // Grid positions rather than days, as the date texts and the entry lists are looked up by
    // position too.
    std::vector<std::size_t> unremembered;
    for (std::size_t index = 0; index < month.days.size(); ++index) {
        VisibleCalendarDay& day = month.days[index];
        if (!day.isInSelectedMonth) {
            continue;
        }
        if (remembered != nullptr) {
            // A day remembered with no lines counts as found too and is not built again.
            if (const auto found = remembered->days.find(day.date); found != remembered->days.end()) {
                day.activityLines = found->second.lines;
                if (lines != CalendarMonthLines::all) {
                    // The memo keeps the count but not the overflow texts, so they are worded anew
                    // from this day's label and identifier.
                    day.setHiddenActivityLineCount(found->second.hiddenActivityLineCount);
                }
                continue;
            }
        }
        unremembered.push_back(index);
    }
    // Leaving here spares a fully remembered month both passes over the entries.
    if (unremembered.empty()) {
        return month;
    }

    // Only days of the shown month carry lines, so only the month's own entries are looked at, when an index has them.
    const CalendarMonthRecordIndex::Entries* indexed =
        recordIndex != nullptr ? recordIndex->entries(selectedMonth) : nullptr;
    // EntriesByDay runs this twice, so it must only read. A missing index means a scan of the
    // snapshot, while an index without this month means no entries at all; the two null pointers
    // must not be mixed up.
    const EntriesByDay<VisibleActivityRecord> records([&](auto visit) {
        if (recordIndex == nullptr) {
            for (const auto& record : snapshot.activityRecords) {
                visit(record, grid.index(record.date));
            }
        } else if (indexed != nullptr) {
            for (const auto& entry : indexed->records) {
                visit(*entry.record, grid.index(entry.record->date));
            }
        }
    });
    const EntriesByDay<VisibleHistorySnapshot> histories([&](auto visit) {
        if (recordIndex == nullptr) {
            for (const auto& history : snapshot.historySnapshots) {
                visit(history, grid.index(history.date));
            }
        } else if (indexed != nullptr) {
            for (const auto* history : indexed->histories) {
                visit(*history, grid.index(history->date));
            }
        }
    });
    DayLines dayLines(snapshot, lines);
    for (const std::size_t index : unremembered) {
        VisibleCalendarDay& day = month.days[index];
        dayLines.add(day, grid.dateTexts[index], records.day(index), histories.day(index));
        if (remembered != nullptr) {
            // Stored only after add has finished the day, and also when it got no lines, so that
            // the next call can skip it.
            remembered->days.insert_or_assign(
                day.date, CalendarMonthLineMemo::Day{day.activityLines, day.hiddenActivityLineCount});
        }
    }
    return month;
}
