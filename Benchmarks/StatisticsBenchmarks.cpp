// The statistics page's reads (rows and summary) over ten years of daily records of 20 activities, against one
// in-memory pass over the same records that groups them by series and collects their distinct days, with no
// calendar involved. Each read should cost less than twice that pass once the days have been seen: a day is
// converted through the calendar once for the life of the presentation, which matters most for the Chinese
// calendar, where each conversion is an astronomical computation. The first read, which meets every day once,
// is measured apart: it converts each month once and counts its days on from its first, so it stays within a few
// times that pass.
//
// The same reads are measured once more through the runtime, over an on-disk store holding those records, against
// the same pass over the runtime's own snapshot: the runtime keeps one presentation, and so one memo, for its life,
// and an index of the records by day that it keeps up to date with each change, so that a month's read looks at
// that month's days alone. The runtime's first read is what opening the statistics page costs right after
// start-up: the monthly rows and the summary of a runtime just made on the store.
//
// Both reads are measured again over thirty years of the same records: the monthly read through the runtime
// should cost what it costs over ten (the ratio near 1), every other read at most three times as much.

#include "Presentation/Statistics/StatisticsPresentation.h"
#include "Runtime/ApplicationRuntime.h"
#include "Support/RatioReporter.h"
#include "Support/TenYearsOfRecords.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr const char* zone = TenYearsOfRecords::zone;

Calendar gregorianCalendar() {
    return Calendar::gregorian("en_US", zone, 1);
}

CalendarMonthPresentation monthPresentation(const std::string& identifier) {
    return CalendarMonthPresentation(Calendar(identifier, "en_US", zone, 2), gregorianCalendar());
}

using Workload = TenYearsOfRecords;

// The history lengths measured, in years.
constexpr int shortHistory = 10;
constexpr int longHistory = 30;

const Workload& workload(const std::string& identifier, int years = shortHistory) {
    static std::map<std::pair<std::string, int>, Workload> workloads;
    const auto key = std::make_pair(identifier, years);
    auto found = workloads.find(key);
    if (found == workloads.end()) {
        found = workloads.emplace(key, TenYearsOfRecords::make(monthPresentation(identifier).calendar(), years)).first;
    }
    return found->second;
}

std::size_t recordCount(const ActivityRecordingSnapshot& snapshot) {
    return snapshot.activityRecords.size() + snapshot.historySnapshots.size();
}

// The floor: every record once, grouped by series, with its day collected among the distinct days.
void recordPass(benchmark::State& state, const ActivityRecordingSnapshot& snapshot) {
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

void statisticsPage(benchmark::State& state, const std::string& identifier, StatisticsMode mode, int years) {
    const auto& work = workload(identifier, years);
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

// A runtime over an on-disk store holding a workload's activities and records, the last four deleted on the
// workload's day of deletion; today fixed on the workload's today.
struct RuntimeOnStore {
    QTemporaryDir folder;
    ApplicationConfiguration configuration;
    Instant now;
    YearMonth month;
    std::unique_ptr<ApplicationRuntime> runtime;

    // Another runtime on the same store, as a new start of the program would make, with statistics shown.
    std::unique_ptr<ApplicationRuntime> restarted() const {
        auto fresh = std::make_unique<ApplicationRuntime>(configuration, [now = now] { return now; });
        fresh->showStatistics();
        fresh->selectStatisticsMonth(month);
        return fresh;
    }

    RuntimeOnStore(const std::string& identifier, const Workload& work)
        : configuration(TenYearsOfRecords::configuration(identifier, folder.path().toStdString())),
          now(work.todayNoon(configuration.calendar())), month(work.month) {
        work.writeStore(configuration);
        runtime = restarted();
    }
};

std::map<std::pair<std::string, int>, std::unique_ptr<RuntimeOnStore>>& runtimes() {
    static std::map<std::pair<std::string, int>, std::unique_ptr<RuntimeOnStore>> made;
    return made;
}

ApplicationRuntime& runtimeOnStore(const std::string& identifier, int years = shortHistory) {
    auto& made = runtimes()[std::make_pair(identifier, years)];
    if (!made) {
        made = std::make_unique<RuntimeOnStore>(identifier, workload(identifier, years));
    }
    return *made->runtime;
}

std::int64_t readRuntimePage(ApplicationRuntime& runtime, StatisticsMode mode) {
    runtime.selectStatisticsMode(mode);
    const auto rows =
        mode == StatisticsMode::monthly ? runtime.monthlyStatisticsRows() : runtime.lifetimeStatisticsRows();
    const auto summary = runtime.statisticsSummary();
    return static_cast<std::int64_t>(rows.size()) + summary.recordingDayCount;
}

void runtimeStatisticsPage(benchmark::State& state, const std::string& identifier, StatisticsMode mode, int years) {
    ApplicationRuntime& runtime = runtimeOnStore(identifier, years);
    readRuntimePage(runtime, mode);
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRuntimePage(runtime, mode));
    }
    state.counters["records"] = static_cast<double>(recordCount(runtime.recording().snapshot()));
}

