#include "ModelStoreTestModels.h"
#include "Platform/FileDescriptor.h"
#include "Platform/ModelStore.h"
#include "Platform/RollbackJournal.h"
#include "Support/EventLoop.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/FileBytes.h"
#include "Support/ForeignStoreFiles.h"
#include "Support/GuardedStore.h"
#include "Support/SqliteFile.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// What the store does with its one file: what a save leaves there and beside it, files it must not take for its own,
// two names of one file, a file that is not what it opened, and saves that fail.

namespace {

namespace fs = std::filesystem;

using GuardedStore::insert;
using GuardedStore::storedKeys;
const auto openGuardedStore = GuardedStore::open;

// The keys a copy of the store file holds, read through plain SQLite where nothing else lies: with `journal`, what a
// crash left beside the file is copied too, as the next opening under its name finds it.
std::vector<std::string> keysOfCopy(const fs::path& store, const fs::path& elsewhere, bool journal = false) {
    fs::create_directories(elsewhere);
    const fs::path copy = elsewhere / "Copy.store";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        fs::remove(copy.string() + suffix);
    }
    fs::copy_file(store, copy);
    if (journal && fs::exists(store.string() + "-journal")) {
        fs::copy_file(store.string() + "-journal", copy.string() + "-journal");
    }
    std::vector<std::string> result;
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(copy.c_str(), &database, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK &&
        sqlite3_prepare_v2(database, "SELECT key FROM TestEntry ORDER BY position", -1, &statement, nullptr) ==
            SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            result.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
    } else {
        ADD_FAILURE() << "the copy cannot be read: " << sqlite3_errmsg(database);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return result;
}

// The files SQLite may keep beside `store` that lie there now.
std::vector<std::string> besideTheStore(const fs::path& store) {
    std::vector<std::string> found;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        if (fs::exists(fs::symlink_status(store.string() + suffix))) {
            found.emplace_back(suffix);
        }
    }
    return found;
}

// The header's write and read versions: 1 1 with a rollback journal, 2 2 in write-ahead-log mode.
std::string headerVersions(const fs::path& store) {
    const std::string bytes = readFileBytes(store);
    return bytes.size() < 20 ? std::string("none")
                             : std::to_string(int(bytes[18])) + " " + std::to_string(int(bytes[19]));
}

// A store as an earlier version left it in write-ahead-log mode: the file holds `inFile` entries and the -wal beside
// it `inLog` more (copies of the first), with its -shm index unless `withoutIndex`.
void writeEarlierVersionsStore(const fs::path& store, int inFile, int inLog, bool withoutIndex) {
    {
        auto container = openGuardedStore(store);
        for (int index = 0; index < inFile; ++index) {
            insert(container->mainContext(), "file-" + std::to_string(index), index);
        }
    }
    runSql(store, "PRAGMA journal_mode = WAL");
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &database), SQLITE_OK);
    // Closed as a killed program leaves it: nothing merged into the file, the -wal and -shm left beside it.
    sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    for (int index = 0; index < inLog; ++index) {
        const std::string sql =
            "INSERT INTO TestEntry (key, position, name, flag, ratio, identifier, data) SELECT 'log-" +
            std::to_string(index) + "', " + std::to_string(inFile + index) +
            ", name, flag, ratio, identifier, data FROM TestEntry WHERE key = 'file-0'";
        ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(database);
    ASSERT_TRUE(fs::exists(store.string() + "-wal"));
    if (withoutIndex) {
        fs::remove(store.string() + "-shm");
    }
}

// Each test with a temporary folder of its own, where the store makes its trial roll-backs on private copies first.
class ModelStoreFileSafetyTests : public testing::Test {
protected:
    void SetUp() override {
        if (const char* current = std::getenv("TMPDIR")) {
            m_temporaryFolderBefore = current;
        }
        fs::create_directories(temporaryFolder());
        ::setenv("TMPDIR", temporaryFolder().c_str(), 1);
    }
    void TearDown() override {
        if (m_temporaryFolderBefore) {
            ::setenv("TMPDIR", m_temporaryFolderBefore->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }
    fs::path temporaryFolder() const { return folder() / "temporary"; }
    // What the store left in the temporary folder: nothing once it is done with its private copies.
    std::vector<std::string> leftInTheTemporaryFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporaryFolder())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    QTemporaryDir m_folder;

private:
    std::optional<std::string> m_temporaryFolderBefore;
};

// A save that returns is in the store file itself, read by nobody but the file's copy, and nothing lies beside the
// file between saves: a copy, a move or a backup of the file alone holds every change.
TEST_F(ModelStoreFileSafetyTests, EverySavedChangeIsInTheStoreFileAloneAtOnce) {
    const fs::path store = folder() / "Test.store";
    auto container = openGuardedStore(store);
    EXPECT_EQ(container->journalModeForTesting(), "delete");
    EXPECT_EQ(container->synchronousLevelForTesting(), 3);
    EXPECT_EQ(headerVersions(store), "1 1");
    std::vector<std::string> expected;
    for (int index = 0; index < 3; ++index) {
        expected.push_back("entry-" + std::to_string(index));
        insert(container->mainContext(), expected.back(), index);
        EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
        EXPECT_EQ(keysOfCopy(store, folder() / "copy"), expected);
    }
}

// Every read of the store ends its read of the file when it returns, however it ends: with a rollback journal, a read
// left open would hold up every save of another copy of the program on the same store.
TEST_F(ModelStoreFileSafetyTests, NoReadHoldsTheFileOnceItReturns) {
    const fs::path store = folder() / "Test.store";
    auto container = openGuardedStore(store);
    ModelContext& context = container->mainContext();
    for (int index = 0; index < 40; ++index) {
        context.insert(std::make_shared<TestEntry>("entry-" + std::to_string(index), index));
    }
    context.save();

    struct Read {
        const char* name;
        std::function<void()> read;
    };
    const Read reads[] = {
        {"a fetch", [&] { context.fetch<TestEntry>(); }},
        {"a fetch by value", [&] { context.fetch<TestEntry>(TestEntry::Field::key, "entry-3"); }},
        {"the saved rows, visited whole", [&] { context.forEachSavedRow(TestEntry::modelClass(), [](auto&) {}); }},
        {"the saved rows, left after the first",
         [&] {
             try {
                 context.forEachSavedRow(TestEntry::modelClass(),
                                         [](const ModelRow&) { throw std::runtime_error("enough"); });
             } catch (const std::runtime_error&) {
             }
         }},
        {"reads in one transaction", [&] { context.reading([&] { context.fetch<TestEntry>(); }); }},
        {"reads in one transaction that fail",
         [&] {
             try {
                 context.reading([&] {
                     context.fetch<TestEntry>();
                     throw std::runtime_error("failed");
                 });
             } catch (const std::runtime_error&) {
             }
         }},
        {"the data version", [&] { context.dataVersion(); }},
        {"a save", [&] { insert(context, "saved", 100); }},
        {"a save that fails",
         [&] {
             context.insert(std::make_shared<TestEntry>("saved", 101));
             try {
                 context.save();
             } catch (const ModelStoreError&) {
             }
         }},
        {"the write lock, let go", [&] {
             context.beginWriting();
             context.fetch<TestEntry>();
             context.endWriting();
         }}};
    for (const Read& item : reads) {
        SCOPED_TRACE(item.name);
        item.read();
        EXPECT_TRUE(takenAtOnceElsewhere(store));
    }
}

// SQLite keeps writing to a file that was deleted or replaced under its name, and every such change would be lost: the
// store refuses each later change, the opening's first one too, writes nothing to the old file nor to what is at the
// path now, and says where the file is now and whether another file lies at its path.
TEST_F(ModelStoreFileSafetyTests, AFileDeletedOrReplacedWhileOpenTakesNoMoreChanges) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& store, const fs::path& aside)> fault;
        bool knownWhereItIs;
        bool otherFileAtPath;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& store, const fs::path&) { fs::remove(store); }, false, false},
        {"moved away", [](const fs::path& store, const fs::path& aside) { fs::rename(store, aside); }, true, false},
        {"moved to another disk: copied, then deleted",
         [](const fs::path& store, const fs::path& aside) {
             fs::copy_file(store, aside);
             fs::remove(store);
         },
         false, false},
        {"replaced by another file",
         [](const fs::path& store, const fs::path& aside) {
             writeFileBytes(aside, "another file");
             fs::rename(aside, store);
         },
         false, true},
    };
    for (const Case& item : cases) {
        for (const bool firstChange : {true, false}) {
            SCOPED_TRACE(std::string(item.name) + (firstChange ? ", before the opening's first change" : ""));
            const fs::path store = folder() / item.name / std::to_string(firstChange) / "Test.store";
            const fs::path aside = store.parent_path() / "Aside";
            fs::create_directories(store.parent_path());
            insert(openGuardedStore(store)->mainContext(), "earlier", 0);
            auto container = openGuardedStore(store);
            ModelContext& context = container->mainContext();
            if (!firstChange) {
                insert(context, "before", 1);
            }

            item.fault(store, aside);
            const std::string atPath = fs::exists(store) ? readFileBytes(store) : std::string();
            const std::string atAside = fs::exists(aside) ? readFileBytes(aside) : std::string();
            for (const char* key : {"after", "again"}) {
                context.insert(std::make_shared<TestEntry>(key, 2));
                try {
                    context.save();
                    ADD_FAILURE() << key << " was saved";
                } catch (const ModelStoreError& error) {
                    EXPECT_EQ(error.errorCase(), ModelStoreError::Case::storeMoved) << error.message();
                    ASSERT_TRUE(error.move());
                    EXPECT_EQ(error.move()->openedAt, fs::canonical(store.parent_path()) / "Test.store");
                    EXPECT_EQ(error.move()->now,
                              item.knownWhereItIs ? std::optional(fs::canonical(aside).string()) : std::nullopt);
                    EXPECT_EQ(error.move()->otherFileAtOpenedPath, item.otherFileAtPath);
                }
                EXPECT_FALSE(context.hasChanges());
            }
            container.reset();
            EXPECT_TRUE((fs::exists(store) ? readFileBytes(store) : std::string()) == atPath);
            EXPECT_TRUE((fs::exists(aside) ? readFileBytes(aside) : std::string()) == atAside);
            EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
        }
    }
}

