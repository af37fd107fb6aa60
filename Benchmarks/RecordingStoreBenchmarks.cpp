// The cost of one recording change (validation, one store transaction and the snapshot's update) on an on-disk store
// of 20 activities with ten years of daily records each, against a raw SQLite commit of one row to a table as large on
// the same disk: a changed level and a rename against an UPDATE, a new record against an INSERT, a cleared one against
// a DELETE; and a changed level with the new mark the store gives its file after it, in a transaction of its own. Each
// is weighed against two such floors: one with the store's own journal and durability (a rollback journal deleted at
// commit, synchronous=EXTRA; goal: at most 3 times) and one with a write-ahead log (synchronous=FULL), which shows what
// keeping every change in the file itself costs. Also the changed level without its commit (what the store does around
// it: validation and the snapshot's update); the time from a change to a store file that by itself holds it, which is
// the commit, each change checked in a copy of the file alone, against the raw commit checked the same way; and opening
// the store with its first snapshot against a plain connection that SELECTs the same rows into plain structs; and the
// check for damage that every start makes of the whole file, against a plain read of every row of every table (goal: at
// most 3 times). Each runs several times, interleaved with the others, and the ratios of the medians are printed at the
// end.

#include "Core/ActivityRecording.h"
#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Platform/ModelContext.h"
#include "Platform/ModelStore.h"
#include "Support/RatioReporter.h"
#include "Support/RawSqliteCommit.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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
    // The time spent in commits so far, which the store's commit step adds up.
    Clock::duration commitTime{};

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
        persistence = std::make_unique<LocalPersistence>(storePath(), calendar, std::nullopt, false, std::nullopt,
                                                         [this](ModelContext& context) {
                                                             const auto start = Clock::now();
                                                             context.save();
                                                             commitTime += Clock::now() - start;
                                                         });
        recording = std::make_unique<ActivityRecording>(*persistence, calendar);
    }
};

FilledStore& filledStore() {
    static FilledStore store;
    return store;
}

// Whatever a change left to the event loop is done before the next, as between two events of the window.
void handleEvents() {
    QCoreApplication::processEvents();
}

constexpr int changesPerRun = 200;

// The floors: a table shaped like the records with the same number of rows, on the same disk, one row changed, added
// or removed per commit with plain SQLite; with the store's rollback journal and with a write-ahead log.
void RawSqliteCommit(benchmark::State& state, RawJournal journal) {
    measureRawSqliteCommit(state, filledStore().recordCount, journal);
}
BENCHMARK_CAPTURE(RawSqliteCommit, rollbackJournal, RawJournal::rollback)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RawSqliteCommit, writeAheadLog, RawJournal::writeAheadLog)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void RawSqliteInsert(benchmark::State& state, RawJournal journal) {
    measureRawSqliteInsert(state, filledStore().recordCount, journal);
}
BENCHMARK_CAPTURE(RawSqliteInsert, rollbackJournal, RawJournal::rollback)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(changesPerRun);
BENCHMARK_CAPTURE(RawSqliteInsert, writeAheadLog, RawJournal::writeAheadLog)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(changesPerRun);

void RawSqliteDelete(benchmark::State& state, RawJournal journal) {
    measureRawSqliteDelete(state, filledStore().recordCount, journal);
}
BENCHMARK_CAPTURE(RawSqliteDelete, rollbackJournal, RawJournal::rollback)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(changesPerRun);
BENCHMARK_CAPTURE(RawSqliteDelete, writeAheadLog, RawJournal::writeAheadLog)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(changesPerRun);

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

// The same change with the new mark the store gives its file after every save (made once the window has answered, in a
// transaction of its own), made here at once: what each change costs in all.
void RecordingChangeWithItsNewMark(benchmark::State& state) {
    FilledStore& store = filledStore();
    const CalendarDate day = store.days[store.days.size() / 5];
    ModelContext& context = store.persistence->modelContainer().mainContext();
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        store.recording->apply(
            ActivityRecording::Change::record(activityID(activityCount / 5), day,
                                              partial ? CompletionLevel::partial : CompletionLevel::complete),
            store.today);
        handleEvents();
        context.saveNewMarkIfDue();
    }
}
BENCHMARK(RecordingChangeWithItsNewMark)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same change timed without its commit: the validation, the snapshot's update and its announcement.
void RecordingChangeOutsideItsCommit(benchmark::State& state) {
    FilledStore& store = filledStore();
    const CalendarDate day = store.days[store.days.size() / 3];
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        const Clock::duration commitsBefore = store.commitTime;
        const auto start = Clock::now();
        store.recording->apply(
            ActivityRecording::Change::record(activityID(activityCount / 3), day,
                                              partial ? CompletionLevel::partial : CompletionLevel::complete),
            store.today);
        handleEvents();
        const Clock::duration outside = Clock::now() - start - (store.commitTime - commitsBefore);
        state.SetIterationTime(std::chrono::duration<double>(outside).count());
    }
}
BENCHMARK(RecordingChangeOutsideItsCommit)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(changesPerRun);

