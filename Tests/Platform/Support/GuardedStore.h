#pragma once

#include "../ModelStoreTestModels.h"
#include "Platform/ModelStore.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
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

// A child process that opens the store at `store`, runs `beforeSaving`, saves an entry `key` there and is killed before
// it closes the store, as SIGKILL, a crash or a power cut ends a program: the entry stays in the -wal beside that name
// (nothing merges it: the child runs no event loop), at `position`.
inline pid_t startKilledAfterSaving(
    const std::filesystem::path& store, const std::string& key, const std::function<void()>& beforeSaving = [] {},
    std::int64_t position = 100) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            auto container = open(store);
            beforeSaving();
            insert(container->mainContext(), key, position);
            ::raise(SIGKILL);
        } catch (const ModelStoreError& error) {
            std::fprintf(stderr, "%s\n", error.message().c_str());
        }
        ::_exit(1);
    }
    return child;
}

inline void waitUntilKilled(pid_t child) {
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended with status " << status;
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