// A store file with a second name in another folder (a hard link) and a link to it: SQLite's locks lie on the file
// itself, so openings under every name at once, in this process and in another, take turns and lose nothing. Closing
// one of them leaves the others' locks in place, here as in the other process.
TEST_F(ModelStoreFileSafetyTests, OpeningsUnderTwoNamesAtOnceLoseNothing) {
    fs::create_directories(folder() / "a");
    fs::create_directories(folder() / "b");
    const fs::path first = folder() / "a" / "Test.store";
    const fs::path second = folder() / "b" / "Test.store";
    auto store = openGuardedStore(first);
    insert(store->mainContext(), "first", 1);
    fs::create_hard_link(first, second);
    fs::create_symlink(first, folder() / "linked.store");
    {
        const auto other = openGuardedStore(second);
        const auto linked = openGuardedStore(folder() / "linked.store");
        insert(other->mainContext(), "second", 2);
        insert(linked->mainContext(), "linked", 3);
        insert(store->mainContext(), "again", 4);
        EXPECT_EQ(storedKeys(other->mainContext()), (std::vector<std::string>{"first", "second", "linked", "again"}));
    }

    // Held for writing under the first name while the second is opened and closed here: another process still finds
    // the file taken.
    store->mainContext().beginWriting();
    openGuardedStore(second);
    EXPECT_FALSE(takenAtOnceElsewhere(second));
    store->mainContext().endWriting();

    // Another process saving under the second name while this one saves under the first.
    QProcess other;
    std::vector<std::string> expected = {"first", "second", "linked", "again"};
    for (int index = 0; index < 20; ++index) {
        const std::string ours = "ours-" + std::to_string(index);
        const std::string theirs = "theirs-" + std::to_string(index);
        other.start(MORROWLEAF_GUARDED_STORE_PROGRAM, {QString::fromStdString(second.string()),
                                                       QString::fromStdString(theirs), QString::number(100 + index)});
        insert(store->mainContext(), ours, 10 + index);
        ASSERT_TRUE(other.waitForFinished(30000));
        const std::string said = other.readAllStandardOutput().toStdString();
        EXPECT_EQ(said.find("failed"), std::string::npos) << said;
        expected.insert(expected.begin() + 4 + index, ours);
        expected.push_back(theirs);
    }
    EXPECT_EQ(storedKeys(store->mainContext()), expected);
    store.reset();
    EXPECT_EQ(fileQueryText(first, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(besideTheStore(first), std::vector<std::string>());
    EXPECT_EQ(besideTheStore(second), std::vector<std::string>());
}

// Before anything may write to a file, it is identified: a refused file keeps its bytes, and what lies beside it stays
// as it was; nothing is made beside it.
TEST_F(ModelStoreFileSafetyTests, ARefusedFileAndWhatLiesBesideItStayByteForByte) {
    const fs::path notes = folder() / "Notes.sqlite";
    runSql(notes, "PRAGMA page_size = 4096; CREATE TABLE note (body TEXT); INSERT INTO note VALUES ('buy milk')");
    // Another program's database in write-ahead-log mode, its -wal and -shm as that program leaves them open.
    const fs::path logged = folder() / "Logged.sqlite";
    {
        const HeldDatabase held(logged, true);
        fs::copy_file(logged, folder() / "logged-file");
        fs::copy_file(logged.string() + "-wal", folder() / "logged-wal");
        fs::copy_file(logged.string() + "-shm", folder() / "logged-shm");
    }

    // Another program's database as that program leaves it when it is killed in the middle of a save.
    const fs::path interrupted = folder() / "Interrupted.sqlite";
    runSql(interrupted, "CREATE TABLE note (body TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 2000) INSERT INTO note SELECT printf('%0100d', i) FROM n");
    endInTheMiddleOfASave(interrupted, "UPDATE note SET body = upper(hex(randomblob(50)))");
    fs::rename(interrupted.string() + "-journal", folder() / "interrupted-journal");

    struct Case {
        const char* name;
        fs::path file;
        std::vector<std::pair<std::string, fs::path>> beside;
    };
    const Case cases[] = {
        {"another program's database", notes, {}},
        {"another program's database cut in the middle of a save",
         interrupted,
         {{"-journal", folder() / "interrupted-journal"}}},
        {"another program's database with another's -wal beside it", notes, {{"-wal", folder() / "logged-wal"}}},
        {"another program's database in write-ahead-log mode, with its -wal and -shm",
         folder() / "logged-file",
         {{"-wal", folder() / "logged-wal"}, {"-shm", folder() / "logged-shm"}}},
        {"another program's database in write-ahead-log mode, with its -wal alone",
         folder() / "logged-file",
         {{"-wal", folder() / "logged-wal"}}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const fs::path path = folder() / "Refused.store";
        fs::copy_file(item.file, path);
        std::vector<std::string> expectedBeside;
        for (const auto& [suffix, source] : item.beside) {
            fs::copy_file(source, path.string() + suffix);
            expectedBeside.push_back(suffix);
        }
        const std::string file = readFileBytes(path);
        try {
            openGuardedStore(path);
            ADD_FAILURE() << "opened";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.errorCase(), ModelStoreError::Case::foreignDatabase) << error.message();
        }
        EXPECT_TRUE(readFileBytes(path) == file);
        EXPECT_EQ(besideTheStore(path), expectedBeside);
        for (const auto& [suffix, source] : item.beside) {
            EXPECT_TRUE(readFileBytes(path.string() + suffix) == readFileBytes(source)) << suffix;
        }
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            fs::remove(path.string() + suffix);
        }
    }
}

// A store an earlier version kept in write-ahead-log mode opens with every change its -wal holds, with its index or
// without one, and from then on keeps them in its one file, nothing beside it.
TEST_F(ModelStoreFileSafetyTests, AStoreAnEarlierVersionLeftWithALogOpensWithItAndKeepsItsChangesInItsFile) {
    for (const bool withoutIndex : {false, true}) {
        SCOPED_TRACE(withoutIndex ? "without its index" : "with its index");
        const fs::path store = folder() / (withoutIndex ? "Unindexed.store" : "Indexed.store");
        writeEarlierVersionsStore(store, 2, 3, withoutIndex);
        EXPECT_EQ(headerVersions(store), "2 2");
        {
            auto container = openGuardedStore(store);
            EXPECT_EQ(storedKeys(container->mainContext()),
                      (std::vector<std::string>{"file-0", "file-1", "log-0", "log-1", "log-2"}));
            EXPECT_EQ(container->journalModeForTesting(), "delete");
            EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
            insert(container->mainContext(), "later", 10);
            EXPECT_EQ(keysOfCopy(store, folder() / "copy").back(), "later");
        }
        EXPECT_EQ(headerVersions(store), "1 1");
        EXPECT_EQ(fileQueryText(store, "PRAGMA integrity_check"), "ok");
    }
}

// While another program has such a store open, it cannot be brought up to date: the opening says which program, and
// leaves the file and its -wal as they were; once that program has ended, it opens with everything.
TEST_F(ModelStoreFileSafetyTests, AStoreAnEarlierVersionHasOpenIsRefusedNamingThatProgram) {
    const fs::path store = folder() / "Held.store";
    writeEarlierVersionsStore(store, 1, 1, false);
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        sqlite3* database = nullptr;
        sqlite3_open(store.c_str(), &database);
        sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(
            database,
            "INSERT INTO TestEntry (key, position, name, flag, ratio, identifier, data) SELECT 'held', 5, name, "
            "flag, ratio, identifier, data FROM TestEntry WHERE key = 'file-0'",
            nullptr, nullptr, nullptr);
        char byte = 1;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(finish[0], &byte, 1);
        sqlite3_close(database);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const std::string file = readFileBytes(store);
    const std::string log = readFileBytes(store.string() + "-wal");

    const std::string failure = GuardedStore::openingFailure(store);
    EXPECT_NE(failure.find("Opening the store at " + store.string() + " failed"), std::string::npos) << failure;
    EXPECT_NE(failure.find("(process " + std::to_string(holder) + ", \"PlatformTests\")"), std::string::npos)
        << failure;
    EXPECT_NE(failure.find("quit that program"), std::string::npos) << failure;
    EXPECT_TRUE(readFileBytes(store) == file);
    EXPECT_TRUE(readFileBytes(store.string() + "-wal") == log);

    (void)!::write(finish[1], &byte, 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(storedKeys(store), (std::vector<std::string>{"file-0", "log-0", "held"}));
    EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
    for (const int end : {ready[0], ready[1], finish[0], finish[1]}) {
        ::close(end);
    }
}

// `sql` run on the store by another connection that is then closed as a killed program ends: nothing merged into the
// file, a -wal left beside it.
void runAndLeaveTheLog(const fs::path& store, const char* sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &database), SQLITE_OK);
    sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
    sqlite3_close(database);
}

