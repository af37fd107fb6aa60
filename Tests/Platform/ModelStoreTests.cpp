/*
 * Exercises the model store against real SQLite files in a temporary folder, and against in-memory
 * stores where no file is needed. A typical test changes objects through a container's main
 * context, saves, and then compares two views: the objects it still holds, and the rows that
 * `storedEntries` reads through a separate container on the same file. Failures are checked by
 * their `ModelStoreError` case, together with the state left behind in the context and in the
 * file. The last test kills a writer process repeatedly and checks what survived.
 */
#include "ModelStoreCrashWorkload.h"
#include "ModelStoreTestModels.h"
#include "Platform/ModelStore.h"
#include "Support/FileBytes.h"
#include "Support/KilledWriter.h"
#include "Support/SqliteFile.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <random>
#include <sqlite3.h>
#include <tuple>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A plain copy of three columns, so that rows can be compared by value after the container that
// read them is gone. Fetched entries are compared by pointer instead, which tests identity.
struct StoredEntry {
    std::string key;
    std::int64_t position;
    std::string name;
    bool operator==(const StoredEntry&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const StoredEntry& entry) {
    // Cuts the name to 20 characters, because one test stores a name of 262,144 characters that
    // would otherwise flood a failure message.
    return stream << entry.key << "@" << entry.position << ":" << entry.name.substr(0, 20);
}

// Writes no application identifier into the schema; `openStampedStore` is the counterpart that
// does. The container closes when the returned pointer goes, so a test that needs the file at rest
// puts the call in its own scope or drops the result at once.
std::unique_ptr<ModelContainer> openStore(const fs::path& path, ModelSchemaVersion version = {1, 0, 0}) {
    return std::make_unique<ModelContainer>(testSchema(version), ModelConfiguration::onDisk("Test", path));
}

// The entries as a second connection reads them from the file, by position.
std::vector<StoredEntry> storedEntries(const fs::path& path) {
    // A new container knows nothing of the objects or pending changes of the one under test, so
    // what it returns was committed. The fetch sorts by position, so expected lists must be
    // written in that order.
    auto reader = openStore(path);
    std::vector<StoredEntry> entries;
    for (const auto& entry :
         reader->mainContext().fetch<TestEntry>({ModelSortDescriptor::ascending(TestEntry::Field::position)})) {
        entries.push_back({entry->key(), entry->position(), entry->name()});
    }
    return entries;
}

std::vector<std::string> keys(const std::vector<std::shared_ptr<TestEntry>>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) {
        result.push_back(entry->key());
    }
    return result;
}

// Runs the action and returns the case of the error it throws. An exception of another type passes
// through and fails the test by itself.
template <typename Action> ModelStoreError::Case failureCase(Action action) {
    try {
        action();
    } catch (const ModelStoreError& error) {
        return error.errorCase();
    }
    // The return value below is just a filler: it can equal the expected case, so this recorded
    // failure is what makes a missing exception visible.
    ADD_FAILURE() << "no ModelStoreError was thrown";
    return ModelStoreError::Case::storeFailure;
}

class ModelStoreTests : public testing::Test {
protected:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }
    fs::path storePath() const { return folder() / "Test.store"; }

    // Googletest builds a new fixture for each test, so each one starts with an empty folder of
    // its own; `QTemporaryDir` removes the folder when the fixture is destroyed.
    QTemporaryDir m_folder;
};

TEST_F(ModelStoreTests, TracksOneObjectPerRowAndMarksOnlyRealChanges) {
    auto container = openStore(storePath());
    ModelContext& context = container->mainContext();
    auto entry = std::make_shared<TestEntry>("a", 1, "Run");
    context.insert(entry);
    EXPECT_TRUE(entry->isInserted());
    // Compares shared pointers, so the fetch must return the very object that was inserted, not an
    // equal copy. It does so before the save, while the separate reader below still finds no rows.
    EXPECT_EQ(context.fetch<TestEntry>(), std::vector{entry});
    EXPECT_TRUE(storedEntries(storePath()).empty());
    context.save();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_TRUE(entry->persistentIdentifier().has_value());
    EXPECT_EQ(context.fetch<TestEntry>(), std::vector{entry});

    // Setting the value that is already there must not count as a change, and further down setting
    // "Walk" back to the saved "Run" must clear the change again. Both need a comparison with the
    // saved value, not just a flag raised by the setter.
    entry->setName("Run");
    EXPECT_FALSE(context.hasChanges());
    entry->setName("Walk");
    EXPECT_TRUE(context.hasChanges());
    EXPECT_TRUE(entry->hasChanges());
    EXPECT_EQ(storedEntries(storePath()), (std::vector<StoredEntry>{{"a", 1, "Run"}}));
    entry->setName("Run");
    EXPECT_FALSE(context.hasChanges());

    // The context keeps a changed object that nobody else holds; a fetch gives it back with its change.
    entry->setName("Walk");
    // The raw address is kept for comparison and not dereferenced. After the reset the test holds
    // no reference, so the fetch can return the same address with the unsaved name only if the
    // context kept the object alive.
    const auto* address = entry.get();
    entry.reset();
    const auto fetched = context.fetch<TestEntry>();
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched.front().get(), address);
    EXPECT_EQ(fetched.front()->name(), "Walk");
    context.save();
    EXPECT_EQ(storedEntries(storePath()), (std::vector<StoredEntry>{{"a", 1, "Walk"}}));

    // Objects outlive their container as plain values.
    container.reset();
    // From here on `context` refers to a destroyed object and must not be used; the entry itself
    // lives on through `fetched`.
    EXPECT_EQ(fetched.front()->modelContext(), nullptr);
    fetched.front()->setName("Swim");
    EXPECT_FALSE(fetched.front()->hasChanges());
}

