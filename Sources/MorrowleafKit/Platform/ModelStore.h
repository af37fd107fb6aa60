#pragma once

#include "Platform/FileDescriptor.h"
#include "Platform/ModelContext.h"
#include "Platform/ModelObject.h"
#include "Platform/ModelStoreError.h"
#include "Platform/OpenStoreFiles.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The model store: model classes kept in one SQLite file (or in memory), read and changed through the
// main context of a container.
//
// Declaring a model class (one table; every field a column, each table with its own integer key):
//
//     // Note.h
//     class Note final : public ModelObject {
//     public:
//         struct Field {
//             static constexpr ModelField<std::string> key{0, "key", ModelAttribute::unique};
//             static constexpr ModelField<std::int64_t> rank{1, "rank"};
//             static constexpr ModelField<std::optional<std::string>> comment{2, "comment"};
//         };
//         static const ModelClass& modelClass();
//
//         Note(std::string key, std::int64_t rank) : ModelObject(modelClass()) {
//             setValue(Field::key, std::move(key));
//             setValue(Field::rank, rank);
//         }
//         std::string key() const { return value(Field::key); }
//         std::int64_t rank() const { return value(Field::rank); }
//         void setRank(std::int64_t rank) { setValue(Field::rank, rank); }
//
//     private:
//         friend class ::ModelClass;
//         Note() : ModelObject(modelClass()) {}
//     };
//
//     // Note.cpp
//     const ModelClass& Note::modelClass() {
//         static const ModelClass description =
//             ModelClass::make<Note>("Note", Field::key, Field::rank, Field::comment);
//         return description;
//     }
//
// Using it:
//
//     ModelContainer container(ModelSchema({1, 0, 0}, {&Note::modelClass()}),
//                              ModelConfiguration::onDisk("Notes", folder / "Notes.store"));
//     ModelContext& context = container.mainContext();
//     context.insert(std::make_shared<Note>("first", 1));
//     context.save();                                    // one transaction
//     auto notes = context.fetch<Note>({ModelSortDescriptor::descending(Note::Field::rank)});
//     notes.front()->setRank(5);                         // a pending change, no SQL yet
//     context.rollback();                                // rank is 1 again
//
// Every failure is a ModelStoreError. Everything here is confined to the thread that opened the
// container (the main thread).

// The version of a schema, as in "1.0.0".
struct ModelSchemaVersion {
    int majorNumber = 1;
    int minorNumber = 0;
    int patchNumber = 0;

    std::string text() const;
    // The number recorded in the store file (SQLite's user_version): major × 1,000,000 + minor × 1,000 + patch.
    std::int64_t storedValue() const;

    auto operator<=>(const ModelSchemaVersion&) const = default;
};

// The model classes of a store, their version and the program's mark on its files. There is no migration
// between versions: a store written by a newer version is refused, and missing tables are created.
//
// With an application identifier (SQLite's application_id, not 0), a file is taken as a store only when it
// carries that identifier, or when it is a store without it: identifier 0, the schema's stored version or none (0, as
// a store read back from its dump has it) and exactly the schema's tables (SQLite's own and the store's own aside);
// such a store is stamped, and given its version, on opening. Any other non-empty database is refused untouched.
class ModelSchema {
public:
    ModelSchema(ModelSchemaVersion version, std::vector<const ModelClass*> classes,
                std::int32_t applicationIdentifier = 0);

    const ModelSchemaVersion& version() const { return m_version; }
    const std::vector<const ModelClass*>& classes() const { return m_classes; }
    std::int32_t applicationIdentifier() const { return m_applicationIdentifier; }

private:
    ModelSchemaVersion m_version;
    std::vector<const ModelClass*> m_classes;
    std::int32_t m_applicationIdentifier = 0;
};

// Where a store lives: a named file, or memory only (nothing reaches the disk).
class ModelConfiguration {
public:
    static ModelConfiguration onDisk(std::string name, std::filesystem::path location);
    static ModelConfiguration inMemory(std::string name);

    const std::string& name() const { return m_name; }
    // The store file; absent for a store in memory.
    const std::optional<std::filesystem::path>& location() const { return m_location; }
    bool isStoredInMemoryOnly() const { return !m_location.has_value(); }

private:
    ModelConfiguration(std::string name, std::optional<std::filesystem::path> location)
        : m_name(std::move(name)), m_location(std::move(location)) {}

    std::string m_name;
    std::optional<std::filesystem::path> m_location;
};

