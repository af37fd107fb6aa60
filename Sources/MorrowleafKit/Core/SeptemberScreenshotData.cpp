/*
 * Builds the store behind the screenshot mode: the source's presets, ended series and records are
 * copied into a new in-memory store, then September 2026 is filled up with generated records. One
 * random generator drives the choice of days, the number of activities per day, the weighted
 * choice of activities and the completion levels, in that order. Since its seed is fixed, adding,
 * removing or reordering a draw changes all the data generated after it. Records copied from the
 * source win over generated ones with the same key.
 */
#include "Core/SeptemberScreenshotData.h"

#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Core/StoredEndedActivitySeries.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <set>

namespace {

// The high and low 64 bits of a 64 × 64-bit product.
std::pair<std::uint64_t, std::uint64_t> multiplied(std::uint64_t first, std::uint64_t second) {
    const std::uint64_t firstLow = first & 0xFFFFFFFFu;
    const std::uint64_t firstHigh = first >> 32;
    const std::uint64_t secondLow = second & 0xFFFFFFFFu;
    const std::uint64_t secondHigh = second >> 32;
    const std::uint64_t lowLow = firstLow * secondLow;
    const std::uint64_t highLow = firstHigh * secondLow;
    const std::uint64_t lowHigh = firstLow * secondHigh;
    const std::uint64_t highHigh = firstHigh * secondHigh;
    // Sums the three parts that land in bits 32 to 63. Each is below 2^32, so the sum cannot
    // overflow 64 bits, and what exceeds 32 bits is carried into the high half.
    const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
    const std::uint64_t high = highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32);
    const std::uint64_t low = (middle << 32) | (lowLow & 0xFFFFFFFFu);
    return {high, low};
}

constexpr std::int64_t screenshotYear = 2026;
constexpr std::int64_t screenshotMonth = 9;
// A minimum for the month, not an exact count: recorded days of the source are kept even when
// there are more.
constexpr std::size_t screenshotDayCount = 24;

CalendarDate septemberDay(std::int64_t day) {
    return CalendarDate::make(screenshotYear, screenshotMonth, day);
}

// The position is the preset's place in the source's list, so earlier activities turn up more
// often. With six presets the weights add up to 38, and the first has a 10 in 38 chance on the
// first pick.
std::uint64_t weight(std::size_t position) {
    constexpr std::array<std::uint64_t, 5> leading = {10, 9, 7, 5, 4};
    return position < leading.size() ? leading[position] : 3;
}

} // namespace

// The base class is built before m_case is set, so the description is looked up from the argument.
ScreenshotDataError::ScreenshotDataError(Case errorCase)
    : std::runtime_error(std::string(description(errorCase))), m_case(errorCase) {}

std::string_view ScreenshotDataError::description(Case errorCase) {
    switch (errorCase) {
    case Case::noActivityPresets:
        return "Add activities before opening September screenshot mode.";
    case Case::septemberNotFinished:
        return "September screenshot mode requires a Gregorian date on or after September 30, 2026.";
    }
    return {};
}