TEST_F(ModelStoreTests, KeepsEveryFieldTypeAcrossReopening) {
    // The explicit length carries the text past the embedded NUL at byte offset 20 of its UTF-8
    // form; without it the constructor would stop there. The accented letter takes two bytes and
    // each Chinese character three, so code that confuses characters with bytes would also show
    // up.
    const std::string text("caf\u00E9 \u4E2D\u6587 with a \0 inside", 25);
    const Uuid identifier = *Uuid::fromString("0F8FAD5B-D9CB-469F-A165-70867728950E");
    {
        auto container = openStore(storePath());
        auto full = std::make_shared<TestEntry>("full", -5, text);
        // An empty text in an optional field has to come back as a text, not as an absent value;
        // the second entry leaves the same field unset and must read back as `nullopt`. The
        // optional flag set to false makes the same distinction.
        full->setValue(TestEntry::Field::note, std::string());
        full->setValue(TestEntry::Field::rank, std::numeric_limits<std::int64_t>::min());
        full->setValue(TestEntry::Field::flag, true);
        full->setValue(TestEntry::Field::optionalFlag, false);
        // This ratio and the moment below have exact binary forms (-1/8 and a quarter second), so
        // comparing them with plain equality after the round trip is sound.
        full->setValue(TestEntry::Field::ratio, -0.125);
        full->setValue(TestEntry::Field::moment, Instant{812345678.25});
        full->setValue(TestEntry::Field::identifier, identifier);
        full->setValue(TestEntry::Field::optionalIdentifier, identifier);
        full->setValue(TestEntry::Field::data, QByteArray("\x00\x01\xFF", 3));
        container->mainContext().insert(full);
        container->mainContext().insert(std::make_shared<TestEntry>("empty", 0));
        container->mainContext().save();
    }
    // The first container was closed with its scope, so these objects are built from the file and
    // cannot be the ones that were inserted.
    auto container = openStore(storePath());
    const auto entries = container->mainContext().fetch<TestEntry>();
    // An assertion rather than an expectation, since the code below indexes both elements. The
    // fetch names no sort, so the test relies on rows coming back in the order they were inserted.
    ASSERT_EQ(entries.size(), 2u);
    const auto& full = entries[0];
    EXPECT_EQ(full->key(), "full");
    EXPECT_EQ(full->position(), -5);
    EXPECT_EQ(full->name(), text);
    EXPECT_EQ(full->value(TestEntry::Field::note), std::string());
    EXPECT_EQ(full->value(TestEntry::Field::rank), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(full->value(TestEntry::Field::flag));
    EXPECT_EQ(full->value(TestEntry::Field::optionalFlag), false);
    EXPECT_EQ(full->value(TestEntry::Field::ratio), -0.125);
    EXPECT_EQ(full->value(TestEntry::Field::moment), Instant{812345678.25});
    EXPECT_EQ(full->value(TestEntry::Field::identifier), identifier);
    EXPECT_EQ(full->value(TestEntry::Field::optionalIdentifier), identifier);
    EXPECT_EQ(full->value(TestEntry::Field::data), QByteArray("\x00\x01\xFF", 3));

    const auto& empty = entries[1];
    EXPECT_EQ(empty->value(TestEntry::Field::note), std::nullopt);
    EXPECT_EQ(empty->value(TestEntry::Field::rank), std::nullopt);
    // Fields that were not set read as the empty value of their type: false for a plain flag, a
    // default `Uuid` and empty data, but `nullopt` for the optional ones.
    EXPECT_FALSE(empty->value(TestEntry::Field::flag));
    EXPECT_EQ(empty->value(TestEntry::Field::optionalFlag), std::nullopt);
    EXPECT_EQ(empty->value(TestEntry::Field::moment), std::nullopt);
    EXPECT_EQ(empty->value(TestEntry::Field::identifier), Uuid());
    EXPECT_EQ(empty->value(TestEntry::Field::optionalIdentifier), std::nullopt);
    EXPECT_TRUE(empty->value(TestEntry::Field::data).isEmpty());
}

// Checks that uniqueness is judged on the state after the whole save and not after each row.
// Updating the rows one by one would fail at once: moving day 1 to position 2 collides with day 2,
// which has not moved yet.
TEST_F(ModelStoreTests, SavesUniqueValuesShiftedOntoEachOther) {
    auto container = openStore(storePath());
    ModelContext& context = container->mainContext();
    std::vector<std::shared_ptr<TestEntry>> days;
    for (int day = 1; day <= 5; ++day) {
        days.push_back(std::make_shared<TestEntry>("day-" + std::to_string(day), day));
        context.insert(days.back());
    }
    context.save();

    // Every day moves on by one, as converting the dates to another calendar can do.
    for (const auto& entry : days) {
        // The key must be set first, because it is computed from the old position. For day 1 this
        // gives "day-2" and then position 2; in the opposite order the key would become "day-3".
        entry->setKey("day-" + std::to_string(entry->position() + 1));
        entry->setPosition(entry->position() + 1);
    }
    context.save();
    // A deleted object's unique values are free for a new object in the same save, and two objects swap.
    context.deleteObject(days[0]);
    // `days[0]` holds "day-2" at position 2 since the previous save, so this insert reuses both
    // unique values of the row being deleted. The lines below exchange "day-3" and "day-4" between
    // `days[1]` and `days[2]`, for which no order of plain single updates works.
    context.insert(std::make_shared<TestEntry>("day-2", 2, "new"));
    days[1]->setKey("day-4");
    days[1]->setPosition(4);
    days[2]->setKey("day-3");
    days[2]->setPosition(3);
    context.save();

    EXPECT_EQ(storedEntries(storePath()), (std::vector<StoredEntry>{
                                              {"day-2", 2, "new"},
                                              {"day-3", 3, ""},
                                              {"day-4", 4, ""},
                                              {"day-5", 5, ""},
                                              {"day-6", 6, ""},
                                          }));
}

TEST_F(ModelStoreTests, ConflictInTheFinalStateFailsTheSaveAndChangesNothing) {
    struct Conflict {
        const char* description;
        std::function<void(TestEntry& a, TestEntry& b, TestEntry& c)> change;
    };
    // The first change takes the key of `b`, whose own key stays as it is. The second moves two
    // objects to position 7, which no saved row holds, so the clash exists just between the
    // pending changes.
    const std::vector<Conflict> conflicts = {
        {"onto an unchanged object", [](TestEntry& a, TestEntry&, TestEntry&) { a.setKey("b"); }},
        {"two changed objects",
         [](TestEntry& a, TestEntry&, TestEntry& c) {
             a.setPosition(7);
             c.setPosition(7);
         }},
    };
    auto container = openStore(storePath());
    ModelContext& context = container->mainContext();
    auto a = std::make_shared<TestEntry>("a", 1, "first");
    auto b = std::make_shared<TestEntry>("b", 2, "second");
    auto c = std::make_shared<TestEntry>("c", 3, "third");
    for (const auto& entry : {a, b, c}) {
        context.insert(entry);
    }
    context.save();
    // Taken once for all conflicts: each failed save must leave the file as it is here, and the
    // next round starts from that same state.
    const auto before = storedEntries(storePath());

    for (const auto& conflict : conflicts) {
        SCOPED_TRACE(conflict.description);
        conflict.change(*a, *b, *c);
        // A harmless rename and a valid insert travel in the same save as the conflict. They show
        // that the save is all or nothing, since neither may reach the file or remain pending.
        b->setName("renamed");
        auto d = std::make_shared<TestEntry>("d", 4);
        context.insert(d);
        // Caught by hand instead of through `failureCase`, because the message is checked as well:
        // it must contain SQLite's word for the broken constraint.
        try {
            context.save();
            ADD_FAILURE() << "the save succeeded";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.errorCase(), ModelStoreError::Case::constraintViolation);
            EXPECT_NE(error.message().find("UNIQUE"), std::string::npos) << error.message();
        }
        // The failed save has discarded the pending changes. The three saved objects hold their
        // old values again, and the refused insert belongs to no context.
        EXPECT_FALSE(context.hasChanges());
        EXPECT_EQ(a->key(), "a");
        EXPECT_EQ(a->position(), 1);
        EXPECT_EQ(b->name(), "second");
        EXPECT_EQ(c->position(), 3);
        EXPECT_EQ(d->modelContext(), nullptr);
        EXPECT_EQ(context.fetch<TestEntry>(), (std::vector{a, b, c}));
        EXPECT_EQ(storedEntries(storePath()), before);
    }

    // The objects must remain usable after the failures: a valid change to the same key that
    // caused the first conflict now goes through.
    a->setKey("e");
    context.save();
    EXPECT_EQ(storedEntries(storePath()).front(), (StoredEntry{"e", 1, "first"}));
}

