// The cost of one recording change (validation, one store transaction and the new snapshot) on an on-disk store of
// 20 activities with ten years of daily records each, against the floor of a raw SQLite commit of one row on the same
// disk (WAL, synchronous=FULL); the ratio is printed at the end. Also the cost of building the first snapshot of that
// store and of a change that rebuilds the snapshot from the cached rows.

#include "Core/ActivityRecording.h"
#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Support/RatioReporter.h"
#include "Support/RawSqliteCommit.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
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

// The floor: a table shaped like the records with the same number of rows, on the same disk, one row changed per
// commit with plain SQLite.
void RawSqliteCommit(benchmark::State& state) {
    measureRawSqliteCommit(state, filledStore().recordCount);
}
BENCHMARK(RawSqliteCommit)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
    }
    state.counters["records"] = static_cast<double>(store.recording->snapshot().activityRecords.size());
}
BENCHMARK(RecordingChangeOfOneRecord)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A record that is made and cleared again: a row inserted, then deleted.
void RecordingNewRecordOrClear(benchmark::State& state) {
    FilledStore& store = filledStore();
    const CalendarDate day = store.days[store.days.size() / 3];
    const Uuid id = activityID(3);
    // Clear the day first so that the loop alternates insertion and deletion.
    store.recording->apply(ActivityRecording::Change::record(id, day, std::nullopt), store.today);
    bool recorded = false;
    for (auto _ : state) {
        recorded = !recorded;
        store.recording->apply(ActivityRecording::Change::record(
                                   id, day, recorded ? std::optional(CompletionLevel::complete) : std::nullopt),
                               store.today);
    }
}
BENCHMARK(RecordingNewRecordOrClear)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A change that is no record: the snapshot is rebuilt from the cached rows.
void RecordingRenameOfOneActivity(benchmark::State& state) {
    FilledStore& store = filledStore();
    int counter = 0;
    for (auto _ : state) {
        store.recording->apply(ActivityRecording::Change::rename(activityID(5), "Renamed " + std::to_string(++counter)),
                               store.today);
    }
}
BENCHMARK(RecordingRenameOfOneActivity)->UseRealTime()->Unit(benchmark::kMillisecond);

// Start-up: opening the store and building its first snapshot from every row (with the file in the page cache).
void RecordingFirstSnapshot(benchmark::State& state) {
    FilledStore& store = filledStore();
    LocalPersistence(store.storePath(), store.calendar, std::nullopt, false, std::nullopt).recordingSnapshot();
    for (auto _ : state) {
        LocalPersistence persistence(store.storePath(), store.calendar, std::nullopt, false, std::nullopt);
        auto snapshot = persistence.recordingSnapshot();
        benchmark::DoNotOptimize(snapshot.activityRecords.data());
    }
}
BENCHMARK(RecordingFirstSnapshot)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv, [](const RatioReporter& reporter) {
        for (const char* name : {"RecordingChangeOfOneRecord", "RecordingNewRecordOrClear"}) {
            reporter.printRatio(std::string(name) + " / raw SQLite commit", name, "RawSqliteCommit");
        }
    });
}
