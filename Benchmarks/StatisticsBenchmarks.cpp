// The statistics page's reads (rows and summary) over ten years of daily records of 20 activities, against one
// in-memory pass over the same records that groups them by series and collects their distinct days, with no
// calendar involved. Each read should cost less than twice that pass once the days have been seen: a day is
// converted through the calendar once for the life of the presentation, which matters most for the Chinese
// calendar, where each conversion is an astronomical computation. The first read, which converts every day,
// is measured apart.

#include "Statistics/StatisticsPresentation.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int activityCount = 20;
// The last few activities were deleted on this day and live on as history.
constexpr int endedActivityCount = 4;
constexpr const char* zone = "America/New_York";

Calendar gregorianCalendar() {
    return Calendar::gregorian("en_US", zone, 1);
}

Instant gregorianDay(std::int64_t year, std::int64_t month, std::int64_t day) {
    return *CalendarDate::make(year, month, day).representedDate(gregorianCalendar());
}

CalendarMonthPresentation monthPresentation(const std::string& identifier) {
    return CalendarMonthPresentation(Calendar(identifier, "en_US", zone, 2), gregorianCalendar());
}

struct Workload {
    ActivityRecordingSnapshot snapshot;
    CalendarDate today;
    YearMonth month;
};

// Every activity recorded on most days from April 2016 to March 2026, partial on every third day.
Workload tenYearsOfRecords(const Calendar& calendar) {
    const bool preservingEra = CalendarMonthPresentation::keepsEra(calendar);
    const auto date = [&](Instant instant) { return *CalendarDate::from(instant, calendar, preservingEra); };
    Workload workload;
    workload.today = date(gregorianDay(2026, 3, 20));
    workload.month = date(gregorianDay(2026, 3, 15)).yearMonth();
    const CalendarDate deletion = date(gregorianDay(2024, 6, 30));

    std::vector<CalendarDate> days;
    for (Instant day = gregorianDay(2016, 4, 1); day <= gregorianDay(2026, 3, 20); day = *calendar.addingDays(1, day)) {
        days.push_back(date(day));
    }
    std::vector<VisibleActivityRecord> records;
    std::vector<VisibleActivityPreset> presets;
    std::vector<VisibleEndedActivitySeries> endedSeries;
    for (int index = 0; index < activityCount; ++index) {
        const Uuid id = Uuid::random();
        const auto name = "Activity " + std::to_string(index);
        const bool isEnded = index >= activityCount - endedActivityCount;
        if (isEnded) {
            endedSeries.push_back(
                VisibleEndedActivitySeries{id, name, "#9B8ED0", index, index, days.front(), deletion});
        } else {
            presets.push_back(VisibleActivityPreset{id, name, "#9B8ED0", static_cast<std::int64_t>(presets.size()),
                                                    index, days.front()});
        }
        for (std::size_t day = 0; day < days.size(); ++day) {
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

const Workload& workload(const std::string& identifier) {
    static std::map<std::string, Workload> workloads;
    auto found = workloads.find(identifier);
    if (found == workloads.end()) {
        found = workloads.emplace(identifier, tenYearsOfRecords(monthPresentation(identifier).calendar())).first;
    }
    return found->second;
}

std::size_t recordCount(const ActivityRecordingSnapshot& snapshot) {
    return snapshot.activityRecords.size() + snapshot.historySnapshots.size();
}

// The floor: every record once, grouped by series, with its day collected among the distinct days.
void recordPass(benchmark::State& state, const std::string& identifier) {
    const auto& snapshot = workload(identifier).snapshot;
    for (auto _ : state) {
        struct Counts {
            std::int64_t recorded = 0;
            std::int64_t partial = 0;
        };
        std::unordered_map<Uuid, Counts> series;
        std::unordered_set<CalendarDate> days;
        // Records come in runs of one identifier: each run looks its series up once.
        const Uuid* lastID = nullptr;
        Counts* counts = nullptr;
        const auto count = [&](const Uuid& id, const CalendarDate& date, CompletionLevel level) {
            if (lastID == nullptr || *lastID != id) {
                lastID = &id;
                counts = &series[id];
            }
            ++counts->recorded;
            counts->partial += level == CompletionLevel::partial ? 1 : 0;
            days.insert(date);
        };
        for (const auto& record : snapshot.activityRecords) {
            count(record.activitySeriesID, record.date, record.completionLevel);
        }
        for (const auto& history : snapshot.historySnapshots) {
            count(history.activitySeriesID, history.date, history.completionLevel);
        }
        benchmark::DoNotOptimize(series.size() + days.size());
    }
    state.counters["records"] = static_cast<double>(recordCount(snapshot));
}

// What the page reads on each rendering of one mode: its rows and the summary.
std::int64_t readPage(const StatisticsPresentation& statistics, const Workload& work, StatisticsMode mode) {
    const auto rows = mode == StatisticsMode::monthly
                          ? statistics.monthlyStatisticsRows(work.snapshot, work.month, work.today)
                          : statistics.lifetimeStatisticsRows(work.snapshot, work.today);
    const auto summary = statistics.statisticsSummary(mode, work.snapshot, work.month, work.today);
    return static_cast<std::int64_t>(rows.size()) + summary.recordingDayCount;
}

void statisticsPage(benchmark::State& state, const std::string& identifier, StatisticsMode mode) {
    const auto& work = workload(identifier);
    const auto months = monthPresentation(identifier);
    const StatisticsPresentation statistics(months);
    readPage(statistics, work, mode);
    std::int64_t result = 0;
    for (auto _ : state) {
        result = readPage(statistics, work, mode);
        benchmark::DoNotOptimize(result);
    }
    state.counters["records"] = static_cast<double>(recordCount(work.snapshot));
}

// A fresh presentation each time: the first read after start-up converts every distinct day once.
void firstRead(benchmark::State& state, const std::string& identifier) {
    const auto& work = workload(identifier);
    const auto months = monthPresentation(identifier);
    for (auto _ : state) {
        const StatisticsPresentation statistics(months);
        benchmark::DoNotOptimize(readPage(statistics, work, StatisticsMode::lifetime));
    }
}

// Keeps the time per iteration of each run, to print the ratios once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const auto& run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void printRatio(const std::string& identifier, const std::string& mode) const {
        const auto read = m_times.find("statistics/" + identifier + "/" + mode);
        const auto floor = m_times.find("statistics/" + identifier + "/recordPass");
        if (read != m_times.end() && floor != m_times.end() && floor->second > 0) {
            std::printf("%s %s: rows and summary / one pass over the records = %.2f\n", identifier.c_str(),
                        mode.c_str(), read->second / floor->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::vector<std::string> identifiers = {"gregorian", "chinese"};
    for (const auto& identifier : identifiers) {
        const auto prefix = "statistics/" + identifier + "/";
        benchmark::RegisterBenchmark((prefix + "recordPass").c_str(), [identifier](benchmark::State& state) {
            recordPass(state, identifier);
        })->Unit(benchmark::kMillisecond);
        for (const auto mode : allStatisticsModes) {
            benchmark::RegisterBenchmark((prefix + std::string(rawValue(mode))).c_str(), [identifier, mode](
                                                                                             benchmark::State& state) {
                statisticsPage(state, identifier, mode);
            })->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark((prefix + "firstRead").c_str(),
                                     [identifier](benchmark::State& state) { firstRead(state, identifier); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& identifier : identifiers) {
        for (const auto mode : allStatisticsModes) {
            reporter.printRatio(identifier, std::string(rawValue(mode)));
        }
    }
    benchmark::Shutdown();
    return 0;
}