TEST_F(ModelStoreTests, RollbackDiscardsEveryUnsavedChange) {
    auto container = openStore(storePath());
    ModelContext& context = container->mainContext();
    auto a = std::make_shared<TestEntry>("a", 1, "first");
    auto b = std::make_shared<TestEntry>("b", 2, "second");
    context.insert(a);
    context.insert(b);
    context.save();

    // One change of each kind is pending at once: two edited fields, a deletion and an insert. The
    // fetch below already shows their combined effect, with `b` missing and `c` present, although
    // nothing has been saved.
    a->setName("changed");
    a->setValue(TestEntry::Field::rank, 4);
    context.deleteObject(b);
    auto c = std::make_shared<TestEntry>("c", 3);
    context.insert(c);
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(context.fetch<TestEntry>(), (std::vector{a, c}));

    context.rollback();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(a->name(), "first");
    // The rank was absent before the change, so the rollback has to restore the absence and not a
    // zero.
    EXPECT_EQ(a->value(TestEntry::Field::rank), std::nullopt);
    EXPECT_FALSE(a->hasChanges());
    EXPECT_FALSE(b->isDeleted());
    EXPECT_FALSE(c->isInserted());
    EXPECT_EQ(c->modelContext(), nullptr);
    EXPECT_EQ(context.fetch<TestEntry>(), (std::vector{a, b}));

    // A pending insert that is deleted again simply goes; an object inserted back after its deletion stays.
    context.insert(c);
    context.deleteObject(c);
    context.deleteObject(a);
    context.insert(a);
    // The two pairs of calls cancel out: `c` was not in the file and `a` was, so after both there
    // is nothing left to write and the save below leaves the two original rows.
    EXPECT_FALSE(context.hasChanges());
    context.save();
    EXPECT_EQ(storedEntries(storePath()), (std::vector<StoredEntry>{{"a", 1, "first"}, {"b", 2, "second"}}));
}

