/*
 * Keeps model objects in step with the tables of an SQLite database. Reads turn rows into shared
 * objects, at most one living object per row of a class, and take the unsaved state into account.
 * Insertions, changes and deletions wait in pending lists, plus a delete-all flag per class, until
 * a save writes them in one transaction. Only after the commit do the objects move to their saved
 * state; a failure undoes both the transaction and the pending state. A caller may take the write
 * lock ahead of the save, which then goes on in the same transaction.
 */
#include "Platform/ModelContext.h"

#include "Platform/ModelStore.h"
#include "Platform/SqliteDatabase.h"
#include "Platform/Text.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <compare>
#include <map>
#include <numeric>
#include <sqlite3.h>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

// Table and column names come from the compiled schema only (checked to be plain names); values are
// always bound as parameters.
std::string quoted(const std::string& name) {
    // The quotes let a name that is also an SQL keyword, such as order, serve as a table or
    // column.
    std::string result = "\"";
    result += name;
    result += "\"";
    return result;
}

// The quoted names of `fields`, separated by commas.
std::string nameList(const ModelClass& modelClass, const std::vector<std::size_t>& fields) {
    std::string list;
    for (std::size_t position = 0; position < fields.size(); ++position) {
        list += position == 0 ? "" : ", ";
        list += quoted(modelClass.columns()[fields[position]].name);
    }
    return list;
}

// SELECT of the row identifier and every column of the class's table, to be completed with a condition or an order.
std::string selectOfAllColumns(const ModelClass& modelClass) {
    std::vector<std::size_t> allFields(modelClass.columns().size());
    std::iota(allFields.begin(), allFields.end(), std::size_t{0});
    // The identifier takes result column 0, so the field with index i comes from column i + 1.
    // objectsOfRows and ModelRow::column count on this order.
    std::string sql = "SELECT \"_id\", ";
    sql += nameList(modelClass, allFields);
    sql += " FROM ";
    sql += quoted(modelClass.name());
    return sql;
}

// "name" = ?1, "other" = ?2, ... for `fields` in order; or each = NULL when `toNull`.
std::string assignmentList(const ModelClass& modelClass, const std::vector<std::size_t>& fields, bool toNull) {
    std::string list;
    for (std::size_t position = 0; position < fields.size(); ++position) {
        list += position == 0 ? "" : ", ";
        list += quoted(modelClass.columns()[fields[position]].name);
        if (toNull) {
            list += " = NULL";
        } else {
            // The number is the place in the list, not the field index: for fields 2 and 5 the
            // parameters are ?1 and ?2, and the caller binds them in that order.
            list += " = ?";
            list += std::to_string(position + 1);
        }
    }
    return list;
}

// Binds by the alternative the value holds, not by the type of its column. The stored forms are
// those that readValue turns back: a boolean as 0 or 1, an instant as its seconds, a uuid as its
// text.
void bindValue(SqliteStatement& statement, int index, const ModelValue& value) {
    std::visit(
        [&](const auto& held) {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::monostate>) {
                statement.bindNull(index);
            } else if constexpr (std::is_same_v<Held, std::string>) {
                statement.bindText(index, held);
            } else if constexpr (std::is_same_v<Held, std::int64_t>) {
                statement.bindInteger(index, held);
            } else if constexpr (std::is_same_v<Held, bool>) {
                statement.bindInteger(index, held ? 1 : 0);
            } else if constexpr (std::is_same_v<Held, double>) {
                statement.bindReal(index, held);
            } else if constexpr (std::is_same_v<Held, Instant>) {
                statement.bindReal(index, held.secondsSinceReferenceDate);
            } else if constexpr (std::is_same_v<Held, Uuid>) {
                statement.bindText(index, held.uuidString());
            } else {
                // The byte array is what remains. An alternative added to ModelValue without a
                // branch of its own would land here too.
                statement.bindBlob(index, held.constData(), static_cast<std::size_t>(held.size()));
            }
        },
        value);
}

