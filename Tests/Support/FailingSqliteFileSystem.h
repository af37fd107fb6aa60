#pragma once

#include <filesystem>
#include <functional>
#include <string>

// SQLite's own file system with one planted failure: while an object lives it is the default file system of the
// process, and once armed, the Nth sync, write or folder sync from then on fails with an I/O error (a write writes
// nothing), or the Nth sync, or the Nth write to a database file (not a journal), ends the process before it is made,
// as a kill or a power cut there. A folder sync is the one after a file's removal, SQLite's last step of a commit under
// EXTRA: the file is removed and the folder synced all the same, then the error reported. A removal taken first has the
// file removed just before, as another program may, so that SQLite's own finds nothing there. It can also run an action
// of the test's in the middle of a commit, right before a database file's sync.
class FailingSqliteFileSystem {
public:
    enum class Call { sync, write, folderSync, syncEndingTheProcess, databaseWriteEndingTheProcess, removalTakenFirst };

    FailingSqliteFileSystem();
    ~FailingSqliteFileSystem();
    FailingSqliteFileSystem(const FailingSqliteFileSystem&) = delete;
    FailingSqliteFileSystem& operator=(const FailingSqliteFileSystem&) = delete;

    void failAt(Call call, int number);
    // The `number`th sync of a database file from now on runs `action` first (a copy of what lies beside the file,
    // taken where its save has written everything and not yet removed its journal, say), then syncs.
    void beforeDatabaseSync(int number, std::function<void()> action);
    // Every shared lock a database file's connection takes from now on runs `action` first, while nothing else of
    // the connection's lies on the file (another program's moment between two of its transactions); none stops it.
    void beforeSharedLock(std::function<void()> action);
    // Whether the armed failure has happened.
    bool hasFailed() const;
};

// `sql` committed by another process that ends in the middle of its commit, at its `number`th write to the database
// file (or its `number`th sync, with `where`), as a kill or a power cut there ends it: it saves as the program's store
// saves (nothing written before the commit, and then the first page first), and the -journal that undoes what it
// wrote stays beside the file. A failure fails the test.
void endInTheMiddleOfASave(
    const std::filesystem::path& file, const std::string& sql, int number = 2,
    FailingSqliteFileSystem::Call where = FailingSqliteFileSystem::Call::databaseWriteEndingTheProcess);

// `work` done by another process that ends in the middle of it, at its `number`th write to a database file (or its
// `number`th sync, with `where`) from the moment `work` calls the function it is given, as a kill or a power cut there
// ends it. The -journal of `file` must be left. A failure fails the test.
void endInTheMiddleOf(
    const std::function<void(const std::function<void()>& arm)>& work, const std::filesystem::path& file,
    int number = 2, FailingSqliteFileSystem::Call where = FailingSqliteFileSystem::Call::databaseWriteEndingTheProcess);
