// The month grid with ten years of daily records of 20 activities, against the same grid with nothing recorded.
// A full store should cost less than twice an empty one: the grid looks only at the records of its own month.

#include "Shell/CalendarMonthPresentation.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int activityCount = 20;
constexpr const char* zone = "America/New_York";

Calendar configuredCalendar(const std::string& identifier) {
    return Calendar(identifier, "en_US", zone, 2);
}

CalendarMonthPresentation presentation(const std::string& identifier) {
    return CalendarMonthPresentation(configuredCalendar(identifier), Calendar::gregorian("en_US", zone, 1));
}

Instant gregorianDay(std::int64_t year, std::int64_t month, std::int64_t day) {
    return *CalendarDate::make(year, month, day).representedDate(Calendar::gregorian("en_US", zone, 1));
}

// Every activity recorded on every day from April 2016 to March 2026, partial on every third day.
ActivityRecordingSnapshot tenYearsOfRecords(const std::string& identifier) {
    const Calendar calendar = configuredCalendar(identifier);
    const bool preservingEra = CalendarMonthPresentation::keepsEra(calendar);
    ActivityRecordingSnapshot snapshot;
    for (int index = 0; index < activityCount; ++index) {
        snapshot.activityPresets.push_back(
            VisibleActivityPreset{Uuid::random(), "Activity " + std::to_string(index), "#9B8ED0", index, index,
                                  *CalendarDate::from(gregorianDay(2016, 4, 1), calendar, preservingEra)});
    }
    std::vector<CalendarDate> days;
    const Instant last = gregorianDay(2026, 3, 31);
    for (Instant day = gregorianDay(2016, 4, 1); day <= last; day = *calendar.addingDays(1, day)) {
        days.push_back(*CalendarDate::from(day, calendar, preservingEra));
    }
    for (const auto& preset : snapshot.activityPresets) {
        for (std::size_t index = 0; index < days.size(); ++index) {
            snapshot.activityRecords.push_back(VisibleActivityRecord{
                preset.id, days[index], index % 3 == 0 ? CompletionLevel::partial : CompletionLevel::complete});
        }
    }
    return snapshot;
}

void calendarMonth(benchmark::State& state, const std::string& identifier, bool recorded) {
    const auto monthPresentation = presentation(identifier);
    const Calendar& calendar = monthPresentation.calendar();
    const bool preservingEra = CalendarMonthPresentation::keepsEra(calendar);
    const auto today = *CalendarDate::from(gregorianDay(2026, 3, 31), calendar, preservingEra);
    const auto month = CalendarDate::from(gregorianDay(2026, 3, 15), calendar, preservingEra)->yearMonth();
    const auto snapshot = recorded ? tenYearsOfRecords(identifier) : ActivityRecordingSnapshot{};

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

    void printRatio(const std::string& name) const {
        const auto recorded = m_times.find("calendarMonth/" + name + "/recorded");
        const auto empty = m_times.find("calendarMonth/" + name + "/empty");
        if (recorded != m_times.end() && empty != m_times.end() && empty->second > 0) {
            std::printf("%s: recorded / empty = %.2f\n", name.c_str(), recorded->second / empty->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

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
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("gregorian");
    reporter.printRatio("chinese");
    benchmark::Shutdown();
    return 0;
}