// A stored NULL in a field that is not optional (a row written by other means) reads as the default.
ModelValue readValue(const SqliteStatement& statement, int index, const ModelClass& modelClass, std::size_t field) {
    const ModelColumn& column = modelClass.columns()[field];
    // NULL is asked for before the type is looked at, because SQLite reads a number from NULL as
    // 0, which could not be told from a stored 0.
    if (statement.columnIsNull(index)) {
        return modelClass.defaultValue(field);
    }
    switch (column.type) {
    case ModelColumnType::text:
        return statement.columnText(index);
    case ModelColumnType::integer:
        return statement.columnInteger(index);
    case ModelColumnType::boolean:
        return statement.columnInteger(index) != 0;
    case ModelColumnType::real:
        return statement.columnReal(index);
    case ModelColumnType::instant:
        return Instant{statement.columnReal(index)};
    case ModelColumnType::uuid:
        // Text that does not parse as a uuid gives the field's default instead of making the whole
        // fetch fail.
        if (const auto uuid = Uuid::fromString(statement.columnText(index))) {
            return *uuid;
        }
        return modelClass.defaultValue(field);
    case ModelColumnType::bytes: {
        const std::string_view bytes = statement.columnBlob(index);
        // This constructor copies the bytes, so the value stays valid when the statement moves on
        // to the next row.
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    }
    // Reached only if the type is none of the enumerators above. The switch has no default label,
    // so a compiler can warn when a new column type lacks a case.
    return modelClass.defaultValue(field);
}

// Written out with < because <=> on doubles gives a partial ordering, which does not convert to a
// weak one. 0.0 and -0.0 come out as equivalent.
std::weak_ordering compareNumbers(double first, double second) {
    return first < second ? std::weak_ordering::less
                          : (second < first ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

// An absent value comes before a present one and two absent ones are equivalent, so sortObjects
// puts absent values first in ascending order and last in descending order.
std::weak_ordering compareValues(const ModelValue& first, const ModelValue& second, ModelTextComparison comparison) {
    const bool firstAbsent = std::holds_alternative<std::monostate>(first);
    const bool secondAbsent = std::holds_alternative<std::monostate>(second);
    if (firstAbsent || secondAbsent) {
        return firstAbsent == secondAbsent ? std::weak_ordering::equivalent
                                           : (firstAbsent ? std::weak_ordering::less : std::weak_ordering::greater);
    }
    // Values of different types are ordered by their place in the variant. Past this point both
    // hold the same alternative, which std::get below needs in order not to throw.
    if (first.index() != second.index()) {
        return first.index() <=> second.index();
    }
    return std::visit(
        [&](const auto& held) -> std::weak_ordering {
            using Held = std::decay_t<decltype(held)>;
            const Held& other = std::get<Held>(second);
            if constexpr (std::is_same_v<Held, std::monostate>) {
                return std::weak_ordering::equivalent;
            } else if constexpr (std::is_same_v<Held, std::string>) {
                if (comparison == ModelTextComparison::localizedStandard) {
                    return Text::localizedStandardCompare(held, other);
                }
                return held <=> other;
            } else if constexpr (std::is_same_v<Held, double>) {
                return compareNumbers(held, other);
            } else if constexpr (std::is_same_v<Held, Instant>) {
                return compareNumbers(held.secondsSinceReferenceDate, other.secondsSinceReferenceDate);
            } else if constexpr (std::is_same_v<Held, QByteArray>) {
                // The views compare bytes as unsigned numbers, and a prefix comes before the
                // longer array: 7F before 80, and 01 before 01 00.
                return std::string_view(held.constData(), static_cast<std::size_t>(held.size())) <=>
                       std::string_view(other.constData(), static_cast<std::size_t>(other.size()));
            } else {
                return held <=> other;
            }
        },
        first);
}

// Sorts by the descriptors in turn, stably. Text compared in the localized standard order is turned into
// collation keys once per object rather than collated again in every comparison.
void sortObjects(std::vector<std::shared_ptr<ModelObject>>& objects, const std::vector<ModelSortDescriptor>& sortBy) {
    if (objects.empty()) {
        return;
    }
    // The first object's class stands for the whole list: fetch passes objects of one class only
    // and has already checked the descriptors against its columns.
    const auto& columns = objects.front()->modelClass().columns();
    std::vector<std::vector<std::string>> keys(sortBy.size());
    for (std::size_t position = 0; position < sortBy.size(); ++position) {
        const ModelSortDescriptor& descriptor = sortBy[position];
        // Descriptors skipped here keep an empty key list, which is how the comparison below knows
        // that it has to compare the values themselves.
        if (columns[descriptor.fieldIndex].type != ModelColumnType::text ||
            descriptor.textComparison != ModelTextComparison::localizedStandard) {
            continue;
        }
        keys[position].reserve(objects.size());
        for (const auto& object : objects) {
            const auto* text = std::get_if<std::string>(&object->rawValue(descriptor.fieldIndex));
            // The empty key for an absent text only keeps the keys in line with the objects. It is
            // not compared, since keys count only when both values are text.
            keys[position].push_back(text == nullptr ? std::string() : Text::localizedStandardSortKey(*text));
        }
    }
    // Positions are sorted instead of the objects, because keys are looked up by an object's
    // original position. Objects B, C, A give the order 2, 0, 1.
    std::vector<std::size_t> order(objects.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t first, std::size_t second) {
        for (std::size_t position = 0; position < sortBy.size(); ++position) {
            const ModelSortDescriptor& descriptor = sortBy[position];
            const ModelValue& firstValue = objects[first]->rawValue(descriptor.fieldIndex);
            const ModelValue& secondValue = objects[second]->rawValue(descriptor.fieldIndex);
            std::weak_ordering ordering = std::weak_ordering::equivalent;
            const bool keyed = !keys[position].empty() && std::holds_alternative<std::string>(firstValue) &&
                               std::holds_alternative<std::string>(secondValue);
            if (keyed) {
                ordering = keys[position][first] <=> keys[position][second];
                // Different texts can share a collation key. Their bytes then decide, so that they
                // have a fixed order among themselves.
                if (ordering == std::weak_ordering::equivalent) {
                    ordering = std::get<std::string>(firstValue) <=> std::get<std::string>(secondValue);
                }
            } else {
                ordering = compareValues(firstValue, secondValue, descriptor.textComparison);
            }
            if (ordering != std::weak_ordering::equivalent) {
                return descriptor.order == ModelSortOrder::ascending ? ordering < 0 : ordering > 0;
            }
        }
        // Equal under all descriptors, so the stable sort leaves the two as they came from fetch:
        // saved rows by identifier, then the objects not yet inserted.
        return false;
    });
    std::vector<std::shared_ptr<ModelObject>> sorted;
    sorted.reserve(objects.size());
    for (const std::size_t index : order) {
        // Each position occurs once in the order, so each pointer is moved once. Until the
        // assignment below, objects holds only null pointers.
        sorted.push_back(std::move(objects[index]));
    }
    objects = std::move(sorted);
}

// Carries SQLite's I/O error code, so that code which looks at the code handles the injected
// failure like a real disk error.
ModelStoreError injectedFailure(const char* what) {
    return ModelStoreError(ModelStoreError::Case::storeFailure,
                           std::string(what) + ": disk I/O error (injected for testing)", SQLITE_IOERR);
}

} // namespace

// What the context keeps for one class. The identity map does not keep objects alive: an unchanged
// object goes with its last holder, and the next read of its row makes a new one. Each state is
// allocated on its own, so the pointers in m_classesByAddress stay valid while m_classes grows.
struct ModelContext::ClassState {
    const ModelClass* modelClass = nullptr;
    // Saved rows by row identifier; the context keeps objects with pending changes alive itself.
    std::unordered_map<std::int64_t, std::weak_ptr<ModelObject>> objects;
    std::vector<std::size_t> uniqueFields;
    SqliteStatement select;
    SqliteStatement insert;
    SqliteStatement clearUnique;
    SqliteStatement remove;
    // SELECTs of the rows whose field (by index) equals a value, made when first needed.
    std::map<std::size_t, SqliteStatement> matching;
    // A deleteAll waits for the save.
    bool pendingDeleteAll = false;
    // An UPDATE per set of changed fields, made when first needed: an unchanged field stays out of the
    // statement, so its indexes are not rewritten.
    std::map<std::vector<std::size_t>, SqliteStatement> updates;

    // Returns the UPDATE for exactly these fields, preparing it at first use. The row identifier
    // is the parameter after the last field: fields 1 and 3 take ?1 and ?2, and the identifier is
    // ?3. writePending lists fields in ascending order, so one set of fields has one entry. The
    // reference stays valid when more statements are added, since a map does not move its
    // elements.
    SqliteStatement& update(SqliteDatabase& database, const std::vector<std::size_t>& fields) {
        auto found = updates.find(fields);
        if (found == updates.end()) {
            std::string sql = "UPDATE ";
            sql += quoted(modelClass->name());
            sql += " SET ";
            sql += assignmentList(*modelClass, fields, false);
            sql += " WHERE \"_id\" = ?";
            sql += std::to_string(fields.size() + 1);
            found = updates.emplace(fields, database.prepare(sql, true)).first;
        }
        return found->second;
    }
};

// Tells the object its place through slot, which is a field of the object itself, so that remove
// finds it later without a search. Places are not reused before take, and an object must not be
// added twice, or the first place would be forgotten.
void ModelContext::PendingList::add(std::shared_ptr<ModelObject> object, std::size_t& slot) {
    slot = m_objects.size();
    m_objects.push_back(std::move(object));
    ++m_count;
}

// Empties the place instead of closing the gap, because moving the later objects would make the
// slots they remember wrong. A place out of range or already empty is ignored, which keeps m_count
// equal to the number of objects held. The list's share of the object ends here.
void ModelContext::PendingList::remove(std::size_t slot) {
    if (slot < m_objects.size() && m_objects[slot]) {
        m_objects[slot].reset();
        --m_count;
    }
}

// Hands over the objects in the order they were added, leaves out the emptied places and starts
// the slots at 0 again. The returned vector keeps the objects alive while the caller settles their
// state.
std::vector<std::shared_ptr<ModelObject>> ModelContext::PendingList::take() {
    std::vector<std::shared_ptr<ModelObject>> taken;
    for (auto& object : m_objects) {
        if (object) {
            taken.push_back(std::move(object));
        }
    }
    m_objects.clear();
    m_count = 0;
    return taken;
}

// Builds and prepares the statements that fetches and saves use for each class of the schema. The
// ModelClass pointers are kept and serve as keys, so the classes must outlive the context, and a
// class is recognized by its address, not by its name.
ModelContext::ModelContext(SqliteDatabase& database, const ModelSchema& schema) : m_database(database) {
    for (const ModelClass* modelClass : schema.classes()) {
        auto classState = std::make_unique<ClassState>();
        classState->modelClass = modelClass;
        std::vector<std::size_t> allFields;
        for (std::size_t field = 0; field < modelClass->columns().size(); ++field) {
            allFields.push_back(field);
            if (modelClass->columns()[field].isUnique) {
                classState->uniqueFields.push_back(field);
            }
        }
        const std::string table = quoted(modelClass->name());
        std::string select = selectOfAllColumns(*modelClass);
        select += " ORDER BY \"_id\"";
        classState->select = database.prepare(select, true);

        std::string insert = "INSERT INTO ";
        insert += table;
        insert += " (";
        insert += nameList(*modelClass, allFields);
        insert += ") VALUES (";
        for (std::size_t field = 0; field < allFields.size(); ++field) {
            // Three columns give VALUES (?1, ?2, ?3). The row identifier is not among them: SQLite
            // chooses it, and writePending asks for it after the insertion.
            insert += field == 0 ? "?" : ", ?";
            insert += std::to_string(field + 1);
        }
        insert += ")";
        classState->insert = database.prepare(insert, true);

        // Without a unique field the SET list would be empty, which is no valid SQL.
        // uniqueValueChanged is false for such a class, so the missing statement is not used.
        if (!classState->uniqueFields.empty()) {
            std::string clearing = "UPDATE ";
            clearing += table;
            clearing += " SET ";
            clearing += assignmentList(*modelClass, classState->uniqueFields, true);
            clearing += " WHERE \"_id\" = ?1";
            classState->clearUnique = database.prepare(clearing, true);
        }

        std::string remove = "DELETE FROM ";
        remove += table;
        remove += " WHERE \"_id\" = ?1";
        classState->remove = database.prepare(remove, true);

        // The map borrows the state that m_classes owns. The pointer is taken before the move,
        // which empties classState but leaves the state at its address.
        m_classesByAddress[modelClass] = classState.get();
        m_classes.push_back(std::move(classState));
    }
    // The file then holds the mark the journal's save began from, which that save's journal, come back, would fit.
    m_database.onPlayback([this] { saveNewMarkSoon(); });
}

// Objects may outlive the context, so each living one is detached and goes on as an untracked
// object with its current values. Pending changes are not written: a caller who wants them kept
// has to save first.
ModelContext::~ModelContext() {
    saveNewMarkIfDue(true);
    // The callback captures this context, so the database must let go of it before the context is
    // gone.
    m_database.onPlayback({});
    for (const auto& classState : m_classes) {
        for (const auto& [rowId, weakObject] : classState->objects) {
            if (const auto object = weakObject.lock()) {
                detach(*object);
            }
        }
    }
    // Objects not yet saved have no row identifier and so no place in an identity map; they are
    // reached through their pending list.
    m_inserted.forEach([this](ModelObject& object) { detach(object); });
}

// Leaves the object as one that no context tracks, with its current values untouched. It does not
// take the object out of the pending lists or the identity map; the callers see to that.
void ModelContext::detach(ModelObject& object) {
    object.m_context = nullptr;
    object.m_rowId.reset();
    object.m_pendingInsert = false;
    object.m_pendingDelete = false;
    object.m_savedValues.reset();
}

// Finds the state by the address of the class and throws for a class outside the schema. insert
// and forEachSavedRow call it for this check alone.
ModelContext::ClassState& ModelContext::state(const ModelClass& modelClass) const {
    const auto found = m_classesByAddress.find(&modelClass);
    if (found == m_classesByAddress.end()) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              "The model class " + modelClass.name() + " is not part of the store's schema");
    }
    return *found->second;
}

