#include "ModelStoreTestModels.h"
#include "Platform/FileContents.h"
#include "Platform/FileDestination.h"
#include "Platform/ModelStore.h"
#include "Platform/Uuid.h"
#include "Support/SqliteFile.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Why saving over `path` is refused, which leaves what lies there as it was; a failed test when it is written.
std::string refusalOfSaving(const fs::path& path) {
    const bool existed = fs::exists(path);
    const std::string before = existed ? contents(path) : std::string();
    try {
        FileContents::replace(path, "image");
        ADD_FAILURE() << "written";
        return {};
    } catch (const FileContentsError& error) {
        EXPECT_EQ(fs::exists(path), existed);
        EXPECT_TRUE(!existed || contents(path) == before);
        return error.reason();
    }
}

// Only a regular file of bounded size is read; anything else is refused without waiting on it or reading it whole.
TEST(FileContentsTests, ReadsOnlyARegularFileOfBoundedSize) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    std::ofstream(base / "small") << "small";
    std::ofstream(base / "large") << std::string(2000, 'x');
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);
    fs::create_symlink(base / "small", base / "link");
    struct Case {
        fs::path path;
        bool readable;
    };
    for (const Case& item :
         {Case{base / "small", true}, Case{base / "link", true}, Case{base / "large", false},
          Case{base / "fifo", false}, Case{"/dev/zero", false}, Case{base, false}, Case{base / "missing", false}}) {
        SCOPED_TRACE(item.path.string());
        if (item.readable) {
            EXPECT_EQ(FileContents::read(item.path, 1000), "small");
        } else {
            EXPECT_THROW(FileContents::read(item.path, 1000), FileContentsError);
        }
    }
}

// The name is replaced, never written through: a link planted under it goes, and its target, existing or not, is left
// alone; a folder under the name or a missing folder fails and leaves nothing behind.
TEST(FileContentsTests, ReplacesTheNameAndNeverWritesThroughALink) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    fs::create_directories(base / "outside");
    fs::create_directories(base / "output");
    std::ofstream(base / "outside" / "target") << "outside";
    fs::create_symlink(base / "outside" / "target", base / "output" / "planted");
    fs::create_symlink(base / "outside" / "nothing", base / "output" / "dangling");
    fs::create_directories(base / "output" / "folder");
    std::ofstream(base / "output" / "plain") << "old";

    for (const char* name : {"planted", "dangling", "plain", "new"}) {
        SCOPED_TRACE(name);
        FileContents::replace(base / "output" / name, "written");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(base / "output" / name)));
        EXPECT_EQ(contents(base / "output" / name), "written");
    }
    EXPECT_EQ(contents(base / "outside" / "target"), "outside");
    EXPECT_FALSE(fs::exists(base / "outside" / "nothing"));
    EXPECT_THROW(FileContents::replace(base / "output" / "folder", "written"), FileContentsError);
    EXPECT_THROW(FileContents::replace(base / "missing" / "file", "written"), FileContentsError);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base / "output")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"dangling", "folder", "new", "plain", "planted"}));
}

