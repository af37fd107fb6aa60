#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>

// Results of a pure computation by its input, forgotten all at once when `limit` are held. The owner keeps it
// consistent with whatever else it guards (a lock, a fixed configuration).
template <typename Key, typename Value, typename Hash = std::hash<Key>> class BoundedMemo {
public:
    explicit BoundedMemo(std::size_t limit = 4096) : m_limit(limit) {}

    template <typename Compute> Value value(const Key& key, Compute&& compute) {
        if (const auto found = m_values.find(key); found != m_values.end()) {
            return found->second;
        }
        Value computed = std::forward<Compute>(compute)();
        if (m_values.size() >= m_limit) {
            m_values.clear();
        }
        m_values.emplace(key, computed);
        return computed;
    }

    void clear() { m_values.clear(); }

private:
    std::size_t m_limit;
    std::unordered_map<Key, Value, Hash> m_values;
};