// Turns the rows of a statement, with its parameters already bound, into tracked objects. A row
// whose object still lives gives that same object, so two fetches share it; otherwise a new object
// is made and entered in the identity map. Rows whose deletion is pending are left out.
std::vector<std::shared_ptr<ModelObject>> ModelContext::objectsOfRows(ClassState& classState,
                                                                      SqliteStatement& statement) {
    const ModelClass& modelClass = *classState.modelClass;
    const auto& columns = modelClass.columns();
    std::vector<std::shared_ptr<ModelObject>> result;
    SqliteStatementUse use(statement);
    // After deleteAll the table still holds its rows until the save, but for the caller they are
    // already gone.
    if (classState.pendingDeleteAll) {
        return result;
    }
    try {
        while (statement.step()) {
            const std::int64_t rowId = statement.columnInteger(0);
            const auto found = classState.objects.find(rowId);
            std::shared_ptr<ModelObject> object = found == classState.objects.end() ? nullptr : found->second.lock();
            if (object) {
                if (object->m_pendingDelete) {
                    continue;
                }
                // m_savedValues is set while the object has unsaved changes. Reading the row into
                // it then would overwrite them; an unchanged object takes over what the file holds
                // now.
                if (!object->m_savedValues) {
                    for (std::size_t field = 0; field < columns.size(); ++field) {
                        object->m_values[field] = readValue(statement, static_cast<int>(field) + 1, modelClass, field);
                    }
                }
            } else {
                object = modelClass.makeObject();
                // Checked before the values are filled, because the loop below writes into the
                // object by this class's columns, and an object of another class may have other
                // ones.
                if (&object->modelClass() != &modelClass) {
                    throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                                          "The objects made for " + modelClass.name() + " are of another class");
                }
                for (std::size_t field = 0; field < columns.size(); ++field) {
                    object->m_values[field] = readValue(statement, static_cast<int>(field) + 1, modelClass, field);
                }
                // Tracking begins only when the values have been read, so a failure on the way
                // leaves no half-filled object in the identity map.
                object->m_context = this;
                object->m_rowId = rowId;
                classState.objects[rowId] = object;
            }
            result.push_back(std::move(object));
        }
    } catch (const ModelStoreError& error) {
        if (error.errorCase() == ModelStoreError::Case::invalidOperation) {
            throw;
        }
        throw error.withMessage("Fetching " + modelClass.name() + " failed: " + error.message());
    }
    return result;
}

