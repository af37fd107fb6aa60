#pragma once

#include "Platform/Instant.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Uuid.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// Model classes and their objects. A model class is a C++ class derived from ModelObject that declares its
// fields as ModelField constants and describes itself once as a ModelClass; see ModelStore.h for a whole
// example. Objects are shared (std::shared_ptr) and, once inserted or fetched, tracked by one ModelContext.

class ModelContext;
class ModelObject;

// How a field is kept in the store. UUIDs are stored as upper-case text, instants as seconds since the
// reference date, Booleans as 0 or 1.
enum class ModelColumnType { text, integer, boolean, real, instant, uuid, bytes };

// A field value as an object holds it; std::monostate is an absent optional.
using ModelValue = std::variant<std::monostate, std::string, std::int64_t, bool, double, Instant, Uuid, QByteArray>;

// The C++ types a field can have: each of these, or a std::optional of one.
template <typename T> struct ModelValueTraits;
template <> struct ModelValueTraits<std::string> {
    static constexpr ModelColumnType type = ModelColumnType::text;
    static constexpr bool isOptional = false;
};
template <> struct ModelValueTraits<std::int64_t> {
    static constexpr ModelColumnType type = ModelColumnType::integer;
    static constexpr bool isOptional = false;
};
template <> struct ModelValueTraits<bool> {
    static constexpr ModelColumnType type = ModelColumnType::boolean;
    static constexpr bool isOptional = false;
};
template <> struct ModelValueTraits<double> {
    static constexpr ModelColumnType type = ModelColumnType::real;
    static constexpr bool isOptional = false;
};
template <> struct ModelValueTraits<Instant> {
    static constexpr ModelColumnType type = ModelColumnType::instant;
    static constexpr bool isOptional = false;
};
template <> struct ModelValueTraits<Uuid> {
    static constexpr ModelColumnType type = ModelColumnType::uuid;
    static constexpr bool isOptional = false;
};
template <> struct ModelValueTraits<QByteArray> {
    static constexpr ModelColumnType type = ModelColumnType::bytes;
    static constexpr bool isOptional = false;
};
template <typename T> struct ModelValueTraits<std::optional<T>> {
    static constexpr ModelColumnType type = ModelValueTraits<T>::type;
    static constexpr bool isOptional = true;
};

enum class ModelAttribute { plain, unique };

// One field of a model class: its position in the class's field list, its column name and whether its
// value is unique among the objects of the class. Declared as a constant of the model class.
template <typename T> struct ModelField {
    std::size_t index;
    const char* name;
    ModelAttribute attribute = ModelAttribute::plain;
};

struct ModelColumn {
    std::string name;
    ModelColumnType type;
    bool isOptional;
    bool isUnique;
};

// The description of one model class: its name (the table name) and its fields (the columns). Made once
// per process with `make` and referred to by address, so it cannot be copied.
class ModelClass {
public:
    // `Object` needs a default constructor that ModelClass can reach (public, or private with
    // `friend class ::ModelClass;`); fetching uses it to make the objects of stored rows. The fields are
    // given in index order. Names are letters, digits and "_", starting with a letter.
    template <typename Object, typename... Fields> static ModelClass make(std::string name, const Fields&... fields) {
        std::vector<ModelColumn> columns;
        std::vector<std::size_t> indices;
        (addColumn(columns, indices, fields), ...);
        return ModelClass(std::move(name), std::move(columns), indices,
                          [] { return std::static_pointer_cast<ModelObject>(std::shared_ptr<Object>(new Object())); });
    }

    ModelClass(const ModelClass&) = delete;
    ModelClass& operator=(const ModelClass&) = delete;

    const std::string& name() const { return m_name; }
    const std::vector<ModelColumn>& columns() const { return m_columns; }