// The pages of `backup` laid over the store through SQLite's backup, as the sqlite3 shell's .restore does.
void restoreOver(const fs::path& store, const fs::path& backup) {
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    ASSERT_EQ(sqlite3_open(backup.c_str(), &from), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(store.c_str(), &to), SQLITE_OK);
    sqlite3_backup* restore = sqlite3_backup_init(to, "main", from, "main");
    ASSERT_NE(restore, nullptr) << sqlite3_errmsg(to);
    EXPECT_EQ(sqlite3_backup_step(restore, -1), SQLITE_DONE);
    EXPECT_EQ(sqlite3_backup_finish(restore), SQLITE_OK);
    sqlite3_close(to);
    sqlite3_close(from);
}

constexpr const char* theirsFromFirst =
    "INSERT INTO TestEntry (key, position, name, flag, ratio, identifier, data) SELECT "
    "'theirs', 1, name, flag, ratio, identifier, data FROM TestEntry WHERE key = "
    "'first'";

// Another program switches the open store to write-ahead logging, and the store's connection follows the file's header
// at its next read: the sqlite3 shell's "PRAGMA journal_mode=WAL" (its close merges its -wal and removes it), the same
// with a change of its own left in its -wal (killed before its close), or a backup in that mode restored over it, which
// copies the mode into the file's header. The next save puts the file back into rollback mode first, keeping what the
// -wal holds, and saves into the file: the file alone holds every change, in its header rollback mode, nothing beside.
TEST_F(ModelStoreFileSafetyTests, AStoreSwitchedToWriteAheadLoggingWhileOpenKeepsTheNextSaveInItsFileAlone) {
    struct Switch {
        const char* name;
        std::function<void(const fs::path& store, ModelContext& context)> make;
        std::vector<std::string> keys;
    };
    const std::vector<Switch> switches = {
        {"a pragma",
         [](const fs::path& store, ModelContext&) { runSql(store, "PRAGMA journal_mode = WAL"); },
         {"first", "later"}},
        {"a pragma and a change left in the -wal",
         [](const fs::path& store, ModelContext&) {
             runAndLeaveTheLog(store, (std::string("PRAGMA journal_mode = WAL; ") + theirsFromFirst).c_str());
             EXPECT_GT(fs::file_size(store.string() + "-wal"), 0u);
         },
         {"first", "theirs", "later"}},
        {"a backup in write-ahead-log mode restored",
         [this](const fs::path& store, ModelContext& context) {
             const fs::path backup = folder() / "Backup.store";
             fs::copy_file(store, backup);
             runSql(backup, "PRAGMA journal_mode = WAL");
             insert(context, "gone with the restore", 5);
             restoreOver(store, backup);
         },
         {"first", "later"}},
    };
    for (const Switch& made : switches) {
        SCOPED_TRACE(made.name);
        const fs::path store = folder() / (std::string(made.name) + ".store");
        auto container = openGuardedStore(store);
        ModelContext& context = container->mainContext();
        insert(context, "first", 0);
        made.make(store, context);
        ASSERT_EQ(headerVersions(store), "2 2");

        insert(context, "later", 10);
        EXPECT_EQ(container->journalModeForTesting(), "delete");
        EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
        EXPECT_EQ(headerVersions(store), "1 1");
        EXPECT_EQ(keysOfCopy(store, folder() / "copy"), made.keys);
    }
}

// A program that switches the store to write-ahead logging again each time it is put back (a database browser
// reapplying its setting, say) has it put back again before the save writes, twice, and only a third time refuses the
// save, with nothing written.
TEST_F(ModelStoreFileSafetyTests, AStoreSwitchedAgainAsItIsPutBackIsPutBackBeforeTheSaveWrites) {
    for (const int switchesAgain : {1, 2}) {
        SCOPED_TRACE(std::to_string(switchesAgain) + " switches again");
        const fs::path store = folder() / ("Switched" + std::to_string(switchesAgain) + ".store");
        FailingSqliteFileSystem fileSystem;
        auto container = openGuardedStore(store);
        ModelContext& context = container->mainContext();
        insert(context, "first", 0);
        runSql(store, "PRAGMA journal_mode = WAL");
        // Before each of the store's reads: the moment after it put the file back and before it begins again.
        int left = switchesAgain;
        fileSystem.beforeSharedLock([&] {
            sqlite3* other = nullptr;
            if (left > 0 && sqlite3_open_v2(store.c_str(), &other, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK &&
                sqlite3_exec(other, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK &&
                !fs::exists(store.string() + "-wal")) {
                sqlite3_exec(other, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
                --left;
            }
            sqlite3_close(other);
        });
        if (switchesAgain == 1) {
            insert(context, "later", 10);
            EXPECT_EQ(left, 0);
            fileSystem.beforeSharedLock(nullptr);
            EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
            EXPECT_EQ(headerVersions(store), "1 1");
            EXPECT_EQ(keysOfCopy(store, folder() / "copy"), (std::vector<std::string>{"first", "later"}));
            continue;
        }
        context.insert(std::make_shared<TestEntry>("refused", 10));
        try {
            context.save();
            ADD_FAILURE() << "saved";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.errorCase(), ModelStoreError::Case::keptInWriteAheadLog) << error.message();
        }
        fileSystem.beforeSharedLock(nullptr);
        EXPECT_EQ(storedKeys(context), std::vector<std::string>{"first"});
    }
}

// While another program keeps the open store in write-ahead-log mode, it cannot be put back: each save is refused,
// naming that program, and nothing of it is kept, in the file or in a -wal; reads go on, with that program's changes.
// Once it lets go, its changes are merged into the file and the -wal and -shm go, whichever comes next: the same save,
// the store's close, or an end through exit(), which closes nothing. Nothing here reads the file itself while the store
// has it open: closing any descriptor of it would let go of the store's locks on it.
TEST_F(ModelStoreFileSafetyTests, AStoreKeptInWriteAheadLogModeElsewhereTakesNoSaveAndIsPutBackOnceLetGo) {
    struct Next {
        const char* name;
        std::function<void(std::unique_ptr<ModelContainer>& container)> step;
        std::vector<std::string> keys;
    };
    const std::vector<Next> nexts = {
        {"the same save",
         [](std::unique_ptr<ModelContainer>& container) { insert(container->mainContext(), "mine", 2); },
         {"first", "theirs", "mine"}},
        {"the close", [](std::unique_ptr<ModelContainer>& container) { container.reset(); }, {"first", "theirs"}},
        {"an end through exit()",
         [](std::unique_ptr<ModelContainer>&) { ModelContainer::settleBeforeEnd(); },
         {"first", "theirs"}},
    };
    for (const Next& next : nexts) {
        SCOPED_TRACE(next.name);
        const fs::path store = folder() / (std::string(next.name) + ".store");
        auto container = openGuardedStore(store);
        insert(container->mainContext(), "first", 0);
        StoreHeldElsewhere holder(
            store,
            (std::string("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; ") + theirsFromFirst).c_str());
        ASSERT_TRUE(holder.isHeld());

        container->mainContext().insert(std::make_shared<TestEntry>("mine", 2));
        try {
            container->mainContext().save();
            ADD_FAILURE() << "saved";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.errorCase(), ModelStoreError::Case::keptInWriteAheadLog) << error.message();
            EXPECT_NE(error.message().find("another program (process " + std::to_string(holder.process()) +
                                           ", \"StoreTakeProgra\") has the file open in write-ahead-log mode"),
                      std::string::npos)
                << error.message();
        }
        EXPECT_EQ(storedKeys(container->mainContext()), (std::vector<std::string>{"first", "theirs"}));

        holder.letGo();
        next.step(container);
        EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
        EXPECT_EQ(headerVersions(store), "1 1");
        EXPECT_EQ(keysOfCopy(store, folder() / "copy"), next.keys);
    }
}

// The store's own save that renames some of its entries, cut short in another process at its `write`th write to the
// file (1: before it wrote anything there; 2: with the first page alone written; 3: with the save mark's page too), its
// -journal left beside it.
void cutARenamingSave(const fs::path& store, int write) {
    endInTheMiddleOf(
        [&](const std::function<void()>& arm) {
            auto container = openGuardedStore(store);
            ModelContext& context = container->mainContext();
            for (const auto& entry : context.fetch<TestEntry>()) {
                if (entry->position() % 7 == 3) {
                    entry->setName("cut");
                    entry->setKey("cut-" + entry->key());
                }
            }
            arm();
            context.save();
        },
        store, write);
}

// `sql` run by another SQLite program on the store file moved away from its -journal for that, then put back.
void changedByAnotherProgram(const fs::path& store, const fs::path& aside, const char* sql) {
    fs::rename(store, aside / "Moved.store");
    runSql(aside / "Moved.store", sql);
    fs::rename(aside / "Moved.store", store);
}

// What another process that may not read or write where permissions forbid it (as root may) says of the store at
// `store` (GuardedStoreProgram): the keys it holds, or why it does not open.
std::string openedWithoutOverridingPermissions(const fs::path& store) {
    QProcess program;
    QStringList arguments{QString::fromStdString(store.string()), QStringLiteral("second")};
    if (::geteuid() == 0) {
        arguments.prepend(QStringLiteral(MORROWLEAF_GUARDED_STORE_PROGRAM));
        arguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
        program.start(QStringLiteral("setpriv"), arguments);
    } else {
        program.start(QStringLiteral(MORROWLEAF_GUARDED_STORE_PROGRAM), arguments);
    }
    if (!program.waitForFinished(30000)) {
        ADD_FAILURE() << "the program did not end";
        program.kill();
        program.waitForFinished();
    }
    return program.readAllStandardOutput().toStdString() + program.readAllStandardError().toStdString();
}

// A store of 200 entries.
void storeOf200(const fs::path& store) {
    fs::create_directories(store.parent_path());
    auto container = openGuardedStore(store);
    for (int index = 0; index < 200; ++index) {
        container->mainContext().insert(
            std::make_shared<TestEntry>("entry-" + std::to_string(index), index, std::string(200, 'n')));
    }
    container->mainContext().save();
}

// A store of 200 entries whose last save, which renames some of them, was cut short at its `write`th write to the file
// (1: before it wrote anything there), its -journal left beside it.
void storeWithACutSave(const fs::path& store, int write) {
    storeOf200(store);
    cutARenamingSave(store, write);
}

// What lies beside the store that keeps an entry keyed `key` from being saved (a test failure when it is saved, or
// fails for another reason); the entry is not kept.
std::optional<ModelStoreError::RefusedJournal> refusalOfSaving(ModelContext& context, const std::string& key,
                                                               std::int64_t position) {
    context.insert(std::make_shared<TestEntry>(key, position));
    try {
        context.save();
        ADD_FAILURE() << "saved";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.errorCase(), ModelStoreError::Case::foreignJournal) << error.message();
        return error.refusedJournal();
    }
    return std::nullopt;
}

