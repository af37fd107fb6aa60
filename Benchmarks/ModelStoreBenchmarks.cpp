// The cost of one save through the model store against the floor of a raw SQLite commit of one row, both
// on disk in WAL mode with synchronous=FULL; the ratio is printed at the end.

#include "Platform/ModelStore.h"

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

constexpr int storedRows = 73'000;

// Twenty activities recorded on consecutive days.
struct RecordDay {
    std::string series;
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
    std::string key;
};

RecordDay recordDay(int index) {
    RecordDay day;
    day.series = "7B0D1C5E-0000-4000-8000-" + std::to_string(100000000000 + index % 20);
    day.year = 1900 + index / 20 / 336;
    day.month = 1 + index / 20 / 28 % 12;
    day.day = 1 + index / 20 % 28;
    day.key = day.series + ":none:" + std::to_string(day.year) + ":" + std::to_string(day.month) + ":" +
              std::to_string(day.day) + ":ordinary";
    return day;
}

// Shaped like a daily record: a unique key, an identifier text, a day in five fields and a level text.
class BenchmarkRecord final : public ModelObject {
public:
    struct Field {
        static constexpr ModelField<std::string> recordKey{0, "recordKey", ModelAttribute::unique};
        static constexpr ModelField<std::string> seriesIdentifier{1, "seriesIdentifier"};
        static constexpr ModelField<std::optional<std::int64_t>> era{2, "era"};
        static constexpr ModelField<std::int64_t> year{3, "year"};
        static constexpr ModelField<std::int64_t> month{4, "month"};
        static constexpr ModelField<std::int64_t> day{5, "day"};
        static constexpr ModelField<bool> isLeapMonth{6, "isLeapMonth"};
        static constexpr ModelField<std::string> level{7, "level"};
    };

    static const ModelClass& modelClass() {
        static const ModelClass description =
            ModelClass::make<BenchmarkRecord>("BenchmarkRecord", Field::recordKey, Field::seriesIdentifier, Field::era,
                                              Field::year, Field::month, Field::day, Field::isLeapMonth, Field::level);
        return description;
    }

    explicit BenchmarkRecord(const RecordDay& day) : ModelObject(modelClass()) {
        setValue(Field::recordKey, day.key);
        setValue(Field::seriesIdentifier, day.series);
        setValue(Field::year, day.year);
        setValue(Field::month, day.month);
        setValue(Field::day, day.day);
        setValue(Field::level, std::string("complete"));
    }

private:
    friend class ::ModelClass;
    BenchmarkRecord() : ModelObject(modelClass()) {}
};

void check(int result, sqlite3* database) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(database));
        std::abort();
    }
}

// The floor: the same table shape and row count, written with plain SQLite, one row changed per commit.
void RawSqliteCommit(benchmark::State& state) {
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
    for (int index = 0; index < storedRows; ++index) {
        const RecordDay day = recordDay(index);
        sqlite3_bind_text(insert, 1, day.key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, day.series.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, day.year);
        sqlite3_bind_int64(insert, 4, day.month);
        sqlite3_bind_int64(insert, 5, day.day);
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
        sqlite3_bind_int64(update, 2, storedRows / 2);
        check(sqlite3_step(update), database);
        sqlite3_reset(update);
        check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
    }
    sqlite3_finalize(update);
    sqlite3_close(database);
}
BENCHMARK(RawSqliteCommit)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One store for every run of the benchmark: filling it takes a while.
struct FilledStore {
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::vector<std::shared_ptr<BenchmarkRecord>> records;

    FilledStore() {
        container = std::make_unique<ModelContainer>(
            ModelSchema({1, 0, 0}, {&BenchmarkRecord::modelClass()}),
            ModelConfiguration::onDisk("Benchmark", (folder.path() + "/Benchmark.store").toStdString()));
        ModelContext& context = container->mainContext();
        for (int index = 0; index < storedRows; ++index) {
            context.insert(std::make_shared<BenchmarkRecord>(recordDay(index)));
        }
        context.save();
        records = context.fetch<BenchmarkRecord>();
    }
};

FilledStore& filledStore() {
    static FilledStore store;
    return store;
}

void ModelStoreSaveOfOneChange(benchmark::State& state) {
    FilledStore& store = filledStore();
    ModelContext& context = store.container->mainContext();
    BenchmarkRecord& record = *store.records[store.records.size() / 2];
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        record.setValue(BenchmarkRecord::Field::level, std::string(partial ? "partial" : "complete"));
        context.save();
    }
    state.counters["rows"] = static_cast<double>(store.records.size());
}
BENCHMARK(ModelStoreSaveOfOneChange)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Keeps the times of every run so that the ratio can be printed at the end (the median of the repetitions
// when there are several).
// Loading every row sorted by its key in file-browser order, as a first snapshot does.
void ModelStoreFetchSortedRows(benchmark::State& state) {
    ModelContext& context = filledStore().container->mainContext();
    for (auto _ : state) {
        auto rows = context.fetch<BenchmarkRecord>({ModelSortDescriptor::ascending(BenchmarkRecord::Field::recordKey)});
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(ModelStoreFetchSortedRows)->Unit(benchmark::kMillisecond);
void ModelStoreFetchRows(benchmark::State& state) {
    ModelContext& context = filledStore().container->mainContext();
    for (auto _ : state) {
        auto rows = context.fetch<BenchmarkRecord>();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(ModelStoreFetchRows)->Unit(benchmark::kMillisecond);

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

    void printRatio() const {
        const auto floor = median("RawSqliteCommit");
        const auto save = median("ModelStoreSaveOfOneChange");
        if (floor.first > 0 && save.first > 0) {
            std::printf("Save of one change in a store of %d rows / raw SQLite commit: %.2f (real time), %.2f (CPU)\n",
                        storedRows, save.first / floor.first, save.second / floor.second);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
