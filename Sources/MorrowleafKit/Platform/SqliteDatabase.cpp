#include "Platform/SqliteDatabase.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileLockHolder.h"
#include "Platform/FileOpening.h"
#include "Platform/JournalGuard.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// SQLite's own words for `result`, with the system's reason (`systemError`) when given, and SQLite's code.
std::string detailOf(sqlite3* database, int result, int systemError = 0) {
    // The connection's message is the specific one ("UNIQUE constraint failed: ..."), when it belongs to
    // this result.
    std::string detail = database != nullptr && sqlite3_extended_errcode(database) == result ? sqlite3_errmsg(database)
                                                                                             : sqlite3_errstr(result);
    if (systemError != 0) {
        detail += ": ";
        detail += std::strerror(systemError);
    }
    return detail + " (SQLite code " + std::to_string(result) + ")";
}

// Whether the store's file or its journal has grown to the process's file-size limit (SQLite keeps no errno for it).
bool reachesFileSizeLimit(sqlite3* database) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return false;
    }
    const char* file = sqlite3_db_filename(database, "main");
    if (file == nullptr || *file == '\0') {
        return false;
    }
    // A write of up to one page of the largest size did not fit.
    constexpr rlim_t largestPage = 65536;
    for (const std::string& path : {std::string(file), std::string(file) + "-journal"}) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && static_cast<rlim_t>(status.st_size) + largestPage > limit.rlim_cur) {
            return true;
        }
    }
    return false;
}

// SQLite's unix file system opens every file through this. Its database, journals, log and index are opened only as
// regular files, never waited on, and as the very file that was judged; folders it opens read-only to sync them, and
// the random source and the null device by their own names.
int openForSqlite(const char* path, int flags, int mode) {
    if (std::strcmp(path, "/dev/urandom") == 0 || std::strcmp(path, "/dev/null") == 0) {
        return ::open(path, flags, mode);
    }
    return FileOpening::openRegular(path, flags, static_cast<mode_t>(mode));
}

void openFilesForSqlite() {
    static const bool installed = [] {
        sqlite3_vfs* system = sqlite3_vfs_find("unix");
        if (system == nullptr || system->iVersion < 3 || system->xSetSystemCall == nullptr ||
            system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openForSqlite)) !=
                SQLITE_OK) {
            return false;
        }
        return true;
    }();
    (void)installed;
}

ModelStoreError::Case caseOf(sqlite3* database, int result) {
    // SQLite calls a write that meets the file-size limit an I/O error: to the person it is a full disk.
    if ((result & 0xFF) == SQLITE_IOERR && database != nullptr) {
        const int systemError = sqlite3_system_errno(database);
        if (systemError == EFBIG || systemError == ENOSPC ||
            (result == SQLITE_IOERR_WRITE && reachesFileSizeLimit(database))) {
            return ModelStoreError::Case::storageFull;
        }
    }
    return SqliteDatabase::caseForResult(result);
}

