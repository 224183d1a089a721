#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

/// How many slots of a group each object fills, so that a group tells a member from a newcomer
/// without searching its slots: building a scene of n objects would otherwise take n² steps.
///
/// Open addressing over one array, with linear probing and deletion by moving later entries
/// back (no tombstones). Counting and uncounting allocate only when the table grows, so a game
/// that adds and removes members every frame allocates nothing once the table has its size.
class KrMemberIndex {
public:
    /// The number of slots that hold `key`; 0 for a newcomer.
    std::int32_t count(const void* key) const {
        if (_used == 0 || key == nullptr) {
            return 0;
        }
        for (std::size_t at = home(key);; at = (at + 1) & mask()) {
            const Entry& entry = _table[at];
            if (entry.key == key) {
                return entry.count;
            }
            if (entry.key == nullptr) {
                return 0;
            }
        }
    }

    /// One more slot holds `key`.
    void add(const void* key) {
        if (key == nullptr) {
            return;
        }
        // At most half full, so that probe runs stay short.
        if ((_used + 1) * 2 > _table.size()) {
            grow();
        }
        std::size_t at = home(key);
        while (_table[at].key != nullptr && _table[at].key != key) {
            at = (at + 1) & mask();
        }
        if (_table[at].key == nullptr) {
            _table[at].key = key;
            ++_used;
        }
        ++_table[at].count;
    }

    /// One slot fewer holds `key`; forgotten when none does.
    void remove(const void* key) {
        if (_used == 0 || key == nullptr) {
            return;
        }
        std::size_t at = home(key);
        while (_table[at].key != key) {
            if (_table[at].key == nullptr) {
                return;
            }
            at = (at + 1) & mask();
        }
        if (--_table[at].count > 0) {
            return;
        }
        // Close the gap: move back every later entry of the run that may not sit beyond it.
        std::size_t gap = at;
        for (std::size_t next = (gap + 1) & mask(); _table[next].key != nullptr; next = (next + 1) & mask()) {
            const std::size_t wanted = home(_table[next].key);
            // The entry may move to the gap unless its home lies cyclically in (gap, next].
            const bool stays =
                gap <= next ? (gap < wanted && wanted <= next) : (gap < wanted || wanted <= next);
            if (!stays) {
                _table[gap] = _table[next];
                gap = next;
            }
        }
        _table[gap] = Entry{};
        --_used;
    }

    /// Forgets every key and keeps the table.
    void clear() {
        if (_used == 0) {
            return;
        }
        for (Entry& entry : _table) {
            entry = Entry{};
        }
        _used = 0;
    }

private:
    struct Entry {
        const void* key = nullptr;
        std::int32_t count = 0;
    };

    std::size_t mask() const { return _table.size() - 1; }

    std::size_t home(const void* key) const {
        // Fibonacci hashing: objects lie at multiples of their alignment, so the low bits of
        // the address alone would crowd into a few entries.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask();
    }

    void grow() {
        std::vector<Entry> old;
        old.swap(_table);
        _table.assign(old.empty() ? 16 : old.size() * 2, Entry{});
        _used = 0;
        for (const Entry& entry : old) {
            if (entry.key == nullptr) {
                continue;
            }
            std::size_t at = home(entry.key);
            while (_table[at].key != nullptr) {
                at = (at + 1) & mask();
            }
            _table[at] = entry;
            ++_used;
        }
    }

    std::vector<Entry> _table;
    std::size_t _used = 0;
};

} // namespace kestrel