// Why opening the store at `store` fails, its error case given too ("opened" when it opens).
std::string whyOpeningFails(const fs::path& store, ModelStoreError::Case expected = ModelStoreError::Case::cannotOpen) {
    try {
        openGuardedStore(store);
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.errorCase(), expected) << error.message();
        return error.message();
    }
    return "opened";
}

// A start's refusal of `journal` where nothing tells whose it is: it never says the file stays as it is, and tells
// both ways on, for a person who knows where the -journal came from.
void expectsEitherWay(const std::string& why, const std::string& journal) {
    for (const std::string& words :
         {std::string("nothing tells whether it belongs to this file as it is now"),
          "If another program (the sqlite3 tool, a script, a database browser) was changing this file when it stopped, "
          "open the file once in that program, or in any SQLite tool, with " +
              journal + " beside it: that undoes the program's unfinished change, and then start again",
          std::string("If the -journal came with a copy or a backup of the file, or from another file, move it out of "
                      "that folder and start again")}) {
        EXPECT_NE(why.find(words), std::string::npos) << words << "\n" << why;
    }
    EXPECT_EQ(why.find("To keep the file as it is"), std::string::npos) << why;
}

// A save cut short leaves the store file half written and its -journal beside it: the next opening under that name
// rolls it back and opens the store as the last save that returned left it, the -journal gone, wherever the save was
// cut (before it wrote to the file, with only the first page written, in the middle); so it does when the cut save was
// the one that made the store's tables.
TEST_F(ModelStoreFileSafetyTests, ASaveCutShortIsRolledBackByTheNextOpening) {
    for (const int write : {1, 2, 3}) {
        SCOPED_TRACE("cut at write " + std::to_string(write));
        const fs::path store = folder() / std::to_string(write) / "Test.store";
        storeWithACutSave(store, write);
        auto container = openGuardedStore(store);
        const std::vector<std::string> keys = storedKeys(container->mainContext());
        ASSERT_EQ(keys.size(), 200u);
        EXPECT_EQ(keys[3], "entry-3");
        EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
        EXPECT_EQ(fileQueryText(store, "PRAGMA integrity_check"), "ok");
    }

    // A save that grows the file, cut with its first page written, which counts pages the file does not have yet.
    const fs::path grown = folder() / "Grown.store";
    storeOf200(grown);
    endInTheMiddleOf(
        [&](const std::function<void()>& arm) {
            auto container = openGuardedStore(grown);
            for (int index = 200; index < 400; ++index) {
                container->mainContext().insert(std::make_shared<TestEntry>("more-" + std::to_string(index), index));
            }
            arm();
            container->mainContext().save();
        },
        grown, 2);
    EXPECT_EQ(storedKeys(grown).size(), 200u);
    EXPECT_EQ(besideTheStore(grown), std::vector<std::string>());

    // More pages than SQLite's cache holds: were SQLite let write pages before the commit, a save cut then would leave
    // a -journal without the first page, which nothing could tell to be the file's own.
    const fs::path large = folder() / "Large.store";
    {
        auto container = openGuardedStore(large);
        for (int index = 0; index < 3000; ++index) {
            container->mainContext().insert(
                std::make_shared<TestEntry>("entry-" + std::to_string(index), index, std::string(1000, 'n')));
        }
        container->mainContext().save();
    }
    endInTheMiddleOf(
        [&](const std::function<void()>& arm) {
            auto container = openGuardedStore(large);
            for (const auto& entry : container->mainContext().fetch<TestEntry>()) {
                entry->setName(std::string(1000, 'c'));
            }
            arm();
            container->mainContext().save();
        },
        large, 2);
    {
        auto container = openGuardedStore(large);
        const auto entries = container->mainContext().fetch<TestEntry>();
        ASSERT_EQ(entries.size(), 3000u);
        EXPECT_EQ(entries.back()->name(), std::string(1000, 'n'));
    }
    EXPECT_EQ(besideTheStore(large), std::vector<std::string>());

    // The save that makes a new file's tables, whose journal is made, and its header written, before its marks are
    // known: cut early, and cut once the file holds the save's mark.
    for (const int write : {2, 5}) {
        SCOPED_TRACE("a new file cut at write " + std::to_string(write));
        const fs::path fresh = folder() / ("Fresh-" + std::to_string(write) + ".store");
        endInTheMiddleOf(
            [&](const std::function<void()>& arm) {
                arm();
                openGuardedStore(fresh);
            },
            fresh, write);
        auto container = openGuardedStore(fresh);
        EXPECT_TRUE(storedKeys(container->mainContext()).empty());
        insert(container->mainContext(), "first", 1);
        EXPECT_EQ(besideTheStore(fresh), std::vector<std::string>());
    }
    // Each roll-back was tried on private copies, which are gone.
    EXPECT_EQ(leftInTheTemporaryFolder(), std::vector<std::string>());
}

