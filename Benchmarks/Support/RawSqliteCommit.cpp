/*
 * Measures single-row commits with plain SQLite and reads database files back without any layer
 * above it. The timed functions build a fresh table in a temporary folder through
 * openFilledTable(), prepare one statement, and then bind and commit it once per iteration through
 * commitOne(). recordRow() supplies the contents of the filled rows and of the later inserts. The
 * remaining functions read an existing file: its record rows, its whole contents, a copy of it in
 * memory, or the names of SQLite's files beside it.
 */
#include "RawSqliteCommit.h"

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// One test serves open, exec, prepare and step alike, which is why the row and done codes pass as
// well as OK. Anything else ends the process, so a failed statement cannot pass for a fast one.
void check(int result, sqlite3* database) {
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW) {
        std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(database));
        std::abort();
    }
}

} // namespace

// Splits the index into a series (index % 20) and a day number (index / 20), counted in months of
// 28 days and years of 336. Index 7000 gives series 0 and day number 350, hence year 1901, month
// 1, day 15. Different indexes give different keys, which the UNIQUE column of the table relies
// on.
RecordRow recordRow(std::size_t index) {
    RecordRow row;
    // The twelve-digit base keeps the last group of the identifier at the same width for all
    // twenty series.
    row.series = "7B0D1C5E-0000-4000-8000-" + std::to_string(100000000000 + index % 20);
    row.year = 1900 + static_cast<std::int64_t>(index / 20 / 336);
    row.month = 1 + static_cast<std::int64_t>(index / 20 / 28 % 12);
    row.day = 1 + static_cast<std::int64_t>(index / 20 % 28);
    row.key = row.series + ":none:" + std::to_string(row.year) + ":" + std::to_string(row.month) + ":" +
              std::to_string(row.day) + ":ordinary";
    return row;
}

namespace {

// A table of `rows` record-shaped rows in a fresh file that keeps its commits as `journal` says.
sqlite3* openFilledTable(const QTemporaryDir& folder, std::size_t rows, RawJournal journal) {
    sqlite3* database = nullptr;
    check(sqlite3_open((folder.path() + "/Raw.sqlite").toStdString().c_str(), &database), database);
    // The journal mode has to be set before the BEGIN below, as SQLite does not change it to or
    // from a write-ahead log inside a transaction.
    check(sqlite3_exec(database,
                       journal == RawJournal::rollback ? "PRAGMA journal_mode = DELETE; PRAGMA synchronous = EXTRA"
                                                       : "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL",
                       nullptr, nullptr, nullptr),
          database);
    // The script ends with BEGIN so that all the filling inserts share one transaction; committed
    // singly, each would wait for its own sync. UNIQUE adds an index on recordKey, which inserts
    // and deletes have to maintain too.
    check(sqlite3_exec(database,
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
    // Ids are handed out from 1 in insertion order, so recordRow(0) becomes id 1 and the last row
    // has the id `rows`. The measurements below pick their rows by this.
    for (std::size_t index = 0; index < rows; ++index) {
        const RecordRow row = recordRow(index);
        // The binding outlasts `row`, which is destroyed at the end of each pass, so SQLite is
        // told to keep its own copy.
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
    // IMMEDIATE takes the write lock at once instead of at the first write.
    check(sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), database);
    check(sqlite3_step(statement), database);
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the next
    // iteration depends on this.
    sqlite3_reset(statement);
    check(sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr), database);
}

} // namespace

namespace {

// One statement committed alone per iteration, on a table of `rows` rows; `bind` gives it its values each time.
template <typename Bind>
void measureStatement(benchmark::State& state, std::size_t rows, RawJournal journal, const char* sql, Bind&& bind) {
    QTemporaryDir folder;
    sqlite3* database = openFilledTable(folder, rows, journal);
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(database, sql, -1, &statement, nullptr), database);
    for (auto _ : state) {
        bind(statement);
        commitOne(database, statement);
    }
    sqlite3_finalize(statement);
    // Closed before `folder` goes out of scope and deletes the directory with the file in it.
    sqlite3_close(database);
    state.counters["rows"] = static_cast<double>(rows);
}

} // namespace

void measureRawSqliteCommit(benchmark::State& state, std::size_t rows, RawJournal journal) {
    bool partial = false;
    measureStatement(state, rows, journal, "UPDATE Row SET level = ?1 WHERE id = ?2", [&](sqlite3_stmt* update) {
        // Flipping the value makes each commit a real change. The rows start as 'complete', so the
        // first update writes 'partial'.
        partial = !partial;
        sqlite3_bind_text(update, 1, partial ? "partial" : "complete", -1, SQLITE_STATIC);
        // The same row from the middle is updated every time: id 500 of 1000. At least two rows
        // are needed, because ids start at 1.
        sqlite3_bind_int64(update, 2, static_cast<std::int64_t>(rows / 2));
    });
}