// Gives the saved rows with unsaved changes applied, without those about to be deleted, followed
// by the pending insertions. The descriptors are checked before anything is read, since
// sortObjects uses their indexes unchecked.
std::vector<std::shared_ptr<ModelObject>> ModelContext::fetch(const ModelClass& modelClass,
                                                              const std::vector<ModelSortDescriptor>& sortBy) {
    ClassState& classState = state(modelClass);
    const auto& columns = modelClass.columns();
    for (const auto& descriptor : sortBy) {
        // Index and name must agree: index 2 of another class may be in range here and still mean
        // a different column.
        if (descriptor.fieldIndex >= columns.size() || columns[descriptor.fieldIndex].name != descriptor.fieldName) {
            throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                                  "The sort field " + descriptor.fieldName + " is not a field of " + modelClass.name());
        }
    }
    // Rows no one holds any more leave the identity map, so that it does not keep growing with the table.
    std::erase_if(classState.objects, [](const auto& entry) { return entry.second.expired(); });

    std::vector<std::shared_ptr<ModelObject>> result = objectsOfRows(classState, classState.select);
    m_inserted.forEach([&](ModelObject& object) {
        if (&object.modelClass() == &modelClass) {
            result.push_back(object.shared_from_this());
        }
    });

    // Sorted in memory and not by SQL, because the table knows neither the unsaved values nor the
    // pending insertions.
    if (!sortBy.empty()) {
        sortObjects(result, sortBy);
    }
    return result;
}

// Takes text fields only, since the value is bound as text. The query looks at the stored values;
// its rows are then compared again by their current values, and the pending insertions are
// searched in memory. The statement for a field is kept for later calls.
std::vector<std::shared_ptr<ModelObject>> ModelContext::fetchMatching(const ModelClass& modelClass,
                                                                      std::size_t fieldIndex, const char* fieldName,
                                                                      std::string_view value) {
    ClassState& classState = state(modelClass);
    const auto& columns = modelClass.columns();
    if (fieldIndex >= columns.size() || columns[fieldIndex].name != fieldName ||
        columns[fieldIndex].type != ModelColumnType::text) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              std::string("The field ") + fieldName + " is not a text field of " + modelClass.name());
    }
    auto statement = classState.matching.find(fieldIndex);
    if (statement == classState.matching.end()) {
        std::string sql = selectOfAllColumns(modelClass);
        sql += " WHERE ";
        sql += quoted(columns[fieldIndex].name);
        sql += " = ?1 ORDER BY \"_id\"";
        statement = classState.matching.emplace(fieldIndex, m_database.prepare(sql, true)).first;
    }
    statement->second.bindText(1, value);
    std::vector<std::shared_ptr<ModelObject>> result = objectsOfRows(classState, statement->second);
    // A saved object whose unsaved value no longer matches is not what was asked for.
    std::erase_if(result, [&](const auto& object) {
        const auto* text = std::get_if<std::string>(&object->m_values[fieldIndex]);
        return text == nullptr || *text != value;
    });
    m_inserted.forEach([&](ModelObject& object) {
        const auto* text = std::get_if<std::string>(&object.m_values[fieldIndex]);
        if (&object.modelClass() == &modelClass && text != nullptr && *text == value) {
            result.push_back(object.shared_from_this());
        }
    });
    return result;
}

