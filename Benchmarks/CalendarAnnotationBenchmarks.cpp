// Cost of labelling a month grid's 42 days, against the bare ICU conversion of the same days.
#include "Core/ApplicationConfiguration.h"
#include "Core/CalendarAnnotationPresentation.h"

#include "Support/RatioReporter.h"
#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// One month grid as the benchmarks use it: `configured` sets the month's bounds and is timed as
// the floor, `presentation` gives the civil dates that are annotated, and `days` holds the 42 days
// in order.
struct Grid {
    Calendar configured;
    Calendar presentation;
    std::vector<Instant> days;
};

// The 42 days of the grid of October 2025 (or the month holding its middle) in the given system.
Grid makeGrid(ApplicationCalendarIdentifier identifier) {
    ApplicationConfiguration configuration;
    configuration.calendarIdentifier = identifier;
    configuration.localeIdentifier = "en_US";
    configuration.timeZoneIdentifier = "Asia/Tokyo";
    configuration.firstWeekday = 1;
    Grid grid{configuration.calendar(), configuration.presentationCalendar(), {}};

    // The middle is fixed in the presentation calendar, and the configured calendar then finds its
    // own month around that instant, so one date serves both systems.
    const Instant middle = *grid.presentation.date({std::nullopt, 2025, 10, 15, std::nullopt});
    const Instant monthStart = grid.configured.monthInterval(middle)->start;
    // Days shown before the month starts. Adding 7 keeps the remainder from going negative: a
    // month starting on weekday 4 with first weekday 1 gives (4 - 1 + 7) % 7 = 3.
    const int leading = (*grid.configured.weekday(monthStart) - grid.configured.firstWeekday() + 7) % 7;
    Instant day = *grid.configured.addingDays(-leading, monthStart);
    for (int index = 0; index < 42; ++index) {
        grid.days.push_back(day);
        day = *grid.configured.addingDays(1, day);
    }
    return grid;
}

// The first call builds both grids, whichever is asked for. The benchmarks call this before their
// loops, so that work is not timed. 0 picks the Gregorian grid, any other value the Chinese one.
const Grid& grid(std::int64_t system) {
    static const Grid gregorian = makeGrid(ApplicationCalendarIdentifier::gregorian);
    static const Grid chinese = makeGrid(ApplicationCalendarIdentifier::chinese);
    return system == 0 ? gregorian : chinese;
}

void label(benchmark::State& state) {
    state.SetLabel(state.range(0) == 0 ? "gregorian" : "chinese");
    // One iteration covers the whole grid, so the reported item rate is per day.
    state.SetItemsProcessed(state.iterations() * 42);
}

// The floor: each day's components in the configured calendar.
void BareConfiguredConversion(benchmark::State& state) {
    const Grid& days = grid(state.range(0));
    for (auto _ : state) {
        for (const Instant day : days.days) {
            benchmark::DoNotOptimize(days.configured.components(day));
        }
    }
    label(state);
}

// What an uncached annotation cannot avoid: each day's lunar date.
void BareLunarConversion(benchmark::State& state) {
    const Grid& days = grid(state.range(0));
    // This calendar is the same for both arguments; only the days converted differ. It is built
    // outside the loop to leave its construction out of the floor.
    const Calendar lunar("chinese", "zh_CN", "Asia/Shanghai", 2);
    for (auto _ : state) {
        for (const Instant day : days.days) {
            benchmark::DoNotOptimize(lunar.components(day));
        }
    }
    label(state);
}

// The conversion to a civil date is timed along with the annotation, in the cached and the
// uncached case alike.
void annotateGrid(const Grid& days) {
    for (const Instant day : days.days) {
        const auto numbers = CivilDate::of(day, days.presentation);
        benchmark::DoNotOptimize(CalendarAnnotationPresentation::annotation(*numbers));
    }
}

// A grid drawn again (the memo holds its days).
void AnnotateGrid(benchmark::State& state) {
    const Grid& days = grid(state.range(0));
    // This untimed pass fills the memo, so that even the first timed round finds its days there.
    annotateGrid(days);
    for (auto _ : state) {
        annotateGrid(days);
    }
    label(state);
}

// A grid seen for the first time.
void AnnotateGridUncached(benchmark::State& state) {
    const Grid& days = grid(state.range(0));
    for (auto _ : state) {
        // Needed in every round, since each pass fills the memo again; its own cost is part of the
        // time.
        CalendarAnnotationPresentation::discardRememberedAnnotations();
        annotateGrid(days);
    }
    label(state);
}

BENCHMARK(BareConfiguredConversion)->Arg(0)->Arg(1);
BENCHMARK(BareLunarConversion)->Arg(0)->Arg(1);
BENCHMARK(AnnotateGrid)->Arg(0)->Arg(1);
BENCHMARK(AnnotateGridUncached)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    return runBenchmarks(argc, argv, [](const RatioReporter& reporter) {
        for (const auto& [argument, name] : {std::pair{"0", "gregorian"}, std::pair{"1", "chinese"}}) {
            // Matches the names the library gives the runs: `Arg(0)` registers "AnnotateGrid/0".
            const std::string suffix = std::string("/") + argument;
            reporter.printRatio(std::string(name) + ": annotating the grid / configured conversion",
                                "AnnotateGrid" + suffix, "BareConfiguredConversion" + suffix);
            reporter.printRatio(std::string(name) + ": annotating the grid / lunar conversion", "AnnotateGrid" + suffix,
                                "BareLunarConversion" + suffix);
            reporter.printRatio(std::string(name) + ": annotating a new grid / lunar conversion",
                                "AnnotateGridUncached" + suffix, "BareLunarConversion" + suffix);
        }
    });
}