// SQLite rolls back whatever -journal lies beside the name it opens. One that does not belong to the file as it is now
// would lay pages of another state over it: the opening refuses, leaving the file and the -journal byte for byte, and
// says which to keep and how. Whatever the numbers of saves each has seen: each case is met with the cut save at its
// first write to the file (nothing written there) and at its second (the first page written).
TEST_F(ModelStoreFileSafetyTests, AJournalIsNeverRolledBackOverAFileItDoesNotBelongTo) {
    struct Case {
        const char* name;
        // Leaves a store at `store` with a -journal beside it, cut at `write`, in a folder of its own with `aside` to
        // work in.
        std::function<void(const fs::path& store, const fs::path& aside, int write)> setUp;
        std::vector<int> writes = {1, 2};
        // Without the store's marks, nothing tells whose it is: the refusal says what to do either way.
        bool nothingTells = false;
    };
    const auto cutThen = [](std::function<void(const fs::path& store, const fs::path& aside)> after) {
        return [after](const fs::path& store, const fs::path& aside, int write) {
            storeWithACutSave(store, write);
            fs::create_directories(aside);
            after(store, aside);
        };
    };
    const Case cases[] = {
        {"a backup put in the file's place", cutThen([](const fs::path& store, const fs::path& aside) {
             insert(openGuardedStore(aside / "Backup.store")->mainContext(), "backed-up", 0);
             fs::copy_file(aside / "Backup.store", store, fs::copy_options::overwrite_existing);
         })},
        {"the file moved away alone, changed and moved back", cutThen([](const fs::path& store, const fs::path& aside) {
             fs::rename(store, aside / "Test.store");
             insert(openGuardedStore(aside / "Test.store")->mainContext(), "elsewhere", 500);
             fs::rename(aside / "Test.store", store);
         })},
        {"the file changed under another name, as a second window does",
         cutThen([](const fs::path& store, const fs::path& aside) {
             fs::create_hard_link(store, aside / "Test.store");
             insert(openGuardedStore(aside / "Test.store")->mainContext(), "elsewhere", 500);
         })},
        {"an older -journal of the same store put back", cutThen([](const fs::path& store, const fs::path& aside) {
             fs::copy_file(store.string() + "-journal", aside / "older-journal");
             insert(openGuardedStore(store)->mainContext(), "later", 500);
             fs::copy_file(aside / "older-journal", store.string() + "-journal");
         })},
        // A program that writes no mark is told by the counter, once the save has written the first page.
        {"the file changed once by another SQLite program",
         cutThen([](const fs::path& store, const fs::path& aside) {
             changedByAnotherProgram(store, aside, "UPDATE TestEntry SET name = 'other' WHERE position = 199");
         }),
         {2}},
        // Undone over the file, that save would leave it damaged: the pages the other program added are cut off, yet
        // the table it grew, which the save never touched, still leads to them.
        {"the file grown by another SQLite program, the save having written nothing there",
         cutThen([](const fs::path& store, const fs::path& aside) {
             changedByAnotherProgram(
                 store, aside,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "INSERT INTO TestSetting (key, value) SELECT 'k' || i, printf('%0200d', i) FROM n");
         }),
         {1}},
        // A folder synced between two computers: the -journal of a save cut short on one arrives beside the copy the
        // other has saved into since.
        {"the -journal of another copy of the store, which saved since",
         [](const fs::path& store, const fs::path& aside, int write) {
             storeOf200(store);
             fs::create_directories(aside);
             fs::copy_file(store, aside / "Copy.store");
             cutARenamingSave(store, write);
             insert(openGuardedStore(aside / "Copy.store")->mainContext(), "elsewhere", 500);
             fs::copy_file(aside / "Copy.store", store, fs::copy_options::overwrite_existing);
         }},
        {"the -journal of another store made the same way",
         [](const fs::path& store, const fs::path& aside, int write) {
             storeWithACutSave(aside / "Other.store", write);
             storeWithACutSave(store, 3 - write);
             fs::rename(aside / "Other.store-journal", store.string() + "-journal");
         }},
        // Written where the disk does not overwrite safely, its header names a larger sector than SQLite's own, by
        // which SQLite reads it: cut short within that sector, its header is still read, and the file cut to the size
        // it names.
        {"another SQLite program's -journal, cut short within the sector its header names",
         [](const fs::path& store, const fs::path& aside, int) {
             storeOf200(store);
             fs::create_directories(aside);
             writeFileBytes(store.string() + "-journal", anotherProgramsJournal(aside / "Other.db").substr(0, 2048));
         },
         {1},
         true},
        {"the -journal of the save that made another store, beside one saved once",
         [](const fs::path& store, const fs::path& aside, int write) {
             fs::create_directories(aside);
             openGuardedStore(store);
             endInTheMiddleOf(
                 [&](const std::function<void()>& arm) {
                     arm();
                     openGuardedStore(aside / "Other.store");
                 },
                 aside / "Other.store", write);
             fs::rename(aside / "Other.store-journal", store.string() + "-journal");
         }},
    };
    for (const Case& item : cases) {
        for (const int write : item.writes) {
            SCOPED_TRACE(std::string(item.name) + ", cut at write " + std::to_string(write));
            const fs::path store = folder() / item.name / std::to_string(write) / "Test.store";
            item.setUp(store, store.parent_path() / "aside", write);
            const std::string file = readFileBytes(store);
            const std::string journal = readFileBytes(store.string() + "-journal");

            const std::string why = whyOpeningFails(store);
            EXPECT_NE(why.find(store.string() + "-journal lies beside it"), std::string::npos) << why;
            if (item.nothingTells) {
                expectsEitherWay(why, store.string() + "-journal");
            } else {
                EXPECT_NE(why.find("does not belong to the file as it is now"), std::string::npos) << why;
                EXPECT_NE(why.find("To keep the file as it is, move " + store.string() + "-journal out of that folder"),
                          std::string::npos)
                    << why;
            }
            EXPECT_TRUE(readFileBytes(store) == file);
            EXPECT_TRUE(readFileBytes(store.string() + "-journal") == journal);

            // Doing what it says works: the file opens as it is.
            fs::remove(store.string() + "-journal");
            EXPECT_EQ(fileQueryText(store, "PRAGMA integrity_check"), "ok");
            EXPECT_NO_THROW(openGuardedStore(store));
        }
    }
    EXPECT_EQ(leftInTheTemporaryFolder(), std::vector<std::string>());
}

// A -journal of the file's own that ends inside the pages it keeps (a copy stopped before its end) would undo only
// part of its save: the start says that it is incomplete and what is left to do, leaving both files byte for byte; the
// whole -journal put in its place mends the file.
TEST_F(ModelStoreFileSafetyTests, AnIncompleteJournalOfTheFilesOwnIsRefusedAsSuch) {
    const fs::path store = folder() / "Test.store";
    storeWithACutSave(store, 3);
    const fs::path journal = store.string() + "-journal";
    const std::string whole = readFileBytes(journal);
    writeFileBytes(journal, whole.substr(0, whole.size() / 2));
    const std::string file = readFileBytes(store);
    const std::string cut = readFileBytes(journal);

    const std::string why = whyOpeningFails(store);
    for (const std::string& words :
         {journal.string() + " lies beside it, left by a save that was cut short",
          std::string("but it is incomplete: it ends before the pages its header says it keeps"),
          std::string("Quillory cannot undo that save with it"),
          std::string("If the whole -journal is still in the folder the file came from, put it in place of this one"),
          "Otherwise put back a backup of the store at " + store.string()}) {
        EXPECT_NE(why.find(words), std::string::npos) << words << "\n" << why;
    }
    EXPECT_EQ(why.find("as it is"), std::string::npos) << why;
    EXPECT_TRUE(readFileBytes(store) == file);
    EXPECT_TRUE(readFileBytes(journal) == cut);

    writeFileBytes(journal, whole);
    const std::vector<std::string> keys = storedKeys(store);
    ASSERT_EQ(keys.size(), 200u);
    EXPECT_EQ(keys[3], "entry-3");
    EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
}

// SQLite reads any -wal it finds beside a file as the file's newest pages, whatever its header says. The store keeps
// none (only an earlier version's store in write-ahead-log mode has one, taken in and removed at its opening): one
// beside it was made on another copy or an earlier state of it, and is never taken in, at a start or at the next change
// while it is open. Each is refused naming it, both files byte for byte; moved away, the store opens, and the change is
// made.
TEST_F(ModelStoreFileSafetyTests, AWriteAheadLogBesideAStoreThatKeepsNoneIsNeverTakenIn) {
    const fs::path store = folder() / "Test.store";
    storeOf200(store);
    const fs::path log = store.string() + "-wal";
    const std::string earlierLog =
        earlierStatesLog(store, folder() / "Earlier", "UPDATE TestEntry SET name = 'earlier'");
    insert(openGuardedStore(store)->mainContext(), "later", 500);
    const std::string file = readFileBytes(store);

    writeFileBytes(log, earlierLog);
    const std::string why = whyOpeningFails(store);
    EXPECT_NE(why.find("Opening the store at " + store.string() + " failed: " + log.string() +
                       " lies beside it, an SQLite write-ahead log, but the store keeps every change in its file "
                       "itself"),
              std::string::npos)
        << why;
    EXPECT_NE(why.find("Move " + log.string() + " out of that folder and start again"), std::string::npos) << why;
    EXPECT_TRUE(readFileBytes(store) == file);
    EXPECT_TRUE(readFileBytes(log) == earlierLog);
    EXPECT_EQ(besideTheStore(store), std::vector<std::string>{"-wal"});

    fs::remove(log);
    auto container = openGuardedStore(store);
    ModelContext& context = container->mainContext();
    EXPECT_EQ(storedKeys(context).back(), "later");

    writeFileBytes(log, earlierLog);
    const std::string opened = readFileBytes(store);
    const std::optional<ModelStoreError::RefusedJournal> refused = refusalOfSaving(context, "refused", 501);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->path, fs::canonical(store).string() + "-wal");
    EXPECT_EQ(refused->reason, ModelStoreError::RefusedJournal::Reason::writeAheadLog);
    EXPECT_TRUE(readFileBytes(store) == opened);
    EXPECT_TRUE(readFileBytes(log) == earlierLog);
    EXPECT_EQ(besideTheStore(store), std::vector<std::string>{"-wal"});

    fs::remove(log);
    insert(context, "refused", 501);
    const std::vector<std::string> keys = storedKeys(context);
    EXPECT_EQ(keys.size(), 202u);
    EXPECT_EQ(keys.back(), "refused");
    EXPECT_EQ(keysOfCopy(store, folder() / "copy").back(), "refused");
}

// SQLite looks for a -journal at each transaction, not only at the opening: one that appears beside an open store is
// judged as the opening judges it. Another copy's save cut short on the same file is rolled back, and the change goes
// on; another's -journal (put there by a tool that syncs or restores folders) is not, the change is refused with why,
// nothing saved before is lost and both files stay; moved away, the same change is saved.
TEST_F(ModelStoreFileSafetyTests, AJournalThatAppearsWhileTheStoreIsOpenIsJudgedBeforeTheNextChange) {
    const fs::path store = folder() / "Test.store";
    storeOf200(store);
    auto container = openGuardedStore(store);
    ModelContext& context = container->mainContext();
    insert(context, "before", 500);

    // Another copy of the program, on the same file, cut short in the middle of a save.
    cutARenamingSave(store, 3);
    insert(context, "after", 501);
    std::vector<std::string> keys = storedKeys(context);
    EXPECT_EQ(keys.size(), 202u);
    EXPECT_EQ(keys[3], "entry-3");
    EXPECT_EQ(besideTheStore(store), std::vector<std::string>());

    const fs::path other = folder() / "Other" / "Test.store";
    storeWithACutSave(other, 3);
    fs::rename(other.string() + "-journal", store.string() + "-journal");
    const std::string file = readFileBytes(store);
    const std::string journal = readFileBytes(store.string() + "-journal");
    const std::optional<ModelStoreError::RefusedJournal> refused = refusalOfSaving(context, "refused", 502);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->path, fs::canonical(store).string() + "-journal");
    EXPECT_EQ(refused->reason, ModelStoreError::RefusedJournal::Reason::notTheFilesOwn);
    EXPECT_TRUE(readFileBytes(store) == file);
    EXPECT_TRUE(readFileBytes(store.string() + "-journal") == journal);

    fs::remove(store.string() + "-journal");
    // A later failure is told as what it is, not as that journal.
    container->setStorageLimitForTesting(0);
    context.insert(std::make_shared<TestEntry>("too large", 502, std::string(100000, 'x')));
    try {
        context.save();
        ADD_FAILURE() << "saved";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.errorCase(), ModelStoreError::Case::storageFull) << error.message();
        EXPECT_FALSE(error.refusedJournal().has_value());
    }
    container->setStorageLimitForTesting(std::nullopt);

    insert(context, "refused", 502);
    keys = storedKeys(context);
    EXPECT_EQ(keys.size(), 203u);
    EXPECT_EQ(keys.back(), "refused");
}