// Looks through the pending lists, which hold objects of different classes together, so the class
// is compared for each object. An object reported through objectDidRevert has left m_changed and
// no longer counts.
bool ModelContext::hasPendingChanges(const ModelClass& modelClass) const {
    bool pending = state(modelClass).pendingDeleteAll;
    const auto check = [&](ModelObject& object) { pending = pending || &object.modelClass() == &modelClass; };
    m_inserted.forEach(check);
    m_changed.forEach(check);
    m_deleted.forEach(check);
    return pending;
}

// Shows the rows straight from the table, without making objects or touching the identity map, so
// a long table needs little memory. The visitor gets the same ModelRow each time, and it reads the
// current row only: what is to be kept must be copied during the visit. Unsaved changes are
// refused because the table would not show them.
void ModelContext::forEachSavedRow(const ModelClass& modelClass, RowVisitor visit,
                                   const std::optional<ModelSortDescriptor>& orderedBy) {
    state(modelClass);
    if (hasPendingChanges(modelClass)) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              "Reading the saved rows of " + modelClass.name() + " while it has unsaved changes");
    }
    const auto& columns = modelClass.columns();
    std::string sql = selectOfAllColumns(modelClass);
    if (orderedBy) {
        if (orderedBy->fieldIndex >= columns.size() || columns[orderedBy->fieldIndex].name != orderedBy->fieldName) {
            throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                                  "The sort field " + orderedBy->fieldName + " is not a field of " + modelClass.name());
        }
        // SQLite's own text order is by bytes, which for UTF-8 is by code point.
        sql += " ORDER BY ";
        sql += quoted(columns[orderedBy->fieldIndex].name);
        // The identifier settles ties, ascending even when the field is descending, so rows with
        // equal values come in a fixed order.
        sql += orderedBy->order == ModelSortOrder::ascending ? " ASC, " : " DESC, ";
        sql += "\"_id\"";
    } else {
        sql += " ORDER BY \"_id\"";
    }
    try {
        // A statement of its own for this call: a visitor that reads the same class again does not
        // disturb the one this loop is stepping through.
        SqliteStatement statement = m_database.prepare(sql);
        const ModelRow row(statement, modelClass);
        while (statement.step()) {
            visit(row);
        }
    } catch (const ModelStoreError& error) {
        if (error.errorCase() == ModelStoreError::Case::invalidOperation) {
            throw;
        }
        throw error.withMessage("Reading " + modelClass.name() + " failed: " + error.message());
    }
}

// Within one transaction several reads see the same state of the file. The result tells whether
// this call opened it and must go to endReading: inside an outer transaction, such as a held write
// lock, it is false and the outer one stays open.
bool ModelContext::beginReading() {
    if (m_database.isInTransaction()) {
        return false;
    }
    m_database.execute("BEGIN");
    return true;
}

// Ends only what the matching beginReading began. The second test covers a transaction that SQLite
// has already ended by itself after a failure.
void ModelContext::endReading(bool began) {
    if (!began || !m_database.isInTransaction()) {
        return;
    }
    try {
        m_database.execute("COMMIT");
    } catch (const ModelStoreError&) {
        try {
            m_database.execute("ROLLBACK");
        } catch (const ModelStoreError&) {
            // The next save rolls it back before it begins.
        }
    }
}

// Takes the write lock before the save, so that no other connection can change what the caller
// reads between now and then. A save with changes goes on in this transaction and takes the lock
// over; a save without changes leaves it held. Otherwise endWriting gives it up. Calling this
// again while the lock is held throws.
void ModelContext::beginWriting() {
    if (m_writing) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation, "The store's write lock is already held");
    }
    if (m_database.isInTransaction()) {
        // Left open by a rollback that failed earlier; nothing in it is ours to keep.
        m_database.execute("ROLLBACK");
    }
    beginWriteTransaction();
    // Set only once the transaction has begun: when another connection holds the file and the call
    // above throws, endWriting has nothing to undo.
    m_writing = true;
}

void ModelContext::beginWriteTransaction() {
    m_database.beginWrite();
}

// Gives the lock up without saving. After a save that took the lock over it does nothing, so it
// may follow beginWriting in either case. The flag is cleared first, so a failed ROLLBACK does not
// make the next beginWriting refuse.
void ModelContext::endWriting() noexcept {
    if (!std::exchange(m_writing, false) || !m_database.isInTransaction()) {
        return;
    }
    try {
        m_database.execute("ROLLBACK");
    } catch (const ModelStoreError&) {
        // The next transaction rolls it back before it begins.
    }
}

// SQLite changes this number when another connection commits to the file, not for commits of this
// one. Two values can only be compared when they come from the same connection.
std::int64_t ModelContext::dataVersion() {
    return m_database.queryInteger("PRAGMA data_version");
}

std::int64_t ModelRow::persistentIdentifier() const {
    return m_statement.columnInteger(0);
}

// Turns a field index into a result column: field 3 is column 4, since column 0 holds the row
// identifier. The name is compared too, which catches a field of another class whose index happens
// to fit.
int ModelRow::column(std::size_t index, const char* name) const {
    if (index >= m_class.columns().size() || m_class.columns()[index].name != name) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              std::string("The field ") + name + " is not a field of " + m_class.name());
    }
    return static_cast<int>(index) + 1;
}

// The view refers to the current row of the statement, so it must be copied to be kept beyond the
// visit.
std::string_view ModelRow::text(const ModelField<std::string>& field) const {
    // A NULL reads as empty text, the default.
    return m_statement.columnBlob(column(field.index, field.name));
}

