#include "Platform/JournalGuard.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileOpening.h"
#include "Platform/PrivateCopy.h"
#include "Platform/SqliteDatabase.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <new>
#include <set>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace {

using RefusedJournal = ModelStoreError::RefusedJournal;

struct GuardedFile;

// What the guard keeps with each file it opened.
struct GuardedState {
    // A store file's: the marks its next journal carries, the journal a transaction of its connection has open, and
    // why its last journal was not played back.
    std::optional<RollbackJournal::Marks> armed;
    GuardedFile* journal = nullptr;
    std::optional<RefusedJournal> refusal;
    std::function<void()> playedBack;
    // A journal's: the store file it belongs to, the marks still to be put into its header, and whether SQLite has
    // written the header.
    GuardedFile* database = nullptr;
    std::optional<RollbackJournal::Marks> marks;
    bool headerWritten = false;
};

// SQLite's file object, followed by the file of the file system underneath and our state.
struct GuardedFile {
    sqlite3_file base;
    sqlite3_file* real;
    GuardedState* state;
};

sqlite3_vfs guardVfs{};
sqlite3_io_methods guardMethods{};

// The process's default file system, whatever it is at this call: SQLite's own, or one a test put in its place.
sqlite3_vfs* underlying() {
    sqlite3_vfs* found = sqlite3_vfs_find(nullptr);
    return found == nullptr || found == &guardVfs ? sqlite3_vfs_find("unix") : found;
}

GuardedFile* guarded(sqlite3_file* file) {
    return file != nullptr && file->pMethods == &guardMethods ? reinterpret_cast<GuardedFile*>(file) : nullptr;
}

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<GuardedFile*>(file)->real;
}

// The mark of the database copy at `path`, read as it lies, with nothing beside it.
RollbackJournal::FileMark markOfCopy(const std::string& path) {
    try {
        SqliteDatabase copy(path, SQLITE_OPEN_READONLY, "unix");
        // A cut save that grew the file may have written the first page, which then counts pages not yet written:
        // SQLite would refuse to read on, though the mark's own page is there.
        copy.execute("PRAGMA writable_schema = ON");
        return copy.saveMark();
    } catch (const ModelStoreError&) {
        return {};
    }
}

// The save marks of the transactions this process committed (JournalGuard::finished). Never destroyed: a journal may be
// judged at an end through exit(), after static objects are gone.
std::set<std::string>& finishedMarks() {
    static auto* const marks = new std::set<std::string>();
    return *marks;
}

