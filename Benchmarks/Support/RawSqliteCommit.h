#pragma once

#include <benchmark/benchmark.h>
#include <chrono>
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

// The floors the stores are weighed against: a table shaped like the records holding `rows` rows, on disk in
// WAL mode with synchronous=FULL, one row changed (UPDATE), added (INSERT) or removed (DELETE) per commit with
// plain SQLite.
void measureRawSqliteCommit(benchmark::State& state, std::size_t rows);
void measureRawSqliteInsert(benchmark::State& state, std::size_t rows);
void measureRawSqliteDelete(benchmark::State& state, std::size_t rows);
// The same UPDATE commit, each after the one before has been merged into the file by another connection, the -wal
// emptied, and `idle` has passed (the moment a store waits before it merges): each starts a -wal afresh.
void measureRawSqliteCommitAfterAMerge(benchmark::State& state, std::size_t rows, std::chrono::milliseconds idle);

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
