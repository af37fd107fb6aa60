#pragma once

#include "Platform/ModelObject.h"
#include "Platform/ModelStoreError.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class ModelSchema;
class QTimer;
class SqliteDatabase;
class SqliteStatement;

enum class ModelSortOrder { ascending, descending };

// How text fields are ordered: `localizedStandard` is the order of a file browser (case-insensitive, runs of
// digits by numeric value, ties broken by the full text); `binary` is plain code point order.
enum class ModelTextComparison { localizedStandard, binary };

// One key of a fetch's order. Absent optional values come before present ones in ascending order.
struct ModelSortDescriptor {
    std::size_t fieldIndex = 0;
    std::string fieldName;
    ModelSortOrder order = ModelSortOrder::ascending;
    ModelTextComparison textComparison = ModelTextComparison::localizedStandard;

    template <typename T>
    static ModelSortDescriptor ascending(const ModelField<T>& field,
                                         ModelTextComparison comparison = ModelTextComparison::localizedStandard) {
        return ModelSortDescriptor{field.index, field.name, ModelSortOrder::ascending, comparison};
    }
    template <typename T>
    static ModelSortDescriptor descending(const ModelField<T>& field,
                                          ModelTextComparison comparison = ModelTextComparison::localizedStandard) {
        return ModelSortDescriptor{field.index, field.name, ModelSortOrder::descending, comparison};
    }
};

// One saved row as the file holds it, read without making an object (ModelContext::forEachSavedRow). A NULL in
// a field that is not optional reads as the field's default, as in a fetch. Texts stay valid during the visit only.
class ModelRow {
public:
    ModelRow(const SqliteStatement& statement, const ModelClass& modelClass)
        : m_statement(statement), m_class(modelClass) {}

    std::int64_t persistentIdentifier() const;
    std::string_view text(const ModelField<std::string>& field) const;
    std::int64_t integer(const ModelField<std::int64_t>& field) const;
    std::optional<std::int64_t> integer(const ModelField<std::optional<std::int64_t>>& field) const;
    bool boolean(const ModelField<bool>& field) const;

private:
    int column(std::size_t index, const char* name) const;

    const SqliteStatement& m_statement;
    const ModelClass& m_class;
};

// Failures a test can make the next save run into (ModelContext::failNextSaveForTesting).
enum class ModelSaveFault {
    // The first write of the save fails with an I/O error; the transaction is still open.
    failingWrite,
    // COMMIT fails with an I/O error; the transaction is still open.
    failingCommit,
    // COMMIT fails after SQLite has already rolled the transaction back by itself (as on a full disk).
    failingCommitAfterAutomaticRollback,
};

// The context of a container: the objects of the store as the program sees them, with their pending
// inserts, changes and deletions. One object per row (identity map): fetching a row that the context
// already tracks gives the same object, holding its unsaved values. No SQL runs until `save`; there is
// no autosave.
//
// Objects with pending changes are kept by the context; unchanged ones only while someone else holds
// them (a fetch makes them anew otherwise).
//
// Confined to the thread that opened the container (the main thread); neither the context nor its
// objects may be touched from another thread.
class ModelContext {
public:
    ~ModelContext();
    ModelContext(const ModelContext&) = delete;
    ModelContext& operator=(const ModelContext&) = delete;

    // Every object of the class: saved rows (less pending deletions, with their unsaved values) in the
    // order they were first saved, then pending inserts in the order of insertion; then sorted stably by
    // `sortBy`, first key first. Objects without pending changes take the values the file holds. Fails
    // when the store cannot be read.
    template <typename T> std::vector<std::shared_ptr<T>> fetch(const std::vector<ModelSortDescriptor>& sortBy = {}) {
        std::vector<std::shared_ptr<T>> result;
        for (auto& object : fetch(T::modelClass(), sortBy)) {
            result.push_back(std::static_pointer_cast<T>(std::move(object)));
        }
        return result;
    }
    std::vector<std::shared_ptr<ModelObject>> fetch(const ModelClass& modelClass,
                                                    const std::vector<ModelSortDescriptor>& sortBy = {});