// Whether the journal SQLite is about to play back over `database` belongs to it as it is now; why not, when not.
std::optional<RefusedJournal> judge(sqlite3_file* database, sqlite3_file* journalFile, const std::string& name) {
    const auto refusal = [&](RefusedJournal::Reason reason, std::string detail = {}) {
        return RefusedJournal{name, reason, std::move(detail)};
    };
    const auto journalReader = [journalFile](std::int64_t offset, std::size_t size) {
        return SqliteDatabase::readOpenFile(journalFile, offset, size);
    };
    const auto fileReader = [database](std::int64_t offset, std::size_t size) {
        return SqliteDatabase::readOpenFile(database, offset, size);
    };
    const std::optional<std::int64_t> journalSize = SqliteDatabase::sizeOfOpenFile(journalFile);
    if (!journalSize) {
        return refusal(RefusedJournal::Reason::unreadable, "its size cannot be read");
    }
    const std::optional<RollbackJournal> journal =
        RollbackJournal::read(*journalSize, journalReader, SqliteDatabase::sectorSizeOfOpenFile(database));
    if (!journal) {
        // SQLite plays nothing of it back.
        return std::nullopt;
    }
    // Not even on a private copy: the file it names would go.
    if (journal->namesSuperJournal()) {
        return refusal(RefusedJournal::Reason::namesAnotherFile);
    }
    if (!journal->isReadable() && !journal->isCutInHeader()) {
        return refusal(RefusedJournal::Reason::notTheFilesOwn);
    }
    // A save that finished is in the file: a copy of its journal would undo it.
    if (journal->marks() && finishedMarks().contains(journal->marks()->after)) {
        return refusal(RefusedJournal::Reason::notTheFilesOwn);
    }

    std::string failure;
    std::optional<PrivateCopy> copy = PrivateCopy::make(failure);
    const std::optional<std::int64_t> fileSize = SqliteDatabase::sizeOfOpenFile(database);
    std::uint64_t left = std::numeric_limits<std::uint64_t>::max();
    if (!copy || !fileSize || !copy->add("", *fileSize, fileReader, left)) {
        return refusal(RefusedJournal::Reason::untried,
                       copy ? (fileSize ? copy->failure() : "the store file's size cannot be read") : failure);
    }
    const RollbackJournal::FileMark fileMark = markOfCopy(copy->file());
    // Its marks tell whose it is against a file that tells its own; without them, or without the file's, nothing does.
    const RefusedJournal::Reason notItsOwn =
        journal->marks() && fileMark.kind != RollbackJournal::FileMark::Kind::unknown
            ? RefusedJournal::Reason::notTheFilesOwn
            : RefusedJournal::Reason::ownerUnknown;
    // Cut short: whatever part of it SQLite played back, the rest of its save would stay. Never played back.
    if (!journal->isComplete()) {
        return refusal(journal->marksFit(*fileSize, fileReader, fileMark) ? RefusedJournal::Reason::incomplete
                                                                          : notItsOwn);
    }
    if (!journal->belongsTo(*fileSize, fileReader, fileMark)) {
        return refusal(notItsOwn);
    }
    if (!copy->add("-journal", *journalSize, journalReader, left)) {
        return refusal(RefusedJournal::Reason::untried, copy->failure());
    }
    // SQLite plays the copy's journal back at its first read, as it would the file's.
    std::string findings;
    RollbackJournal::FileMark markAfter;
    try {
        SqliteDatabase trial(copy->file(), SQLITE_OPEN_READWRITE, "unix");
        findings = trial.integrityCheck();
        markAfter = trial.saveMark();
    } catch (const ModelStoreError& error) {
        return refusal(RefusedJournal::Reason::wouldDamage,
                       error.sqliteDetail().empty() ? error.message() : error.sqliteDetail());
    }
    if (copy->stillNamed("-journal")) {
        return refusal(RefusedJournal::Reason::untried, "SQLite did not roll the copy back");
    }
    if (findings != "ok") {
        return refusal(RefusedJournal::Reason::wouldDamage, findings);
    }
    // Rolled back, the file holds the mark its save began from (another program's write: the identity on the first
    // page it began from).
    if (const std::optional<RollbackJournal::FileMark> restored = journal->markRestored(*fileSize, fileReader);
        restored && (markAfter.kind != restored->kind || markAfter.value != restored->value)) {
        return refusal(notItsOwn);
    }
    return std::nullopt;
}

// Whether SQLite may take in the -wal at `name` beside `database`, which it reads as the file's newest pages wherever
// it finds one, whatever the file's header says: only a file in write-ahead-log mode has one of its own (an earlier
// version's store). SQLite takes a file's -wal in and removes it before it writes the header out of that mode, so one
// beside a file in rollback mode was made on another copy of it or on an earlier state: refused, both left as they are.
// A header that cannot be read is left to SQLite's own read, which fails on it.
std::optional<RefusedJournal> judgeLog(sqlite3_file* database, const std::string& name) {
    const std::optional<std::string> header = SqliteDatabase::readOpenFile(database, 0, 20);
    if (!header || header->size() < 20 || (*header)[18] == 2 || (*header)[19] == 2) {
        return std::nullopt;
    }
    return RefusedJournal{name, RefusedJournal::Reason::writeAheadLog, {}};
}

