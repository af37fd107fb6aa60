/*
 * Keeps records in a map ordered by key, each key compared byte by byte. A list built from a plain
 * vector gets made-up keys that reproduce the vector's order, while `put` and `append` take keys
 * from the caller. Lookups and removals go by key, but equality looks at the records alone, so
 * lists keyed differently can be equal.
 */
#include "Core/ActivityRecordList.h"

#include <algorithm>
#include <cstdint>

ActivityRecordList::ActivityRecordList(const std::vector<VisibleActivityRecord>& records) {
    // Positions as big-endian bytes sort as the numbers do.
    for (std::size_t position = 0; position < records.size(); ++position) {
        std::string key(sizeof(std::uint64_t), '\0');
        for (std::size_t byte = 0; byte < key.size(); ++byte) {
            // Highest byte first: position 258 ends in the bytes 1, 2 and so sorts after 255,
            // which ends in 0, 255. std::string compares chars as unsigned, so bytes above 127
            // sort correctly too.
            key[byte] =
                static_cast<char>((static_cast<std::uint64_t>(position) >> (8 * (key.size() - 1 - byte))) & 0xFF);
        }
        append(std::move(key), records[position]);
    }
}

const VisibleActivityRecord* ActivityRecordList::find(std::string_view key) const {
    const auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &found->second;
}

std::pair<ActivityRecordList::const_iterator, bool> ActivityRecordList::put(std::string_view key,
                                                                            const VisibleActivityRecord& record) {
    // The first key not less than `key` is either the match or the entry the new one goes just
    // before, so one search serves both outcomes.
    auto found = m_entries.lower_bound(key);
    if (found != m_entries.end() && found->first == key) {
        if (found->second == record) {
            return {const_iterator(found), false};
        }
        found->second = record;
        return {const_iterator(found), true};
    }
    found = m_entries.emplace_hint(found, std::string(key), record);
    return {const_iterator(found), true};
}

void ActivityRecordList::append(std::string key, const VisibleActivityRecord& record) {
    // A key already in the list keeps its old record: emplace_hint then inserts nothing.
    m_entries.emplace_hint(m_entries.end(), std::move(key), record);
}

std::optional<VisibleActivityRecord> ActivityRecordList::remove(std::string_view key) {
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    // Copied out first, because erasing destroys the entry.
    std::optional<VisibleActivityRecord> removed = found->second;
    m_entries.erase(found);
    return removed;
}

bool ActivityRecordList::operator==(const ActivityRecordList& other) const {
    // The sizes must be compared first: std::equal with three iterators would run past the end of
    // a shorter `other`.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

bool ActivityRecordList::operator==(const std::vector<VisibleActivityRecord>& records) const {
    return size() == records.size() && std::equal(begin(), end(), records.begin());
}
