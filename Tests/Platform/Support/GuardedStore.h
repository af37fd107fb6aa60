#pragma once

#include "../ModelStoreTestModels.h"
#include "Platform/ModelStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// A store of the test models on disk, marked as the program marks its own, and what the store tests do with it.
namespace GuardedStore {

inline std::unique_ptr<ModelContainer> open(const std::filesystem::path& path) {
    return std::make_unique<ModelContainer>(
        ModelSchema({1, 0, 0}, {&TestEntry::modelClass(), &TestSetting::modelClass()}, 0x54455354),
        ModelConfiguration::onDisk("Test", path));
}

inline std::vector<std::string> storedKeys(ModelContext& context) {
    std::vector<std::string> result;
    for (const auto& entry : context.fetch<TestEntry>({ModelSortDescriptor::ascending(TestEntry::Field::position)})) {
        result.push_back(entry->key());
    }
    return result;
}

inline std::vector<std::string> storedKeys(const std::filesystem::path& path) {
    return storedKeys(open(path)->mainContext());
}

inline void insert(ModelContext& context, const std::string& key, std::int64_t position) {
    context.insert(std::make_shared<TestEntry>(key, position, std::string(200, 'x')));
    context.save();
}

// Why opening the store at `store` fails ("opened" when it opens).
inline std::string openingFailure(const std::filesystem::path& store) {
    try {
        open(store);
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.errorCase(), ModelStoreError::Case::cannotOpen);
        return error.message();
    }
    return "opened";
}

} // namespace GuardedStore
