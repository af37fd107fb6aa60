// The cost of one recording change (validation, one store transaction and the new snapshot) on an on-disk store of
// 20 activities with ten years of daily records each, against the floor of a raw SQLite commit of one row on the same
// disk (WAL, synchronous=FULL); the ratio is printed at the end. Also the cost of building the first snapshot of that
// store and of a change that rebuilds the snapshot from the cached rows.

#include "Core/ActivityRecording.h"
#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <utility>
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

void check(int result, sqlite3* database) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(database));
        std::abort();
    }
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
    const std::size_t rows = filledStore().recordCount;
    QTemporaryDir folder;
    sqlite3* database = nullptr;
    check(sqlite3_open((folder.path() + "/Raw.sqlite").toStdString().c_str(), &database), database);
    check(sqlite3_exec(database,
                       "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
                       "CREATE TABLE Row (id INTEGER PRIMARY KEY, recordKey TEXT UNIQUE, seriesIdentifier TEXT NOT "
                       "NULL, era INTEGER, year INTEGER NOT NULL, month INTEGER NOT NULL, day INTEGER NOT NULL, "
                       "isLeapMonth INTEGER NOT NULL, level TEXT NOT NULL);"
                       "BEGIN",
                       nullptr, nullptr, nullptr),
          database);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(database,
                             "INSERT INTO Row (recordKey, seriesIdentifier, year, month, day, isLeapMonth, level) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, 0, 'complete')",
                             -1, &insert, nullptr),
          database);
    for (std::size_t index = 0; index < rows; ++index) {
        const std::string series = activityID(static_cast<int>(index % activityCount)).uuidString();
        const std::string key = series + ":none:" + std::to_string(index);
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, series.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, 2000 + static_cast<std::int64_t>(index / 336));
        sqlite3_bind_int64(insert, 4, 1 + static_cast<std::int64_t>(index / 28 % 12));
        sqlite3_bind_int64(insert, 5, 1 + static_cast<std::int64_t>(index % 28));
        check(sqlite3_step(insert), database);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);

    sqlite3_stmt* update = nullptr;
    check(sqlite3_prepare_v2(database, "UPDATE Row SET level = ?1 WHERE id = ?2", -1, &update, nullptr), database);
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        check(sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), database);
        sqlite3_bind_text(update, 1, partial ? "partial" : "complete", -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, static_cast<std::int64_t>(rows / 2));
        check(sqlite3_step(update), database);
        sqlite3_reset(update);
        check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
    }
    sqlite3_finalize(update);
    sqlite3_close(database);
    state.counters["rows"] = static_cast<double>(rows);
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

// Keeps the times of every run so that the ratio can be printed at the end (the median of the repetitions when
// there are several).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_runs[run.run_name.function_name].push_back({run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        const auto floor = median("RawSqliteCommit");
        for (const char* name : {"RecordingChangeOfOneRecord", "RecordingNewRecordOrClear"}) {
            const auto change = median(name);
            if (floor.first > 0 && change.first > 0) {
                std::printf("%s / raw SQLite commit: %.2f (real time), %.2f (CPU)\n", name, change.first / floor.first,
                            change.second / floor.second);
            }
        }
    }

private:
    std::pair<double, double> median(const std::string& name) const {
        const auto found = m_runs.find(name);
        if (found == m_runs.end() || found->second.empty()) {
            return {0, 0};
        }
        std::vector<double> real;
        std::vector<double> cpu;
        for (const auto& [realTime, cpuTime] : found->second) {
            real.push_back(realTime);
            cpu.push_back(cpuTime);
        }
        std::sort(real.begin(), real.end());
        std::sort(cpu.begin(), cpu.end());
        return {real[real.size() / 2], cpu[cpu.size() / 2]};
    }

    std::map<std::string, std::vector<std::pair<double, double>>> m_runs;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