    // A fresh object of the class with every field at its default: "", 0, false, 0.0, the reference
    // date, the nil UUID, empty bytes, or absent for optional fields.
    std::shared_ptr<ModelObject> makeObject() const { return m_factory(); }
    ModelValue defaultValue(std::size_t index) const;

private:
    ModelClass(std::string name, std::vector<ModelColumn> columns, const std::vector<std::size_t>& indices,
               std::function<std::shared_ptr<ModelObject>()> factory);

    template <typename T>
    static void addColumn(std::vector<ModelColumn>& columns, std::vector<std::size_t>& indices,
                          const ModelField<T>& field) {
        columns.push_back(ModelColumn{field.name, ModelValueTraits<T>::type, ModelValueTraits<T>::isOptional,
                                      field.attribute == ModelAttribute::unique});
        indices.push_back(field.index);
    }

    std::string m_name;
    std::vector<ModelColumn> m_columns;
    std::function<std::shared_ptr<ModelObject>()> m_factory;
};

// The base of every model class: the field values of one object, and its place in a context.
//
// Setting a field to a different value makes the object a pending change of its context (when it is
// tracked and already saved); setting it to an equal value changes nothing. Setting it back to the value
// last saved takes the object out of the pending changes again. Nothing reaches the store until the
// context saves. Objects belong to the thread of their context (the main thread).
class ModelObject : public std::enable_shared_from_this<ModelObject> {
public:
    explicit ModelObject(const ModelClass& modelClass);
    virtual ~ModelObject();

    ModelObject(const ModelObject&) = delete;
    ModelObject& operator=(const ModelObject&) = delete;

    const ModelClass& modelClass() const { return *m_class; }

    template <typename T> T value(const ModelField<T>& field) const {
        const ModelValue& stored =
            m_values[checkedIndex(field.index, field.name, ModelValueTraits<T>::type, ModelValueTraits<T>::isOptional)];
        if constexpr (ModelValueTraits<T>::isOptional) {
            using Wrapped = typename T::value_type;
            if (std::holds_alternative<std::monostate>(stored)) {
                return std::nullopt;
            }
            return std::get<Wrapped>(stored);
        } else {
            return std::get<T>(stored);
        }
    }

    template <typename T> void setValue(const ModelField<T>& field, std::type_identity_t<T> newValue) {
        const std::size_t index =
            checkedIndex(field.index, field.name, ModelValueTraits<T>::type, ModelValueTraits<T>::isOptional);
        if constexpr (ModelValueTraits<T>::isOptional) {
            assign(index, newValue ? ModelValue(std::move(*newValue)) : ModelValue());
        } else {
            assign(index, ModelValue(std::move(newValue)));
        }
    }

    const ModelValue& rawValue(std::size_t index) const { return m_values.at(index); }

    // The context that tracks the object: set by insert and fetch, cleared when the object's insertion is
    // rolled back, its deletion is saved, or the context goes away.
    ModelContext* modelContext() const { return m_context; }
    // The store's identifier of the object's row; absent until the object's insertion is saved.
    std::optional<std::int64_t> persistentIdentifier() const { return m_rowId; }
    // Inserted into its context and not saved yet.
    bool isInserted() const { return m_pendingInsert; }
    // Deleted in its context and not saved yet.
    bool isDeleted() const { return m_pendingDelete; }
    // Holds field values that differ from its last saved ones.
    bool hasChanges() const { return m_savedValues.has_value(); }

private:
    friend class ModelContext;

    std::size_t checkedIndex(std::size_t index, const char* name, ModelColumnType type, bool isOptional) const;
    void assign(std::size_t index, ModelValue newValue);

    const ModelClass* m_class;
    std::vector<ModelValue> m_values;
    // The values of the last save, kept while the object has changes.
    std::optional<std::vector<ModelValue>> m_savedValues;
    ModelContext* m_context = nullptr;
    std::optional<std::int64_t> m_rowId;
    bool m_pendingInsert = false;
    bool m_pendingDelete = false;
    // Positions in the context's lists of pending inserts, changes and deletions.
    std::size_t m_insertSlot = 0;
    std::size_t m_changeSlot = 0;
    std::size_t m_deleteSlot = 0;
};
