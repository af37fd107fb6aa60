#include "Platform/FileDescriptor.h"
#include "Platform/ModelStore.h"
#include "Platform/StoreFileNameLock.h"
#include "Platform/StoreFileNameRecord.h"
#include "Support/EventLoop.h"
#include "Support/FileBytes.h"
#include "Support/GuardedStore.h"
#include "Support/KilledWriter.h"
#include "Support/SqliteFile.h"

#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// What a copy that ended without closing the store left beside a name, and what a later opening does with it: the
// -wal that holds the file's changes is taken in wherever the file has gone, and no other is ever laid over it.

namespace StoreLeftChangesTests {

namespace fs = std::filesystem;
using GuardedStore::insert;
using GuardedStore::openingFailure;
using GuardedStore::startKilledAfterSaving;
using GuardedStore::storedKeys;
using GuardedStore::waitUntilKilled;

// The record on the store file at `path`.
StoreFileNameRecord::Reading recordOf(const fs::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return StoreFileNameRecord::read(file.get());
}

// The salts of the -wal at `log` (its header's), absent when it has none.
std::optional<StoreFileNameRecord::Log> logSalts(const fs::path& log) {
    const std::string bytes = fs::exists(log) ? readFileBytes(log) : std::string();
    if (bytes.size() < 32) {
        return std::nullopt;
    }
    const auto word = [&](std::size_t offset) {
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < 4; ++index) {
            value = value << 8 | static_cast<unsigned char>(bytes[offset + index]);
        }
        return value;
    };
    return StoreFileNameRecord::Log{word(16), word(20)};
}

// A copy of the file at `from` with its attributes, as `cp -a` makes one.
void copyWithAttributes(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    std::array<char, 4096> value{};
    const ssize_t size = ::getxattr(from.c_str(), "user.morrowleaf.openedAs", value.data(), value.size());
    if (size >= 0) {
        ASSERT_EQ(::setxattr(to.c_str(), "user.morrowleaf.openedAs", value.data(), static_cast<std::size_t>(size), 0),
                  0);
    }
}

class StoreLeftChangesTests : public testing::Test {
protected:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }

    QTemporaryDir m_folder;
};

