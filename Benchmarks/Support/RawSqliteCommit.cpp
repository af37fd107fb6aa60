#include "RawSqliteCommit.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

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

void measureRawSqliteCommit(benchmark::State& state, std::size_t rows) {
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