std::uint64_t ScreenshotRandomGenerator::next() {
    // Unsigned arithmetic wraps here by design; the added constant is odd, so the state passes
    // through all 2^64 values before it repeats.
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

std::uint64_t ScreenshotRandomGenerator::next(std::uint64_t upperBound) {
    // The high half of the product scales the draw into [0, upperBound), while the low half shows
    // whether the draw falls in the uneven remainder.
    auto [high, low] = multiplied(next(), upperBound);
    if (low < upperBound) {
        // Equals 2^64 modulo upperBound, worked out in 64 bits. For 100 it is 16, so draws with a
        // low half under 16 are repeated. The division is only reached when low is below
        // upperBound, which is rare for small bounds.
        const std::uint64_t threshold = (0 - upperBound) % upperBound;
        while (low < threshold) {
            std::tie(high, low) = multiplied(next(), upperBound);
        }
    }
    return high;
}

std::vector<std::size_t> SeptemberScreenshotData::activityIndices(std::size_t count, std::size_t presetCount,
                                                                  ScreenshotRandomGenerator& random) {
    std::vector<std::size_t> candidates(presetCount);
    std::iota(candidates.begin(), candidates.end(), std::size_t{0});
    std::vector<std::size_t> picked;
    for (std::size_t pick = 0; pick < count && !candidates.empty(); ++pick) {
        std::uint64_t total = 0;
        for (const std::size_t candidate : candidates) {
            total += weight(candidate);
        }
        // Walks the weights until the draw is used up. With six presets, a draw of 12 leaves 2
        // after weight 10 and -7 after weight 9, so position 1 is picked. The draw is below the
        // total, so some candidate is always reached.
        auto remaining = static_cast<std::int64_t>(random.next(total));
        for (auto candidate = candidates.begin(); candidate != candidates.end(); ++candidate) {
            remaining -= static_cast<std::int64_t>(weight(*candidate));
            if (remaining < 0) {
                picked.push_back(*candidate);
                // Erasing invalidates the loop's iterator, so the loop must end here; the next
                // pick totals the remaining weights afresh.
                candidates.erase(candidate);
                break;
            }
        }
    }
    return picked;
}

std::unique_ptr<LocalPersistence>
SeptemberScreenshotData::makePersistence(LocalPersistence& source, const ApplicationConfiguration& configuration) {
    const std::vector<VisibleActivityPreset> presets = source.activityPresets();
    if (presets.empty()) {
        throw ScreenshotDataError::noActivityPresets();
    }
    // Any other calendar is refused with the same error, whatever today is.
    if (configuration.calendarIdentifier != ApplicationCalendarIdentifier::gregorian) {
        throw ScreenshotDataError::septemberNotFinished();
    }
    const Calendar calendar = configuration.calendar();
    if (const auto order = septemberDay(30).comparison(configuration.today, calendar); order && *order > 0) {
        throw ScreenshotDataError::septemberNotFinished();
    }
    const std::vector<VisibleActivityRecord> records = source.activityRecords();
    const std::vector<VisibleEndedActivitySeries> endedSeries = source.endedActivitySeries();

    auto copy =
        std::make_unique<LocalPersistence>(std::nullopt, calendar, configuration.today.era,
                                           preservesEraIdentity(configuration.calendarIdentifier), std::nullopt);
    ModelContext& context = copy->modelContainer().mainContext();

    const CalendarDate firstDay = septemberDay(1);
    for (const auto& preset : presets) {
        CalendarDate trackingStart = preset.trackingStart;
        // A later start moves back to 1 September, so that generated days do not precede it: 10
        // September becomes 1 September, while 5 May stays.
        if (const auto order = trackingStart.comparison(firstDay, calendar); order && *order > 0) {
            trackingStart = firstDay;
        }
        context.insert(std::make_shared<StoredActivityPreset>(preset.id, preset.name, preset.colorHex,
                                                              preset.historicalOrder, trackingStart));
    }
    for (const auto& series : endedSeries) {
        const auto preset = VisibleActivityPreset::make(series.activitySeriesID, series.activityName, series.colorHex,
                                                        series.order, series.historicalOrder, series.trackingStart);
        context.insert(std::make_shared<StoredEndedActivitySeries>(preset, series.trackingEnd));
    }
    std::set<std::int64_t> existingDays;
    std::set<std::string> existingKeys;
    for (const auto& record : records) {
        context.insert(
            std::make_shared<StoredActivityRecord>(record.activitySeriesID, record.date, record.completionLevel));
        const CalendarDate& date = record.date;
        // Only days written without an era and outside a leap month count as already recorded.
        if (!date.era && date.year == screenshotYear && date.month == screenshotMonth && !date.isLeapMonth) {
            existingDays.insert(date.day);
        }
        existingKeys.insert(StoredActivityRecord::key(record.activitySeriesID, date));
    }

    ScreenshotRandomGenerator random;
    std::vector<std::int64_t> candidates;
    for (std::int64_t day = 1; day <= 30; ++day) {
        if (!existingDays.contains(day)) {
            candidates.push_back(day);
        }
    }
    random.shuffle(candidates);
    // With 10 recorded days, 14 are added; with 24 or more, none. The candidates always suffice,
    // as 30 days less the recorded ones is at least 24 less the recorded ones.
    const std::size_t newDayCount =
        existingDays.size() < screenshotDayCount ? screenshotDayCount - existingDays.size() : 0;
    std::set<std::int64_t> days = existingDays;
    days.insert(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(newDayCount));

    // Two days of three activities, four days of four and eighteen of five, shuffled over the
    // month.
    std::vector<std::int64_t> dayCounts = {3, 3, 4, 4, 4, 4};
    dayCounts.resize(screenshotDayCount, 5);
    random.shuffle(dayCounts);

    const std::size_t presetCount = presets.size();
    // Keeps a day below the full set of presets where possible: one preset gives 1, four give 3,
    // and six or more give 5.
    const std::size_t cap = std::max<std::size_t>(1, std::min<std::size_t>(presetCount, 6) - 1);
    std::size_t position = 0;
    for (const std::int64_t day : days) {
        const CalendarDate date = septemberDay(day);
        // The modulo matters when the source has more than 24 recorded days: the 25th day then
        // reuses the first count.
        const auto count = std::min(static_cast<std::size_t>(dayCounts[position % dayCounts.size()]), cap);
        for (const std::size_t index : activityIndices(count, presetCount, random)) {
            // Values 32 to 99 count as complete, 68 in 100. The level is drawn before the key
            // check, so an existing record does not shift later draws; its pick is not replaced by
            // another.
            const bool complete = random.next(100) > 31;
            const Uuid& id = presets[index].id;
            if (!existingKeys.contains(StoredActivityRecord::key(id, date))) {
                context.insert(std::make_shared<StoredActivityRecord>(
                    id, date, complete ? CompletionLevel::complete : CompletionLevel::partial));
            }
        }
        ++position;
    }
    context.save();
    return copy;
}