// A copy killed while the store is open under one name leaves the changes it saved in the -wal beside that name. The
// file, reached through another name (a hard link, or moved away with or without a link left behind), opens with them:
// they are brought beside its new name and gone from the old one, and the first name, when it leads there again, opens
// with every change made since. What does not hold them (gone, emptied, cut before its first frame, another store's
// -wal) is left as it is and the file opens without them; what cannot be read stops the opening and is named.
TEST_F(StoreLeftChangesTests, WhatAKilledCopyLeftBesideAnotherNameIsBroughtInOrNamed) {
    enum class Outcome { broughtIn, goesOnWithout, refused };
    struct Case {
        const char* name;
        // How the second name comes to lead to the file.
        std::function<void(const fs::path& first, const fs::path& second)> reach;
        // What becomes of the -wal left beside the first name.
        std::function<void(const fs::path& log)> change;
        Outcome outcome;
        bool withoutRecords = false;
    };
    const auto hardLink = [](const fs::path& first, const fs::path& second) { fs::create_hard_link(first, second); };
    const auto moved = [](const fs::path& first, const fs::path& second) { fs::rename(first, second); };
    const auto movedWithALink = [](const fs::path& first, const fs::path& second) {
        fs::rename(first, second);
        fs::create_symlink(second, first);
    };
    const auto asLeft = [](const fs::path&) {};
    const Case cases[] = {
        {"as left, through a hard link", hardLink, asLeft, Outcome::broughtIn},
        {"as left, the file moved away", moved, asLeft, Outcome::broughtIn},
        {"as left, the file moved away with a link left", movedWithALink, asLeft, Outcome::broughtIn},
        {"removed", hardLink, [](const fs::path& log) { fs::remove(log); }, Outcome::goesOnWithout},
        {"emptied", moved, [](const fs::path& log) { fs::resize_file(log, 0); }, Outcome::goesOnWithout},
        // As a power cut leaves it when none of its frames reached the disk.
        {"cut to its header", moved, [](const fs::path& log) { fs::resize_file(log, 32); }, Outcome::goesOnWithout},
        {"another store's -wal in its place", moved,
         [](const fs::path& log) {
             const fs::path other = log.parent_path() / "Other.store";
             const pid_t child = startKilledAfterSaving(other, "other");
             ASSERT_NO_FATAL_FAILURE(waitUntilKilled(child));
             fs::rename(other.string() + "-wal", log);
         },
         Outcome::goesOnWithout},
        {"replaced by a FIFO", moved,
         [](const fs::path& log) {
             fs::remove(log);
             ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
         },
         Outcome::refused},
        {"on a file system without records", moved, asLeft, Outcome::goesOnWithout, true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const fs::path first = folder() / item.name / "a" / "Test.store";
        const fs::path second = folder() / item.name / "b" / "Test.store";
        const fs::path log = first.string() + "-wal";
        fs::create_directories(first.parent_path());
        fs::create_directories(second.parent_path());
        insert(GuardedStore::open(first)->mainContext(), "first", 1);
        StoreFileNameRecord::setUnsupportedForTesting(item.withoutRecords);
        const std::shared_ptr<void> supportedAgain(nullptr,
                                                   [](void*) { StoreFileNameRecord::setUnsupportedForTesting(false); });
        ASSERT_NO_FATAL_FAILURE(waitUntilKilled(startKilledAfterSaving(first, "killed")));
        item.reach(first, second);
        ASSERT_NO_FATAL_FAILURE(item.change(log));

        if (item.outcome == Outcome::refused) {
            const std::string storeBytes = readFileBytes(second);
            EXPECT_EQ(openingFailure(second),
                      "Opening the store at " + second.string() + " failed: its file was last open at " +
                          first.string() + " by a copy of Quillory that ended without closing it, and " +
                          log.string() +
                          ", which may hold the changes it saved then, cannot be read (it is a FIFO, not a regular "
                          "file). To take them in, make " +
                          log.string() + " a file Quillory can read and start again; to give them up, move " +
                          log.string() + " out of its folder. It was left as it is");
            EXPECT_FALSE(fs::exists(second.string() + "-wal"));
            EXPECT_FALSE(fs::exists(second.string() + "-shm"));
            EXPECT_TRUE(readFileBytes(second) == storeBytes);
            EXPECT_EQ(fs::status(log).type(), fs::file_type::fifo);
            // As the message says: moved away, they are given up.
            fs::remove(log);
            EXPECT_EQ(storedKeys(second), std::vector<std::string>{"first"});
            continue;
        }
        const std::string leftBytes = fs::exists(log) ? readFileBytes(log) : std::string();
        {
            const auto store = GuardedStore::open(second);
            EXPECT_EQ(storedKeys(store->mainContext()),
                      item.outcome == Outcome::broughtIn ? (std::vector<std::string>{"first", "killed"})
                                                         : std::vector<std::string>{"first"});
            insert(store->mainContext(), "second", 2);
        }
        if (item.outcome == Outcome::broughtIn) {
            EXPECT_FALSE(fs::exists(log)) << "what was brought in is still beside the first name";
        } else {
            EXPECT_TRUE((fs::exists(log) ? readFileBytes(log) : std::string()) == leftBytes);
        }
        EXPECT_EQ(integrityCheck(second), "ok");
        if (item.withoutRecords) {
            continue;
        }
        // The first name leads to the file again, as it was before or back from its move.
        if (!fs::exists(first)) {
            fs::remove(log);
            fs::rename(second, first);
        } else if (fs::is_symlink(first)) {
            fs::remove(first);
            fs::rename(second, first);
        }
        EXPECT_EQ(storedKeys(first), item.outcome == Outcome::broughtIn
                                         ? (std::vector<std::string>{"first", "second", "killed"})
                                         : (std::vector<std::string>{"first", "second"}));
    }
}

// Two openings under one name, in two processes: the first to close leaves the name recorded, since the other still
// has the store open under it. Killed once it has saved a change, the other leaves that change beside the name, and an
// opening under another name brings it in.
TEST_F(StoreLeftChangesTests, AChangeSavedWhileAnotherOpeningUnderTheNameHadClosedIsBroughtIn) {
    fs::create_directories(folder() / "a");
    fs::create_directories(folder() / "b");
    const fs::path first = folder() / "a" / "Test.store";
    const fs::path second = folder() / "b" / "Test.store";
    insert(GuardedStore::open(first)->mainContext(), "first", 1);
    fs::create_hard_link(first, second);

    int toParent[2] = {-1, -1};
    int toChild[2] = {-1, -1};
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    FileDescriptor fromChild(toParent[0]);
    FileDescriptor childsEnd(toParent[1]);
    FileDescriptor goAhead(toChild[1]);
    FileDescriptor childWaits(toChild[0]);
    const pid_t child = startKilledAfterSaving(first, "child", [&] {
        // The parent's ends: the child waits for the parent to close its own.
        fromChild.close();
        goAhead.close();
        char byte = 1;
        if (::write(childsEnd.get(), &byte, 1) != 1 || ::read(childWaits.get(), &byte, 1) < 0) {
            ::_exit(3);
        }
    });
    childsEnd.close();
    childWaits.close();
    char byte = 0;
    ASSERT_EQ(::read(fromChild.get(), &byte, 1), 1) << "the child did not open the store";
    EXPECT_EQ(storedKeys(first), std::vector<std::string>{"first"});
    goAhead.close();
    ASSERT_NO_FATAL_FAILURE(waitUntilKilled(child));

    EXPECT_EQ(storedKeys(second), (std::vector<std::string>{"first", "child"}));
    EXPECT_EQ(storedKeys(first), (std::vector<std::string>{"first", "child"}));
}

// A -wal with changes that the file's record does not name is never laid over the file: one left where the file was
// before it went away and came back, one left by a later copy beside a file put back from a backup taken earlier. The
// opening fails, naming it, and leaves the file and the -wal as they were; moved away, as the message says, the store
// opens with what its file holds. A -wal beside no file at all, or beside an empty one, is another file's: nothing is
// made there.
TEST_F(StoreLeftChangesTests, ALogTheFileDoesNotNameIsNeverLaidOverIt) {
    const fs::path store = folder() / "Test.store";
    const fs::path log = store.string() + "-wal";
    const fs::path aside = folder() / "aside";
    insert(GuardedStore::open(store)->mainContext(), "first", 1);
    const std::string unprovenEnd =
        " beside it holds changes saved by a copy of Quillory that ended without closing a store, and they cannot be "
        "told to belong to this store file as it is now (it may have been moved, copied or put back since); laid over "
        "it, they could undo or damage what it holds. To open the store with what its file holds, move " +
        log.string() + " out of that folder and start again; it keeps those changes. It was left as it is";
    const auto expectRefusedUntilMoved = [&](const std::vector<std::string>& heldByTheFile) {
        const std::string storeBytes = readFileBytes(store);
        const std::string logBytes = readFileBytes(log);
        EXPECT_EQ(openingFailure(store), "Opening the store at " + store.string() + " failed: " + log.string() +
                                             unprovenEnd);
        EXPECT_TRUE(readFileBytes(store) == storeBytes);
        EXPECT_TRUE(readFileBytes(log) == logBytes);
        fs::rename(log, aside);
        EXPECT_EQ(storedKeys(store), heldByTheFile);
    };

    // An old -wal back beside the file after the file took it in and went on.
    ASSERT_NO_FATAL_FAILURE(waitUntilKilled(startKilledAfterSaving(store, "killed")));
    const std::string stale = readFileBytes(log);
    insert(GuardedStore::open(store)->mainContext(), "later", 2);
    ASSERT_FALSE(fs::exists(log));
    writeFileBytes(log, stale);
    {
        SCOPED_TRACE("an old -wal back beside the file");
        expectRefusedUntilMoved({"first", "later", "killed"});
    }

    // The file put back from a copy with its attributes, taken before a later copy was killed.
    const fs::path backup = folder() / "backup";
    copyWithAttributes(store, backup);
    ASSERT_NO_FATAL_FAILURE(waitUntilKilled(startKilledAfterSaving(store, "newer", [] {}, 101)));
    fs::rename(backup, store);
    {
        SCOPED_TRACE("the file put back from a backup");
        expectRefusedUntilMoved({"first", "later", "killed"});
    }

    // The file gone, or emptied, with such a -wal beside its name.
    fs::rename(aside, log);
    const fs::path away = folder() / "away.store";
    fs::rename(store, away);
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty file" : "no file");
        if (empty) {
            writeFileBytes(store, "");
        }
        EXPECT_EQ(openingFailure(store),
                  "Opening the store at " + store.string() + " failed: " +
                      (empty ? "the file there is empty" : "there is no store file there") + ", but " + log.string() +
                      " beside its name holds changes saved by a copy of Quillory that ended without closing its "
                      "store; they belong to that store file, wherever it is now. Put it back at " +
                      store.string() + " (or start Quillory with it where it is) to take them in, or move " +
                      log.string() + " out of that folder to start a new store here. It was left as it is");
        EXPECT_EQ(fs::exists(store), empty);
        EXPECT_FALSE(fs::exists(store.string() + "-shm"));
    }
    // Made empty just as SQLite opens it, after that look: the file's lock judges it so too.
    StoreFileNameLock lock;
    EXPECT_EQ(lock.take(store.string()), StoreFileNameLock::State::unprovenLog);
}