// Whether the file holds a mark its transaction of a new mark alone gave it: the one its first page carries.
bool holdsItsOwnNewMark(const fs::path& store) {
    return fileQueryText(store, "SELECT instr((SELECT sql FROM sqlite_schema WHERE name = 'ModelSaveIdentity'), "
                                "(SELECT hex(mark) FROM ModelSaveMark)) > 0") == "1";
}

// The journal of a save that finished, copied while the save was under way (as a folder sync may copy it), is never
// played back, put back while the store is open or before the next opening. Until the file is given a new mark a moment
// later (on the event loop; later still while another program keeps the file busy), it fits the file, and is refused
// all the same, for the store knows the saves it finished. The new mark's journal changes nothing but the mark; played
// back, it leaves the file with the save's mark again, and the file is given another at once, so that the save's
// journal, put back after it, still belongs to nothing.
TEST_F(ModelStoreFileSafetyTests, TheJournalOfASaveThatFinishedIsNeverPlayedBack) {
    const fs::path store = folder() / "Test.store";
    const fs::path journal = store.string() + "-journal";
    storeOf200(store);
    FailingSqliteFileSystem fileSystem;
    auto container = openGuardedStore(store);
    ModelContext& context = container->mainContext();
    ASSERT_TRUE(runEventLoopUntil([&] { return holdsItsOwnNewMark(store); }));
    const auto copiedInItsCommit = [&](std::string& copy) {
        fileSystem.beforeDatabaseSync(1, [&] { copy = readFileBytes(journal); });
    };
    const auto isRefusedWhileOpen = [&](const std::string& saved) {
        writeFileBytes(journal, saved);
        const std::string file = readFileBytes(store);
        const std::optional<ModelStoreError::RefusedJournal> refused = refusalOfSaving(context, "refused", 501);
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->reason, ModelStoreError::RefusedJournal::Reason::notTheFilesOwn);
        EXPECT_TRUE(readFileBytes(store) == file);
        EXPECT_TRUE(readFileBytes(journal) == saved);
        fs::remove(journal);
    };
    std::string saved;
    copiedInItsCommit(saved);
    insert(context, "saved", 500);
    ASSERT_FALSE(saved.empty());
    ASSERT_FALSE(holdsItsOwnNewMark(store));
    isRefusedWhileOpen(saved);

    std::string newMark;
    copiedInItsCommit(newMark);
    ASSERT_TRUE(runEventLoopUntil([&] { return !newMark.empty(); }));
    isRefusedWhileOpen(saved);

    // Played back at a read, the new mark's journal keeps the change.
    writeFileBytes(journal, newMark);
    EXPECT_EQ(storedKeys(context).back(), "saved");
    EXPECT_FALSE(fs::exists(journal));
    std::string newMarkAgain;
    copiedInItsCommit(newMarkAgain);
    ASSERT_TRUE(runEventLoopUntil([&] { return !newMarkAgain.empty(); }));
    isRefusedWhileOpen(saved);

    // So at an opening.
    container.reset();
    writeFileBytes(journal, newMarkAgain);
    EXPECT_EQ(storedKeys(store).back(), "saved");
    writeFileBytes(journal, saved);
    const std::string file = readFileBytes(store);
    const std::string why = whyOpeningFails(store);
    EXPECT_NE(why.find("does not belong to the file as it is now"), std::string::npos) << why;
    EXPECT_TRUE(readFileBytes(store) == file);
    EXPECT_TRUE(readFileBytes(journal) == saved);
    fs::remove(journal);
    EXPECT_EQ(storedKeys(store).back(), "saved");
}

// Another program that drops the table of the store's save mark, or the view its identity is in, while the store has
// the file open, takes nothing from the next save: the save makes them again, as an opening does, and the file is
// marked anew after it.
TEST_F(ModelStoreFileSafetyTests, ASaveAfterAnotherProgramDroppedTheMarksTableMakesItAgain) {
    for (const char* dropped : {"DROP TABLE ModelSaveMark", "DROP VIEW ModelSaveIdentity",
                                "DROP TABLE ModelSaveMark; DROP VIEW ModelSaveIdentity"}) {
        SCOPED_TRACE(dropped);
        const fs::path store = folder() / (std::string(dropped) + ".store");
        storeOf200(store);
        auto container = openGuardedStore(store);
        ModelContext& context = container->mainContext();
        insert(context, "first", 500);
        ASSERT_TRUE(runEventLoopUntil([&] { return holdsItsOwnNewMark(store); }));
        runSql(store, dropped);

        EXPECT_NO_THROW(insert(context, "later", 501));
        EXPECT_NO_THROW(insert(context, "latest", 502));
        EXPECT_TRUE(runEventLoopUntil([&] { return holdsItsOwnNewMark(store); }));
        EXPECT_EQ(storedKeys(context).back(), "latest");
    }
}

// A program that ended right after a save, before it could give the file a new mark, leaves the file with the save's
// own: the next opening gives it one, once any other copy of the program that saved has had its moment to. An end
// through exit() writes it first, as closing the store does.
TEST_F(ModelStoreFileSafetyTests, AFileLeftWithItsLastSavesMarkIsMarkedAnewByTheNextOpening) {
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "ended through exit()" : "ended at once");
        const fs::path store = folder() / (settled ? "Settled.store" : "Test.store");
        storeOf200(store);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            auto container = openGuardedStore(store);
            insert(container->mainContext(), "saved", 500);
            if (settled) {
                ModelContainer::settleBeforeEnd();
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_EQ(holdsItsOwnNewMark(store), settled);

        auto container = openGuardedStore(store);
        EXPECT_TRUE(runEventLoopUntil([&] { return holdsItsOwnNewMark(store); }));
        EXPECT_EQ(storedKeys(container->mainContext()).back(), "saved");
    }
}

// Another SQLite program's write on the store file cut short leaves its own -journal, without the store's marks: any
// SQLite program's next read rolls it back, and so does the store's, where the first page the write began from carries
// the file's mark as its identity: the journal's copy of it, or the file's own where the journal keeps none (a write
// too large for that program's cache, spilled into the file before its commit, or one under an exclusive lock after
// another, which leave the first page alone). So it does after other writes of that program, and for a VACUUM cut in
// the middle. Where nothing tells (the identity gone with the view another program dropped; a copy's journal beside the
// file that has saved since), the store refuses the journal, and each of the two ways the refusal gives works: an
// SQLite program's opening with the journal beside the file undoes that write, and a copy's journal moved out leaves
// the file as it is.
TEST_F(ModelStoreFileSafetyTests, AnotherProgramsWriteCutShortOnTheFileIsRolledBack) {
    const auto cutShort = [](const fs::path& file, const char* sql, int write) {
        endInTheMiddleOf(
            [&](const std::function<void()>& arm) {
                sqlite3* other = nullptr;
                if (sqlite3_open(file.c_str(), &other) == SQLITE_OK) {
                    arm();
                    sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
                }
            },
            file, write);
    };
    enum class Then { rolledBack, undoneByAnSqliteProgram, movedOut };
    struct Case {
        const char* name;
        std::function<void(const fs::path& store, const fs::path& aside)> cut;
        Then then;
        std::size_t keys = 200;
    };
    const Case cases[] = {
        {"an UPDATE",
         [&](const fs::path& store, const fs::path&) { cutShort(store, "UPDATE TestEntry SET name = 'cut'", 2); },
         Then::rolledBack},
        {"an UPDATE after a DELETE it committed",
         [&](const fs::path& store, const fs::path&) {
             runSql(store, "DELETE FROM TestEntry WHERE key = 'entry-199'");
             cutShort(store, "UPDATE TestEntry SET name = 'cut'", 2);
         },
         Then::rolledBack, 199},
        {"a VACUUM", [&](const fs::path& store, const fs::path&) { cutShort(store, "VACUUM", 8); }, Then::rolledBack},
        {"an UPDATE too large for its cache, spilled into the file",
         [&](const fs::path& store, const fs::path&) {
             cutShort(store, "PRAGMA cache_size = 10; UPDATE TestEntry SET name = 'cut' || upper(substr(name, 4))", 2);
         },
         Then::rolledBack},
        {"an UPDATE under an exclusive lock, after one it committed",
         [&](const fs::path& store, const fs::path&) {
             cutShort(store,
                      "PRAGMA locking_mode = EXCLUSIVE; UPDATE TestEntry SET name = 'y' WHERE position = 0; "
                      "UPDATE TestEntry SET name = 'cut' || upper(substr(name, 4))",
                      4);
         },
         Then::rolledBack},
        {"an UPDATE after another program dropped the view the identity is in",
         [&](const fs::path& store, const fs::path&) {
             runSql(store, (std::string("DROP VIEW ") + RollbackJournal::identityView).c_str());
             cutShort(store, "UPDATE TestEntry SET name = 'cut'", 2);
         },
         Then::undoneByAnSqliteProgram},
        {"an UPDATE on a copy, beside the file that saved since",
         [&](const fs::path& store, const fs::path& aside) {
             fs::create_directories(aside);
             fs::copy_file(store, aside / "Copy.store");
             insert(openGuardedStore(store)->mainContext(), "saved", 500);
             cutShort(aside / "Copy.store", "UPDATE TestEntry SET name = 'cut'", 2);
             fs::rename(aside / "Copy.store-journal", store.string() + "-journal");
         },
         Then::movedOut, 201},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const fs::path store = folder() / item.name / "Test.store";
        const fs::path journal = store.string() + "-journal";
        storeOf200(store);
        item.cut(store, store.parent_path() / "aside");
        ASSERT_TRUE(fs::exists(journal));
        if (item.then != Then::rolledBack) {
            const std::string file = readFileBytes(store);
            const std::string left = readFileBytes(journal);
            const std::string why = whyOpeningFails(store);
            expectsEitherWay(why, journal.string());
            EXPECT_TRUE(readFileBytes(store) == file);
            EXPECT_TRUE(readFileBytes(journal) == left);
            if (item.then == Then::movedOut) {
                fs::remove(journal);
            } else {
                EXPECT_EQ(fileQueryText(store, "PRAGMA integrity_check", SQLITE_OPEN_READWRITE), "ok");
                ASSERT_FALSE(fs::exists(journal));
            }
        }
        const std::vector<std::string> keys = storedKeys(store);
        EXPECT_EQ(keys.size(), item.keys);
        EXPECT_EQ(fileQueryText(store, "SELECT count(*) FROM TestEntry WHERE name LIKE 'cut%'"), "0");
        EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
        EXPECT_EQ(fileQueryText(store, "PRAGMA integrity_check"), "ok");
    }
}