// A file of a store that is open is never replaced: by its name in the store's folder (whatever path leads there, and
// whether or not SQLite has made it yet) or as the file itself under another name. Other names in the folder are
// written, and once the store is closed its names are free again.
TEST(FileContentsTests, NeverReplacesAFileOfAnOpenStore) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    const fs::path store = base / "Store" / "Notes.store";
    fs::create_directories(store.parent_path());
    fs::create_directory_symlink(store.parent_path(), base / "Linked");
    auto container = std::make_unique<ModelContainer>(ModelSchema({1, 0, 0}, {&TestEntry::modelClass()}),
                                                      ModelConfiguration::onDisk("Notes", store));
    container->mainContext().insert(std::make_shared<TestEntry>("kept", 1));
    container->mainContext().save();
    fs::create_hard_link(store, base / "alias");
    fs::create_symlink(store, base / "pointer");
    fs::create_symlink(store.string() + "-journal", base / "dangling");
    // The kernel takes "Up/lnk/.." to the folder above the link's target, the store's folder's parent.
    fs::create_directories(base / "Up");
    fs::create_directories(base / "Sibling");
    fs::create_directory_symlink(base / "Sibling", base / "Up" / "lnk");

    struct Case {
        const char* name;
        fs::path path;
    };
    for (const Case& item : {
             Case{"the store", store},
             Case{"an earlier version's log", store.string() + "-wal"},
             Case{"its log's index", store.string() + "-shm"},
             Case{"its journal, not made yet", store.string() + "-journal"},
             Case{"its log through a linked folder", base / "Linked" / "Notes.store-wal"},
             Case{"the store through a relative path", fs::relative(store)},
             Case{"a hard link to the store", base / "alias"},
             Case{"a link to the store", base / "pointer"},
             Case{"its log through link/..", base / "Up" / "lnk" / ".." / "Store" / "Notes.store-wal"},
         }) {
        SCOPED_TRACE(item.name);
        const std::string reason = refusalOfSaving(item.path);
        EXPECT_NE(reason.find("it is a file of the open store"), std::string::npos) << reason;
    }
    EXPECT_EQ(container->mainContext().fetch<TestEntry>().size(), 1u);

    // A link to the journal's name, where no journal lies between two saves, is replaced itself: nothing is made there.
    FileContents::replace(base / "dangling", "image");
    EXPECT_EQ(contents(base / "dangling"), "image");
    EXPECT_FALSE(fs::exists(store.string() + "-journal"));
    FileContents::replace(store.parent_path() / "Notes.store.png", "image");
    EXPECT_EQ(contents(store.parent_path() / "Notes.store.png"), "image");
    // The store's names are its own only in its folder: elsewhere they are written like any other.
    fs::create_directories(base / "Elsewhere");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const fs::path elsewhere = base / "Elsewhere" / (std::string("Notes.store") + suffix);
        SCOPED_TRACE(elsewhere.string());
        EXPECT_NO_THROW(FileContents::replace(elsewhere, "image"));
        EXPECT_EQ(contents(elsewhere), "image");
    }
    // Moved to another name while open, the store is still known by the file itself.
    fs::rename(store, base / "moved.png");
    EXPECT_THROW(FileContents::replace(base / "moved.png", "image"), FileContentsError);
    fs::rename(base / "moved.png", store);
    // Closed, it is no open store any more, but still an SQLite database beside its journal's name.
    container.reset();
    const std::optional<FileDestination::Refusal> closed = FileDestination::refusal(store.string() + "-journal");
    ASSERT_TRUE(closed.has_value());
    EXPECT_FALSE(closed->isOpenStoreFile);
    EXPECT_EQ(closed->reason, "it is named as the -journal file of the SQLite database Notes.store beside it");
    // Drawn inside a sentence, the database's name is set apart in its own direction.
    EXPECT_EQ(closed->drawnReason,
              "it is named as the -journal file of the SQLite database \u2068Notes.store\u2069 beside it");
}