    // The objects whose text field `field` equals `value` exactly, as `fetch` gives them; a unique field's index
    // finds the row without reading the others.
    template <typename T>
    std::vector<std::shared_ptr<T>> fetch(const ModelField<std::string>& field, std::string_view value) {
        std::vector<std::shared_ptr<T>> result;
        for (auto& object : fetchMatching(T::modelClass(), field.index, field.name, value)) {
            result.push_back(std::static_pointer_cast<T>(std::move(object)));
        }
        return result;
    }

    // Visits every saved row of the class as the file holds it, without making objects: for reading a large
    // table at once. In the order of `orderedBy` (a text field compares by code point) or else of the rows'
    // identifiers. The class must have no pending changes. Fails when the store cannot be read.
    template <typename Visit>
    void forEachSavedRow(const ModelClass& modelClass, Visit&& visit,
                         const std::optional<ModelSortDescriptor>& orderedBy = std::nullopt) {
        auto visitRow = [&](const ModelRow& row) { visit(row); };
        forEachSavedRow(modelClass, RowVisitor(visitRow), orderedBy);
    }

    // Runs `read` inside one read transaction, so that every fetch in it sees the same state of the file.
    template <typename Read> void reading(Read&& read) {
        const bool began = beginReading();
        try {
            read();
        } catch (...) {
            endReading(began);
            throw;
        }
        endReading(began);
    }

    // SQLite's data_version of the file: it moves whenever another connection commits, and never for this one's
    // own commits.
    std::int64_t dataVersion();
    // While set, a save first checks, inside its write transaction, that no other connection has committed since
    // `dataVersion` was read, and otherwise fails with `changedElsewhere` and writes nothing; so does a save with
    // nothing to write.
    void setConflictCheck(std::optional<std::int64_t> dataVersion) { m_conflictCheck = dataVersion; }

    // Takes the store's write lock (waiting for another connection's write to end, as a save does), for a change
    // that reads, checks and writes with no other connection committing in between. Until the lock is released,
    // reads see the file as it now is and the next save with something to write runs within the same transaction;
    // committing releases the lock. `endWriting` releases it otherwise, discarding whatever the transaction holds.
    void beginWriting();
    // Does nothing when the lock is not held.
    void endWriting() noexcept;
    bool isWriting() const { return m_writing; }

    // Makes a new object a pending insert. Inserting an object the context already tracks does nothing,
    // except that a pending deletion of it is withdrawn.
    void insert(const std::shared_ptr<ModelObject>& object);
    // Makes a tracked object a pending deletion; a pending insert is simply dropped.
    void deleteObject(const std::shared_ptr<ModelObject>& object);
    // Makes every saved row of the class a pending deletion, tracked or not, and drops its pending inserts; the
    // save removes them with one statement. Objects inserted afterwards are kept.
    void deleteAll(const ModelClass& modelClass);

    bool hasChanges() const;

    // Writes every pending insert, deletion and change in one SQLite transaction, or nothing when nothing
    // is pending. Deletions go first and changed unique values pass through an empty (NULL) value, so
    // changes that move unique values onto each other succeed; only a conflict in the final state fails.
    // On failure the store file is as before, the context is as `rollback` leaves it, and the error is
    // thrown. A failure after the commit point (the sync of the folder once the -journal is gone) is no failure of
    // the save: the change is in the file, the objects take their saved state and the save returns; the disk's error
    // is kept for `takeDiskErrorAfterSave`.
    void save();
    // The error the disk reported after the last save's change was already in the file, once; absent when there was
    // none, or when it was taken. Each save clears it first. The change may not outlast a power cut: the removal of
    // its -journal may not have reached the disk.
    std::optional<ModelStoreError> takeDiskErrorAfterSave() {
        return std::exchange(m_diskErrorAfterSave, std::nullopt);
    }
    // Discards every unsaved change: changed fields revert, deleted objects return, inserted objects
    // leave the context.
    void rollback();