// Why the journal at `name` could not be opened, for a message. What SQLite's own opening refused for being no regular
// file stays to be taken by whoever names such files (FileOpening::takeRefusal).
std::string whyUnopened(const char* name) {
    if (const std::optional<std::string> kind = FileOpening::notRegularFile(name)) {
        return "it is " + *kind + ", not a regular file";
    }
    const FileDescriptor probe(FileOpening::openRegular(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return probe.get() >= 0 ? std::string("SQLite could not open it") : std::string(std::strerror(errno));
}

// The marks for the journal of the transaction the store file's connection is in, or its next. A transaction on an
// empty file makes its journal, and writes the header, as it begins, which is before any mark can be read: the header
// then takes them where they lie, before SQLite syncs it.
void armJournal(GuardedState& database, const RollbackJournal::Marks& marks) {
    GuardedFile* journal = database.journal;
    if (journal == nullptr) {
        database.armed = marks;
        return;
    }
    if (!journal->state->headerWritten) {
        journal->state->marks = marks;
        return;
    }
    sqlite3_file* file = journal->real;
    std::string header(RollbackJournal::markedHeaderSize, '\0');
    if (file->pMethods->xRead(file, header.data(), static_cast<int>(header.size()), 0) == SQLITE_OK &&
        RollbackJournal::putMarks(header.data(), header.size(), marks)) {
        file->pMethods->xWrite(file, header.data(), static_cast<int>(header.size()), 0);
    }
}

int guardClose(sqlite3_file* file) {
    auto* self = reinterpret_cast<GuardedFile*>(file);
    if (GuardedFile* database = self->state->database) {
        database->state->journal = nullptr;
    }
    if (GuardedFile* journal = self->state->journal) {
        journal->state->database = nullptr;
    }
    const int result = self->real->pMethods->xClose(self->real);
    sqlite3_free(self->real);
    delete self->state;
    self->real = nullptr;
    self->state = nullptr;
    return result;
}

int guardRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}

int guardWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    GuardedState& state = *reinterpret_cast<GuardedFile*>(file)->state;
    if (offset == 0 && !state.headerWritten && state.database != nullptr) {
        // The first header, written before any page: it takes the marks, or the journal goes without.
        state.headerWritten = true;
        if (std::optional<RollbackJournal::Marks> marks = std::exchange(state.marks, std::nullopt)) {
            std::string header(static_cast<const char*>(buffer), static_cast<std::size_t>(amount));
            if (RollbackJournal::putMarks(header.data(), header.size(), *marks)) {
                return real(file)->pMethods->xWrite(real(file), header.data(), amount, offset);
            }
        }
    }
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}

int guardTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return real(file)->pMethods->xTruncate(real(file), size);
}

int guardSync(sqlite3_file* file, int flags) {
    return real(file)->pMethods->xSync(real(file), flags);
}

int guardFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
}

int guardLock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xLock(real(file), level);
}

int guardUnlock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xUnlock(real(file), level);
}

int guardCheckReservedLock(sqlite3_file* file, int* result) {
    return real(file)->pMethods->xCheckReservedLock(real(file), result);
}

int guardFileControl(sqlite3_file* file, int operation, void* argument) {
    return real(file)->pMethods->xFileControl(real(file), operation, argument);
}

int guardSectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
}

int guardDeviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

int guardShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** address) {
    const sqlite3_io_methods* methods = real(file)->pMethods;
    return methods->iVersion >= 2 ? methods->xShmMap(real(file), page, size, extend, address) : SQLITE_IOERR_SHMMAP;
}

int guardShmLock(sqlite3_file* file, int offset, int count, int flags) {
    const sqlite3_io_methods* methods = real(file)->pMethods;
    return methods->iVersion >= 2 ? methods->xShmLock(real(file), offset, count, flags) : SQLITE_IOERR_SHMLOCK;
}

void guardShmBarrier(sqlite3_file* file) {
    const sqlite3_io_methods* methods = real(file)->pMethods;
    if (methods->iVersion >= 2) {
        methods->xShmBarrier(real(file));
    }
}