// A -journal that cannot be read tells nothing of whose it is, and SQLite could not undo anything with it: the start
// refuses, saying so, and leaves both files as they are.
TEST_F(ModelStoreFileSafetyTests, AJournalThatCannotBeReadIsNotTakenForHarmless) {
    const fs::path store = folder() / "Test.store";
    storeWithACutSave(store, 2);
    const fs::path journal = store.string() + "-journal";
    fs::permissions(journal, fs::perms::owner_write);
    const std::string file = readFileBytes(store);
    const std::string left = readFileBytes(journal);

    const std::string said = openedWithoutOverridingPermissions(store);
    EXPECT_NE(said.find(journal.string() + " lies beside it, the journal of a save that was cut short, but it cannot "
                                           "be read (Permission denied)"),
              std::string::npos)
        << said;
    EXPECT_TRUE(readFileBytes(store) == file);
    EXPECT_TRUE(readFileBytes(journal) == left);
    fs::permissions(journal, fs::perms::owner_read, fs::perm_options::add);
}

// A store file moved away (or renamed, or deleted) without the -journal of its cut save, or without the -wal an earlier
// version kept its changes in: SQLite would remove what it left when it makes a new store at the name (or opens an
// empty file there), and the file could never be mended, or have its changes, again. The start refuses, naming what it
// left, and makes nothing; put back, the file opens mended.
TEST_F(ModelStoreFileSafetyTests, WhatAMovedStoreLeftKeepsTheStartFromMakingANewOneThere) {
    struct Case {
        const char* name;
        const char* left;
        // Where the store file goes: away, or replaced by an empty file.
        bool emptyFileLeft;
    };
    for (const Case& item :
         {Case{"-journal with no file", "-journal", false}, Case{"-journal beside an empty file", "-journal", true},
          Case{"-wal with no file", "-wal", false}}) {
        SCOPED_TRACE(item.name);
        const fs::path store = folder() / item.name / "Test.store";
        if (std::string(item.left) == "-journal") {
            storeWithACutSave(store, 3);
        } else {
            fs::create_directories(store.parent_path());
            writeEarlierVersionsStore(store, 3, 2, true);
        }
        const fs::path moved = folder() / item.name / "Moved.store";
        fs::rename(store, moved);
        if (item.emptyFileLeft) {
            std::ofstream(store.string()).flush();
        }
        const std::string left = readFileBytes(store.string() + item.left);

        const std::string why = whyOpeningFails(store);
        EXPECT_NE(why.find(std::string(item.emptyFileLeft ? "the file there is empty"
                                                          : "there is no store file "
                                                            "there") +
                           ", but " + store.string() + item.left + " lies there"),
                  std::string::npos)
            << why;
        EXPECT_NE(why.find("Put the store file back at " + store.string()), std::string::npos) << why;
        EXPECT_EQ(fs::exists(store), item.emptyFileLeft);
        EXPECT_TRUE(readFileBytes(store.string() + item.left) == left);

        fs::rename(moved, store);
        const std::vector<std::string> keys = storedKeys(store);
        EXPECT_EQ(keys.size(), std::string(item.left) == "-journal" ? 200u : 5u);
        EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
    }
}

// A file moved or copied alone in the middle of a save can be torn where only a full check sees it (an index that no
// longer matches its table): the start refuses it as damaged and says that the -journal left where it came from mends
// it, which it does.
TEST_F(ModelStoreFileSafetyTests, AFileTornByASaveCutShortIsRefusedWithWhatMendsIt) {
    const fs::path store = folder() / "Test.store";
    storeWithACutSave(store, 4);
    const fs::path moved = folder() / "Moved" / "Test.store";
    fs::create_directories(moved.parent_path());
    fs::copy_file(store, moved);
    ASSERT_EQ(fileQueryText(moved, "PRAGMA quick_check"), "ok");

    const std::string why = whyOpeningFails(moved, ModelStoreError::Case::damaged);
    EXPECT_NE(why.find("missing from index"), std::string::npos) << why;
    EXPECT_NE(why.find("If a file named Test.store-journal was left in the folder the file came from, put it beside "
                       "the file and start again"),
              std::string::npos)
        << why;

    fs::copy_file(store.string() + "-journal", moved.string() + "-journal");
    EXPECT_EQ(storedKeys(moved).size(), 200u);
    EXPECT_EQ(fileQueryText(moved, "PRAGMA integrity_check"), "ok");
}

// A damaged file's refusal names what lies beside it by its full path: a -wal the file was read with (here an earlier
// version's, beside a file that counts more pages than the two hold, which the very first read meets), which may be the
// damage itself, or a -journal that holds nothing to undo, so that the one that mends the file lies elsewhere.
TEST_F(ModelStoreFileSafetyTests, ADamagedFilesRefusalNamesWhatLiesBesideIt) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& store)> damage;
        std::string said;
    };
    const Case cases[] = {
        {"-wal",
         [](const fs::path& store) {
             writeEarlierVersionsStore(store, 3, 2, false);
             std::string bytes = readFileBytes(store);
             // A size in pages far beyond what the file and its -wal hold, told valid.
             bytes.replace(28, 4, std::string("\x00\x10\x00\x00", 4));
             bytes.replace(92, 4, bytes.substr(24, 4));
             writeFileBytes(store, bytes);
         },
         "-wal lies beside it, and the file was read with it"},
        {"-journal",
         [](const fs::path& store) {
             storeWithACutSave(store, 4);
             writeFileBytes(store.string() + "-journal", std::string(512, '\0'));
         },
         "-journal lies beside it, but it holds nothing that mends the file"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const fs::path store = folder() / item.name / "Test.store";
        fs::create_directories(store.parent_path());
        item.damage(store);
        const std::string why = whyOpeningFails(store, ModelStoreError::Case::damaged);
        EXPECT_NE(why.find(store.string() + item.said), std::string::npos) << why;
    }
}

// A save cut short before it wrote the header of its -journal leaves one that holds nothing to roll back (or, cut the
// moment it made it, an empty one), which SQLite neither uses nor removes when it reads: the opening that has the store
// to itself takes it away.
TEST_F(ModelStoreFileSafetyTests, AJournalWithNothingToRollBackIsTakenAwayByTheNextOpening) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty -journal" : "a -journal whose header was never written");
        const fs::path store = folder() / std::to_string(empty) / "Test.store";
        fs::create_directories(store.parent_path());
        insert(openGuardedStore(store)->mainContext(), "first", 1);
        endInTheMiddleOf(
            [&](const std::function<void()>& arm) {
                auto container = openGuardedStore(store);
                arm();
                insert(container->mainContext(), "cut", 2);
            },
            store, 1, FailingSqliteFileSystem::Call::syncEndingTheProcess);
        ASSERT_EQ(readFileBytes(store.string() + "-journal").substr(0, 12), std::string(12, '\0'));
        if (empty) {
            fs::resize_file(store.string() + "-journal", 0);
        }

        EXPECT_EQ(storedKeys(store), std::vector<std::string>{"first"});
        EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
    }
}