TEST_F(ModelStoreTests, FailedSaveLeavesTheContextAsRollbackDoesAndTheNextSaveWorks) {
    // With a fault set, the failure is injected into the save; without one, the test limits the
    // storage instead.
    struct Failure {
        const char* description;
        std::optional<ModelSaveFault> fault;
        ModelStoreError::Case expected;
    };
    const std::vector<Failure> failures = {
        {"a failing write", ModelSaveFault::failingWrite, ModelStoreError::Case::storeFailure},
        {"a failing commit", ModelSaveFault::failingCommit, ModelStoreError::Case::storeFailure},
        {"a commit SQLite rolled back", ModelSaveFault::failingCommitAfterAutomaticRollback,
         ModelStoreError::Case::storeFailure},
        {"a full disk", std::nullopt, ModelStoreError::Case::storageFull},
    };
    // SQLite pages hold at most 65,536 bytes, so a name of 262,144 bytes needs at least four of
    // them. The file must therefore grow, which the storage limit prevents; a short name might fit
    // into a page that is already there.
    const std::string bulky(256 * 1024, 'z');
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.description);
        // Each failure gets a file of its own, named after its description, so that the rows left
        // by one round cannot affect the next.
        const fs::path path = folder() / (std::string(failure.description) + ".store");
        auto container = openStore(path);
        ModelContext& context = container->mainContext();
        auto a = std::make_shared<TestEntry>("a", 1, "first");
        auto b = std::make_shared<TestEntry>("b", 2, "second");
        context.insert(a);
        context.insert(b);
        context.save();
        const auto before = storedEntries(path);

        if (failure.fault) {
            // A save with nothing to write runs no transaction, so the fault waits for the next real save.
            context.failNextSaveForTesting(*failure.fault);
            context.save();
        } else {
            container->setStorageLimitForTesting(0);
        }
        // Used twice, before the failing save and before the one that must work. The second run
        // depends on the first failure having undone everything: `b` must be tracked again to be
        // deleted, and key "c" must still be free.
        const auto change = [&] {
            a->setName("changed");
            context.deleteObject(b);
            context.insert(std::make_shared<TestEntry>("c", 3, bulky));
        };
        change();
        EXPECT_EQ(failureCase([&] { context.save(); }), failure.expected);
        EXPECT_FALSE(context.hasChanges());
        EXPECT_EQ(a->name(), "first");
        EXPECT_EQ(context.fetch<TestEntry>(), (std::vector{a, b}));
        EXPECT_EQ(storedEntries(path), before);

        // Lifts the limit for the full disk round. An injected fault is not reset here, because it
        // has to be used up by the one save that it made fail.
        container->setStorageLimitForTesting(std::nullopt);
        change();
        context.save();
        EXPECT_EQ(storedEntries(path), (std::vector<StoredEntry>{{"a", 1, "changed"}, {"c", 3, bulky}}));
    }
}

TEST_F(ModelStoreTests, RefusesForeignDamagedOrNewerFilesAndLeavesThemAsTheyWere) {
    const fs::path damaged = folder() / "Damaged.store";
    {
        auto container = openStore(damaged);
        // The 400 names alone take 40,000 bytes, which puts the file over the 32,768 bytes
        // asserted below, so that the page overwritten next certainly exists.
        for (int index = 0; index < 400; ++index) {
            container->mainContext().insert(
                std::make_shared<TestEntry>("entry-" + std::to_string(index), index, std::string(100, 'n')));
        }
        container->mainContext().save();
    }
    std::string bytes = readFileBytes(damaged);
    ASSERT_GT(bytes.size(), 8u * 4096u);
    // Overwrites bytes 20,480 to 24,575 and leaves the start of the file alone. The SQLite header
    // stays intact, so the file must be reported as damaged and not as something other than a
    // database.
    std::fill(bytes.begin() + 5 * 4096, bytes.begin() + 6 * 4096, '\xA5');
    writeFileBytes(damaged, bytes);

    const fs::path foreign = folder() / "Notes.txt";
    std::string text;
    for (int line = 0; line < 200; ++line) {
        text += "This is a shopping list, not a store.\n";
    }
    writeFileBytes(foreign, text);

    const fs::path newer = folder() / "Newer.store";
    // The container is a temporary and closes at the end of this statement, leaving behind a store
    // of version 1.1.0. The loop below opens it with the default 1.0.0.
    openStore(newer, {1, 1, 0})->mainContext();

    const fs::path mismatched = folder() / "Mismatched.store";
    {
        sqlite3* database = nullptr;
        sqlite3_open(mismatched.c_str(), &database);
        // Uses SQLite directly to create a table that has the name of a model class but just one
        // of its twelve columns.
        sqlite3_exec(database, "CREATE TABLE TestEntry (key TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(database);
    }

    const std::vector<std::pair<fs::path, ModelStoreError::Case>> cases = {
        {foreign, ModelStoreError::Case::notADatabase},
        {damaged, ModelStoreError::Case::damaged},
        {newer, ModelStoreError::Case::newerSchema},
        {mismatched, ModelStoreError::Case::incompatibleSchema},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path.filename().string());
        // Read before the attempt to open, so that the comparison afterwards shows whether a
        // refusal wrote anything at all. The suffixes below are those of SQLite's side files,
        // which a refusal must not leave either.
        const std::string original = readFileBytes(path);
        EXPECT_EQ(failureCase([&] { openStore(path); }), expected);
        EXPECT_EQ(readFileBytes(path), original);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
        }
    }
}