// Each time a runtime just made on the store, whose statistics have read nothing yet; only the read is timed.
void runtimeFirstRead(benchmark::State& state, const std::string& identifier) {
    runtimeOnStore(identifier);
    const RuntimeOnStore& made = *runtimes()[std::make_pair(identifier, shortHistory)];
    for (auto _ : state) {
        state.PauseTiming();
        auto runtime = made.restarted();
        state.ResumeTiming();
        benchmark::DoNotOptimize(readRuntimePage(*runtime, StatisticsMode::monthly));
        state.PauseTiming();
        runtime.reset();
        state.ResumeTiming();
    }
}

// A fresh presentation each time: the first read after start-up meets every distinct day once.
void firstRead(benchmark::State& state, const std::string& identifier) {
    const auto& work = workload(identifier);
    const auto months = monthPresentation(identifier);
    for (auto _ : state) {
        const StatisticsPresentation statistics(months);
        benchmark::DoNotOptimize(readPage(statistics, work, StatisticsMode::lifetime));
    }
}

// Ten years, the usual workload, are named without a suffix.
std::string suffix(int years) {
    return years == shortHistory ? std::string() : std::string("/").append(std::to_string(years)).append("years");
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    const std::vector<std::string> identifiers = {"gregorian", "chinese"};
    for (const auto& identifier : identifiers) {
        const auto prefix = "statistics/" + identifier + "/";
        benchmark::RegisterBenchmark((prefix + "recordPass").c_str(), [identifier](benchmark::State& state) {
            recordPass(state, workload(identifier).snapshot);
        })->Unit(benchmark::kMillisecond);
        for (const auto mode : allStatisticsModes) {
            for (const int years : {shortHistory, longHistory}) {
                benchmark::RegisterBenchmark((prefix + std::string(rawValue(mode)) + suffix(years)).c_str(),
                                             [identifier, mode, years](benchmark::State& state) {
                                                 statisticsPage(state, identifier, mode, years);
                                             })
                    ->Unit(benchmark::kMillisecond);
            }
        }
        benchmark::RegisterBenchmark((prefix + "firstRead").c_str(),
                                     [identifier](benchmark::State& state) { firstRead(state, identifier); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);

        const auto runtimePrefix = "runtimeStatistics/" + identifier + "/";
        benchmark::RegisterBenchmark((runtimePrefix + "recordPass").c_str(), [identifier](benchmark::State& state) {
            recordPass(state, runtimeOnStore(identifier).recording().snapshot());
        })->Unit(benchmark::kMillisecond);
        for (const auto mode : allStatisticsModes) {
            for (const int years : {shortHistory, longHistory}) {
                benchmark::RegisterBenchmark((runtimePrefix + std::string(rawValue(mode)) + suffix(years)).c_str(),
                                             [identifier, mode, years](benchmark::State& state) {
                                                 runtimeStatisticsPage(state, identifier, mode, years);
                                             })
                    ->Unit(benchmark::kMillisecond);
            }
        }
        benchmark::RegisterBenchmark((runtimePrefix + "firstRead").c_str(),
                                     [identifier](benchmark::State& state) { runtimeFirstRead(state, identifier); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    const int status = runBenchmarks(argc, argv, [&identifiers](const RatioReporter& reporter) {
        for (const auto& identifier : identifiers) {
            for (const std::string layer : {"statistics", "runtimeStatistics"}) {
                const auto prefix = layer + "/" + identifier + "/";
                reporter.printRatio(layer + " " + identifier + " first read / one pass over the records",
                                    prefix + "firstRead", prefix + "recordPass");
            }
            for (const auto mode : allStatisticsModes) {
                for (const std::string layer : {"statistics", "runtimeStatistics"}) {
                    const auto prefix = layer + "/" + identifier + "/";
                    reporter.printRatio(layer + " " + identifier + " " + std::string(rawValue(mode)) +
                                            ": rows and summary / one pass over the records",
                                        prefix + std::string(rawValue(mode)), prefix + "recordPass");
                }
            }
            for (const auto mode : allStatisticsModes) {
                for (const std::string layer : {"statistics", "runtimeStatistics"}) {
                    const auto name = layer + "/" + identifier + "/" + std::string(rawValue(mode));
                    reporter.printRatio(layer + " " + identifier + " " + std::string(rawValue(mode)) + ": " +
                                            std::to_string(longHistory) + " years / " + std::to_string(shortHistory) +
                                            " years",
                                        name + suffix(longHistory), name);
                }
            }
        }
    });
    // The runtimes go before the application object.
    runtimes().clear();
    return status;
}
