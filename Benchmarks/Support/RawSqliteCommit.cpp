#include "RawSqliteCommit.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <thread>

namespace {

void check(int result, sqlite3* database) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(database));
        std::abort();
    }
}

} // namespace

RecordRow recordRow(std::size_t index) {
    RecordRow row;
    row.series = "7B0D1C5E-0000-4000-8000-" + std::to_string(100000000000 + index % 20);
    row.year = 1900 + static_cast<std::int64_t>(index / 20 / 336);
    row.month = 1 + static_cast<std::int64_t>(index / 20 / 28 % 12);
    row.day = 1 + static_cast<std::int64_t>(index / 20 % 28);
    row.key = row.series + ":none:" + std::to_string(row.year) + ":" + std::to_string(row.month) + ":" +
              std::to_string(row.day) + ":ordinary";
    return row;
}

namespace {

// A table of `rows` record-shaped rows in a fresh file, WAL and synchronous=FULL.
sqlite3* openFilledTable(const QTemporaryDir& folder, std::size_t rows) {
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
        const RecordRow row = recordRow(index);
        sqlite3_bind_text(insert, 1, row.key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, row.series.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, row.year);
        sqlite3_bind_int64(insert, 4, row.month);
        sqlite3_bind_int64(insert, 5, row.day);
        check(sqlite3_step(insert), database);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
    return database;
}

// One statement in its own write transaction, as a store commits a change.
void commitOne(sqlite3* database, sqlite3_stmt* statement) {
    check(sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), database);
    check(sqlite3_step(statement), database);
    sqlite3_reset(statement);
    check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
}

} // namespace

namespace {

// One statement committed alone per iteration, on a table of `rows` rows; `bind` gives it its values each time.
template <typename Bind>
void measureStatement(benchmark::State& state, std::size_t rows, const char* sql, Bind&& bind) {
    QTemporaryDir folder;
    sqlite3* database = openFilledTable(folder, rows);
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr), database);
    for (auto _ : state) {
        bind(statement);
        commitOne(database, statement);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

void measureRawSqliteCommit(benchmark::State& state, std::size_t rows) {
    bool partial = false;
    measureStatement(state, rows, "UPDATE Row SET level = ?1 WHERE id = ?2", [&](sqlite3_stmt* update) {
        partial = !partial;
        sqlite3_bind_text(update, 1, partial ? "partial" : "complete", -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, static_cast<std::int64_t>(rows / 2));
    });
}

void measureRawSqliteCommitAfterAMerge(benchmark::State& state, std::size_t rows, std::chrono::milliseconds idle) {
    QTemporaryDir folder;
    sqlite3* database = openFilledTable(folder, rows);
    sqlite3* merger = nullptr;
    check(sqlite3_open((folder.path() + "/Raw.sqlite").toStdString().c_str(), &merger), merger);
    check(sqlite3_exec(merger, "PRAGMA synchronous = FULL; SELECT count(*) FROM Row", nullptr, nullptr, nullptr),
          merger);
    sqlite3_stmt* update = nullptr;
    check(sqlite3_prepare_v2(database, "UPDATE Row SET level = ?1 WHERE id = ?2", -1, &update, nullptr), database);
    bool partial = false;
    for (auto _ : state) {
        state.PauseTiming();
        int logFrames = 0;
        int mergedFrames = 0;
        check(sqlite3_wal_checkpoint_v2(merger, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &mergedFrames),
              merger);
        check(sqlite3_wal_checkpoint_v2(database, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &mergedFrames),
              database);
        std::this_thread::sleep_for(idle);
        partial = !partial;
        sqlite3_bind_text(update, 1, partial ? "partial" : "complete", -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, static_cast<std::int64_t>(rows / 2));
        state.ResumeTiming();
        commitOne(database, update);
    }
    sqlite3_finalize(update);
    sqlite3_close(merger);
    sqlite3_close(database);
    state.counters["rows"] = static_cast<double>(rows);
}

void measureRawSqliteInsert(benchmark::State& state, std::size_t rows) {
    std::size_t next = rows;
    measureStatement(state, rows,
                     "INSERT INTO Row (recordKey, seriesIdentifier, year, month, day, isLeapMonth, level) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, 0, 'complete')",
                     [&](sqlite3_stmt* insert) {
                         const RecordRow row = recordRow(next++);
                         sqlite3_bind_text(insert, 1, row.key.c_str(), -1, SQLITE_TRANSIENT);
                         sqlite3_bind_text(insert, 2, row.series.c_str(), -1, SQLITE_TRANSIENT);
                         sqlite3_bind_int64(insert, 3, row.year);
                         sqlite3_bind_int64(insert, 4, row.month);
                         sqlite3_bind_int64(insert, 5, row.day);
                     });
}

void measureRawSqliteDelete(benchmark::State& state, std::size_t rows) {
    // Rows from the middle on, one after another.
    auto next = static_cast<std::int64_t>(rows / 2);
    measureStatement(state, rows, "DELETE FROM Row WHERE id = ?1",
                     [&](sqlite3_stmt* remove) { sqlite3_bind_int64(remove, 1, next++); });
}

std::vector<RawRecordRow> readRawRecordRows(const std::string& storePath) {
    sqlite3* database = nullptr;
    check(sqlite3_open_v2(storePath.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), database);
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(database,
                             "SELECT recordKey, activitySeriesIdentifier, dateEra, dateYear, dateMonth, dateDay, "
                             "dateIsLeapMonth, completionLevelRawValue FROM StoredActivityRecord",
                             -1, &select, nullptr),
          database);
    const auto text = [&](int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
        return bytes == nullptr ? std::string()
                                : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
    };
    std::vector<RawRecordRow> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
        RawRecordRow row;
        row.recordKey = text(0);
        row.activitySeriesIdentifier = text(1);
        if (sqlite3_column_type(select, 2) != SQLITE_NULL) {
            row.era = sqlite3_column_int64(select, 2);
        }
        row.year = sqlite3_column_int64(select, 3);
        row.month = sqlite3_column_int64(select, 4);
        row.day = sqlite3_column_int64(select, 5);
        row.isLeapMonth = sqlite3_column_int64(select, 6) != 0;
        row.completionLevel = text(7);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    sqlite3_close(database);
    return rows;
}
