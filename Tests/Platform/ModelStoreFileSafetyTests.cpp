#include "ModelStoreTestModels.h"
#include "Platform/FileDescriptor.h"
#include "Platform/ModelStore.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/FileBytes.h"
#include "Support/GuardedStore.h"
#include "Support/KilledWriter.h"
#include "Support/SqliteFile.h"

#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// What the store does when its file is not what it opened, not its own, or cannot be written as asked.

namespace {

namespace fs = std::filesystem;

using GuardedStore::insert;
using GuardedStore::storedKeys;
const auto openGuardedStore = GuardedStore::open;

// The store's file and its -wal as a crash would leave them, read afresh elsewhere through SQLite's own file system:
// what the store durably holds.
std::vector<std::string> keysAfterCrash(const fs::path& store, const fs::path& elsewhere) {
    fs::create_directories(elsewhere);
    const fs::path copy = elsewhere / "Copy.store";
    fs::copy_file(store, copy, fs::copy_options::overwrite_existing);
    fs::remove(copy.string() + "-wal");
    fs::remove(copy.string() + "-shm");
    if (fs::exists(store.string() + "-wal")) {
        fs::copy_file(store.string() + "-wal", copy.string() + "-wal");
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

class ModelStoreFileSafetyTests : public testing::Test {
protected:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }

    QTemporaryDir m_folder;
};

// SQLite keeps writing to a file that was deleted or replaced under its name, and every such change would be lost: the
// store refuses each later change, and writes nothing to the old file nor to what is at the path now.
TEST_F(ModelStoreFileSafetyTests, AFileDeletedOrReplacedWhileOpenTakesNoMoreChanges) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& store, const fs::path& aside)> fault;
    };
    const Case cases[] = {
        {"deleted",
         [](const fs::path& store, const fs::path&) {
             fs::remove(store);
             fs::remove(store.string() + "-wal");
             fs::remove(store.string() + "-shm");
         }},
        {"moved away", [](const fs::path& store, const fs::path& aside) { fs::rename(store, aside); }},
        {"replaced by another file",
         [](const fs::path& store, const fs::path& aside) {
             writeFileBytes(aside, "another file");
             fs::rename(aside, store);
         }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const fs::path store = folder() / item.name / "Test.store";
        const fs::path aside = folder() / item.name / "Aside";
        fs::create_directories(store.parent_path());
        auto container = openGuardedStore(store);
        ModelContext& context = container->mainContext();
        insert(context, "before", 1);

        item.fault(store, aside);
        const std::string atPath = fs::exists(store) ? readFileBytes(store) : std::string();
        const std::string log = fs::exists(store.string() + "-wal") ? readFileBytes(store.string() + "-wal") : "";
        for (const char* key : {"after", "again"}) {
            context.insert(std::make_shared<TestEntry>(key, 2));
            try {
                context.save();
                ADD_FAILURE() << key << " was saved";
            } catch (const ModelStoreError& error) {
                EXPECT_EQ(error.errorCase(), ModelStoreError::Case::storeMoved) << error.message();
            }
            EXPECT_FALSE(context.hasChanges());
        }
        container.reset();
        EXPECT_TRUE((fs::exists(store) ? readFileBytes(store) : std::string()) == atPath);
        EXPECT_TRUE((fs::exists(store.string() + "-wal") ? readFileBytes(store.string() + "-wal") : "") == log);
    }
}

// A store file with a second name in another folder (a hard link): SQLite keeps a -wal and -shm beside each name, and
// two openings through two names would each commit into their own log. While the file is open under one name, opening
// it under the other fails and makes nothing beside that name; under the same name, and through a link to it, it opens
// as ever, in this process as in another, and every change is in one log; once closed, it opens under the other.
TEST_F(ModelStoreFileSafetyTests, AStoreWithTwoNamesIsOpenUnderOneOfThemAtATime) {
    fs::create_directories(folder() / "a");
    fs::create_directories(folder() / "b");
    const fs::path first = folder() / "a" / "Test.store";
    const fs::path second = folder() / "b" / "Test.store";
    auto store = openGuardedStore(first);
    insert(store->mainContext(), "first", 1);
    fs::create_hard_link(first, second);
    fs::create_symlink(first, folder() / "linked.store");

    try {
        openGuardedStore(second);
        ADD_FAILURE() << "opened under its second name";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.errorCase(), ModelStoreError::Case::cannotOpen);
        EXPECT_EQ(error.message().find("Opening the store at " + second.string() +
                                       " failed: its file is open under another name"),
                  0u)
            << error.message();
    }
    EXPECT_FALSE(fs::exists(second.string() + "-wal"));
    EXPECT_FALSE(fs::exists(second.string() + "-shm"));
    {
        const auto again = openGuardedStore(first);
        const auto linked = openGuardedStore(folder() / "linked.store");
        insert(linked->mainContext(), "linked", 2);
        EXPECT_EQ(storedKeys(again->mainContext()), (std::vector<std::string>{"first", "linked"}));
    }
    insert(store->mainContext(), "last", 3);
    store.reset();

    const auto later = openGuardedStore(second);
    EXPECT_EQ(storedKeys(later->mainContext()), (std::vector<std::string>{"first", "linked", "last"}));
}

