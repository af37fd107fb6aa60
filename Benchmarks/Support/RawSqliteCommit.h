#pragma once

#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One row shaped like a daily record of one of twenty activities recorded on consecutive days.
struct RecordRow {
    std::string series;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::string key;
};

RecordRow recordRow(std::size_t index);

// How a raw table keeps its commits: as the store does (a rollback journal, deleted at commit, with synchronous=EXTRA:
// the change is in the file itself when the commit returns), or in a write-ahead log beside the file with
// synchronous=FULL, which shows what the store's journal costs.
enum class RawJournal { rollback, writeAheadLog };

// The floors the stores are weighed against: a table shaped like the records holding `rows` rows, in a fresh file
// on disk, one row changed (UPDATE), added (INSERT) or removed (DELETE) per commit with plain SQLite.
void measureRawSqliteCommit(benchmark::State& state, std::size_t rows, RawJournal journal = RawJournal::rollback);
void measureRawSqliteInsert(benchmark::State& state, std::size_t rows, RawJournal journal = RawJournal::rollback);
void measureRawSqliteDelete(benchmark::State& state, std::size_t rows, RawJournal journal = RawJournal::rollback);
// The UPDATE commit with the store's journal, each followed, untimed, by the check that the file holds it by itself:
// nothing lies beside it, and a copy of it alone has the new value. Commits spaced so are slower than back to back
// (colder caches): this is the floor of a change checked the same way.
void measureRawSqliteCommitUntilTheFileHoldsIt(benchmark::State& state, std::size_t rows);

// A record row as plain SQLite reads it.
struct RawRecordRow {
    std::string recordKey;
    std::string activitySeriesIdentifier;
    std::optional<std::int64_t> era;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    bool isLeapMonth = false;
    std::string completionLevel;
};

// The floor of a first open: a connection to the store file and a SELECT of every record row into plain structs.
std::vector<RawRecordRow> readRawRecordRows(const std::string& storePath);

// The floor of the start's check of a store file: every row of every table of the file at `path` read once with plain
// SQLite, each column of each row taken; the number of bytes read.
std::int64_t readEveryTable(const std::string& path);

// The first column of the first row that `query`, with `parameter` bound to ?1, gives on a copy of the bytes of the
// file at `path` alone (nothing beside it is read) through a fresh connection; none without a row.
std::optional<std::string> queryFileAlone(const std::string& path, const std::string& query,
                                          const std::string& parameter);
// The name of the first of SQLite's files found beside the file at `path` (its -journal, -wal or -shm); empty when
// none lies there.
std::string sqliteFileBeside(const std::string& path);
