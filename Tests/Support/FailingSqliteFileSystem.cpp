#include "Support/FailingSqliteFileSystem.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

struct State {
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    FailingSqliteFileSystem::Call call = FailingSqliteFileSystem::Call::sync;
    int remaining = 0;
    bool failed = false;
    std::function<void()> beforeDatabaseSync;
    int syncsUntilAction = 0;
    std::function<void()> beforeSharedLock;
};

State state;

// The real file follows the wrapper in the same allocation.
struct WrappedFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool isDatabase;
};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<WrappedFile*>(file)->real;
}

bool failsNow(FailingSqliteFileSystem::Call call) {
    if (state.remaining <= 0 || state.call != call) {
        return false;
    }
    if (--state.remaining == 0) {
        state.failed = true;
        return true;
    }
    return false;
}

int close(sqlite3_file* file) {
    const int result = real(file)->pMethods->xClose(real(file));
    return result;
}
int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}
int write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (reinterpret_cast<WrappedFile*>(file)->isDatabase &&
        failsNow(FailingSqliteFileSystem::Call::databaseWriteEndingTheProcess)) {
        ::_exit(0);
    }
    if (failsNow(FailingSqliteFileSystem::Call::write)) {
        return SQLITE_IOERR_WRITE;
    }
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}
int truncate(sqlite3_file* file, sqlite3_int64 size) {
    return real(file)->pMethods->xTruncate(real(file), size);
}
int sync(sqlite3_file* file, int flags) {
    if (reinterpret_cast<WrappedFile*>(file)->isDatabase && state.syncsUntilAction > 0 &&
        --state.syncsUntilAction == 0) {
        std::exchange(state.beforeDatabaseSync, nullptr)();
    }
    if (failsNow(FailingSqliteFileSystem::Call::syncEndingTheProcess)) {
        ::_exit(0);
    }
    // As a disk that reports the failure after taking the data: the call happens, its answer is an error.
    const int result = real(file)->pMethods->xSync(real(file), flags);
    if (failsNow(FailingSqliteFileSystem::Call::sync)) {
        return SQLITE_IOERR_FSYNC;
    }
    return result;
}
int fileSize(sqlite3_file* file, sqlite3_int64* size) {
    return real(file)->pMethods->xFileSize(real(file), size);
}
int lock(sqlite3_file* file, int level) {
    if (level == SQLITE_LOCK_SHARED && reinterpret_cast<WrappedFile*>(file)->isDatabase && state.beforeSharedLock) {
        state.beforeSharedLock();
    }
    return real(file)->pMethods->xLock(real(file), level);
}
int unlock(sqlite3_file* file, int level) {
    return real(file)->pMethods->xUnlock(real(file), level);
}
int checkReservedLock(sqlite3_file* file, int* result) {
    return real(file)->pMethods->xCheckReservedLock(real(file), result);
}
int fileControl(sqlite3_file* file, int operation, void* argument) {
    return real(file)->pMethods->xFileControl(real(file), operation, argument);
}
int sectorSize(sqlite3_file* file) {
    return real(file)->pMethods->xSectorSize(real(file));
}
int deviceCharacteristics(sqlite3_file* file) {
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}
int shmMap(sqlite3_file* file, int page, int size, int extend, void volatile** address) {
    return real(file)->pMethods->xShmMap(real(file), page, size, extend, address);
}
int shmLock(sqlite3_file* file, int offset, int count, int flags) {
    return real(file)->pMethods->xShmLock(real(file), offset, count, flags);
}
void shmBarrier(sqlite3_file* file) {
    real(file)->pMethods->xShmBarrier(real(file));
}
int shmUnmap(sqlite3_file* file, int deleteFlag) {
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}
// No memory mapping: every page goes through read.
int fetch(sqlite3_file*, sqlite3_int64, int, void** pointer) {
    *pointer = nullptr;
    return SQLITE_OK;
}
int unfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncFolder) {
    if (failsNow(FailingSqliteFileSystem::Call::removalTakenFirst)) {
        state.real->xDelete(state.real, name, 0);
    }
    const int result = state.real->xDelete(state.real, name, syncFolder);
    if (result == SQLITE_OK && syncFolder != 0 && failsNow(FailingSqliteFileSystem::Call::folderSync)) {
        return SQLITE_IOERR_DIR_FSYNC;
    }
    return result;
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* wrapped = reinterpret_cast<WrappedFile*>(file);
    wrapped->real = reinterpret_cast<sqlite3_file*>(wrapped + 1);
    wrapped->isDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int result = state.real->xOpen(state.real, name, wrapped->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set.
    wrapped->base.pMethods = wrapped->real->pMethods != nullptr ? &state.methods : nullptr;
    return result;
}

} // namespace