// An opened store and its main context.
//
// Opening a file reads it whole before anything is written: a file that is not a SQLite database or whose
// content is damaged fails with `notADatabase` or `damaged`, and another program's database (see ModelSchema)
// with `foreignDatabase`, each naming the file and leaving it as it was; a missing or empty (zero-byte) file becomes an
// empty store. The folder must exist. A folder, device, FIFO or socket in the file's place is refused (`cannotOpen`,
// naming it and what it is), and so is one in the place of its -journal (or of an earlier version's -wal or -shm):
// SQLite opens each of them only as a regular file, judged as it is opened, so that nothing else put there even while
// the store is being opened is waited on or opened. A store written by a newer schema version fails with
// `newerSchema`; tables missing from the file are created.
//
// On disk the store keeps every committed change in its one file: a rollback journal (journal_mode=DELETE) lies beside
// it only while a transaction writes, and synchronous=EXTRA syncs the file, the journal and the journal's removal, so
// that a save that returns is in the file, across a kill or a power cut, and a copy of the file alone holds it. A kill
// in the middle of a save leaves the -journal. SQLite rolls back a -journal wherever it next takes the file's lock
// under that name, at an opening or at a later read or save, and only once the journal guard has judged it the file's
// own, as the file is then (JournalGuard): any other -journal, and any -wal beside a file in rollback mode, is refused
// (`foreignJournal`, or `cannotOpen` at an opening, saying which and why), both files left as they are. Under several
// names at once (hard links) SQLite's locks lie on the file itself, so that no two saves write at once; but a -journal
// lies beside the name it was made under, and only an opening under that name finds it: under another, the file is
// read as the cut save left it, and once a save there marks the file, the journal no longer belongs to it. A store an
// earlier version left in write-ahead-log mode is switched when opened, its -wal taken in first as SQLite takes one in;
// while another program has it open it cannot be, and opening fails with `cannotOpen`, naming that program. So is a
// store another program switches while it is open (the connection follows the file's header at its next read): before
// each save's first write, within its transaction (SqliteDatabase::beginWrite), and as it is closed; while that
// program keeps it open, each save fails with `keptInWriteAheadLog`, naming it, and reads go on through its -wal. While
// it is open, the program's own file writes refuse to replace the store or the files SQLite keeps beside it
// (OpenStoreFiles).
//
// After every save, and every -journal rolled back, the file is given a new mark in a transaction of that alone
// (ModelContext::saveNewMarkIfDue), so that the journal of a save that finished belongs to no state of it.
class ModelContainer {
public:
    ModelContainer(ModelSchema schema, ModelConfiguration configuration);
    ~ModelContainer();
    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    // Fails with `cannotOpen`, naming the file and what it is, when `location`, or the -journal, -wal or -shm beside
    // the file it leads to, is something other than a regular file (a folder, a device, a FIFO, a socket); nothing is
    // opened. Opening a store checks this before SQLite sees the file, and SQLite's own opening judges each file again.
    static void checkFileKind(const std::filesystem::path& location);
    // Fails with `cannotOpen`, saying what to do, where a store at `location` could not work and nothing is to be made:
    // a name SQLite gives the journals of a database beside it, a folder the -journal of each save cannot be made in,
    // or no file where a -journal or -wal a moved store left still lies (SQLite would remove it). Opening a store
    // checks this before SQLite sees the file; a launch that makes the file before that (to lock it) checks it first.
    static void checkPlace(const std::filesystem::path& location);
    // The failure of a start that found the store kept busy by another program (`error`, `lockedElsewhere`) while
    // doing `what` ("Reading the store at … failed"): who, and that a start once it lets go works.
    static ModelStoreError keptBusyAtTheStart(const ModelStoreError& error, const std::string& what);
    // The `cannotOpen` failure for `file`, which is `kind` ("a FIFO") where the store at `location` or a file SQLite
    // keeps beside it should be: what every opening that meets such a file ends with.
    static ModelStoreError notAStoreFile(const std::string& location, const std::string& file, const std::string& kind);
    // What closing each store open in this process does, for an end through exit(), which closes none: the new mark a
    // save left due is written (ModelContext::saveNewMarkIfDue), and a file another program switched to write-ahead
    // logging is put back into rollback mode, its -wal and -shm gone, where nothing else has it open. Between the
    // stores' own calls, on their thread.
    static void settleBeforeEnd();

    const ModelSchema& schema() const { return m_schema; }
    const ModelConfiguration& configuration() const { return m_configuration; }
    ModelContext& mainContext() { return *m_mainContext; }

    // Lets the store file grow by at most `additionalPages` pages from now on, so that a save that needs
    // more fails as on a full disk; absent lifts the limit.
    void setStorageLimitForTesting(std::optional<std::int64_t> additionalPages);
    // The connection's journal mode and synchronous level as SQLite reports them ("delete", 3 for EXTRA).
    std::string journalModeForTesting() const;
    std::int64_t synchronousLevelForTesting() const;

private:
    // What a look at a file found, before anything may write to it.
    struct FileInspection {
        // False when the content could not be judged yet (no file, or a -wal not read with it).
        bool complete = true;
        std::int64_t schemaObjectCount = 0;
        std::int64_t storedVersion = 0;
        std::int64_t storedApplicationIdentifier = 0;
        std::set<std::string> tableNames;
        std::vector<const ModelClass*> missingTables;
        // Whether the file has the table of its save mark.
        bool hasSaveMark = false;
    };

    void open();
    void judgeWhatLiesBeside(const std::string& path);
    bool markAnewAtTheStart(bool afterOwnWrite);
    void markAnewWhereASaveLeftIt(bool due);
    FileInspection inspect(SqliteDatabase& database, const std::string& description, bool checkContent = true) const;
    FileInspection inspectUntouched(const std::string& path, bool hasLog, bool hasJournal,
                                    const std::string& description) const;
    void checkOwnership(const FileInspection& inspection, const std::string& description) const;
    void switchToRollbackJournal();
    void leaveWriteAheadLog() noexcept;
    ModelStoreError::Move whereItIs() const;

    ModelSchema m_schema;
    ModelConfiguration m_configuration;
    std::unique_ptr<SqliteDatabase> m_database;
    std::unique_ptr<ModelContext> m_mainContext;
    // The store file found (O_PATH), to tell where it is after a move: closing it leaves SQLite's locks alone.
    FileDescriptor m_file;
    std::int64_t m_defaultMaximumPageCount = 0;
    // While it is open, no file the program writes replaces the store or a file SQLite keeps beside it.
    OpenStoreFiles::Registration m_openFiles;
};