TEST_F(ModelStoreTests, OpensAnEmptyFileAsAnEmptyStoreAndFailsWhereNoFileCanBe) {
    const fs::path empty = folder() / "Empty.store";
    // SQLite takes a file of zero bytes for a new, empty database, so the store has to create its
    // tables in it instead of refusing it as foreign.
    writeFileBytes(empty, "");
    {
        auto container = openStore(empty);
        EXPECT_TRUE(container->mainContext().fetch<TestEntry>().empty());
        container->mainContext().insert(std::make_shared<TestEntry>("a", 1));
        container->mainContext().save();
    }
    EXPECT_EQ(storedEntries(empty).size(), 1u);

    // A relative location that looks like a SQLite URI is still a plain file name.
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked through an absolute path. Read as a URI, the name below would open a database in
    // memory and leave no file in the folder to find.
    fs::current_path(folder());
    const fs::path uriLike = "file:Odd.store?mode=memory";
    {
        auto container = openStore(uriLike);
        container->mainContext().insert(std::make_shared<TestEntry>("a", 1));
        container->mainContext().save();
    }
    fs::current_path(previous);
    EXPECT_EQ(storedEntries(folder() / uriLike).size(), 1u);

    const fs::path plainFile = folder() / "Plain";
    writeFileBytes(plainFile, "x");
    // In turn: a parent folder that does not exist, a path that is itself a folder, and a path
    // below a regular file. The checks after the loop make sure that the store neither created the
    // missing folder nor altered the regular file.
    const std::vector<fs::path> impossible = {
        folder() / "Missing" / "Test.store",
        folder(),
        plainFile / "Test.store",
    };
    for (const auto& path : impossible) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(failureCase([&] { openStore(path); }), ModelStoreError::Case::cannotOpen);
    }
    EXPECT_FALSE(fs::exists(folder() / "Missing"));
    EXPECT_EQ(readFileBytes(plainFile), "x");
    // Root is not bound by permission bits and could create the file anyway, so this part runs for
    // ordinary users alone.
    if (geteuid() != 0) {
        const fs::path locked = folder() / "Locked";
        fs::create_directory(locked);
        // Read and execute without write: the folder can be listed and entered, but no new file
        // can be created in it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(failureCase([&] { openStore(locked / "Test.store"); }), ModelStoreError::Case::cannotOpen);
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST_F(ModelStoreTests, FetchSortsByEachKeyInTurn) {
    auto container = std::make_unique<ModelContainer>(testSchema(), ModelConfiguration::inMemory("Sorting"));
    ModelContext& context = container->mainContext();
    // Name, rank and flag of each row. The names mix upper and lower case and contain numbers, two
    // ranks are absent and two are equal, so the different orders cannot pass for one another.
    const std::vector<std::tuple<std::string, std::optional<std::int64_t>, bool>> rows = {
        {"Item 10", 2, true}, {"item 2", std::nullopt, false}, {"Banana", 1, true},
        {"Item 1", 2, false}, {"apple", std::nullopt, true},
    };
    int position = 0;
    for (const auto& [name, rank, flag] : rows) {
        auto entry = std::make_shared<TestEntry>(name, position++, name);
        entry->setValue(TestEntry::Field::rank, rank);
        entry->setValue(TestEntry::Field::flag, flag);
        context.insert(entry);
        // `position` has already been advanced, so this is true after the third row: "Item 10",
        // "item 2" and "Banana" are saved, while "Item 1" and "apple" stay pending.
        if (position == 3) {
            context.save(); // the rest stay pending inserts, which take part in the order
        }
    }
    using Sort = ModelSortDescriptor;
    const auto name = TestEntry::Field::name;
    // The default text order ignores case and compares digits as numbers, which puts "Item 1"
    // before "item 2" and that before "Item 10". The binary order below compares bytes: capitals
    // come first and "Item 10" follows "Item 1" directly.
    EXPECT_EQ(keys(context.fetch<TestEntry>({Sort::ascending(name)})),
              (std::vector<std::string>{"apple", "Banana", "Item 1", "item 2", "Item 10"}));
    EXPECT_EQ(keys(context.fetch<TestEntry>({Sort::descending(name)})),
              (std::vector<std::string>{"Item 10", "item 2", "Item 1", "Banana", "apple"}));
    EXPECT_EQ(keys(context.fetch<TestEntry>({Sort::ascending(name, ModelTextComparison::binary)})),
              (std::vector<std::string>{"Banana", "Item 1", "Item 10", "apple", "item 2"}));
    // Absent values first; equal keys keep the order of the rows.
    EXPECT_EQ(keys(context.fetch<TestEntry>({Sort::ascending(TestEntry::Field::rank)})),
              (std::vector<std::string>{"item 2", "apple", "Banana", "Item 10", "Item 1"}));
    // The flag decides first, then the rank. Among the flagged rows the ranks 2, 1 and absent give
    // "Item 10", "Banana", "apple"; absent values come last here because the order is descending.
    EXPECT_EQ(keys(context.fetch<TestEntry>({Sort::descending(TestEntry::Field::flag),
                                             Sort::descending(TestEntry::Field::rank), Sort::ascending(name)})),
              (std::vector<std::string>{"Item 10", "Banana", "apple", "Item 1", "item 2"}));
}

TEST_F(ModelStoreTests, RejectsUsesAgainstTheRules) {
    auto first = std::make_unique<ModelContainer>(testSchema(), ModelConfiguration::inMemory("First"));
    // This schema leaves out `TestEntry`, so the second container can be asked for a class that it
    // does not know.
    auto second = std::make_unique<ModelContainer>(ModelSchema({1, 0, 0}, {&TestSetting::modelClass()}),
                                                   ModelConfiguration::inMemory("Second"));
    auto entry = std::make_shared<TestEntry>("a", 1);
    first->mainContext().insert(entry);
    // The foreign field has index 1, which `TestEntry` has too, so checking the index range alone
    // would not refuse it. It also serves as the list that is out of order, since a field with
    // index 1 may not stand first.
    const std::vector<std::pair<const char*, std::function<void()>>> misuses = {
        {"an object of another context", [&] { second->mainContext().insert(entry); }},
        {"a class outside the schema", [&] { second->mainContext().fetch<TestEntry>(); }},
        {"deleting an untracked object", [&] { second->mainContext().deleteObject(entry); }},
        {"a field of another class", [&] { entry->value(TestSetting::Field::value); }},
        {"a sort field of another class",
         [&] { first->mainContext().fetch<TestEntry>({ModelSortDescriptor::ascending(TestSetting::Field::value)}); }},
        {"fields out of order", [] { ModelClass::make<TestSetting>("Bad", TestSetting::Field::value); }},
        {"a name that is no plain name", [] { ModelClass::make<TestSetting>("Bad\"Name", TestSetting::Field::key); }},
    };
    for (const auto& [description, misuse] : misuses) {
        SCOPED_TRACE(description);
        EXPECT_EQ(failureCase(misuse), ModelStoreError::Case::invalidOperation);
    }
    // The two in-memory stores are separate.
    first->mainContext().save();
    // The refused calls must not have disturbed the first container: its pending entry is still
    // there and has been saved.
    EXPECT_EQ(first->mainContext().fetch<TestEntry>().size(), 1u);
    EXPECT_TRUE(second->mainContext().fetch<TestSetting>().empty());
}

// Must differ from 0, which is what SQLite reports for a file whose application identifier was not
// set.
constexpr std::int32_t testApplicationIdentifier = 0x54455354;

// Uses the same classes and version as `openStore`, so the identifier is the one difference
// between a stamped and an unstamped store.
std::unique_ptr<ModelContainer> openStampedStore(const fs::path& path) {
    return std::make_unique<ModelContainer>(
        ModelSchema({1, 0, 0}, {&TestEntry::modelClass(), &TestSetting::modelClass()}, testApplicationIdentifier),
        ModelConfiguration::onDisk("Test", path));
}

TEST_F(ModelStoreTests, StampsItsOwnFilesOpensUnstampedOnesOfItsOwnAndRefusesOthersUntouched) {
    const fs::path fresh = folder() / "Fresh.store";
    openStampedStore(fresh);
    EXPECT_EQ(filePragma(fresh, "application_id"), testApplicationIdentifier);
    // Schema version 1.0.0 is kept in SQLite's `user_version` as this number; the version is
    // recorded along with the stamp.
    EXPECT_EQ(filePragma(fresh, "user_version"), 1'000'000);

    // Written before the stamp: our version and exactly our tables. It is stamped and keeps its rows.
    const fs::path older = folder() / "Older.store";
    {
        auto container = openStore(older);
        container->mainContext().insert(std::make_shared<TestEntry>("kept", 1));
        container->mainContext().save();
    }
    // A precondition for the next step: if the plain schema already left a stamp, opening the file
    // below would not show that one is added.
    ASSERT_EQ(filePragma(older, "application_id"), 0);
    {
        auto container = openStampedStore(older);
        EXPECT_EQ(keys(container->mainContext().fetch<TestEntry>()), std::vector<std::string>{"kept"});
    }
    EXPECT_EQ(filePragma(older, "application_id"), testApplicationIdentifier);

    // Read back from its dump into a new file: exactly our tables and every row, but neither number. It is stamped,
    // given its version, and keeps its rows.
    const fs::path dumped = folder() / "Dumped.store";
    fs::copy_file(older, dumped);
    // The copy comes from a file that has just been stamped, so both numbers have to be cleared to
    // get the state that is wanted here.
    runSql(dumped, "PRAGMA application_id = 0; PRAGMA user_version = 0");
    EXPECT_EQ(keys(openStampedStore(dumped)->mainContext().fetch<TestEntry>()), std::vector<std::string>{"kept"});
    EXPECT_EQ(filePragma(dumped, "application_id"), testApplicationIdentifier);
    EXPECT_EQ(filePragma(dumped, "user_version"), 1'000'000);

    // Copies a store and runs SQL on the copy, so each variant differs from a proper store just by
    // its own statement. The names must be distinct, because `copy_file` throws if the target
    // already exists.
    const auto copyOf = [&](const fs::path& source, const char* name, const char* sql) {
        const fs::path path = folder() / name;
        fs::copy_file(source, path);
        runSql(path, sql);
        return path;
    };
    const fs::path unstamped = folder() / "Unstamped.store";
    openStore(unstamped);
    const fs::path notes = folder() / "Notes.sqlite";
    runSql(notes, "CREATE TABLE note (body TEXT); INSERT INTO note VALUES ('buy milk')");
    // Apart from the notes database, these come close to being acceptable: one table too many,
    // another version, another identifier, or a missing table. An unstamped file is adopted just
    // when its tables match exactly and its version fits.
    std::vector<fs::path> foreign = {
        notes,
        copyOf(unstamped, "ExtraTable.store", "CREATE TABLE note (body TEXT)"),
        copyOf(unstamped, "OtherVersion.store", "PRAGMA user_version = 7"),
        copyOf(unstamped, "OtherProgram.store", "PRAGMA application_id = 1234"),
        copyOf(fresh, "MissingTable.store", "PRAGMA application_id = 0; DROP TABLE TestSetting"),
    };
    // Another program's mark on an otherwise empty database.
    foreign.push_back(folder() / "Marked.sqlite");
    runSql(foreign.back(), "PRAGMA application_id = 99");
    for (const auto& path : foreign) {
        SCOPED_TRACE(path.filename().string());
        const std::string original = readFileBytes(path);
        try {
            openStampedStore(path);
            ADD_FAILURE() << "opened";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.errorCase(), ModelStoreError::Case::foreignDatabase);
            // The message must name the file that was refused, which the error case alone cannot
            // tell.
            EXPECT_NE(error.message().find(path.string()), std::string::npos) << error.message();
        }
        EXPECT_EQ(readFileBytes(path), original);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            EXPECT_FALSE(fs::exists(path.string() + suffix)) << suffix;
        }
    }
}