// Where the store may not be, the start refuses before anything is made: at the name of a journal of a database beside
// it, which that database's next opening would take for its journal; in a folder where the -journal of each save cannot
// be made, where every change would fail (an earlier version's store there would go on keeping its changes in its
// -wal).
TEST_F(ModelStoreFileSafetyTests, AStoreWhereASaveCannotWorkIsRefusedAtTheStart) {
    const fs::path database = folder() / "Other.db";
    runSql(database, "CREATE TABLE note (body TEXT)");
    for (const char* suffix : {"-journal", "-WAL", "-shm"}) {
        SCOPED_TRACE(suffix);
        const fs::path store = database.string() + suffix;
        const std::string why = whyOpeningFails(store);
        EXPECT_NE(why.find(std::string("it is named as the ") + (suffix[1] == 'W' ? "-wal" : suffix) +
                           " file of the SQLite database Other.db beside it"),
                  std::string::npos)
            << why;
        EXPECT_FALSE(fs::exists(store));
    }

    // The file writable, its folder not, for a program that may not write where the folder forbids it (root may).
    const fs::path locked = folder() / "Locked";
    fs::create_directories(locked);
    insert(openGuardedStore(locked / "Test.store")->mainContext(), "first", 1);
    writeEarlierVersionsStore(locked / "Earlier.store", 1, 1, false);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    for (const char* name : {"Test.store", "Earlier.store"}) {
        SCOPED_TRACE(name);
        const fs::path store = locked / name;
        const std::string log = fs::exists(store.string() + "-wal") ? readFileBytes(store.string() + "-wal") : "";
        const std::string said = openedWithoutOverridingPermissions(store);
        EXPECT_NE(said.find("Quillory may not make files in its folder " + locked.string()), std::string::npos) << said;
        if (!log.empty()) {
            EXPECT_TRUE(readFileBytes(store.string() + "-wal") == log);
        }
    }
    fs::permissions(locked, fs::perms::owner_all, fs::perm_options::add);
}

// A commit that reports failure may or may not have reached the file. Whatever the store reads after the failure is
// what the file durably holds: what a crash at that moment would leave, the journal with it.
TEST_F(ModelStoreFileSafetyTests, AfterAFailedCommitTheStoreReadsWhatTheFileHolds) {
    for (const auto call : {FailingSqliteFileSystem::Call::sync, FailingSqliteFileSystem::Call::write}) {
        for (int number = 1; number <= 5; ++number) {
            SCOPED_TRACE((call == FailingSqliteFileSystem::Call::sync ? "sync " : "write ") + std::to_string(number));
            const fs::path store = folder() / ((call == FailingSqliteFileSystem::Call::sync ? "Sync-" : "Write-") +
                                               std::to_string(number) + ".store");
            FailingSqliteFileSystem fileSystem;
            auto container = openGuardedStore(store);
            ModelContext& context = container->mainContext();
            insert(context, "first", 0);
            fileSystem.failAt(call, number);
            bool failed = false;
            for (int index = 1; index <= 6; ++index) {
                try {
                    insert(context, "entry-" + std::to_string(index), index);
                } catch (const ModelStoreError&) {
                    failed = true;
                    EXPECT_FALSE(context.hasChanges());
                }
                EXPECT_EQ(storedKeys(context), keysOfCopy(store, folder() / "crash", true)) << "after change " << index;
            }
            EXPECT_TRUE(fileSystem.hasFailed());
            EXPECT_EQ(failed, fileSystem.hasFailed());
        }
    }
}

// The last step of a commit, the sync of the folder once the -journal is gone, comes after its commit point: when only
// that fails, the change is in the file and nothing can undo it but a power cut. The save returns with an insert, a
// change and a deletion saved, each object in its saved state (the next save builds on them), and the disk's error kept
// for the caller once; the file alone holds the change. The failures before that point fail the save (above).
TEST_F(ModelStoreFileSafetyTests, AFolderSyncThatFailsAfterTheCommitLeavesTheChangeSaved) {
    const fs::path store = folder() / "Test.store";
    FailingSqliteFileSystem fileSystem;
    auto container = openGuardedStore(store);
    ModelContext& context = container->mainContext();
    for (const char* key : {"kept", "changed", "deleted"}) {
        insert(context, key, static_cast<std::int64_t>(storedKeys(context).size()));
    }
    const auto entries = context.fetch<TestEntry>({ModelSortDescriptor::ascending(TestEntry::Field::position)});
    ASSERT_EQ(entries.size(), 3u);
    const auto added = std::make_shared<TestEntry>("added", 3);
    context.insert(added);
    entries[1]->setKey("renamed");
    context.deleteObject(entries[2]);

    fileSystem.failAt(FailingSqliteFileSystem::Call::folderSync, 1);
    ASSERT_NO_THROW(context.save());
    ASSERT_TRUE(fileSystem.hasFailed());
    EXPECT_FALSE(context.hasChanges());
    const std::optional<ModelStoreError> diskError = context.takeDiskErrorAfterSave();
    ASSERT_TRUE(diskError.has_value());
    EXPECT_EQ(diskError->sqliteCode(), SQLITE_IOERR_DIR_FSYNC);
    EXPECT_FALSE(context.takeDiskErrorAfterSave().has_value());
    const std::vector<std::string> saved = {"kept", "renamed", "added"};
    EXPECT_EQ(storedKeys(context), saved);
    EXPECT_EQ(keysOfCopy(store, folder() / "copy"), saved);
    EXPECT_EQ(besideTheStore(store), std::vector<std::string>());

    added->setPosition(4);
    entries[1]->setKey("again");
    context.save();
    EXPECT_FALSE(context.takeDiskErrorAfterSave().has_value());
    EXPECT_EQ(keysOfCopy(store, folder() / "copy"), (std::vector<std::string>{"kept", "again", "added"}));
}

// Another program (a tool that mirrors the folder) may remove the -journal while a save is under way. Its removal is
// the commit point, and SQLite's own then finds nothing, after every page is in the file and synced: the change is
// saved, and the save says so; the file alone holds it, nothing lies beside it.
TEST_F(ModelStoreFileSafetyTests, AJournalRemovedByAnotherProgramDuringTheSaveLeavesTheChangeSaved) {
    const fs::path store = folder() / "Test.store";
    FailingSqliteFileSystem fileSystem;
    auto container = openGuardedStore(store);
    ModelContext& context = container->mainContext();
    insert(context, "first", 0);
    fileSystem.failAt(FailingSqliteFileSystem::Call::removalTakenFirst, 1);
    ASSERT_NO_THROW(insert(context, "second", 1));
    ASSERT_TRUE(fileSystem.hasFailed());
    EXPECT_FALSE(context.hasChanges());
    EXPECT_FALSE(context.takeDiskErrorAfterSave().has_value());
    const std::vector<std::string> saved = {"first", "second"};
    EXPECT_EQ(storedKeys(context), saved);
    EXPECT_EQ(keysOfCopy(store, folder() / "copy"), saved);
    EXPECT_EQ(besideTheStore(store), std::vector<std::string>());
    insert(context, "third", 2);
    EXPECT_EQ(keysOfCopy(store, folder() / "copy").back(), "third");
}

// Another program holding the store (a write begun, or a read kept open) for longer than a save waits: the save fails
// within its bound, however long the other keeps the store, for that bound is how long the window stands still; once
// the other lets go, the same save works. The save runs in a process of its own, so that an unbounded wait fails the
// test instead of holding it up.
TEST_F(ModelStoreFileSafetyTests, ASaveBehindAnotherProgramsLockFailsWithinItsBoundAndWorksOnceItLetsGo) {
    const fs::path store = folder() / "Held.store";
    insert(openGuardedStore(store)->mainContext(), "first", 0);
    int position = 1;
    for (const char* held : {"BEGIN IMMEDIATE", "BEGIN; SELECT count(*) FROM TestEntry"}) {
        SCOPED_TRACE(held);
        const std::string key = "entry-" + std::to_string(position);
        const QStringList arguments = {QString::fromStdString(store.string()), QString::fromStdString(key),
                                       QString::number(position)};
        StoreHeldElsewhere holder(store, held);
        ASSERT_TRUE(holder.isHeld());
        QProcess save;
        bool ended = false;
        // The save waits the store's whole busy wait for the other to let go, and no longer.
        EXPECT_TRUE(waitsOutTheStoresBusyWait([&] {
            save.start(MORROWLEAF_GUARDED_STORE_PROGRAM, arguments);
            ended = save.waitForFinished(60000);
        }));
        if (!ended) {
            save.kill();
            save.waitForFinished(10000);
        }
        ASSERT_TRUE(ended) << "a save behind another program's lock still waited after a minute";
        const std::string said = save.readAllStandardOutput().toStdString();
        EXPECT_NE(said.find("Saving the store failed: A statement failed: database is locked"), std::string::npos)
            << said;

        holder.letGo();
        save.start(MORROWLEAF_GUARDED_STORE_PROGRAM, arguments);
        ASSERT_TRUE(save.waitForFinished(60000));
        EXPECT_EQ(save.readAllStandardOutput().toStdString().find("failed"), std::string::npos);
        EXPECT_EQ(storedKeys(store).back(), key);
        ++position;
    }
}

// A file-size limit ends a process at the write that meets it, unless the signal is ignored: the store ignores it, and
// the save fails as on a full disk, in a child process of its own.
TEST_F(ModelStoreFileSafetyTests, AFileSizeLimitFailsTheSaveAsAFullDisk) {
    const fs::path store = folder() / "Limited.store";
    openGuardedStore(store);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 256 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int status = 3;
        try {
            auto container = openGuardedStore(store);
            for (int index = 0; index < 1000; ++index) {
                container->mainContext().insert(
                    std::make_shared<TestEntry>("entry-" + std::to_string(index), index, std::string(1000, 'n')));
                container->mainContext().save();
            }
            status = 2;
        } catch (const ModelStoreError& error) {
            status = error.errorCase() == ModelStoreError::Case::storageFull ? 0 : 1;
            if (status != 0) {
                std::fprintf(stderr, "%s\n", error.message().c_str());
            }
        }
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another error, 2: no error";
    // Every save before the limit is in the store.
    EXPECT_FALSE(storedKeys(openGuardedStore(store)->mainContext()).empty());
}

} // namespace
