// The cost of one recording change (validation, one store transaction and the new snapshot) on an on-disk store of
// 20 activities with ten years of daily records each, against the floor of a raw SQLite commit of one row on the same
// disk (WAL, synchronous=FULL): a changed level against an UPDATE, a new record against an INSERT, a cleared one
// against a DELETE. Also opening the store with its first snapshot against a plain connection that SELECTs the same
// rows into plain structs, and a change that rebuilds the snapshot's activities. A change made after the last one was
// merged into the file starts a -wal afresh, which the store file's record names first: that change against the same
// floor, and the time from a change to a store file that by itself holds it. Each runs several times, interleaved with
// the others, and the ratios of the medians are printed at the end.

#include "Core/ActivityRecording.h"
#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Support/RatioReporter.h"
#include "Support/RawSqliteCommit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int activityCount = 20;
constexpr int yearsOfRecords = 10;

Calendar benchmarkCalendar() {
    return Calendar("gregorian", "en_US", "America/New_York", 1);
}

Uuid activityID(int number) {
    char text[37];
    std::snprintf(text, sizeof text, "7B0D1C5E-0000-4000-8000-%012d", number);
    return *Uuid::fromString(text);
}

// The store: every activity recorded on every day of the last ten years.
struct FilledStore {
    QTemporaryDir folder;
    Calendar calendar = benchmarkCalendar();
    CalendarDate today = CalendarDate::make(2026, 3, 10);
    std::vector<CalendarDate> days;
    std::unique_ptr<LocalPersistence> persistence;
    std::unique_ptr<ActivityRecording> recording;
    std::size_t recordCount = 0;

    std::filesystem::path storePath() const { return folder.path().toStdString() + "/Morrowleaf/Morrowleaf.store"; }

    FilledStore() {
        const Instant end = *today.representedDate(calendar);
        for (std::int64_t offset = -365 * yearsOfRecords - yearsOfRecords / 4; offset <= 0; ++offset) {
            days.push_back(*CalendarDate::from(*calendar.addingDays(offset, end), calendar, false));
        }
        {
            LocalPersistence filling(storePath(), calendar, std::nullopt, false, std::nullopt);
            ModelContext& context = filling.modelContainer().mainContext();
            for (int number = 0; number < activityCount; ++number) {
                char color[8];
                std::snprintf(color, sizeof color, "#0000%02d", number);
                context.insert(std::make_shared<StoredActivityPreset>(
                    activityID(number), "Activity " + std::to_string(number), color, number, days.front()));
                for (const auto& day : days) {
                    context.insert(
                        std::make_shared<StoredActivityRecord>(activityID(number), day, CompletionLevel::complete));
                    ++recordCount;
                }
            }
            context.save();
        }
        persistence = std::make_unique<LocalPersistence>(storePath(), calendar, std::nullopt, false, std::nullopt);
        recording = std::make_unique<ActivityRecording>(*persistence, calendar);
    }
};

FilledStore& filledStore() {
    static FilledStore store;
    return store;
}

// What the event loop has to do now, as between two events of the window: a merge the -wal's length asked for ends.
void handleEvents() {
    QCoreApplication::processEvents();
}

constexpr int changesPerRun = 200;

// The floors: a table shaped like the records with the same number of rows, on the same disk, one row changed, added
// or removed per commit with plain SQLite.
void RawSqliteCommit(benchmark::State& state) {
    measureRawSqliteCommit(state, filledStore().recordCount);
}
BENCHMARK(RawSqliteCommit)->UseRealTime()->Unit(benchmark::kMicrosecond);

void RawSqliteInsert(benchmark::State& state) {
    measureRawSqliteInsert(state, filledStore().recordCount);
}
BENCHMARK(RawSqliteInsert)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(changesPerRun);

void RawSqliteDelete(benchmark::State& state) {
    measureRawSqliteDelete(state, filledStore().recordCount);
}
BENCHMARK(RawSqliteDelete)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(changesPerRun);

