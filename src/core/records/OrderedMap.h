/*
 * Keeps entries in one vector searched linearly by key, so a lookup takes time that grows with the
 * size and iteration follows insertion order. Pointers returned by value() point into that vector
 * and may dangle after a later insert or remove.
 */
#pragma once

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrine {

// A map with text keys that keeps insertion order, as record maps must: a present key keeps its
// place when its value is replaced, a new key goes to the end.
template <class V> class OrderedMap {
public:
    using Entry = std::pair<QString, V>;

    OrderedMap() = default;
    // A repeated key keeps its first position and takes the last value: {a:1, b:2, a:3} becomes
    // a:3, b:2.
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            insertOrAssign(e.first, e.second);
    }

    void insertOrAssign(const QString &key, V value)
    {
        if (auto it = find(key); it != m_entries.end())
            it->second = std::move(value);
        else
            m_entries.emplace_back(key, std::move(value));
    }

    bool remove(const QString &key)
    {
        auto it = find(key);
        if (it == m_entries.end())
            return false;
        m_entries.erase(it);
        return true;
    }

    const V *value(const QString &key) const
    {
        auto it = find(key);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    V *value(const QString &key)
    {
        auto it = find(key);
        return it == m_entries.end() ? nullptr : &it->second;
    }
    bool contains(const QString &key) const { return value(key) != nullptr; }

    std::size_t size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }

    // Compares entries in order, so two maps holding the same pairs in a different order are
    // unequal.
    bool operator==(const OrderedMap &) const = default;

private:
    auto find(const QString &key)
    {
        return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
    }
    auto find(const QString &key) const
    {
        return std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
    }

    std::vector<Entry> m_entries;
};

} // namespace kestrine
