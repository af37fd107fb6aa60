// The cost of one save through the model store against the floor of a raw SQLite commit of one row on the same disk
// with the store's own journal (a rollback journal deleted at commit, synchronous=EXTRA), and against one with a
// write-ahead log (synchronous=FULL), which shows what the store's journal costs; and of a save with the new mark that
// follows it. Also reading every row, as a first
// snapshot does, and the opening of the store file, which judges what lies beside it and checks the whole file for
// damage before anything may write to it, against the floor of a raw read of every row of every table with plain SQLite
// (goal: three times). Each runs several times, interleaved with the others; the ratios of the medians are printed at
// the end.

#include "Platform/ModelContext.h"
#include "Platform/ModelStore.h"
#include "Support/RatioReporter.h"
#include "Support/RawSqliteCommit.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int storedRows = 73'000;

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

    explicit BenchmarkRecord(const RecordRow& day) : ModelObject(modelClass()) {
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

// The floors: the same table shape and row count, written with plain SQLite, one row changed per commit.
void RawSqliteCommit(benchmark::State& state, RawJournal journal) {
    measureRawSqliteCommit(state, storedRows, journal);
}
BENCHMARK_CAPTURE(RawSqliteCommit, rollbackJournal, RawJournal::rollback)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RawSqliteCommit, writeAheadLog, RawJournal::writeAheadLog)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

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
            context.insert(std::make_shared<BenchmarkRecord>(recordRow(static_cast<std::size_t>(index))));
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

// The same save with the new mark the store gives its file after every save, made at once.
void ModelStoreSaveWithItsNewMark(benchmark::State& state) {
    FilledStore& store = filledStore();
    ModelContext& context = store.container->mainContext();
    BenchmarkRecord& record = *store.records[store.records.size() / 3];
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        record.setValue(BenchmarkRecord::Field::level, std::string(partial ? "partial" : "complete"));
        context.save();
        context.saveNewMarkIfDue();
    }
}
BENCHMARK(ModelStoreSaveWithItsNewMark)->UseRealTime()->Unit(benchmark::kMicrosecond);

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

// The store file, opened as a start opens it and closed again.
void ModelStoreOpening(benchmark::State& state) {
    const std::string path = filledStore().container->configuration().location()->string();
    for (auto _ : state) {
        ModelContainer container(ModelSchema({1, 0, 0}, {&BenchmarkRecord::modelClass()}),
                                 ModelConfiguration::onDisk("Benchmark", path));
        benchmark::DoNotOptimize(&container.mainContext());
    }
}
BENCHMARK(ModelStoreOpening)->Unit(benchmark::kMillisecond);

// The floor: every row of every table of the same file read once with plain SQLite.
void RawReadOfEveryTable(benchmark::State& state) {
    const std::string path = filledStore().container->configuration().location()->string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readEveryTable(path));
    }
}
BENCHMARK(RawReadOfEveryTable)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runInterleavedBenchmarks(argc, argv, 5, [](const RatioReporter& reporter) {
        const std::string label = "Save of one change in a store of " + std::to_string(storedRows) + " rows";
        reporter.printRatio(label + " / raw SQLite commit (rollback journal, synchronous=EXTRA)",
                            "ModelStoreSaveOfOneChange", "RawSqliteCommit/rollbackJournal");
        reporter.printRatio(label + " / raw SQLite commit (WAL, synchronous=FULL)", "ModelStoreSaveOfOneChange",
                            "RawSqliteCommit/writeAheadLog");
        reporter.printRatio(label + " and the new mark that follows it / raw SQLite commit (rollback journal, "
                                    "synchronous=EXTRA)",
                            "ModelStoreSaveWithItsNewMark", "RawSqliteCommit/rollbackJournal");
        reporter.printRatio("Opening a store of " + std::to_string(storedRows) + " rows / raw read of every table",
                            "ModelStoreOpening", "RawReadOfEveryTable");
    });
}