// The record names each -wal before SQLite writes its first byte, so that a copy killed at any moment leaves a -wal
// its record names; a copy of the folder made meanwhile (its files and their attributes) opens with the changes.
TEST_F(StoreLeftChangesTests, TheRecordNamesEachLogBeforeItIsWritten) {
    const fs::path store = folder() / "Test.store";
    const fs::path log = store.string() + "-wal";
    auto container = GuardedStore::open(store);
    std::int64_t position = 0;
    for (const char* key : {"one", "two"}) {
        SCOPED_TRACE(key);
        insert(container->mainContext(), key, ++position);
        const std::optional<StoreFileNameRecord::Name> name = recordOf(store).name;
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->path, fs::canonical(store).string());
        EXPECT_EQ(name->log, logSalts(log));
        // Merged and emptied: the next change starts a -wal afresh.
        runSql(store, "PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_EQ(fs::file_size(log), 0u);
    }
    insert(container->mainContext(), "three", 3);
    const fs::path copy = folder() / "copy";
    fs::create_directories(copy);
    copyWithAttributes(store, copy / "Test.store");
    fs::copy_file(log, copy / "Test.store-wal");
    container.reset();
    EXPECT_EQ(storedKeys(copy / "Test.store"), (std::vector<std::string>{"one", "two", "three"}));
}

