#pragma once

#include "ModelStoreTestModels.h"

#include <algorithm>
#include <cstdint>
#include <string>

// The stream of saves the crash writer applies. After save n the store holds the setting "sequence" = n
// and the entries n - 11 ... n (those that exist), entry k at position n - k. Every save shifts all
// unique positions by one, inserts one entry, deletes the oldest and rewrites the setting.
namespace CrashWorkload {

constexpr std::int64_t keptEntries = 12;

inline std::string entryKey(std::int64_t number) {
    return "entry-" + std::to_string(number);
}

inline std::string entryName(std::int64_t number) {
    return "name-" + std::to_string(number) + "-" + std::string(200, 'x');
}

inline std::int64_t storedSequence(ModelContext& context) {
    for (const auto& setting : context.fetch<TestSetting>()) {
        if (setting->key() == "sequence") {
            return std::stoll(setting->text());
        }
    }
    return 0;
}

inline void applySave(ModelContext& context, std::int64_t sequence) {
    auto entries = context.fetch<TestEntry>();
    for (const auto& entry : entries) {
        entry->setPosition(entry->position() + 1);
    }
    context.insert(std::make_shared<TestEntry>(entryKey(sequence), 0, entryName(sequence)));
    if (static_cast<std::int64_t>(entries.size()) + 1 > keptEntries) {
        const auto oldest = std::max_element(entries.begin(), entries.end(), [](const auto& first, const auto& second) {
            return first->position() < second->position();
        });
        context.deleteObject(*oldest);
    }
    bool found = false;
    for (const auto& setting : context.fetch<TestSetting>()) {
        if (setting->key() == "sequence") {
            setting->setText(std::to_string(sequence));
            found = true;
        }
    }
    if (!found) {
        context.insert(std::make_shared<TestSetting>("sequence", std::to_string(sequence)));
    }
    context.save();
}

} // namespace CrashWorkload
