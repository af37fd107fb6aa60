/*
 * Reads and changes a key/value table in the model store through a given ModelContext. Writing and
 * removing both start with the same scan by key, so they act on the row a reader would get, at the
 * cost of fetching the table.
 */
#include "Core/ApplicationMetadata.h"

const ModelClass& ApplicationMetadata::modelClass() {
    static const ModelClass description =
        ModelClass::make<ApplicationMetadata>("ApplicationMetadata", Field::key, Field::value);
    return description;
}

ApplicationMetadata::ApplicationMetadata(std::string key, std::string value) : ModelObject(modelClass()) {
    ModelObject::setValue(Field::key, std::move(key));
    ModelObject::setValue(Field::value, std::move(value));
}

std::shared_ptr<ApplicationMetadata> ApplicationMetadata::row(ModelContext& context, std::string_view key) {
    for (auto& row : context.fetch<ApplicationMetadata>()) {
        if (row->key() == key) {
            return row;
        }
    }
    return nullptr;
}

void ApplicationMetadata::write(ModelContext& context, std::string_view key, std::string value) {
    if (const auto existing = row(context, key)) {
        existing->setValue(std::move(value));
    } else {
        // Reached only when the scan found no row, which keeps a key to one row.
        context.insert(std::make_shared<ApplicationMetadata>(std::string(key), std::move(value)));
    }
}

void ApplicationMetadata::remove(ModelContext& context, std::string_view key) {
    if (const auto existing = row(context, key)) {
        context.deleteObject(existing);
    }
}