// A moment after a change, the store file by itself holds it and the -wal is empty: a copy or a move of the file alone
// takes every change, and a copy killed then leaves nothing beside its name.
TEST_F(StoreLeftChangesTests, EachChangeReachesTheStoreFileItselfAMomentLater) {
    const fs::path store = folder() / "Test.store";
    auto container = GuardedStore::open(store);
    ASSERT_NE(container->logMerge(), nullptr);
    std::int64_t position = 0;
    for (const char* key : {"first", "second"}) {
        SCOPED_TRACE(key);
        insert(container->mainContext(), key, ++position);
        ASSERT_TRUE(runEventLoopUntil([&] { return container->logMerge()->isSettled(); }));
        EXPECT_EQ(fs::file_size(store.string() + "-wal"), 0u);
        const fs::path alone = folder() / (std::string(key) + ".store");
        fs::copy_file(store, alone);
        EXPECT_NE(readFileBytes(alone).find(key), std::string::npos);
    }
}

// While another connection reads, the -wal cannot be emptied: saves go on, and the merge comes once it has ended.
TEST_F(StoreLeftChangesTests, AMergeWaitsForNoSaveAndEndsOnceNothingReads) {
    const fs::path store = folder() / "Test.store";
    auto container = GuardedStore::open(store);
    insert(container->mainContext(), "first", 1);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM TestEntry", nullptr, nullptr, nullptr), SQLITE_OK);
    insert(container->mainContext(), "second", 2);
    insert(container->mainContext(), "third", 3);
    EXPECT_GT(fs::file_size(store.string() + "-wal"), 0u);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    ASSERT_TRUE(runEventLoopUntil([&] { return container->logMerge()->isSettled(); }));
    EXPECT_EQ(fs::file_size(store.string() + "-wal"), 0u);
    const fs::path alone = folder() / "alone.store";
    fs::copy_file(store, alone);
    EXPECT_NE(readFileBytes(alone).find("third"), std::string::npos);
}

} // namespace StoreLeftChangesTests