std::int64_t ModelRow::integer(const ModelField<std::int64_t>& field) const {
    return m_statement.columnInteger(column(field.index, field.name));
}

std::optional<std::int64_t> ModelRow::integer(const ModelField<std::optional<std::int64_t>>& field) const {
    const int index = column(field.index, field.name);
    if (m_statement.columnIsNull(index)) {
        return std::nullopt;
    }
    return m_statement.columnInteger(index);
}

bool ModelRow::boolean(const ModelField<bool>& field) const {
    return m_statement.columnInteger(column(field.index, field.name)) != 0;
}

// Nothing is written before the save. An object this context already tracks is not added again:
// its pending deletion, if there is one, is taken back. An object that no context tracks joins the
// pending insertions, and one of another context is refused.
void ModelContext::insert(const std::shared_ptr<ModelObject>& object) {
    if (!object) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation, "Inserting a null object");
    }
    if (object->m_context == this) {
        // The save empties the whole table with one statement, so taking this object out of
        // m_deleted would not keep its row.
        if (object->m_pendingDelete && state(object->modelClass()).pendingDeleteAll) {
            throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                                  "Inserting an object of " + object->modelClass().name() +
                                      " again after all of its class were deleted");
        }
        if (object->m_pendingDelete) {
            object->m_pendingDelete = false;
            m_deleted.remove(object->m_deleteSlot);
        }
        return;
    }
    if (object->m_context != nullptr) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              "Inserting an object of " + object->modelClass().name() + " that another context tracks");
    }
    // Checks the class before the object is touched, so that a refused object stays untracked.
    state(object->modelClass());
    object->m_context = this;
    object->m_pendingInsert = true;
    m_inserted.add(object, object->m_insertSlot);
}

// An object not yet saved has no row, so it is simply let go and becomes untracked. A saved one is
// marked and stays tracked until the save, and deleting it twice adds it once. Its unsaved changes
// stay in m_changed, where writePending passes over them.
void ModelContext::deleteObject(const std::shared_ptr<ModelObject>& object) {
    if (!object || object->m_context != this) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              "Deleting an object that the context does not track");
    }
    if (object->m_pendingInsert) {
        m_inserted.remove(object->m_insertSlot);
        object->m_pendingInsert = false;
        object->m_context = nullptr;
        return;
    }
    if (!object->m_pendingDelete) {
        object->m_pendingDelete = true;
        m_deleted.add(object, object->m_deleteSlot);
    }
}

void ModelContext::deleteAll(const ModelClass& modelClass) {
    ClassState& classState = state(modelClass);
    // Collected first, because deleteObject takes objects out of m_inserted, which must not happen
    // while forEach walks through it.
    std::vector<std::shared_ptr<ModelObject>> inserted;
    m_inserted.forEach([&](ModelObject& object) {
        if (&object.modelClass() == &modelClass) {
            inserted.push_back(object.shared_from_this());
        }
    });
    for (const auto& object : inserted) {
        deleteObject(object);
    }
    // One DELETE removes the rows, but the living objects are still marked one by one: the save
    // has to detach them, and a rollback has to bring them back. Objects inserted after this call
    // are kept, since the save empties the table before it inserts.
    for (const auto& [rowId, weakObject] : classState.objects) {
        const auto object = weakObject.lock();
        if (object && !object->m_pendingDelete) {
            object->m_pendingDelete = true;
            m_deleted.add(object, object->m_deleteSlot);
        }
    }
    classState.pendingDeleteAll = true;
}

// The flag counts by itself, since deleteAll may have found no living object while the table still
// has rows.
bool ModelContext::hasChanges() const {
    return !m_inserted.isEmpty() || !m_changed.isEmpty() || !m_deleted.isEmpty() ||
           std::any_of(m_classes.begin(), m_classes.end(),
                       [](const auto& classState) { return classState->pendingDeleteAll; });
}

// Must follow directly on the step it checks, as SQLite counts the rows of the latest writing
// statement only. A count of 0 means that the row has gone since it was read; the save then fails
// as a whole instead of losing the change silently.
void ModelContext::checkRowWritten(const ModelObject& object, const char* what) {
    if (m_database.changes() != 1) {
        throw ModelStoreError(ModelStoreError::Case::missingRow,
                              std::string(what) + " the row " + std::to_string(*object.m_rowId) + " of " +
                                  object.modelClass().name() + " failed: the store no longer holds it");
    }
}

// The list holds a share of the object, so unsaved changes outlive the last outside holder. It is
// to be called once per change from saved to unsaved, with m_savedValues set, since the save and
// the rollback both read them.
void ModelContext::objectDidChange(ModelObject& object) {
    m_changed.add(object.shared_from_this(), object.m_changeSlot);
}

void ModelContext::objectDidRevert(ModelObject& object) {
    m_changed.remove(object.m_changeSlot);
}

void ModelContext::checkFault(ModelSaveFault fault) {
    if (m_activeFault == fault) {
        throw injectedFailure(fault == ModelSaveFault::failingWrite ? "Writing a row failed" : "Committing failed");
    }
}

// Needs m_savedValues, so it is used only for objects in m_changed.
bool ModelContext::uniqueValueChanged(const ClassState& classState, const ModelObject& object) {
    return std::any_of(classState.uniqueFields.begin(), classState.uniqueFields.end(),
                       [&](std::size_t field) { return object.m_values[field] != (*object.m_savedValues)[field]; });
}

