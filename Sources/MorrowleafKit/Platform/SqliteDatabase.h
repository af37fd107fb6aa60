#pragma once

#include "Platform/ModelStoreError.h"
#include "Platform/RollbackJournal.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_file;
struct sqlite3_stmt;

// A prepared statement; values are always bound as parameters (index from 1), never spliced into SQL.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* database, sqlite3_stmt* statement) : m_database(database), m_statement(statement) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindNull(int index);
    void bindInteger(int index, std::int64_t value);
    void bindReal(int index, double value);
    void bindText(int index, std::string_view value);
    void bindBlob(int index, const void* data, std::size_t size);

    // True while a row is ready, false when the statement is done; a failure throws ModelStoreError.
    bool step();
    // Makes the statement ready for the next use and clears its bindings; never fails.
    void reset() noexcept;

    bool columnIsNull(int index) const;
    std::int64_t columnInteger(int index) const;
    double columnReal(int index) const;
    std::string columnText(int index) const;
    std::string_view columnBlob(int index) const;

private:
    void check(int result, const char* what) const;

    sqlite3* m_database = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

// Resets a statement when leaving a scope, so a failure never leaves it busy inside a transaction.
class SqliteStatementUse {
public:
    explicit SqliteStatementUse(SqliteStatement& statement) : m_statement(statement) {}
    ~SqliteStatementUse() { m_statement.reset(); }
    SqliteStatementUse(const SqliteStatementUse&) = delete;
    SqliteStatementUse& operator=(const SqliteStatementUse&) = delete;

private:
    SqliteStatement& m_statement;
};

// One open SQLite connection. Errors are ModelStoreError values whose case follows SQLite's result code.
class SqliteDatabase {
public:
    // `path` is a file path, or ":memory:" for a private in-memory database; `fileSystem` names the SQLite file system
    // to open it through (the default one when null).
    SqliteDatabase(const std::string& path, int openFlags, const char* fileSystem = nullptr);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* handle() const { return m_database; }

    // Runs fixed SQL that takes no values (transaction control, schema, pragmas).
    void execute(const std::string& sql);
    // `persistent` statements are kept for the life of the connection.
    SqliteStatement prepare(std::string_view sql, bool persistent = false);
    // The first column of the first row of fixed SQL; empty text when there is no row.
    std::string queryText(const std::string& sql);
    std::int64_t queryInteger(const std::string& sql);