    // A save leaves the file holding its own mark, as its journal does (RollbackJournal): until the file has a new one,
    // that journal, copied while the save was under way and put back, would be taken for a cut save's. So after every
    // save, and every journal SQLite rolls back over the file, a transaction gives it a new mark alone
    // (SqliteDatabase::saveNewMark), once the window has answered (on the event loop, one after several quick saves)
    // and at the latest as the context ends. While the program runs it never waits for another connection, and its
    // failure loses nothing: it is tried again, and meanwhile the guard never plays back a journal of a save this
    // process finished (JournalGuard::finished). At the end (`atTheEnd`: as the context ends, or before an end through
    // exit()) it waits for another connection as a save does, since after that only the next start makes it. This makes
    // it now, where it is due.
    void saveNewMarkIfDue(bool atTheEnd = false) noexcept;

    // Makes the next save that has something to write fail as `fault` says.
    void failNextSaveForTesting(ModelSaveFault fault) { m_pendingFault = fault; }

private:
    friend class ModelContainer;
    friend class ModelObject;
    struct ClassState;

    // Pending objects in the order they became pending; a withdrawn entry leaves an empty place.
    class PendingList {
    public:
        void add(std::shared_ptr<ModelObject> object, std::size_t& slot);
        void remove(std::size_t slot);
        bool isEmpty() const { return m_count == 0; }
        std::vector<std::shared_ptr<ModelObject>> take();
        template <typename Action> void forEach(Action action) const {
            for (const auto& object : m_objects) {
                if (object) {
                    action(*object);
                }
            }
        }

    private:
        std::vector<std::shared_ptr<ModelObject>> m_objects;
        std::size_t m_count = 0;
    };

    // A reference to a callable, so that the row loop lives in one compiled function.
    class RowVisitor {
    public:
        template <typename Visit>
        explicit RowVisitor(Visit& visit)
            : m_object(&visit), m_call([](void* object, const ModelRow& row) { (*static_cast<Visit*>(object))(row); }) {
        }
        void operator()(const ModelRow& row) const { m_call(m_object, row); }

    private:
        void* m_object;
        void (*m_call)(void*, const ModelRow&);
    };

    ModelContext(SqliteDatabase& database, const ModelSchema& schema);

    void forEachSavedRow(const ModelClass& modelClass, RowVisitor visit,
                         const std::optional<ModelSortDescriptor>& orderedBy);
    std::vector<std::shared_ptr<ModelObject>> fetchMatching(const ModelClass& modelClass, std::size_t fieldIndex,
                                                            const char* fieldName, std::string_view value);
    std::vector<std::shared_ptr<ModelObject>> objectsOfRows(ClassState& classState, SqliteStatement& statement);
    bool hasPendingChanges(const ModelClass& modelClass) const;
    bool beginReading();
    void endReading(bool began);
    void checkRowWritten(const ModelObject& object, const char* what);

    ClassState& state(const ModelClass& modelClass) const;
    void objectDidChange(ModelObject& object);
    void objectDidRevert(ModelObject& object);
    static bool uniqueValueChanged(const ClassState& classState, const ModelObject& object);
    void writePending(std::vector<std::pair<ModelObject*, std::int64_t>>& insertedRows);
    void checkFault(ModelSaveFault fault);
    void checkStillAtPath();
    ModelStoreError movedError() const;
    void beginWriteTransaction();
    void detach(ModelObject& object);
    // After a write of its own (or a roll-back): due. Otherwise the file is looked at again then.
    void saveNewMarkSoon(bool afterOwnWrite = true);

    SqliteDatabase& m_database;
    // Where the store's file is now and what lies at the path it was opened by, for a save that finds it moved (set by
    // the container, which keeps the file found).
    std::function<ModelStoreError::Move()> m_whereItIs;
    std::vector<std::unique_ptr<ClassState>> m_classes;
    std::unordered_map<const ModelClass*, ClassState*> m_classesByAddress;
    PendingList m_inserted;
    PendingList m_changed;
    PendingList m_deleted;
    std::optional<ModelSaveFault> m_pendingFault;
    std::optional<ModelSaveFault> m_activeFault;
    std::optional<std::int64_t> m_conflictCheck;
    std::optional<ModelStoreError> m_diskErrorAfterSave;
    bool m_writing = false;
    bool m_newMarkDue = false;
    std::unique_ptr<QTimer> m_newMarkTimer;
};
