// The runtime as a person's clicks drive it, on an on-disk store with ten years of daily records of 20 activities:
// - the month grid as the calendar page reads it, against the same grid on a store with the same activities and no
//   records (goal: less than twice; each read looks only at its own month's records);
// - recording a day (`setCompletionLevel`) against a raw SQLite commit of one row with the store's own journal (goal:
//   3 times);
// - the month grid and the date inspector read right after such a change, against the same on the store without
//   records (goal: twice; the runtime follows each change instead of indexing the whole history again);
// - resident memory of a process holding a runtime over the full store against one over the store without records,
//   weighed against the size of the store file (goal: 3 times).
// The benchmarks run several times, interleaved; the ratios of the medians are printed at the end.

#include "Runtime/ApplicationRuntime.h"
#include "Support/RatioReporter.h"
#include "Support/RawSqliteCommit.h"
#include "Support/TenYearStore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using TenYearStore::gregorianNoon;

std::unique_ptr<ApplicationRuntime> makeRuntime(const ApplicationConfiguration& configuration) {
    return std::make_unique<ApplicationRuntime>(configuration, [] { return gregorianNoon(2026, 3, 31); });
}

// A store in a folder of its own and a runtime over it, today fixed on 31 March 2026: 20 activities, recorded every
// day of ten years or not at all.
struct RuntimeOnStore {
    QTemporaryDir folder;
    ApplicationConfiguration configuration;
    std::size_t recordCount = 0;
    std::unique_ptr<ApplicationRuntime> runtime;

    RuntimeOnStore(ApplicationCalendarIdentifier identifier, bool recorded)
        : configuration(TenYearStore::configuration(identifier, folder.path().toStdString())),
          recordCount(TenYearStore::fill(configuration, recorded)), runtime(makeRuntime(configuration)) {}
};

void calendarMonth(benchmark::State& state, ApplicationCalendarIdentifier identifier, bool recorded) {
    RuntimeOnStore store(identifier, recorded);
    ApplicationRuntime& runtime = *store.runtime;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto month = runtime.calendarMonth();
        lines = 0;
        for (const auto& day : month.days) {
            lines += day.activityLines.size();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["records"] = static_cast<double>(runtime.activityRecords().size());
    state.counters["lines"] = static_cast<double>(lines);
}

RuntimeOnStore& gregorianStore(bool recorded) {
    static RuntimeOnStore empty(ApplicationCalendarIdentifier::gregorian, false);
    static RuntimeOnStore full(ApplicationCalendarIdentifier::gregorian, true);
    return recorded ? full : empty;
}

const CalendarDate inspectedDay = CalendarDate::make(2026, 3, 16);

ApplicationRuntime& inspecting(bool recorded) {
    ApplicationRuntime& runtime = *gregorianStore(recorded).runtime;
    if (!runtime.selectedCalendarDate()) {
        runtime.activateCalendarDate(inspectedDay);
    }
    return runtime;
}

// The floor: one row of a table as large as the full store's record table changed in one commit with plain SQLite.
void rawSqliteCommit(benchmark::State& state) {
    measureRawSqliteCommit(state, gregorianStore(true).recordCount);
}

// A person presses Partial and Complete in turn in the open date inspector.
void setCompletionLevel(benchmark::State& state) {
    ApplicationRuntime& runtime = inspecting(true);
    const Uuid activity = runtime.activityPresets()[3].id;
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        runtime.setCompletionLevel(partial ? CompletionLevel::partial : CompletionLevel::complete, activity);
    }
}