    // False in autocommit mode, that is when SQLite has no transaction open (also after SQLite rolled
    // one back by itself).
    bool isInTransaction() const;
    bool isReadOnly() const;
    // True when the file this connection opened is no longer the file at its path (deleted, renamed or replaced);
    // always false in memory.
    bool hasMoved() const;
    // The file's full name as SQLite resolved it (links followed), beside which it keeps its -journal (and a -wal and
    // -shm in write-ahead-log mode); empty in memory.
    std::string fileName() const;
    // Whether the file's header says it is in write-ahead-log mode, read through the connection's own descriptor
    // without a lock; false for an empty file and in memory.
    bool isWriteAheadLogged() const;
    // BEGIN IMMEDIATE, always in rollback mode. Another program may switch the file to write-ahead logging between any
    // two transactions (a pragma, or a backup of a database in that mode restored over it), and the connection follows
    // the file's header at its next read: so the mode is found inside the transaction, under its write lock, where
    // nobody can switch it before the transaction writes, and a file in write-ahead-log mode is first put back
    // (`leaveWriteAheadLog`), so that no change is ever kept in a -wal. Fails as that does, with nothing written.
    void beginWrite();
    // Whether the connection keeps its changes in a -wal, as it does once it has read a file whose header says so.
    bool writesAheadToLog();
    // Puts a file in write-ahead-log mode, as the connection has it open, back into rollback mode: SQLite merges what
    // the -wal holds (other programs' committed changes too) into the file and removes the -wal and the -shm, which
    // needs the file to itself. Never waits: while another connection has it open, fails with `keptInWriteAheadLog`,
    // naming its process where the kernel tells, and leaves everything as it was. Outside a transaction only.
    void leaveWriteAheadLog();
    // COMMIT; once a save's transaction (`isSave`; not a new mark's, whose journal changes nothing but the mark) is in
    // the file, its save mark is told to the journal guard as finished (JournalGuard::finished). Its last step, EXTRA's
    // sync of the folder once the -journal is removed, comes after the commit point: when only that fails, the change
    // is in the file, SQLite has ended the transaction and nothing is left that could undo it, so the disk's error is
    // returned instead of thrown. So it is when another program removed the -journal first and the file holds the
    // transaction's own save mark: the folder is then synced here, and only its failure is returned. Any other failure
    // is thrown.
    std::optional<ModelStoreError> commit(bool isSave = true);
    // The first write of every write transaction on a file (a no-op in memory): gives the file a fresh save mark, and
    // arms the journal the transaction makes with the mark the file held and the new one (JournalGuard). Whether a
    // -journal belongs to the file is told by these marks (RollbackJournal): a transaction that writes before it, or
    // not at all, leaves a journal that cannot be told from another's. Makes the mark's table where the file has none,
    // which changes the schema: an opening's first transaction does that.
    void markSave();
    // The save mark the file holds, as this connection reads it.
    RollbackJournal::FileMark saveMark();
    // A transaction that changes nothing but the file's save mark, which it also writes on the file's first page as
    // its identity (RollbackJournal): what follows every save, so that the file no longer holds that save's own mark.
    // Like any commit it removes a -journal left with nothing in it to roll back. Without `waitForOthers`, another
    // connection's lock fails it at once (SQLITE_BUSY) instead of after the busy wait.
    void saveNewMark(bool waitForOthers = true);
    // Whether the file's mark is not one saveNewMark gave it (a save's, or none): the journal of the save that gave it,
    // should a copy of it come back, would fit the file. False in memory.
    bool needsNewMark();
    // What to do whenever SQLite rolls back a -journal over the file (JournalGuard::onPlayback).
    void onPlayback(std::function<void()> action);
    // What SQLite's integrity check (of every index against its table too) finds, up to three findings: "ok" when
    // nothing.
    std::string integrityCheck();
    // The table of the save mark, which no model class may be named as.
    static constexpr const char* saveMarkTable = "ModelSaveMark";
    // SQLite's shared lock on the file, taken before the connection's first read as that read takes it, waiting up to
    // `timeout` while another connection commits. Until the first read, which goes on under it, what lies beside the
    // file holds still: no other connection can roll a journal back or commit. False when it was not had in time.
    bool takeSharedLock(std::chrono::milliseconds timeout);
    // Lets go of a lock taken so where no read follows.
    void releaseLock();
    // Whether another connection has a write transaction open on the file: a journal beside it is then its own.
    bool isWrittenElsewhere() const;
    // The file's size, and `size` bytes of it from `offset` (fewer at its end), read as SQLite reads it, through the
    // descriptor it has open; absent when they cannot be read.
    std::optional<std::int64_t> fileSize() const;
    std::optional<std::string> readFile(std::int64_t offset, std::size_t size) const;
    // The same for any file SQLite has open (a journal too).
    static std::optional<std::int64_t> sizeOfOpenFile(sqlite3_file* file);
    static std::optional<std::string> readOpenFile(sqlite3_file* file, std::int64_t offset, std::size_t size);
    // The sector size SQLite's pager takes for a database file it has open, by which it measures the first header of a
    // journal it plays back over that file: 512 bytes on a disk that overwrites safely, else the disk's own.
    static std::uint32_t sectorSizeOfOpenFile(sqlite3_file* file);
    // Whether closing the last connection in write-ahead-log mode may merge the -wal into the file (SQLite's default).
    void setCheckpointOnClose(bool checkpoint);
    std::int64_t lastInsertRowId() const;
    // The rows the last INSERT, UPDATE or DELETE changed.
    std::int64_t changes() const;

    static ModelStoreError::Case caseForResult(int result);
    ModelStoreError error(int result, std::string_view what) const;

private:
    // The file as SQLite has it open; null in memory.
    sqlite3_file* mainFile() const;
    void prepareMarkStatements();
    // Whether the file holds `mark`, as the connection reads it now; false when that cannot be read.
    bool holdsMark(const std::string& mark);
    // Syncs the folder of the file, as SQLite does after it removes a -journal; the disk's error when that fails.
    std::optional<ModelStoreError> syncFolder() const;

    // Reading and writing the save mark, once its table is there.
    struct MarkStatements {
        SqliteStatement read;
        SqliteStatement write;
    };

    sqlite3* m_database = nullptr;
    std::optional<MarkStatements> m_markStatements;
    // The save mark the open write transaction gives the file; empty when none was armed.
    std::string m_armedMark;
};