// Another connection's commit since a read is noticed inside the write transaction; a row that the file no longer
// holds is never written to silently.
TEST_F(ModelStoreTests, NoticesOtherConnectionsCommitsAndRowsThatAreGone) {
    // Both containers stay open on one file, so each commit by one is a change from outside for
    // the other.
    auto ours = openStore(storePath());
    auto theirs = openStore(storePath());
    ModelContext& context = ours->mainContext();
    context.insert(std::make_shared<TestEntry>("a", 1, "Run"));
    context.insert(std::make_shared<TestEntry>("b", 2, "Walk"));
    context.save();

    // Our own saves never move the data version.
    const std::int64_t version = context.dataVersion();
    // From now on a save fails if the data version is no longer this one. The save below passes
    // with the check on, because the context's own commits do not move the number.
    context.setConflictCheck(version);
    auto entries = context.fetch<TestEntry>({ModelSortDescriptor::ascending(TestEntry::Field::key)});
    entries[0]->setName("Ran");
    context.save();
    EXPECT_EQ(context.dataVersion(), version);

    // Sorted by key, so index 0 is "a" in both lists. The deletion goes through the second
    // container, and `entries[0]` in the first one becomes an object without a row.
    auto theirEntries = theirs->mainContext().fetch<TestEntry>({ModelSortDescriptor::ascending(TestEntry::Field::key)});
    theirs->mainContext().deleteObject(theirEntries[0]);
    theirs->mainContext().save();
    EXPECT_NE(context.dataVersion(), version);

    // Changes "b", which the other container did not touch. The save must fail all the same,
    // because the check concerns the whole file and not single rows.
    entries[1]->setName("Walked");
    EXPECT_EQ(failureCase([&] { context.save(); }), ModelStoreError::Case::changedElsewhere);
    EXPECT_EQ(entries[1]->name(), "Walk");
    context.setConflictCheck(std::nullopt);

    // Without the check, a change or deletion of the row they deleted fails and writes nothing.
    for (const bool deleting : {false, true}) {
        SCOPED_TRACE(deleting ? "delete" : "change");
        // A change to the row that still exists goes along in each round. It must not be written
        // either, so the file keeps "Walk".
        entries[1]->setName("Walked");
        if (deleting) {
            context.deleteObject(entries[0]);
        } else {
            entries[0]->setName("Gone");
        }
        EXPECT_EQ(failureCase([&] { context.save(); }), ModelStoreError::Case::missingRow);
        EXPECT_EQ(storedEntries(storePath()), (std::vector<StoredEntry>{{"b", 2, "Walk"}}));
    }
}

