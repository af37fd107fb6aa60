#pragma once

#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <string>

// One row shaped like a daily record of one of twenty activities recorded on consecutive days.
struct RecordRow {
    std::string series;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::string key;
};

RecordRow recordRow(std::size_t index);

// The floor the stores are weighed against: a table shaped like the records holding `rows` rows, on disk in
// WAL mode with synchronous=FULL, one row changed per commit with plain SQLite.
void measureRawSqliteCommit(benchmark::State& state, std::size_t rows);