// An SQLite database is never replaced, whichever process holds it, nor a name SQLite gives its journals beside it: a
// plain SQLite connection holds one open here, as another program would. Judged by what the files are: an ordinary file
// with such a name, a journal's name beside no database or beside a FIFO (never waited on), and a text that only
// begins like SQLite's header are written as ever.
TEST(FileContentsTests, NeverReplacesAnSQLiteDatabaseOrItsJournalsWhoeverHoldsThem) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    const fs::path database = base / "notes.db";
    HeldDatabase holder(database, true);
    ASSERT_TRUE(fs::exists(database.string() + "-wal"));
    ASSERT_TRUE(fs::exists(database.string() + "-shm"));
    fs::create_symlink(database, base / "linked.png");
    fs::create_directories(base / "Elsewhere");
    std::ofstream(base / "plain") << "plain";
    std::ofstream(base / "look-alike.db") << "SQLite format 3 is a file format";
    ASSERT_EQ(::mkfifo((base / "fifo").c_str(), 0600), 0);

    struct Case {
        fs::path path;
        // Empty when it is written.
        std::string refusal;
    };
    const Case cases[] = {
        {database, "it is an SQLite database"},
        {database.string() + "-wal", "it is named as the -wal file of the SQLite database notes.db beside it"},
        {database.string() + "-shm", "it is named as the -shm file of the SQLite database notes.db beside it"},
        {database.string() + "-journal", "it is named as the -journal file of the SQLite database notes.db beside it"},
        {base / "linked.png", "it is an SQLite database"},
        {base / "plain-wal", ""},
        {base / "look-alike.db", ""},
        {base / "fifo-journal", ""},
        {base / "Elsewhere" / "notes.db-wal", ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path.string());
        struct stat before {};
        const bool existed = ::lstat(item.path.c_str(), &before) == 0;
        if (item.refusal.empty()) {
            EXPECT_NO_THROW(FileContents::replace(item.path, "image"));
            EXPECT_EQ(contents(item.path), "image");
            continue;
        }
        try {
            FileContents::replace(item.path, "image");
            ADD_FAILURE() << "written";
        } catch (const FileContentsError& error) {
            EXPECT_EQ(error.reason(), item.refusal);
        }
        struct stat after {};
        EXPECT_EQ(::lstat(item.path.c_str(), &after) == 0, existed);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
    holder.close();
    EXPECT_EQ(heldDatabaseContents(database), "3 rows, ok");
}

// A file system that ignores case (FAT through FUSE) takes "NOTES.DB-JOURNAL" for "notes.db-journal": the journals'
// names are judged without regard to case, and the database's name is looked up as the file system looks it up (here,
// where case counts, a database whose name is in capitals too stands for it). A log or a rollback journal is known by
// what it holds, whatever its name and whether or not its database lies beside it: a copy of each under an unrelated
// name, and a -wal whose database was renamed away while its program held it.
TEST(FileContentsTests, NeverReplacesAJournalByAnotherSpellingOrByWhatItHolds) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    fs::create_directories(base / "Elsewhere");
    HeldDatabase capitals(base / "NOTES.DB", false);
    HeldDatabase renamed(base / "held.db", true);
    fs::rename(base / "held.db", base / "away.db");
    // A rollback journal as a transaction leaves it while it runs (no sync, so that its header is written at once).
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((base / "rollback.db").c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF; CREATE TABLE notes (text TEXT); "
                           "INSERT INTO notes VALUES ('kept'); BEGIN; INSERT INTO notes VALUES ('pending')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    fs::copy_file(base / "rollback.db-journal", base / "Elsewhere" / "journal.png");
    fs::copy_file(base / "held.db-wal", base / "Elsewhere" / "log.png");
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);

    struct Case {
        fs::path path;
        std::string refusal;
    };
    const Case cases[] = {
        {base / "NOTES.DB-JOURNAL", "it is named as the -journal file of the SQLite database NOTES.DB beside it"},
        {base / "NOTES.DB-Wal", "it is named as the -wal file of the SQLite database NOTES.DB beside it"},
        // Folded as Linux folds names on a folder that ignores case: the long s is an s.
        {base / "NOTES.DB-\u017FHM", "it is named as the -shm file of the SQLite database NOTES.DB beside it"},
        {base / "Elsewhere" / "journal.png", "it is the rollback journal of an SQLite database"},
        {base / "Elsewhere" / "log.png", "it is the write-ahead log of an SQLite database"},
        {base / "held.db-wal", "it is the write-ahead log of an SQLite database"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.path.string());
        EXPECT_EQ(refusalOfSaving(item.path), item.refusal);
    }
    // A name like a journal's beside no database, and one that only ends like one, are written as ever.
    for (const fs::path& path : {base / "PLAIN-JOURNAL", base / "NOTES.DB-JOURNALS"}) {
        SCOPED_TRACE(path.string());
        EXPECT_NO_THROW(FileContents::replace(path, "image"));
    }
    fs::rename(base / "away.db", base / "held.db");
    renamed.close();
    EXPECT_EQ(heldDatabaseContents(base / "held.db"), "3 rows, ok");
}