// Writes the pending lists inside the open transaction: deletions, parking of unique values,
// insertions, then changes. It leaves the state of the objects alone and hands the new row
// identifiers back in insertedRows, because the commit can still fail.
void ModelContext::writePending(std::vector<std::pair<ModelObject*, std::int64_t>>& insertedRows) {
    checkFault(ModelSaveFault::failingWrite);
    // First of all: what tells this save's -journal from any other's (RollbackJournal).
    m_database.markSave();
    // Deletions first, so that their unique values are free for the rows written after them.
    for (const auto& classState : m_classes) {
        if (classState->pendingDeleteAll) {
            m_database.execute("DELETE FROM " + quoted(classState->modelClass->name()));
        }
    }
    m_deleted.forEach([&](ModelObject& object) {
        ClassState& classState = state(object.modelClass());
        // The row went with the DELETE of the whole table. Deleting it again would change no row,
        // and checkRowWritten would fail the save.
        if (classState.pendingDeleteAll) {
            return;
        }
        SqliteStatementUse use(classState.remove);
        classState.remove.bindInteger(1, *object.m_rowId);
        classState.remove.step();
        checkRowWritten(object, "Deleting");
    });
    // The unique values of a changed object step aside (NULL never conflicts) before any row takes its
    // final values, so a shift of keys onto each other succeeds and only a conflict in the final state
    // fails.
    m_changed.forEach([&](ModelObject& object) {
        ClassState& classState = state(object.modelClass());
        // Rows 1 and 2 swap the unique values a and b: both go to NULL here, then row 1 takes b
        // and row 2 takes a. Without this step the first UPDATE would meet b while row 2 still
        // holds it.
        if (!object.m_pendingDelete && uniqueValueChanged(classState, object)) {
            SqliteStatementUse use(classState.clearUnique);
            classState.clearUnique.bindInteger(1, *object.m_rowId);
            classState.clearUnique.step();
            checkRowWritten(object, "Changing");
        }
    });
    m_inserted.forEach([&](ModelObject& object) {
        ClassState& classState = state(object.modelClass());
        SqliteStatementUse use(classState.insert);
        for (std::size_t field = 0; field < object.m_values.size(); ++field) {
            bindValue(classState.insert, static_cast<int>(field) + 1, object.m_values[field]);
        }
        classState.insert.step();
        // Asked for at once, because the next insertion replaces it. The plain pointer is good for
        // as long as m_inserted holds the object, which save keeps up until it has used the pair.
        insertedRows.emplace_back(&object, m_database.lastInsertRowId());
    });
    std::vector<std::size_t> fields;
    m_changed.forEach([&](ModelObject& object) {
        if (object.m_pendingDelete) {
            return;
        }
        ClassState& classState = state(object.modelClass());
        // The changed fields, and every unique field when they were parked at NULL above.
        const bool parked = uniqueValueChanged(classState, object);
        fields.clear();
        for (std::size_t field = 0; field < object.m_values.size(); ++field) {
            const bool isUnique = std::find(classState.uniqueFields.begin(), classState.uniqueFields.end(), field) !=
                                  classState.uniqueFields.end();
            // With unique fields 0 and 1, a change of field 0 writes both, since clearUnique has
            // set field 1 to NULL as well. A change of field 2 alone writes only field 2.
            if ((parked && isUnique) || object.m_values[field] != (*object.m_savedValues)[field]) {
                fields.push_back(field);
            }
        }
        SqliteStatement& update = classState.update(m_database, fields);
        SqliteStatementUse use(update);
        for (std::size_t position = 0; position < fields.size(); ++position) {
            bindValue(update, static_cast<int>(position) + 1, object.m_values[fields[position]]);
        }
        update.bindInteger(static_cast<int>(fields.size()) + 1, *object.m_rowId);
        update.step();
        checkRowWritten(object, "Changing");
    });
}

// SQLite keeps writing to a file that was deleted or replaced under its name: such writes would be lost, so the save
// stops before anything goes to that file.
void ModelContext::checkStillAtPath() {
    if (m_database.hasMoved()) {
        throw movedError();
    }
}

ModelStoreError ModelContext::movedError() const {
    ModelStoreError error(ModelStoreError::Case::storeMoved,
                          "the store's file was moved, deleted or replaced while it was open; nothing was written");
    // Without a callback that can tell more, the error carries just the database's own file name.
    error.setMove(m_whereItIs ? m_whereItIs() : ModelStoreError::Move{m_database.fileName(), std::nullopt, false});
    return error;
}