// From a change to a store file that holds it by itself: the commit, after which no journal is left. Each change is
// then checked, untimed: nothing lies beside the store file, and a copy of the file alone, read through a connection
// of its own, has the new level.
void ChangeUntilTheStoreFileHoldsIt(benchmark::State& state) {
    FilledStore& store = filledStore();
    const Uuid activity = activityID(activityCount / 4);
    const CalendarDate day = store.days[store.days.size() / 4];
    const std::string recordKey = StoredActivityRecord::key(activity, day);
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        const CompletionLevel level = partial ? CompletionLevel::partial : CompletionLevel::complete;
        store.recording->apply(ActivityRecording::Change::record(activity, day, level), store.today);
        handleEvents();
        state.PauseTiming();
        const std::string beside = sqliteFileBeside(store.storePath().string());
        const std::optional<std::string> copied =
            queryFileAlone(store.storePath().string(),
                           "SELECT completionLevelRawValue FROM StoredActivityRecord WHERE recordKey = ?1", recordKey);
        state.ResumeTiming();
        if (!beside.empty()) {
            state.SkipWithError(("the store file has " + beside + " beside it after the change").c_str());
            break;
        }
        if (copied != rawValue(level)) {
            state.SkipWithError(("the store file alone reads " + copied.value_or("no record") + " after a change to " +
                                 std::string(rawValue(level)))
                                    .c_str());
            break;
        }
    }
}
BENCHMARK(ChangeUntilTheStoreFileHoldsIt)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

// Its floor: the raw UPDATE commit with the store's journal, checked the same way.
void RawSqliteCommitUntilTheFileHoldsIt(benchmark::State& state) {
    measureRawSqliteCommitUntilTheFileHoldsIt(state, filledStore().recordCount);
}
BENCHMARK(RawSqliteCommitUntilTheFileHoldsIt)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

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

// The start's check of the whole file for damage (an index that does not match its table among it), as the store runs
// it before anything may write.
void StoreFileCheck(benchmark::State& state) {
    const std::string path = filledStore().storePath().string();
    std::string findings;
    for (auto _ : state) {
        sqlite3* database = nullptr;
        sqlite3_stmt* statement = nullptr;
        sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(database, "PRAGMA integrity_check(3)", -1, &statement, nullptr);
        findings.clear();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            findings += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        sqlite3_close(database);
    }
    if (findings != "ok") {
        state.SkipWithError(("the store file is damaged: " + findings).c_str());
    }
}
BENCHMARK(StoreFileCheck)->UseRealTime()->Unit(benchmark::kMillisecond);

// Its floor: every row of every table of the same file read with plain SQLite.
void RawReadOfEveryTable(benchmark::State& state) {
    const std::string path = filledStore().storePath().string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readEveryTable(path));
    }
}
BENCHMARK(RawReadOfEveryTable)->UseRealTime()->Unit(benchmark::kMillisecond);

// The ratio of `measured` to a raw commit of the same kind with each journal, the store's own first.
void printAgainstBothJournals(const RatioReporter& reporter, const std::string& label, const std::string& measured,
                              const std::string& floor, const std::string& floorLabel) {
    reporter.printRatio(label + " / " + floorLabel + " (rollback journal, synchronous=EXTRA)", measured,
                        floor + "/rollbackJournal");
    reporter.printRatio(label + " / " + floorLabel + " (WAL, synchronous=FULL)", measured, floor + "/writeAheadLog");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runInterleavedBenchmarks(argc, argv, 5, [](const RatioReporter& reporter) {
        printAgainstBothJournals(reporter, "changed level", "RecordingChangeOfOneRecord", "RawSqliteCommit",
                                 "raw UPDATE commit");
        printAgainstBothJournals(reporter, "new record", "RecordingNewRecord", "RawSqliteInsert", "raw INSERT commit");
        printAgainstBothJournals(reporter, "cleared record", "RecordingClear", "RawSqliteDelete", "raw DELETE commit");
        printAgainstBothJournals(reporter, "rename", "RecordingRenameOfOneActivity", "RawSqliteCommit",
                                 "raw UPDATE commit");
        reporter.printRatio("changed level with the new mark that follows it / raw UPDATE commit (rollback journal, "
                            "synchronous=EXTRA)",
                            "RecordingChangeWithItsNewMark", "RawSqliteCommit/rollbackJournal");
        const auto outside = reporter.times("RecordingChangeOutsideItsCommit");
        const auto floor = reporter.times("RawSqliteCommit/rollbackJournal");
        if (outside && floor && floor->real > 0) {
            std::printf("changed level outside its commit: %.3g us (real time), %.3g of a raw UPDATE commit "
                        "(rollback journal, synchronous=EXTRA)\n",
                        outside->real, outside->real / floor->real);
        }
        reporter.printRatio("change until the store file alone holds it / raw UPDATE commit until its file alone holds "
                            "it (rollback journal, synchronous=EXTRA)",
                            "ChangeUntilTheStoreFileHoldsIt", "RawSqliteCommitUntilTheFileHoldsIt");
        reporter.printRatio("change until the store file alone holds it / raw UPDATE commit back to back (rollback "
                            "journal, synchronous=EXTRA)",
                            "ChangeUntilTheStoreFileHoldsIt", "RawSqliteCommit/rollbackJournal");
        reporter.printRatio("first open and snapshot / raw SELECT", "RecordingFirstSnapshot", "RawSqliteSelect");
        reporter.printRatio("the start's check of the store file / raw read of every table", "StoreFileCheck",
                            "RawReadOfEveryTable");
    });
}
