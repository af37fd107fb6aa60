#pragma once

#include "Core/ActivityRecord.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Records in the order of their sort keys, compared as plain text: in a store's snapshot the stored record keys.
// Adding, changing or removing one record costs a search among the keys, not a shift of the records after it, and a
// record keeps its address for as long as it stays in the list.
class ActivityRecordList {
    using Entries = std::map<std::string, VisibleActivityRecord, std::less<>>;

public:
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = VisibleActivityRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = const VisibleActivityRecord*;
        using reference = const VisibleActivityRecord&;

        const_iterator() = default;

        reference operator*() const { return m_entry->second; }
        pointer operator->() const { return &m_entry->second; }
        // The record's sort key.
        const std::string& key() const { return m_entry->first; }

        const_iterator& operator++() {
            ++m_entry;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++m_entry;
            return before;
        }
        const_iterator& operator--() {
            --m_entry;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --m_entry;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        friend class ActivityRecordList;
        explicit const_iterator(Entries::const_iterator entry) : m_entry(entry) {}

        Entries::const_iterator m_entry;
    };
    using iterator = const_iterator;
    using value_type = VisibleActivityRecord;
    using size_type = std::size_t;

    ActivityRecordList() = default;
    // The records in the order given.
    ActivityRecordList(const std::vector<VisibleActivityRecord>& records);
    ActivityRecordList(std::initializer_list<VisibleActivityRecord> records)
        : ActivityRecordList(std::vector<VisibleActivityRecord>(records)) {}

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const_iterator begin() const { return const_iterator(m_entries.begin()); }
    const_iterator end() const { return const_iterator(m_entries.end()); }
    const VisibleActivityRecord& front() const { return m_entries.begin()->second; }
    const VisibleActivityRecord& back() const { return std::prev(m_entries.end())->second; }

    // The record under `key`; null when there is none.
    const VisibleActivityRecord* find(std::string_view key) const;

    // Puts `record` under `key`, in place of the one there; the entry, and whether the list changed.
    std::pair<const_iterator, bool> put(std::string_view key, const VisibleActivityRecord& record);
    // Adds a record whose key follows every key in the list (anywhere else is right too, only slower).
    void append(std::string key, const VisibleActivityRecord& record);
    // Removes the record under `key`; the record removed, if there was one.
    std::optional<VisibleActivityRecord> remove(std::string_view key);
    // Moves the records `belongs` picks into `other`, keys and all; the records keep their addresses.
    template <typename Predicate> void moveInto(ActivityRecordList& other, Predicate belongs) {
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            const auto next = std::next(entry);
            if (belongs(entry->second)) {
                other.m_entries.insert(m_entries.extract(entry));
            }
            entry = next;
        }
    }
    void clear() { m_entries.clear(); }

    // The records in order, as a plain list.
    std::vector<VisibleActivityRecord> values() const { return {begin(), end()}; }

    // The records compared one by one in order; the keys only place them.
    bool operator==(const ActivityRecordList& other) const;
    bool operator==(const std::vector<VisibleActivityRecord>& records) const;

private:
    Entries m_entries;
};