int guardShmUnmap(sqlite3_file* file, int deleteFlag) {
    const sqlite3_io_methods* methods = real(file)->pMethods;
    return methods->iVersion >= 2 ? methods->xShmUnmap(real(file), deleteFlag) : SQLITE_OK;
}

int guardFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer) {
    const sqlite3_io_methods* methods = real(file)->pMethods;
    if (methods->iVersion < 3) {
        *pointer = nullptr;
        return SQLITE_OK;
    }
    return methods->xFetch(real(file), offset, amount, pointer);
}

int guardUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    const sqlite3_io_methods* methods = real(file)->pMethods;
    return methods->iVersion >= 3 ? methods->xUnfetch(real(file), offset, pointer) : SQLITE_OK;
}

int guardOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = reinterpret_cast<GuardedFile*>(file);
    self->base.pMethods = nullptr;
    sqlite3_vfs* system = underlying();
    self->real = static_cast<sqlite3_file*>(sqlite3_malloc(system->szOsFile));
    self->state = new (std::nothrow) GuardedState;
    if (self->real == nullptr || self->state == nullptr) {
        sqlite3_free(self->real);
        delete self->state;
        return SQLITE_NOMEM;
    }
    std::memset(self->real, 0, static_cast<std::size_t>(system->szOsFile));
    const auto fail = [self](int result) {
        sqlite3_free(self->real);
        delete self->state;
        self->real = nullptr;
        self->state = nullptr;
        return result;
    };

    GuardedFile* database = nullptr;
    if ((flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0 && name != nullptr) {
        database = guarded(sqlite3_database_file_object(name));
    }
    if (database != nullptr && (flags & SQLITE_OPEN_WAL) != 0) {
        // Judged before it is opened, since SQLite may make it: nothing of a refused one is touched.
        if (std::optional<RefusedJournal> refusal = judgeLog(&database->base, name)) {
            database->state->refusal = std::move(refusal);
            return fail(SQLITE_CANTOPEN);
        }
        database = nullptr;
    }
    // Opened to be played back: a journal left beside the file, found under SQLite's exclusive lock.
    const bool toPlayBack = database != nullptr && (flags & (SQLITE_OPEN_CREATE | SQLITE_OPEN_READONLY)) == 0;
    const int result = system->xOpen(system, name, self->real, flags, outFlags);
    if (result != SQLITE_OK || self->real->pMethods == nullptr) {
        if (toPlayBack) {
            database->state->refusal = RefusedJournal{name, RefusedJournal::Reason::unreadable, whyUnopened(name)};
        }
        if (self->real->pMethods != nullptr) {
            self->real->pMethods->xClose(self->real);
        }
        return fail(result == SQLITE_OK ? SQLITE_CANTOPEN : result);
    }
    self->base.pMethods = &guardMethods;

    // The journal of a transaction of the connection's: it carries the marks armed for it.
    if (database != nullptr && (flags & SQLITE_OPEN_CREATE) != 0) {
        self->state->database = database;
        self->state->marks = std::exchange(database->state->armed, std::nullopt);
        database->state->journal = self;
    }
    if (toPlayBack) {
        if (std::optional<RefusedJournal> refusal = judge(&database->base, self->real, name)) {
            database->state->refusal = std::move(refusal);
            self->real->pMethods->xClose(self->real);
            self->base.pMethods = nullptr;
            return fail(SQLITE_CANTOPEN);
        }
        if (database->state->playedBack) {
            database->state->playedBack();
        }
    }
    return result;
}

int guardDelete(sqlite3_vfs*, const char* name, int syncFolder) {
    sqlite3_vfs* system = underlying();
    return system->xDelete(system, name, syncFolder);
}

int guardAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    sqlite3_vfs* system = underlying();
    return system->xAccess(system, name, flags, result);
}

int guardFullPathname(sqlite3_vfs*, const char* name, int size, char* output) {
    sqlite3_vfs* system = underlying();
    return system->xFullPathname(system, name, size, output);
}

void* guardDlOpen(sqlite3_vfs*, const char* name) {
    sqlite3_vfs* system = underlying();
    return system->xDlOpen(system, name);
}