// Before anything may write to a file, it is identified on a connection that writes nothing: a refused file keeps its
// bytes, its -wal and its -shm, even when a -wal left beside it would make it read as damaged.
TEST_F(ModelStoreFileSafetyTests, ARefusedFileAndItsLogStayByteForByte) {
    // A store's -wal and -shm as a killed program leaves them: copied while it is open with a change not yet merged.
    const fs::path ours = folder() / "Ours.store";
    const fs::path leftovers = folder() / "Leftovers";
    fs::create_directories(leftovers);
    {
        auto container = openGuardedStore(ours);
        for (int index = 0; index < 300; ++index) {
            container->mainContext().insert(
                std::make_shared<TestEntry>("entry-" + std::to_string(index), index, std::string(100, 'n')));
        }
        container->mainContext().save();
    }
    {
        auto container = openGuardedStore(ours);
        insert(container->mainContext(), "last", 300);
        fs::copy_file(ours, leftovers / "store");
        fs::copy_file(ours.string() + "-wal", leftovers / "wal");
        fs::copy_file(ours.string() + "-shm", leftovers / "shm");
    }
    // A page of the file that the -wal has no newer copy of: damage there is read.
    const std::string log = readFileBytes(leftovers / "wal");
    std::set<std::uint32_t> logged;
    for (std::size_t frame = 32; frame + 24 <= log.size(); frame += 24 + 4096) {
        const auto* header = reinterpret_cast<const unsigned char*>(log.data() + frame);
        logged.insert(std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 | std::uint32_t{header[2]} << 8 |
                      header[3]);
    }
    std::size_t damagedPage = 5;
    while (logged.contains(static_cast<std::uint32_t>(damagedPage))) {
        ++damagedPage;
    }
    const auto damage = [damagedPage](std::string& bytes) {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>((damagedPage - 1) * 4096),
                  bytes.begin() + static_cast<std::ptrdiff_t>(damagedPage * 4096), '\xA5');
    };
    const fs::path notes = folder() / "Notes.sqlite";
    runSql(notes, "PRAGMA page_size = 4096; CREATE TABLE note (body TEXT); INSERT INTO note VALUES ('buy milk')");

    struct Case {
        const char* name;
        fs::path file;
        bool withIndex;
        std::function<void(std::string& bytes)> change;
    };
    const Case cases[] = {
        {"another program's database beside the store's -wal and -shm", notes, true, nullptr},
        {"another program's database beside the store's -wal", notes, false, nullptr},
        {"the store damaged, with its -wal and -shm", leftovers / "store", true, damage},
        {"the store damaged, with its -wal", leftovers / "store", false, damage},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const fs::path path = folder() / "Refused.store";
        std::string bytes = readFileBytes(item.file);
        if (item.change) {
            item.change(bytes);
        }
        writeFileBytes(path, bytes);
        fs::copy_file(leftovers / "wal", path.string() + "-wal", fs::copy_options::overwrite_existing);
        if (item.withIndex) {
            fs::copy_file(leftovers / "shm", path.string() + "-shm", fs::copy_options::overwrite_existing);
        }
        const std::string file = readFileBytes(path);
        const std::string logBytes = readFileBytes(path.string() + "-wal");
        const std::string index = item.withIndex ? readFileBytes(path.string() + "-shm") : std::string();

        EXPECT_THROW(openGuardedStore(path), ModelStoreError);
        EXPECT_TRUE(readFileBytes(path) == file);
        EXPECT_TRUE(readFileBytes(path.string() + "-wal") == logBytes);
        EXPECT_EQ(fs::exists(path.string() + "-shm"), item.withIndex);
        if (item.withIndex) {
            EXPECT_TRUE(readFileBytes(path.string() + "-shm") == index);
        }
        fs::remove(path);
        fs::remove(path.string() + "-wal");
        fs::remove(path.string() + "-shm");
    }

    // The store itself, with the same leftovers, opens with every change the -wal holds; with or without its index, and
    // without the last change when the -wal was cut inside it.
    struct Restored {
        const char* name;
        bool withIndex;
        std::size_t cut;
        std::size_t keyCount;
    };
    for (const Restored& item : {Restored{"with its index", true, 0, 301}, Restored{"without an index", false, 0, 301},
                                 Restored{"cut inside the last change", false, 2048, 300}}) {
        SCOPED_TRACE(item.name);
        const fs::path restored = folder() / (std::string("Restored ") + item.name + ".store");
        fs::copy_file(leftovers / "store", restored);
        std::string logBytes = readFileBytes(leftovers / "wal");
        logBytes.resize(logBytes.size() - item.cut);
        writeFileBytes(restored.string() + "-wal", logBytes);
        if (item.withIndex) {
            fs::copy_file(leftovers / "shm", restored.string() + "-shm");
        }
        EXPECT_EQ(storedKeys(openGuardedStore(restored)->mainContext()).size(), item.keyCount);
    }
}

// A commit that reports failure may or may not have reached the file. Whatever the store reads after the failure is
// what the file durably holds: what a crash at that moment would leave.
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
                EXPECT_EQ(storedKeys(context), keysAfterCrash(store, folder() / "crash")) << "after change " << index;
            }
            EXPECT_TRUE(fileSystem.hasFailed());
            EXPECT_EQ(failed, fileSystem.hasFailed());
        }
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
