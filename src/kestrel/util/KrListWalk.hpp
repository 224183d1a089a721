#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace kestrel {

/// Walks a short list of shared objects (plugins, cameras, input devices) whose visits may
/// change the list: remove the entry being visited or any other, add entries, clear it.
///
/// Every object still listed when its turn comes is visited exactly once per walk: removing the
/// current or an earlier entry skips nothing, an object removed before its turn is not visited,
/// and one added during the walk is visited in it. The object being visited is held for the
/// call, so a visit that takes it out of the list does not free it under its own feet.
///
/// The walk remembers what it visited in a small buffer on the stack, so it allocates nothing
/// for lists of up to `INLINE` entries, and nests (a visit may walk the same list again). It holds
/// what it visited until it ends: an object freed after its visit could otherwise leave its
/// address to one added later in the walk, which would then pass for visited.
class KrListWalk {
public:
    static constexpr std::size_t INLINE = 16;

    template <class T, class Visit>
    static void each(const std::vector<std::shared_ptr<T>>& list, Visit visit) {
        Visited visited;
        // Where the next unvisited entry is looked for first: right after the last one visited,
        // while the list keeps its order. A change before that point sends the search back to
        // the start; the visited set keeps it from visiting anything twice.
        std::size_t from = 0;
        for (;;) {
            std::size_t next = find(list, visited, from);
            if (next == list.size() && from != 0) {
                next = find(list, visited, 0);
            }
            if (next == list.size()) {
                return;
            }
            const std::shared_ptr<T> held = list[next];
            visited.add(held);
            visit(held);
            from = next < list.size() && list[next] == held ? next + 1 : 0;
        }
    }

private:
    class Visited {
    public:
        void add(std::shared_ptr<const void> object) {
            if (_count < INLINE) {
                _inline[_count] = std::move(object);
            } else {
                _overflow.push_back(std::move(object));
            }
            ++_count;
        }

        bool contains(const void* object) const {
            const std::size_t inlined = _count < INLINE ? _count : INLINE;
            for (std::size_t i = 0; i < inlined; ++i) {
                if (_inline[i].get() == object) {
                    return true;
                }
            }
            for (const std::shared_ptr<const void>& seen : _overflow) {
                if (seen.get() == object) {
                    return true;
                }
            }
            return false;
        }

    private:
        std::array<std::shared_ptr<const void>, INLINE> _inline;
        std::vector<std::shared_ptr<const void>> _overflow;
        std::size_t _count = 0;
    };

    template <class T>
    static std::size_t find(const std::vector<std::shared_ptr<T>>& list, const Visited& visited,
                            std::size_t from) {
        for (std::size_t i = from; i < list.size(); ++i) {
            if (list[i] && !visited.contains(list[i].get())) {
                return i;
            }
        }
        return list.size();
    }
};

} // namespace kestrel