FailingSqliteFileSystem::FailingSqliteFileSystem() {
    state = State{};
    state.real = sqlite3_vfs_find(nullptr);
    state.methods = sqlite3_io_methods{3,
                                       &close,
                                       &read,
                                       &write,
                                       &truncate,
                                       &sync,
                                       &fileSize,
                                       &lock,
                                       &unlock,
                                       &checkReservedLock,
                                       &fileControl,
                                       &sectorSize,
                                       &deviceCharacteristics,
                                       &shmMap,
                                       &shmLock,
                                       &shmBarrier,
                                       &shmUnmap,
                                       &fetch,
                                       &unfetch};
    state.vfs = *state.real;
    state.vfs.zName = "failing";
    state.vfs.szOsFile = static_cast<int>(sizeof(WrappedFile)) + state.real->szOsFile;
    state.vfs.xOpen = &open;
    state.vfs.xDelete = &deleteFile;
    state.vfs.pNext = nullptr;
    sqlite3_vfs_register(&state.vfs, 1);
}

FailingSqliteFileSystem::~FailingSqliteFileSystem() {
    sqlite3_vfs_unregister(&state.vfs);
    sqlite3_vfs_register(state.real, 1);
}

void FailingSqliteFileSystem::failAt(Call call, int number) {
    state.call = call;
    state.remaining = number;
    state.failed = false;
}

void FailingSqliteFileSystem::beforeDatabaseSync(int number, std::function<void()> action) {
    state.beforeDatabaseSync = std::move(action);
    state.syncsUntilAction = number;
}

void FailingSqliteFileSystem::beforeSharedLock(std::function<void()> action) {
    state.beforeSharedLock = std::move(action);
}

bool FailingSqliteFileSystem::hasFailed() const {
    return state.failed;
}

void endInTheMiddleOf(const std::function<void(const std::function<void()>& arm)>& work,
                      const std::filesystem::path& file, int number, FailingSqliteFileSystem::Call where) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FailingSqliteFileSystem fileSystem;
        try {
            work([&] { fileSystem.failAt(where, number); });
        } catch (...) {
        }
        // Not cut: the work had fewer writes, or failed before.
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the work was not cut short";
    ASSERT_GT(std::filesystem::file_size(file.string() + "-journal"), 0u);
}

void endInTheMiddleOfASave(const std::filesystem::path& file, const std::string& sql, int number,
                           FailingSqliteFileSystem::Call where) {
    endInTheMiddleOf(
        [&](const std::function<void()>& arm) {
            sqlite3* database = nullptr;
            if (sqlite3_open(file.c_str(), &database) == SQLITE_OK &&
                sqlite3_exec(database, "PRAGMA synchronous = EXTRA; PRAGMA cache_spill = OFF", nullptr, nullptr,
                             nullptr) == SQLITE_OK) {
                arm();
                sqlite3_exec(database, ("BEGIN; " + sql + "; COMMIT").c_str(), nullptr, nullptr, nullptr);
            }
        },
        file, number, where);
}