TEST_F(ModelStoreTests, ReadsSavedRowsWithoutObjectsFetchesByValueAndDeletesAClassAtOnce) {
    auto container = openStore(storePath());
    ModelContext& context = container->mainContext();
    // "b" and "B" are both accepted in a unique field, so uniqueness distinguishes case.
    for (const auto& [key, position] : std::vector<std::pair<std::string, int>>{{"b", 1}, {"B", 2}, {"a", 3}}) {
        context.insert(std::make_shared<TestEntry>(key, position, "name " + key));
    }
    context.save();

    std::vector<std::string> seen;
    const auto collect = [&](const ModelRow& row) {
        seen.push_back(std::string(row.text(TestEntry::Field::key)) + "@" +
                       std::to_string(row.integer(TestEntry::Field::position)));
    };
    // Reads rows straight into the callback without building entries. In binary order the capital
    // comes first, hence "B@2", "a@3", "b@1".
    context.forEachSavedRow(TestEntry::modelClass(), collect,
                            ModelSortDescriptor::ascending(TestEntry::Field::key, ModelTextComparison::binary));
    EXPECT_EQ(seen, (std::vector<std::string>{"B@2", "a@3", "b@1"}));

    const auto found = context.fetch<TestEntry>(TestEntry::Field::key, "b");
    // Exactly one match: the lookup by value distinguishes case too and does not return "B".
    // Repeating the fetch below must give the same object, as with any other fetch.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->position(), 1);
    EXPECT_EQ(found.front(), context.fetch<TestEntry>(TestEntry::Field::key, "b").front());
    EXPECT_TRUE(context.fetch<TestEntry>(TestEntry::Field::key, "c").empty());
    // This change stays unsaved on purpose. Reading saved rows while changes are pending would
    // show outdated values, so the call is refused.
    found.front()->setName("changed");
    EXPECT_EQ(failureCase([&] { context.forEachSavedRow(TestEntry::modelClass(), collect); }),
              ModelStoreError::Case::invalidOperation);

    // Deleting the class takes the saved rows, held or not, and keeps what is inserted after it; a rollback
    // brings everything back.
    context.deleteAll(TestEntry::modelClass());
    EXPECT_TRUE(found.front()->isDeleted());
    EXPECT_TRUE(context.fetch<TestEntry>().empty());
    context.rollback();
    EXPECT_EQ(context.fetch<TestEntry>().size(), 3u);
    context.deleteAll(TestEntry::modelClass());
    // Position 1 belongs to a row that is being deleted in the same save, so the deletion of the
    // class must free the unique values for what is inserted after it.
    context.insert(std::make_shared<TestEntry>("new", 1));
    context.save();
    EXPECT_EQ(storedEntries(storePath()), (std::vector<StoredEntry>{{"new", 1, ""}}));
    EXPECT_EQ(keys(context.fetch<TestEntry>()), std::vector<std::string>{"new"});
}

