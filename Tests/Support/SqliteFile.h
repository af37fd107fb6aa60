#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

// A store file seen through plain SQLite, as another program would see it.

// A pragma's value as a separate connection reads it from the file (-1 when it cannot).
inline std::int64_t filePragma(const std::filesystem::path& path, const char* pragma) {
    sqlite3* database = nullptr;
    std::int64_t value = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, (std::string("PRAGMA ") + pragma).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

// Runs SQL on the file; a failure fails the test.
inline void runSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* database = nullptr;
    sqlite3_open(path.c_str(), &database);
    char* detail = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &detail) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << (detail ? detail : "");
    }
    sqlite3_free(detail);
    sqlite3_close(database);
}

// A database another program holds open through plain SQLite, with `rows` rows in its one table. In WAL mode its rows
// stay in its -wal (nothing is checkpointed while it is open) beside its -shm; in rollback mode the file holds them.
class HeldDatabase {
public:
    HeldDatabase(const std::filesystem::path& path, bool writeAheadLog, int rows = 3) {
        if (sqlite3_open(path.c_str(), &m_database) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path;
            return;
        }
        run(writeAheadLog ? "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" : "PRAGMA journal_mode=DELETE;");
        run("CREATE TABLE notes (text TEXT)");
        for (int row = 0; row < rows; ++row) {
            run("INSERT INTO notes VALUES ('kept')");
        }
    }
    ~HeldDatabase() { close(); }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    // Ends the holder, as the other program ending does (in WAL mode, a checkpoint and the -wal removed).
    void close() {
        sqlite3_close(m_database);
        m_database = nullptr;
    }

private:
    void run(const char* sql) {
        char* detail = nullptr;
        if (sqlite3_exec(m_database, sql, nullptr, nullptr, &detail) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (detail ? detail : "");
        }
        sqlite3_free(detail);
    }

    sqlite3* m_database = nullptr;
};

// The first column of the first row `sql` gives on the file, read by a connection of its own ("" when unreadable).
inline std::string fileQueryText(const std::filesystem::path& path, const char* sql, int flags = SQLITE_OPEN_READONLY) {
    sqlite3* database = nullptr;
    std::string result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, flags, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return result;
}

// The rows of the held database's table and its integrity check, read afresh from the file ("" when unreadable).
inline std::string heldDatabaseContents(const std::filesystem::path& path) {
    return fileQueryText(path, "SELECT (SELECT count(*) FROM notes WHERE text = 'kept') || ' rows, ' || "
                               "(SELECT integrity_check FROM pragma_integrity_check)");
}

// The store waits this long for another program's lock before it gives up: SQLite's busy wait at a save, the start's
// wait for its shared lock.
inline constexpr std::chrono::seconds storeBusyWait{5};

// Runs `attempt`, a save or a start that meets another program's lock, timed by a steady clock around it alone: it
// waits the store's whole busy wait and then gives up, well within a bound that a wait several times as long overruns.
// The bound leaves the attempt's own work three times the wait, for a sanitized build on a loaded machine.
inline testing::AssertionResult waitsOutTheStoresBusyWait(const std::function<void()>& attempt) {
    constexpr std::chrono::seconds bound{20};
    const auto begun = std::chrono::steady_clock::now();
    attempt();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun);
    if (took < std::chrono::milliseconds(storeBusyWait) * 9 / 10) {
        return testing::AssertionFailure() << "it gave up after " << took.count() << " ms, without the store's wait of "
                                           << storeBusyWait.count() << " s";
    }
    if (took >= bound) {
        return testing::AssertionFailure() << "it took " << took.count() << " ms, past the bound of " << bound.count()
                                           << " s: the store waited longer than " << storeBusyWait.count() << " s";
    }
    return testing::AssertionSuccess() << "it took " << took.count() << " ms";
}

#ifdef MORROWLEAF_STORE_TAKE_PROGRAM
// Whether another process, one that never waits, can take the whole file for itself at once: nobody reads or writes
// it. Another process, since SQLite's connections in one process share what they know of their locks.
inline bool takenAtOnceElsewhere(const std::filesystem::path& path) {
    QProcess other;
    other.start(MORROWLEAF_STORE_TAKE_PROGRAM, {QString::fromStdString(path.string())});
    if (!other.waitForFinished(60000)) {
        ADD_FAILURE() << "the other process did not end";
        return false;
    }
    const std::string said = other.readAllStandardOutput().toStdString();
    EXPECT_TRUE(said == "taken" || said == "busy") << said;
    return said == "taken";
}

// The file held by another process (the take program) as another program holds it, through plain SQLite: `sql` opens a
// transaction that it keeps open ("BEGIN IMMEDIATE", a write begun; "BEGIN; SELECT ...", a read) until `letGo`.
class StoreHeldElsewhere {
public:
    StoreHeldElsewhere(const std::filesystem::path& path, const char* sql) {
        m_program.start(MORROWLEAF_STORE_TAKE_PROGRAM, {QString::fromStdString(path.string()), QString::fromUtf8(sql)});
        // It never waits on the file: it says at once.
        for (int second = 0; second < 60 && !m_program.canReadLine() && m_program.state() != QProcess::NotRunning;
             ++second) {
            m_program.waitForReadyRead(1000);
        }
        const std::string said = m_program.readLine().trimmed().toStdString();
        EXPECT_EQ(said, "held") << sql;
        m_held = said == "held";
    }
    ~StoreHeldElsewhere() { letGo(); }
    StoreHeldElsewhere(const StoreHeldElsewhere&) = delete;
    StoreHeldElsewhere& operator=(const StoreHeldElsewhere&) = delete;

    bool isHeld() const { return m_held; }
    qint64 process() const { return m_program.processId(); }
    // Ends the transaction, and the process.
    void letGo() {
        if (m_program.state() == QProcess::NotRunning) {
            return;
        }
        m_program.closeWriteChannel();
        if (!m_program.waitForFinished(60000)) {
            ADD_FAILURE() << "the holding process did not end";
            m_program.kill();
            m_program.waitForFinished(10000);
        }
    }

private:
    QProcess m_program;
    bool m_held = false;
};
#endif