// Runs in a fixed order: open or take over the transaction, check the file's place and the
// conflict mark, write, commit, and only then update the objects. If a step up to the commit
// throws, the pending changes of the objects are undone too, so after a failed save the caller has
// to make them again. A failed folder sync after the commit does not throw but is kept in
// m_diskErrorAfterSave.
void ModelContext::save() {
    m_diskErrorAfterSave.reset();
    if (!hasChanges()) {
        // Nothing to write, but a caller that checks wants to hear that what it read is out of date.
        if (m_conflictCheck && dataVersion() != *m_conflictCheck) {
            throw ModelStoreError(ModelStoreError::Case::changedElsewhere,
                                  "Saving the store failed: another connection changed the store since it was read");
        }
        return;
    }
    // Moving the fault out makes it count for one save only. A save without changes returns
    // earlier and leaves it for the next one.
    m_activeFault = std::exchange(m_pendingFault, std::nullopt);
    std::vector<std::pair<ModelObject*, std::int64_t>> insertedRows;
    try {
        // Under the write lock the transaction is already open, unless SQLite ended it by itself after a failure:
        // then the save begins its own, and the conflict check still guards it.
        if (!std::exchange(m_writing, false) || !m_database.isInTransaction()) {
            if (m_database.isInTransaction()) {
                // Left open by a rollback that failed earlier; nothing in it is ours to keep.
                m_database.execute("ROLLBACK");
            }
            beginWriteTransaction();
        }
        // Looked at before the first write and again just before the commit, since the file can be
        // moved while the rows are being written.
        checkStillAtPath();
        // Compared under the write lock: no other connection can commit between this look and the
        // commit below.
        if (m_conflictCheck && dataVersion() != *m_conflictCheck) {
            throw ModelStoreError(ModelStoreError::Case::changedElsewhere,
                                  "another connection changed the store since it was read");
        }
        writePending(insertedRows);
        checkFault(ModelSaveFault::failingCommit);
        checkStillAtPath();
        if (m_activeFault == ModelSaveFault::failingCommitAfterAutomaticRollback) {
            // Ends the transaction the way SQLite does by itself after some failures, so that the
            // handler below meets the case where nothing is open.
            m_database.execute("ROLLBACK");
            throw injectedFailure("Committing failed");
        }
        // A disk error after the commit point is no failed save: the change is in the file. It is kept for the caller.
        if (const std::optional<ModelStoreError> diskError = m_database.commit()) {
            m_diskErrorAfterSave = diskError->withMessage(
                "Saving the store: the change was saved, but syncing its folder failed afterwards: " +
                diskError->sqliteDetail());
        }
    } catch (...) {
        m_activeFault.reset();
        // SQLite ends the transaction by itself after some failures (a full disk, an I/O error); roll back
        // only what is still open.
        if (m_database.isInTransaction()) {
            try {
                m_database.execute("ROLLBACK");
            } catch (const ModelStoreError&) {
                // The next save rolls it back before it begins.
            }
        }
        rollback();
        try {
            // Throws the original exception once more to sort it by type: a failure of the
            // ROLLBACK above has been dealt with by now. A ModelStoreError gets a fuller message,
            // and other exceptions leave as they are.
            throw;
        } catch (const ModelStoreError& error) {
            // SQLite's own refusal to write to a file no longer at its name, where it moved after the look above.
            if (error.sqliteCode() == SQLITE_READONLY_DBMOVED) {
                const ModelStoreError moved = movedError();
                throw moved.withMessage("Saving the store failed: " + moved.message());
            }
            throw error.withMessage("Saving the store failed: " + error.message());
        }
    }
    m_activeFault.reset();

    // Only now, with the transaction committed, do the objects take their saved state. Deleted rows leave the
    // identity map first: SQLite may give a row inserted in the same save the identifier of a deleted one.
    for (const auto& object : m_deleted.take()) {
        // The entry goes before detach, which clears the identifier that is the key here.
        state(object->modelClass()).objects.erase(*object->m_rowId);
        detach(*object);
    }
    for (const auto& classState : m_classes) {
        // Has to come before the inserted rows are entered below, or clearing the map would drop
        // them as well.
        if (classState->pendingDeleteAll) {
            classState->pendingDeleteAll = false;
            classState->objects.clear();
        }
    }
    for (const auto& [object, rowId] : insertedRows) {
        object->m_rowId = rowId;
        object->m_pendingInsert = false;
        state(object->modelClass()).objects[rowId] = object->weak_from_this();
    }
    // Emptied only after the loop above, whose plain pointers rely on this list to keep the
    // objects alive.
    const auto inserted = m_inserted.take();
    for (const auto& object : m_changed.take()) {
        // Without saved values the current ones count as saved, and later fetches refresh the
        // object from its row again.
        object->m_savedValues.reset();
    }
    saveNewMarkSoon();
}

// Once the window has answered the change (quick changes one after another make one new mark, after the last); tried
// again a while later when another connection kept the file busy.
constexpr std::chrono::milliseconds newMarkDelay{200};
constexpr std::chrono::seconds newMarkRetryDelay{1};

// With afterOwnWrite the mark is due at once; without it, the timer first asks the database
// whether one is needed. A mark already due stays due in both cases.
void ModelContext::saveNewMarkSoon(bool afterOwnWrite) {
    // A database in memory has no file name, and so no file to mark.
    if (m_database.fileName().empty()) {
        return;
    }
    m_newMarkDue = m_newMarkDue || afterOwnWrite;
    // Without an event loop, the end of the context makes it.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    if (!m_newMarkTimer) {
        m_newMarkTimer = std::make_unique<QTimer>();
        m_newMarkTimer->setSingleShot(true);
        // The lambda may hold this, because the context owns the timer and the timer ends with it.
        m_newMarkTimer->callOnTimeout([this] {
            try {
                m_newMarkDue = m_newMarkDue || m_database.needsNewMark();
            } catch (const ModelStoreError&) {
                // Told by the next look.
            }
            saveNewMarkIfDue();
        });
    }
    // Starting a running timer begins its wait again: saves at 0 and 150 ms lead to one mark at
    // 350 ms.
    m_newMarkTimer->start(newMarkDelay);
}

// Called by the timer and by the destructor, so errors end here. The flag is cleared only after
// success, which leaves a failed mark due for a later attempt.
void ModelContext::saveNewMarkIfDue(bool atTheEnd) noexcept {
    if (!m_newMarkDue) {
        return;
    }
    const auto later = [this] {
        // Without an event loop no timer was made, and the next attempt is the one in the
        // destructor.
        if (m_newMarkTimer) {
            m_newMarkTimer->start(newMarkRetryDelay);
        }
    };
    // The mark does not belong in a transaction that someone else has open, so it waits until that
    // one has ended.
    if (m_writing || m_database.isInTransaction()) {
        later();
        return;
    }
    try {
        m_database.saveNewMark(atTheEnd);
        m_newMarkDue = false;
    } catch (const ModelStoreError& error) {
        // It loses nothing: the save is in the file. Anything but another's lock waits for the next save, or the end,
        // or the next start, which looks at the file's mark.
        if ((error.sqliteCode() & 0xFF) == SQLITE_BUSY) {
            later();
        }
    }
}

// Undoes the pending state of the objects only and does not touch the database; save ends the
// transaction itself before calling this. Objects waiting for insertion become untracked but keep
// their values, so they can be inserted again.
void ModelContext::rollback() {
    for (const auto& classState : m_classes) {
        classState->pendingDeleteAll = false;
    }
    for (const auto& object : m_inserted.take()) {
        object->m_pendingInsert = false;
        object->m_context = nullptr;
    }
    for (const auto& object : m_changed.take()) {
        // Changed objects return to their last saved values. One that was changed and then deleted
        // is in both lists, so it gets its values back here and loses its deletion mark below.
        object->m_values = std::move(*object->m_savedValues);
        object->m_savedValues.reset();
    }
    for (const auto& object : m_deleted.take()) {
        object->m_pendingDelete = false;
    }
}
