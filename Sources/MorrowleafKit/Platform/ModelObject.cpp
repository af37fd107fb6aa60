/*
 * Checks a model class's description as it is built, and keeps each object's field values together
 * with a snapshot that shows whether they differ from the saved ones. The constructor of the
 * description ties every field's index to its place in the column list, and a new object fills its
 * values in that same order. Typed reads and writes pass through checkedIndex first; writes then
 * go to assign, which tells the context when a saved object starts or stops being changed.
 */
#include "Platform/ModelObject.h"

#include "Platform/ModelContext.h"

#include <set>

namespace {

// Names become SQL identifiers (quoted), so only this plain shape is accepted; a leading "_" is kept for
// the store's own columns.
bool isPlainName(const std::string& name) {
    // Ruling out the empty name here is what makes front() below valid; 64 characters still pass,
    // 65 do not.
    if (name.empty() || name.size() > 64) {
        return false;
    }
    // Explicit ASCII ranges keep the result independent of the locale, unlike std::isalpha.
    const auto isLetter = [](char character) {
        return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
    };
    if (!isLetter(name.front())) {
        return false;
    }
    for (const char character : name) {
        if (!isLetter(character) && !(character >= '0' && character <= '9') && character != '_') {
            return false;
        }
    }
    return true;
}

} // namespace

ModelClass::ModelClass(std::string name, std::vector<ModelColumn> columns, const std::vector<std::size_t>& indices,
                       std::function<std::shared_ptr<ModelObject>()> factory)
    : m_name(std::move(name)), m_columns(std::move(columns)), m_factory(std::move(factory)) {
    if (!isPlainName(m_name)) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              "The model class name \"" + m_name + "\" is not a plain name");
    }
    if (m_columns.empty()) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              "The model class " + m_name + " declares no field");
    }
    std::set<std::string> seen;
    for (std::size_t position = 0; position < m_columns.size(); ++position) {
        const std::string& column = m_columns[position].name;
        if (!isPlainName(column) || !seen.insert(column).second) {
            throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                                  "The field \"" + column + "\" of " + m_name + " is not a plain, distinct name");
        }
        // Objects use a field's index directly as a position in their values, so fields listed
        // with indices 0, 2, 1 fail at position 1.
        if (indices[position] != position) {
            throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                                  "The field " + column + " of " + m_name + " has index " +
                                      std::to_string(indices[position]) + " but is listed at " +
                                      std::to_string(position));
        }
    }
}

ModelValue ModelClass::defaultValue(std::size_t index) const {
    const ModelColumn& column = m_columns.at(index);
    if (column.isOptional) {
        return ModelValue();
    }
    // The exact type matters: ModelObject::value reads with std::get, which throws when the
    // variant holds another alternative.
    switch (column.type) {
    case ModelColumnType::text:
        return std::string();
    case ModelColumnType::integer:
        return std::int64_t{0};
    case ModelColumnType::boolean:
        return false;
    case ModelColumnType::real:
        return 0.0;
    case ModelColumnType::instant:
        return Instant{};
    case ModelColumnType::uuid:
        return Uuid{};
    case ModelColumnType::bytes:
        return QByteArray();
    }
    return ModelValue();
}

// Only the address of the class is kept, so the description must outlive the object.
ModelObject::ModelObject(const ModelClass& modelClass) : m_class(&modelClass) {
    m_values.reserve(modelClass.columns().size());
    for (std::size_t index = 0; index < modelClass.columns().size(); ++index) {
        m_values.push_back(modelClass.defaultValue(index));
    }
}

ModelObject::~ModelObject() = default;

std::size_t ModelObject::checkedIndex(std::size_t index, const char* name, ModelColumnType type,
                                      bool isOptional) const {
    const auto& columns = m_class->columns();
    // The bounds test must come first, as the others read columns[index]. Names compare by text,
    // not by pointer.
    if (index >= columns.size() || columns[index].name != name || columns[index].type != type ||
        columns[index].isOptional != isOptional) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              std::string("The field ") + name + " is not a field of " + m_class->name());
    }
    return index;
}

void ModelObject::assign(std::size_t index, ModelValue newValue) {
    if (m_values[index] == newValue) {
        return;
    }
    // An object without a row has no saved state to return to, so its edits take no snapshot.
    const bool tracksChanges = m_context != nullptr && m_rowId.has_value();
    // The snapshot is taken once, before the value is overwritten; later edits keep comparing with
    // it.
    if (tracksChanges && !m_savedValues) {
        m_savedValues = m_values;
        m_context->objectDidChange(*this);
    }
    m_values[index] = std::move(newValue);
    // All fields are compared: with saved values (3, "a") changed to (5, "b"), setting 3 again
    // leaves the object pending until "a" is back too.
    if (tracksChanges && *m_savedValues == m_values) {
        m_savedValues.reset();
        m_context->objectDidRevert(*this);
    }
}