// The process that holds a lock on the connection's file, or on the -shm beside it (as every connection in
// write-ahead-log mode does), asked right after SQLite gave up waiting for it; absent when the kernel does not tell, or
// the file is no longer at its name.
std::optional<FileLockHolder> lockHolder(sqlite3* database) {
    const char* file = database != nullptr ? sqlite3_db_filename(database, "main") : nullptr;
    int moved = 0;
    if (file == nullptr || *file == '\0' ||
        sqlite3_file_control(database, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0) {
        return std::nullopt;
    }
    std::vector<FileIdentity> files;
    for (const std::string& name : {std::string(file), std::string(file) + "-shm"}) {
        if (const std::optional<FileIdentity> identity = FileIdentity::at(AT_FDCWD, name.c_str())) {
            files.push_back(*identity);
        }
    }
    return files.empty() ? std::nullopt : FileLockHolder::find(files, ::getpid());
}

// A save refused because `holder` (absent where the kernel did not tell) keeps the file in write-ahead-log mode.
ModelStoreError keptInWriteAheadLog(const std::optional<FileLockHolder>& holder, int result) {
    ModelStoreError error(ModelStoreError::Case::keptInWriteAheadLog,
                          FileLockHolder::anotherProgram(holder) +
                              " has the file open in write-ahead-log mode, which keeps changes in a -wal beside it; "
                              "the store keeps every change in the file itself, and can put it back into rollback "
                              "mode only once that program lets go of it. Nothing was written",
                          result);
    error.setLockHolder(holder);
    return error;
}

// What keeps a journal from being played back, or a -wal from being taken in, for a message.
std::string refusalDetail(const ModelStoreError::RefusedJournal& journal) {
    using Reason = ModelStoreError::RefusedJournal::Reason;
    switch (journal.reason) {
    case Reason::notTheFilesOwn:
        break;
    case Reason::ownerUnknown:
        return "the -journal " + journal.path +
               " beside it carries no mark, and nothing tells whether it belongs to it as it is now";
    case Reason::unreadable:
        return "the -journal " + journal.path + " beside it cannot be read (" + journal.detail + ")";
    case Reason::wouldDamage:
        return "rolling back the -journal " + journal.path + " beside it would leave it damaged (" + journal.detail +
               ")";
    case Reason::untried:
        return "rolling back the -journal " + journal.path + " beside it could not be tried first on a copy (" +
               journal.detail + ")";
    case Reason::incomplete:
        return "the -journal " + journal.path +
               " beside it is incomplete: it ends before the pages its header says it keeps";
    case Reason::namesAnotherFile:
        return "the -journal " + journal.path +
               " beside it names another file at its end, which SQLite would delete once it rolled it back";
    case Reason::writeAheadLog:
        return "the -wal " + journal.path + " beside it is no log of its own: it keeps its changes in itself";
    }
    return "the -journal " + journal.path + " beside it does not belong to it as it is now";
}

// The connection's database file as SQLite has it open; null in memory.
sqlite3_file* mainFileOf(sqlite3* database) {
    sqlite3_file* file = nullptr;
    if (database == nullptr || sqlite3_file_control(database, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr) {
        return nullptr;
    }
    return file;
}

// What failed (`what`), in SQLite's words; or that SQLite was not let play back the journal beside the file.
ModelStoreError sqliteError(sqlite3* database, int result, std::string_view what, int systemError = 0) {
    if (std::optional<ModelStoreError::RefusedJournal> journal = JournalGuard::takeRefusal(mainFileOf(database))) {
        ModelStoreError error(ModelStoreError::Case::foreignJournal,
                              std::string(what) + ": " + refusalDetail(*journal) + "; both were left as they are",
                              result);
        error.setRefusedJournal(std::move(journal));
        return error;
    }
    std::string detail = detailOf(database, result, systemError);
    ModelStoreError error(caseOf(database, result), std::string(what) + ": " + detail, result);
    error.setSqliteDetail(std::move(detail));
    if (error.errorCase() == ModelStoreError::Case::lockedElsewhere) {
        error.setLockHolder(lockHolder(database));
    }
    return error;
}

} // namespace

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_database(std::exchange(other.m_database, nullptr)), m_statement(std::exchange(other.m_statement, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_database = std::exchange(other.m_database, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

void SqliteStatement::check(int result, const char* what) const {
    if (result != SQLITE_OK) {
        throw sqliteError(m_database, result, what);
    }
}

void SqliteStatement::bindNull(int index) {
    check(sqlite3_bind_null(m_statement, index), "Binding a value failed");
}

void SqliteStatement::bindInteger(int index, std::int64_t value) {
    check(sqlite3_bind_int64(m_statement, index, value), "Binding a value failed");
}

void SqliteStatement::bindReal(int index, double value) {
    check(sqlite3_bind_double(m_statement, index, value), "Binding a value failed");
}

void SqliteStatement::bindText(int index, std::string_view value) {
    check(sqlite3_bind_text64(m_statement, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
          "Binding a value failed");
}

void SqliteStatement::bindBlob(int index, const void* data, std::size_t size) {
    // A null pointer would bind NULL rather than an empty blob.
    static const char empty = 0;
    check(sqlite3_bind_blob64(m_statement, index, size == 0 ? &empty : data, size, SQLITE_TRANSIENT),
          "Binding a value failed");
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    throw sqliteError(m_database, result, "A statement failed");
}

void SqliteStatement::reset() noexcept {
    if (m_statement != nullptr) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

bool SqliteStatement::columnIsNull(int index) const {
    return sqlite3_column_type(m_statement, index) == SQLITE_NULL;
}

std::int64_t SqliteStatement::columnInteger(int index) const {
    return sqlite3_column_int64(m_statement, index);
}

double SqliteStatement::columnReal(int index) const {
    return sqlite3_column_double(m_statement, index);
}

std::string SqliteStatement::columnText(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    const int size = sqlite3_column_bytes(m_statement, index);
    return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(size));
}

std::string_view SqliteStatement::columnBlob(int index) const {
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
    const int size = sqlite3_column_bytes(m_statement, index);
    return data == nullptr ? std::string_view() : std::string_view(data, static_cast<std::size_t>(size));
}

SqliteDatabase::SqliteDatabase(const std::string& path, int openFlags, const char* fileSystem) {
    openFilesForSqlite();
    const int result = sqlite3_open_v2(path.c_str(), &m_database, openFlags | SQLITE_OPEN_EXRESCODE, fileSystem);
    if (result != SQLITE_OK) {
        // With the system's reason ("Permission denied"), which SQLite's words leave out.
        ModelStoreError failure = sqliteError(m_database, result, "Opening the store failed",
                                              m_database != nullptr ? sqlite3_system_errno(m_database) : 0);
        sqlite3_close_v2(m_database);
        m_database = nullptr;
        throw failure;
    }
    // A double-quoted name that matches no column must fail, not turn into a text literal.
    sqlite3_db_config(m_database, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_database, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

SqliteDatabase::~SqliteDatabase() {
    m_markStatements.reset();
    sqlite3_close_v2(m_database);
}

void SqliteDatabase::execute(const std::string& sql) {
    char* detail = nullptr;
    const int result = sqlite3_exec(m_database, sql.c_str(), nullptr, nullptr, &detail);
    sqlite3_free(detail);
    if (result != SQLITE_OK) {
        throw error(result, "A statement failed");
    }
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql, bool persistent) {
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v3(m_database, sql.data(), static_cast<int>(sql.size()),
                                          persistent ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw error(result, "Preparing a statement failed");
    }
    return SqliteStatement(m_database, statement);
}

std::string SqliteDatabase::queryText(const std::string& sql) {
    SqliteStatement statement = prepare(sql);
    return statement.step() ? statement.columnText(0) : std::string();
}

std::int64_t SqliteDatabase::queryInteger(const std::string& sql) {
    SqliteStatement statement = prepare(sql);
    return statement.step() ? statement.columnInteger(0) : 0;
}

bool SqliteDatabase::isInTransaction() const {
    return sqlite3_get_autocommit(m_database) == 0;
}

bool SqliteDatabase::isReadOnly() const {
    return sqlite3_db_readonly(m_database, "main") == 1;
}

bool SqliteDatabase::hasMoved() const {
    int moved = 0;
    if (sqlite3_file_control(m_database, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) {
        return false;
    }
    return moved != 0;
}

std::string SqliteDatabase::fileName() const {
    const char* file = sqlite3_db_filename(m_database, "main");
    return file != nullptr ? std::string(file) : std::string();
}

std::optional<ModelStoreError> SqliteDatabase::commit(bool isSave) {
    const std::string ownMark = std::exchange(m_armedMark, std::string());
    const std::string finishedMark = isSave ? ownMark : std::string();
    try {
        execute("COMMIT");
    } catch (const ModelStoreError& error) {
        if (isInTransaction()) {
            throw;
        }
        if (error.sqliteCode() == SQLITE_IOERR_DIR_FSYNC) {
            JournalGuard::finished(finishedMark);
            return error;
        }
        // Another program (a tool that mirrors the folder) removed the -journal while the save was under way: its
        // removal, the commit point here, found nothing, and came only after every page was in the file and synced.
        // The file's mark tells whether the change is there; the folder is synced, so that the journal stays gone.
        if (error.sqliteCode() == SQLITE_IOERR_DELETE_NOENT && !ownMark.empty() && holdsMark(ownMark)) {
            JournalGuard::finished(finishedMark);
            return syncFolder();
        }
        throw;
    }
    JournalGuard::finished(finishedMark);
    return std::nullopt;
}

bool SqliteDatabase::holdsMark(const std::string& mark) {
    try {
        const RollbackJournal::FileMark held = saveMark();
        return held.kind == RollbackJournal::FileMark::Kind::value && held.value == mark;
    } catch (const ModelStoreError&) {
        return false;
    }
}

std::optional<ModelStoreError> SqliteDatabase::syncFolder() const {
    const std::string folder = std::filesystem::path(fileName()).parent_path().string();
    const FileDescriptor opened(
        FileOpening::openRegular(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (opened.get() >= 0 && ::fsync(opened.get()) == 0) {
        return std::nullopt;
    }
    const int systemError = errno;
    ModelStoreError error(ModelStoreError::Case::storeFailure,
                          "Syncing the folder " + folder + " failed: " + std::strerror(systemError),
                          SQLITE_IOERR_DIR_FSYNC);
    error.setSqliteDetail(std::string("syncing the store's folder failed: ") + std::strerror(systemError));
    return error;
}

void SqliteDatabase::markSave() {
    if (fileName().empty()) {
        return;
    }
    RollbackJournal::Marks marks;
    const RollbackJournal::FileMark before = saveMark();
    if (before.kind == RollbackJournal::FileMark::Kind::value) {
        marks.before = before.value;
    }
    marks.after.resize(RollbackJournal::markSize);
    sqlite3_randomness(static_cast<int>(marks.after.size()), marks.after.data());
    // Armed before anything is written: the journal is made, and its header written, at the transaction's first write.
    JournalGuard::arm(mainFile(), marks);
    m_armedMark = marks.after;
    if (!m_markStatements) {
        execute(std::string("CREATE TABLE IF NOT EXISTS \"") + saveMarkTable +
                "\" (\"_id\" INTEGER PRIMARY KEY, \"mark\" BLOB NOT NULL)");
        prepareMarkStatements();
    }
    SqliteStatementUse use(m_markStatements->write);
    m_markStatements->write.bindBlob(1, marks.after.data(), marks.after.size());
    m_markStatements->write.step();
}

RollbackJournal::FileMark SqliteDatabase::saveMark() {
    const auto read = [this] {
        RollbackJournal::FileMark mark{RollbackJournal::FileMark::Kind::none, {}};
        SqliteStatementUse use(m_markStatements->read);
        if (m_markStatements->read.step()) {
            mark.kind = RollbackJournal::FileMark::Kind::value;
            mark.value = std::string(m_markStatements->read.columnBlob(0));
        }
        return mark;
    };
    // Until the mark's table is found, each call looks for it; from then on it is read by statements kept for it,
    // until another program drops it (SQLite then no longer finds the table the statement names).
    if (m_markStatements) {
        try {
            return read();
        } catch (const ModelStoreError& error) {
            if ((error.sqliteCode() & 0xFF) != SQLITE_ERROR) {
                throw;
            }
            m_markStatements.reset();
        }
    }
    if (queryInteger(std::string("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '") +
                     saveMarkTable + "'") == 0) {
        return {RollbackJournal::FileMark::Kind::none, {}};
    }
    prepareMarkStatements();
    return read();
}

void SqliteDatabase::prepareMarkStatements() {
    const std::string table = std::string("\"") + saveMarkTable + "\"";
    m_markStatements =
        MarkStatements{prepare("SELECT \"mark\" FROM " + table + " WHERE \"_id\" = 1", true),
                       prepare("INSERT OR REPLACE INTO " + table + " (\"_id\", \"mark\") VALUES (1, ?1)", true)};
}

void SqliteDatabase::beginWrite() {
    // Another program that switches the file again each time it is put back keeps it in write-ahead-log mode.
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        execute("BEGIN IMMEDIATE");
        bool logged = true;
        try {
            logged = writesAheadToLog();
        } catch (const ModelStoreError&) {
            sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // A file no longer at its name is left to the caller, which refuses to write to it: what lies beside the name
        // may be another file's.
        if (!logged || hasMoved()) {
            return;
        }
        // Out of write-ahead-log mode only outside a transaction.
        execute("ROLLBACK");
        if (attempt == attempts) {
            throw keptInWriteAheadLog(lockHolder(m_database), SQLITE_BUSY);
        }
        leaveWriteAheadLog();
    }
}

bool SqliteDatabase::writesAheadToLog() {
    return queryText("PRAGMA main.journal_mode") == "wal";
}

void SqliteDatabase::leaveWriteAheadLog() {
    std::string mode;
    try {
        // The connection follows the file's header only at a read: one that has read nothing since another program
        // switched the file would take it for one in rollback mode already, and change nothing.
        queryInteger("PRAGMA main.schema_version");
        mode = queryText("PRAGMA main.journal_mode = DELETE");
    } catch (const ModelStoreError& error) {
        // SQLite tries once to take the file to itself, without its busy wait.
        if (error.errorCase() != ModelStoreError::Case::lockedElsewhere) {
            throw;
        }
        throw keptInWriteAheadLog(error.lockHolder(), error.sqliteCode());
    }
    if (mode != "delete") {
        throw ModelStoreError(ModelStoreError::Case::storeFailure,
                              "it cannot be switched to keep its changes in the file itself (SQLite keeps it in " +
                                  mode + " mode)");
    }
}

void SqliteDatabase::saveNewMark(bool waitForOthers) {
    if (fileName().empty()) {
        return;
    }
    const std::int64_t busyWait = queryInteger("PRAGMA busy_timeout");
    if (!waitForOthers) {
        sqlite3_busy_timeout(m_database, 0);
    }
    try {
        beginWrite();
        markSave();
        const std::string mark = m_armedMark;
        execute(std::string("DROP VIEW IF EXISTS \"") + RollbackJournal::identityView + "\"");
        execute(RollbackJournal::identityStatement(mark));
        // A disk error after the commit point leaves the mark saved.
        (void)commit(false);
    } catch (const ModelStoreError&) {
        if (isInTransaction()) {
            sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_busy_timeout(m_database, static_cast<int>(busyWait));
        throw;
    }
    sqlite3_busy_timeout(m_database, static_cast<int>(busyWait));
}

bool SqliteDatabase::needsNewMark() {
    if (fileName().empty()) {
        return false;
    }
    const RollbackJournal::FileMark mark = saveMark();
    SqliteStatement identity = prepare("SELECT sql FROM sqlite_schema WHERE type = 'view' AND name = ?1");
    identity.bindText(1, RollbackJournal::identityView);
    return mark.kind != RollbackJournal::FileMark::Kind::value || !identity.step() ||
           RollbackJournal::identityIn(identity.columnText(0)) != mark.value;
}

void SqliteDatabase::onPlayback(std::function<void()> action) {
    JournalGuard::onPlayback(mainFile(), std::move(action));
}

std::string SqliteDatabase::integrityCheck() {
    SqliteStatement check = prepare("PRAGMA integrity_check(3)");
    std::string findings;
    while (check.step()) {
        findings += (findings.empty() ? "" : "; ") + check.columnText(0);
    }
    return findings;
}

sqlite3_file* SqliteDatabase::mainFile() const {
    return mainFileOf(m_database);
}

bool SqliteDatabase::takeSharedLock(std::chrono::milliseconds timeout) {
    sqlite3_file* file = mainFile();
    if (file == nullptr) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const int result = file->pMethods->xLock(file, SQLITE_LOCK_SHARED);
        if (result == SQLITE_OK) {
            return true;
        }
        if ((result & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void SqliteDatabase::releaseLock() {
    if (sqlite3_file* file = mainFile()) {
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
    }
}

bool SqliteDatabase::isWrittenElsewhere() const {
    sqlite3_file* file = mainFile();
    int reserved = 0;
    return file != nullptr && file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && reserved != 0;
}

std::optional<std::int64_t> SqliteDatabase::fileSize() const {
    return sizeOfOpenFile(mainFile());
}

std::optional<std::string> SqliteDatabase::readFile(std::int64_t offset, std::size_t size) const {
    return readOpenFile(mainFile(), offset, size);
}

std::optional<std::int64_t> SqliteDatabase::sizeOfOpenFile(sqlite3_file* file) {
    sqlite3_int64 size = 0;
    if (file == nullptr || file->pMethods->xFileSize(file, &size) != SQLITE_OK) {
        return std::nullopt;
    }
    return size;
}

std::optional<std::string> SqliteDatabase::readOpenFile(sqlite3_file* file, std::int64_t offset, std::size_t size) {
    const std::optional<std::int64_t> total = sizeOfOpenFile(file);
    if (!total) {
        return std::nullopt;
    }
    // SQLite's read fills what lies past the end with zeros: only what the file holds is read.
    const std::int64_t available = std::max<std::int64_t>(0, std::min<std::int64_t>(*total - offset, size));
    std::string bytes(static_cast<std::size_t>(available), '\0');
    if (available > 0 && file->pMethods->xRead(file, bytes.data(), static_cast<int>(available), offset) != SQLITE_OK) {
        return std::nullopt;
    }
    return bytes;
}

std::uint32_t SqliteDatabase::sectorSizeOfOpenFile(sqlite3_file* file) {
    constexpr std::uint32_t powerSafe = RollbackJournal::powerSafeSectorSize;
    if (file == nullptr || (file->pMethods->xDeviceCharacteristics(file) & SQLITE_IOCAP_POWERSAFE_OVERWRITE) != 0) {
        return powerSafe;
    }
    // As SQLite bounds what a file system reports.
    const int size = file->pMethods->xSectorSize(file);
    return size < 32 ? powerSafe : static_cast<std::uint32_t>(std::min(size, 65536));
}

bool SqliteDatabase::isWriteAheadLogged() const {
    // The header's write and read versions (bytes 18 and 19) are 2 in write-ahead-log mode.
    const std::optional<std::string> header = readFile(0, 20);
    static constexpr char magic[] = "SQLite format 3";
    return header && header->size() == 20 && std::memcmp(header->data(), magic, sizeof magic) == 0 &&
           ((*header)[18] == 2 || (*header)[19] == 2);
}

void SqliteDatabase::setCheckpointOnClose(bool checkpoint) {
    sqlite3_db_config(m_database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, checkpoint ? 0 : 1, nullptr);
}

std::int64_t SqliteDatabase::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(m_database);
}

std::int64_t SqliteDatabase::changes() const {
    return sqlite3_changes64(m_database);
}

ModelStoreError::Case SqliteDatabase::caseForResult(int result) {
    switch (result & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ModelStoreError::Case::cannotOpen;
    case SQLITE_NOTADB:
        return ModelStoreError::Case::notADatabase;
    case SQLITE_CORRUPT:
        return ModelStoreError::Case::damaged;
    case SQLITE_CONSTRAINT:
        return ModelStoreError::Case::constraintViolation;
    case SQLITE_FULL:
        return ModelStoreError::Case::storageFull;
    // Another connection kept the file locked for longer than this one waits (its busy timeout).
    case SQLITE_BUSY:
        return ModelStoreError::Case::lockedElsewhere;
    default:
        return ModelStoreError::Case::storeFailure;
    }
}

ModelStoreError SqliteDatabase::error(int result, std::string_view what) const {
    return sqliteError(m_database, result, what);
}
