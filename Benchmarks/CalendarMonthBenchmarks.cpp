// The month grid with ten years of daily records of 20 activities (4 of them deleted), against the same grid with
// nothing recorded. A full store should cost less than twice an empty one: the grid looks only at the records of its
// own month.

#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Support/RatioReporter.h"
#include "Support/TenYearsOfRecords.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <string>

namespace {

CalendarMonthPresentation presentation(const std::string& identifier) {
    return CalendarMonthPresentation(Calendar(identifier, "en_US", TenYearsOfRecords::zone, 2),
                                     Calendar::gregorian("en_US", TenYearsOfRecords::zone, 1));
}

void calendarMonth(benchmark::State& state, const std::string& identifier, bool recorded) {
    const auto monthPresentation = presentation(identifier);
    const auto workload = TenYearsOfRecords::make(monthPresentation.calendar());
    const auto& today = workload.today;
    const auto& month = workload.month;
    const auto snapshot = recorded ? workload.snapshot : ActivityRecordingSnapshot{};

    std::size_t lines = 0;
    for (auto _ : state) {
        const auto grid = monthPresentation.calendarMonth(month, snapshot, today);
        lines = 0;
        for (const auto& day : grid.days) {
            lines += day.activityLines.size();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["records"] = static_cast<double>(snapshot.activityRecords.size());
    state.counters["lines"] = static_cast<double>(lines);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    for (const char* identifier : {"gregorian", "chinese"}) {
        for (const bool recorded : {false, true}) {
            benchmark::RegisterBenchmark(
                ("calendarMonth/" + std::string(identifier) + (recorded ? "/recorded" : "/empty")).c_str(),
                [identifier, recorded](benchmark::State& state) { calendarMonth(state, identifier, recorded); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return runBenchmarks(argc, argv, [](const RatioReporter& reporter) {
        for (const std::string identifier : {"gregorian", "chinese"}) {
            reporter.printRatio(identifier + ": recorded / empty", "calendarMonth/" + identifier + "/recorded",
                                "calendarMonth/" + identifier + "/empty");
        }
    });
}