void guardDlError(sqlite3_vfs*, int size, char* message) {
    sqlite3_vfs* system = underlying();
    system->xDlError(system, size, message);
}

void (*guardDlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    sqlite3_vfs* system = underlying();
    return system->xDlSym(system, library, symbol);
}

void guardDlClose(sqlite3_vfs*, void* library) {
    sqlite3_vfs* system = underlying();
    system->xDlClose(system, library);
}

int guardRandomness(sqlite3_vfs*, int size, char* output) {
    sqlite3_vfs* system = underlying();
    return system->xRandomness(system, size, output);
}

int guardSleep(sqlite3_vfs*, int microseconds) {
    sqlite3_vfs* system = underlying();
    return system->xSleep(system, microseconds);
}

int guardCurrentTime(sqlite3_vfs*, double* now) {
    sqlite3_vfs* system = underlying();
    return system->xCurrentTime(system, now);
}

int guardGetLastError(sqlite3_vfs*, int size, char* message) {
    sqlite3_vfs* system = underlying();
    return system->xGetLastError(system, size, message);
}

int guardCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    sqlite3_vfs* system = underlying();
    return system->xCurrentTimeInt64(system, now);
}

} // namespace

const char* JournalGuard::fileSystemName() {
    static const char* const name = [] {
        sqlite3_vfs* system = sqlite3_vfs_find("unix");
        guardMethods = sqlite3_io_methods{3,
                                          &guardClose,
                                          &guardRead,
                                          &guardWrite,
                                          &guardTruncate,
                                          &guardSync,
                                          &guardFileSize,
                                          &guardLock,
                                          &guardUnlock,
                                          &guardCheckReservedLock,
                                          &guardFileControl,
                                          &guardSectorSize,
                                          &guardDeviceCharacteristics,
                                          &guardShmMap,
                                          &guardShmLock,
                                          &guardShmBarrier,
                                          &guardShmUnmap,
                                          &guardFetch,
                                          &guardUnfetch};
        guardVfs.iVersion = 2;
        guardVfs.szOsFile = static_cast<int>(sizeof(GuardedFile));
        guardVfs.mxPathname = system != nullptr ? system->mxPathname : 512;
        guardVfs.zName = "morrowleaf-journal-guard";
        guardVfs.xOpen = &guardOpen;
        guardVfs.xDelete = &guardDelete;
        guardVfs.xAccess = &guardAccess;
        guardVfs.xFullPathname = &guardFullPathname;
        guardVfs.xDlOpen = &guardDlOpen;
        guardVfs.xDlError = &guardDlError;
        guardVfs.xDlSym = &guardDlSym;
        guardVfs.xDlClose = &guardDlClose;
        guardVfs.xRandomness = &guardRandomness;
        guardVfs.xSleep = &guardSleep;
        guardVfs.xCurrentTime = &guardCurrentTime;
        guardVfs.xGetLastError = &guardGetLastError;
        guardVfs.xCurrentTimeInt64 = &guardCurrentTimeInt64;
        sqlite3_vfs_register(&guardVfs, 0);
        return guardVfs.zName;
    }();
    return name;
}

void JournalGuard::arm(sqlite3_file* storeFile, const RollbackJournal::Marks& marks) {
    if (GuardedFile* self = guarded(storeFile)) {
        armJournal(*self->state, marks);
    }
}

void JournalGuard::finished(const std::string& mark) {
    if (!mark.empty()) {
        finishedMarks().insert(mark);
    }
}

void JournalGuard::onPlayback(sqlite3_file* storeFile, std::function<void()> action) {
    if (GuardedFile* self = guarded(storeFile)) {
        self->state->playedBack = std::move(action);
    }
}

std::optional<ModelStoreError::RefusedJournal> JournalGuard::takeRefusal(sqlite3_file* storeFile) {
    GuardedFile* self = guarded(storeFile);
    return self != nullptr ? std::exchange(self->state->refusal, std::nullopt) : std::nullopt;
}