// A link into /proc, to what a process has open by its descriptor, is never replaced (and never written through): the
// link stays, and so does what the descriptor has open, whether the link points there itself, through /dev/stdout or
// /dev/fd, or through another link; so is the descriptor's own link.
TEST(FileContentsTests, NeverReplacesALinkIntoProc) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    std::ofstream(base / "opened") << "opened";
    const int opened = ::open((base / "opened").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    const std::string descriptor = std::to_string(opened);
    fs::create_symlink("/proc/self/fd/" + descriptor, base / "self.png");
    fs::create_symlink("/proc/" + std::to_string(::getpid()) + "/fd/" + descriptor, base / "process.png");
    fs::create_symlink("/dev/fd/" + descriptor, base / "dev-fd.png");
    fs::create_symlink("/dev/stdout", base / "stdout.png");
    fs::create_symlink("self.png", base / "chained.png");

    for (const fs::path& path : {base / "self.png", base / "process.png", base / "dev-fd.png", base / "stdout.png",
                                 base / "chained.png", fs::path("/proc/self/fd/" + descriptor)}) {
        SCOPED_TRACE(path.string());
        const std::optional<std::string> target =
            fs::is_symlink(path) ? std::optional(fs::read_symlink(path).string()) : std::nullopt;
        try {
            FileContents::replace(path, "image");
            ADD_FAILURE() << "written";
        } catch (const FileContentsError& error) {
            EXPECT_EQ(error.reason(), "it is a link to a process's open file under /proc");
        }
        ASSERT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(fs::read_symlink(path).string(), target);
    }
    EXPECT_EQ(contents(base / "opened"), "opened");
    ::close(opened);
}

// A killed write leaves its temporary name; the next write to the folder removes it, but not a name a live write holds
// (its file locked), nor one that holds an SQLite database, nor a name of anything else.
TEST(FileContentsTests, TheNextWriteRemovesTemporaryNamesOfKilledWrites) {
    QTemporaryDir folder;
    const fs::path base = folder.path().toStdString();
    const std::string uuid = Uuid::random().uuidString();
    std::string lowerCase = uuid;
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(), [](char character) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    });
    const std::vector<std::string> stale = {".report.json." + uuid + ".tmp",
                                            ".2026-09_0a1b2c3d.png." + Uuid::random().uuidString() + ".tmp"};
    const std::string live = ".month.png." + Uuid::random().uuidString() + ".tmp";
    std::vector<std::string> others = {".notes." + lowerCase + ".tmp", ".notes.tmp", "notes." + uuid + ".tmp",
                                       ".." + uuid + ".tmp"};
    for (const std::string& name : stale) {
        std::ofstream(base / name) << "part";
    }
    for (const std::string& name : others) {
        std::ofstream(base / name) << "other";
    }
    // What a destination held for the moment of its judgement, left by a write killed then: an SQLite database stays.
    const std::string database = ".notes.db." + Uuid::random().uuidString() + ".tmp";
    { const HeldDatabase made(base / database, false); }
    others.push_back(database);
    // And a log, known by what it holds.
    const std::string log = ".notes.db-wal." + Uuid::random().uuidString() + ".tmp";
    {
        const HeldDatabase held(base / "held.db", true);
        fs::copy_file(base / "held.db-wal", base / log);
    }
    others.push_back(log);
    others.push_back("held.db");
    std::ofstream(base / live) << "part";
    const int held = ::open((base / live).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    FileContents::replace(base / "report.json", "report");
    ::close(held);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(base)) {
        names.push_back(entry.path().filename().string());
    }
    std::vector<std::string> expected = others;
    expected.push_back(live);
    expected.push_back("report.json");
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

} // namespace