void measureRawSqliteInsert(benchmark::State& state, std::size_t rows, RawJournal journal) {
    // The table already holds indexes 0 to rows - 1, so this is the first whose key is still free.
    std::size_t next = rows;
    measureStatement(state, rows, journal,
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

void measureRawSqliteDelete(benchmark::State& state, std::size_t rows, RawJournal journal) {
    // Rows from the middle on, one after another.
    auto next = static_cast<std::int64_t>(rows / 2);
    measureStatement(state, rows, journal, "DELETE FROM Row WHERE id = ?1",
                     [&](sqlite3_stmt* remove) { sqlite3_bind_int64(remove, 1, next++); });
}

std::vector<RawRecordRow> readRawRecordRows(const std::string& storePath) {
    sqlite3* database = nullptr;
    // Without the CREATE flag a missing file is an error that check() stops on, not a new empty
    // database.
    check(sqlite3_open_v2(storePath.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr), database);
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(database,
                             "SELECT recordKey, activitySeriesIdentifier, dateEra, dateYear, dateMonth, dateDay, "
                             "dateIsLeapMonth, completionLevelRawValue FROM StoredActivityRecord",
                             -1, &select, nullptr),
          database);
    // Reads from the row `select` currently stands on. NULL becomes an empty string, and the
    // length is asked for after the text, since fetching the text may convert the value and change
    // its size.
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
        // sqlite3_column_int64 returns 0 for NULL, so the type is tested first to keep a missing
        // era apart from era 0.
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

std::optional<std::string> queryFileAlone(const std::string& path, const std::string& query,
                                          const std::string& parameter) {
    // Copied into memory rather than onto the disk: a copy's writes would slow the next sync of the file.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened yields no bytes either, so it ends here just like an empty one.
    if (bytes.empty()) {
        return std::nullopt;
    }
    // The buffer has to come from SQLite's allocator because FREEONCLOSE below passes its
    // ownership to the connection, which frees it on close.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    // A file kept with a write-ahead log says so in its header (bytes 18 and 19): its pages alone are read all the
    // same.
    if (bytes.size() >= 20) {
        // Only the copy is altered. A database in memory cannot use a write-ahead log, and SQLite
        // would not open the pages if the header still asked for one.
        copy[18] = 1;
        copy[19] = 1;
    }
    sqlite3* database = nullptr;
    check(sqlite3_open(":memory:", &database), database);
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    check(sqlite3_deserialize(database, "main", copy, size, size,
                              SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY),
          database);
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(database, query.c_str(), -1, &select, nullptr), database);
    // The parameter is bound as text whatever the query compares it with; the caller below casts
    // it to an integer in its SQL.
    sqlite3_bind_text(select, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
    // Stays empty when the query gives no row, whereas a row whose first column is NULL gives an
    // empty string.
    std::optional<std::string> value;
    if (sqlite3_step(select) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        value = text == nullptr ? std::string()
                                : std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    }
    sqlite3_finalize(select);
    sqlite3_close(database);
    return value;
}

std::string sqliteFileBeside(const std::string& path) {
    for (const char* ending : {"-journal", "-wal", "-shm"}) {
        struct stat status {};
        // lstat looks at the entry itself, so even a symbolic link that leads nowhere counts as a
        // file lying there.
        if (::lstat((path + ending).c_str(), &status) == 0) {
            return std::filesystem::path(path + ending).filename().string();
        }
    }
    return {};
}

void measureRawSqliteCommitUntilTheFileHoldsIt(benchmark::State& state, std::size_t rows) {
    QTemporaryDir folder;
    // The rollback journal is essential here: a write-ahead log would leave its files beside the
    // database while the connection is open, and the check would fail.
    sqlite3* database = openFilledTable(folder, rows, RawJournal::rollback);
    const std::string path = (folder.path() + "/Raw.sqlite").toStdString();
    const auto id = static_cast<std::int64_t>(rows / 2);
    sqlite3_stmt* update = nullptr;
    check(sqlite3_prepare_v2(database, "UPDATE Row SET level = ?1 WHERE id = ?2", -1, &update, nullptr), database);
    bool partial = false;
    for (auto _ : state) {
        partial = !partial;
        const char* level = partial ? "partial" : "complete";
        sqlite3_bind_text(update, 1, level, -1, SQLITE_STATIC);
        sqlite3_bind_int64(update, 2, id);
        commitOne(database, update);
        // Looking for neighbouring files and copying the whole database grow with the table and
        // are not part of the commit, so the clock stands still for them.
        state.PauseTiming();
        const std::string beside = sqliteFileBeside(path);
        const std::optional<std::string> copied =
            queryFileAlone(path, "SELECT level FROM Row WHERE id = CAST(?1 AS INTEGER)", std::to_string(id));
        state.ResumeTiming();
        // An empty `copied` differs from every level, so an unreadable file or a missing row fails
        // the check as an old value does.
        if (!beside.empty() || copied != level) {
            state.SkipWithError("the raw file alone does not hold its commit");
            // SkipWithError does not leave the loop by itself. The run is then marked as failed,
            // and RatioReporter keeps no times of it.
            break;
        }
    }
    sqlite3_finalize(update);
    sqlite3_close(database);
    state.counters["rows"] = static_cast<double>(rows);
}

std::int64_t readEveryTable(const std::string& path) {
    std::int64_t bytes = 0;
    sqlite3* database = nullptr;
    sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> tables;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(database, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &statement, nullptr);
    // The names are collected first, so that this statement is finished before the same pointer is
    // used for each table's SELECT.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
    for (const std::string& table : tables) {
        sqlite3_prepare_v2(database, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // For a number this is the length of its text form, and NULL adds nothing: a row
                // of 12, NULL and 1900 counts 2 + 0 + 4 = 6. The sum therefore differs from the
                // size of the file.
                bytes += sqlite3_column_bytes(statement, column);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return bytes;
}