// The crash writer saves the workload one save after another and reports each committed save; it is killed
// at random points, and every time the store must open intact and hold every reported save.
TEST_F(ModelStoreTests, KeepsEveryCommittedSaveWhenTheWriterIsKilled) {
    const fs::path path = storePath();
    // Each run draws a new seed and puts it into the trace, so a failure shows which seed chose
    // the random numbers passed to the writer's runner.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The highest save found in the store so far; it carries over from round to round, since all
    // rounds use the same file.
    std::int64_t committed = 0;
    std::int64_t totalReports = 0;

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto writer = runAndKillWriter(MORROWLEAF_MODEL_STORE_CRASH_WRITER, {path.string()}, round == 0,
                                             std::chrono::microseconds(60'000), random);
        // Stops the test if there is no result, because the lines below read from it.
        ASSERT_TRUE(writer);
        const std::int64_t lastReport = writer->lastReport;
        totalReports += writer->reportCount;
        EXPECT_EQ(integrityCheck(path), "ok");
        auto container = openStore(path);
        const std::int64_t stored = CrashWorkload::storedSequence(container->mainContext());
        // If the writer dies before its first report in a round, the last report gives no useful
        // bound and the state from the previous round still has to be there. With 40 found before
        // and 47 reported now, the store must hold 47 or 48.
        const std::int64_t atLeast = std::max(committed, lastReport);
        // The save in flight when the writer died may have committed before it could report.
        EXPECT_GE(stored, atLeast);
        EXPECT_LE(stored, atLeast + 1);
        // Takes over what was really found, which includes a save that was committed but not
        // reported; later rounds may not fall behind it.
        committed = stored;
        std::vector<StoredEntry> expected;
        // Rebuilds the expected rows from the sequence number alone: the newest entry is at
        // position 0 and each older one a place further, up to the number that the workload keeps.
        // With 3 saves stored and room for them, numbers 3, 2, 1 get positions 0, 1, 2; with none
        // stored the list is empty.
        for (std::int64_t number = stored; number >= 1 && number > stored - CrashWorkload::keptEntries; --number) {
            expected.push_back({CrashWorkload::entryKey(number), stored - number, CrashWorkload::entryName(number)});
        }
        // Closes the store before the separate reader opens it, and before the next round starts
        // another writer on the same file.
        container.reset();
        EXPECT_EQ(storedEntries(path), expected);
    }
    // Guards against an empty success: if the writer were killed before any report in all ten
    // rounds, the checks above would prove little.
    EXPECT_GT(totalReports, 0);
}

} // namespace
