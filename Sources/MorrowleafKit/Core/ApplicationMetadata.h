#pragma once

#include "Platform/ModelStore.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One row of the store's key/value metadata table; at most one row per key.
class ApplicationMetadata final : public ModelObject {
public:
    struct Field {
        static constexpr ModelField<std::string> key{0, "key", ModelAttribute::unique};
        static constexpr ModelField<std::string> value{1, "value"};
    };
    static const ModelClass& modelClass();

    ApplicationMetadata(std::string key, std::string value);

    std::string key() const { return ModelObject::value(Field::key); }
    void setKey(std::string key) { ModelObject::setValue(Field::key, std::move(key)); }
    std::string value() const { return ModelObject::value(Field::value); }
    void setValue(std::string value) { ModelObject::setValue(Field::value, std::move(value)); }

    // The row of `key` in `context`: the whole table is fetched (a handful of rows) and the first row whose key
    // matches exactly is taken; null when there is none. A failed fetch throws.
    static std::shared_ptr<ApplicationMetadata> row(ModelContext& context, std::string_view key);
    // Assigns `value` to the row of `key`, or inserts a new row. Nothing is saved.
    static void write(ModelContext& context, std::string_view key, std::string value);
    // Deletes the row of `key` when there is one. Nothing is saved.
    static void remove(ModelContext& context, std::string_view key);

private:
    friend class ::ModelClass;
    ApplicationMetadata() : ModelObject(modelClass()) {}
};