// A person changes the level of one recorded day.
void RecordingChangeOfOneRecord(benchmark::State& state) {
    FilledStore& store = filledStore();
    const CalendarDate day = store.days[store.days.size() / 2];
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        store.recording->apply(
            ActivityRecording::Change::record(activityID(activityCount / 2), day,
                                              partial ? CompletionLevel::partial : CompletionLevel::complete),
            store.today);
        handleEvents();
    }
    state.counters["records"] = static_cast<double>(store.recording->snapshot().activityRecords.size());
}
BENCHMARK(RecordingChangeOfOneRecord)->UseRealTime()->Unit(benchmark::kMicrosecond);

void record(FilledStore& store, const Uuid& id, std::size_t day, std::optional<CompletionLevel> level) {
    store.recording->apply(ActivityRecording::Change::record(id, store.days[day], level), store.today);
    handleEvents();
}

// A person records a day that had no record of the activity: a row is inserted.
void RecordingNewRecord(benchmark::State& state) {
    FilledStore& store = filledStore();
    const Uuid id = activityID(3);
    for (std::size_t day = 0; day < changesPerRun; ++day) {
        record(store, id, 100 + day * 7, std::nullopt);
    }
    std::size_t day = 0;
    for (auto _ : state) {
        record(store, id, 100 + day++ * 7, CompletionLevel::complete);
    }
    state.counters["records"] = static_cast<double>(store.recording->snapshot().activityRecords.size());
}
BENCHMARK(RecordingNewRecord)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(changesPerRun);

// A person clears a recorded day: the row is deleted.
void RecordingClear(benchmark::State& state) {
    FilledStore& store = filledStore();
    const Uuid id = activityID(4);
    std::size_t day = 0;
    for (auto _ : state) {
        record(store, id, 200 + day++ * 7, std::nullopt);
    }
    for (day = 0; day < changesPerRun; ++day) {
        record(store, id, 200 + day * 7, CompletionLevel::complete);
    }
}
BENCHMARK(RecordingClear)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(changesPerRun);

// A change that is no record: the activities of the snapshot are rebuilt.
void RecordingRenameOfOneActivity(benchmark::State& state) {
    FilledStore& store = filledStore();
    int counter = 0;
    for (auto _ : state) {
        store.recording->apply(ActivityRecording::Change::rename(activityID(5), "Renamed " + std::to_string(++counter)),
                               store.today);
        handleEvents();
    }
}
BENCHMARK(RecordingRenameOfOneActivity)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Start-up: opening the store and building its first snapshot from every row (with the file in the page cache).
void RecordingFirstSnapshot(benchmark::State& state) {
    FilledStore& store = filledStore();
    for (auto _ : state) {
        LocalPersistence persistence(store.storePath(), store.calendar, std::nullopt, false, std::nullopt);
        benchmark::DoNotOptimize(persistence.recordingSnapshot().activityRecords.size());
    }
}
BENCHMARK(RecordingFirstSnapshot)->UseRealTime()->Unit(benchmark::kMillisecond);

// Its floor: a plain connection to the same file reading the same rows into plain structs.
void RawSqliteSelect(benchmark::State& state) {
    FilledStore& store = filledStore();
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = readRawRecordRows(store.storePath()).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(RawSqliteSelect)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runInterleavedBenchmarks(argc, argv, 5, [](const RatioReporter& reporter) {
        reporter.printRatio("changed level / raw UPDATE commit", "RecordingChangeOfOneRecord", "RawSqliteCommit");
        reporter.printRatio("new record / raw INSERT commit", "RecordingNewRecord", "RawSqliteInsert");
        reporter.printRatio("cleared record / raw DELETE commit", "RecordingClear", "RawSqliteDelete");
        reporter.printRatio("first open and snapshot / raw SELECT", "RecordingFirstSnapshot", "RawSqliteSelect");
    });
}