// What the window reads after each press: the month grid and the date inspector. The press itself is not timed.
void readAfterChange(benchmark::State& state, bool recorded) {
    ApplicationRuntime& runtime = inspecting(recorded);
    const Uuid activity = runtime.activityPresets()[5].id;
    bool partial = false;
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        partial = !partial;
        // A new record and a clear in turn on the full store, as on the empty one.
        if (partial) {
            runtime.setCompletionLevel(CompletionLevel::partial, activity);
        } else {
            runtime.clearActivityRecord(activity);
        }
        state.ResumeTiming();
        const auto month = runtime.calendarMonth();
        const auto inspector = runtime.dateInspector();
        lines = inspector->rows.size();
        for (const auto& day : month.days) {
            lines += day.activityLines.size();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["records"] = static_cast<double>(runtime.activityRecords().size());
}

std::int64_t residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atoll(line.c_str() + 6);
        }
    }
    return -1;
}

// Resident memory of a fresh process (this program) that opens a runtime over the store in `folder` and reads the
// first month grid, in kB.
std::int64_t residentKilobytesOfRuntime(const QString& folder) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {"--resident-memory-of", folder});
    process.waitForFinished(120000);
    return process.readAllStandardOutput().trimmed().toLongLong();
}

void residentMemory(benchmark::State& state) {
    const QString empty = gregorianStore(false).folder.path();
    const QString full = gregorianStore(true).folder.path();
    std::int64_t emptyKilobytes = 0;
    std::int64_t fullKilobytes = 0;
    for (auto _ : state) {
        emptyKilobytes = residentKilobytesOfRuntime(empty);
        fullKilobytes = residentKilobytesOfRuntime(full);
    }
    const auto fileKilobytes =
        static_cast<double>(std::filesystem::file_size(gregorianStore(true).configuration.storeURL)) / 1024;
    state.counters["emptyStoreRSS_kB"] = static_cast<double>(emptyKilobytes);
    state.counters["fullStoreRSS_kB"] = static_cast<double>(fullKilobytes);
    state.counters["storeFile_kB"] = fileKilobytes;
    state.counters["growthPerFileSize"] = static_cast<double>(fullKilobytes - emptyKilobytes) / fileKilobytes;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--resident-memory-of") {
        const auto runtime =
            makeRuntime(TenYearStore::configuration(ApplicationCalendarIdentifier::gregorian, argv[2]));
        benchmark::DoNotOptimize(runtime->calendarMonth().days.size());
        std::printf("%lld\n", static_cast<long long>(residentKilobytes()));
        return 0;
    }
    benchmark::RegisterBenchmark("rawSqliteCommit", rawSqliteCommit)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("setCompletionLevel", setCompletionLevel)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    for (const bool recorded : {false, true}) {
        benchmark::RegisterBenchmark(recorded ? "readAfterChange/recorded" : "readAfterChange/empty",
                                     [recorded](benchmark::State& state) { readAfterChange(state, recorded); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("residentMemory", residentMemory)->Iterations(1)->Repetitions(1);
    for (const auto identifier : {ApplicationCalendarIdentifier::gregorian, ApplicationCalendarIdentifier::chinese}) {
        for (const bool recorded : {false, true}) {
            const std::string name =
                "runtimeCalendarMonth/" + std::string(rawValue(identifier)) + (recorded ? "/recorded" : "/empty");
            benchmark::RegisterBenchmark(name.c_str(), [identifier, recorded](benchmark::State& state) {
                calendarMonth(state, identifier, recorded);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    return runInterleavedBenchmarks(argc, argv, 5, [](const RatioReporter& reporter) {
        for (const std::string identifier : {"gregorian", "chinese"}) {
            reporter.printRatio(identifier + " month grid: recorded / empty",
                                "runtimeCalendarMonth/" + identifier + "/recorded",
                                "runtimeCalendarMonth/" + identifier + "/empty");
        }
        reporter.printRatio("setCompletionLevel / raw UPDATE commit", "setCompletionLevel", "rawSqliteCommit");
        reporter.printRatio("grid and inspector after a change: recorded / empty", "readAfterChange/recorded",
                            "readAfterChange/empty");
        if (const auto growth = reporter.counter("residentMemory", "growthPerFileSize")) {
            std::printf("resident memory growth of the full store / its file size: %.3g\n", *growth);
        }
    });
}
