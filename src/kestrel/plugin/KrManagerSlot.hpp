#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace kestrel {

/// Where an item (a timer, a path, a tween) stands in its manager's list and in the manager's
/// running pass, so that leaving either costs no search however many items run. The item holds
/// the slot but never moves it: only what lists the item (a `KrManagerList`, the `TweenManager`)
/// does, through the item's friendship.
class KrManagerSlot {
public:
    /// The item's latest entry in the list; -1 when it is not listed, or when that entry has
    /// gone and another remains.
    std::int32_t listIndex() const { return _listIndex; }
    /// How many entries of the list hold the item (a direct `add` may list it twice).
    std::int32_t listCount() const { return _listCount; }
    /// The item's latest entry in the running pass; -1 outside a pass or once the pass has
    /// visited it.
    std::int32_t passIndex() const { return _passIndex; }

    /// A new entry at `Index`.
    void enterList(std::size_t Index) {
        _listIndex = static_cast<std::int32_t>(Index);
        ++_listCount;
    }
    /// The entry the slot points at moved to `Index`.
    void moveInList(std::size_t Index) { _listIndex = static_cast<std::int32_t>(Index); }
    /// One entry has gone.
    void leaveList() {
        _listIndex = -1;
        if (_listCount > 0) {
            --_listCount;
        }
    }
    void enterPass(std::size_t Index) { _passIndex = static_cast<std::int32_t>(Index); }
    void leavePass() { _passIndex = -1; }
    /// Leaves the running pass: the item's place in `Pass` is cleared so the pass skips it.
    template <class Item>
    void skipIn(std::vector<Item*>& Pass, bool Passing) {
        if (Passing && _passIndex >= 0) {
            Pass[static_cast<std::size_t>(_passIndex)] = nullptr;
        }
        leavePass();
    }

    /// The checking build's test of a manager's list and running pass against the slots of its
    /// items; aborts, naming `Manager` and the fault, when they disagree. `Pass` holds the
    /// items still to visit, or null for those skipped or visited.
    template <class Item>
    static void check(const char* Manager, const std::vector<std::shared_ptr<Item>>& List,
                      const std::vector<Item*>& Pass, bool Passing) {
        // Sorted, so that an item's entries are counted without a search; kept from check to
        // check, so that a running step allocates nothing once it has grown.
        static thread_local std::vector<const void*> sorted;
        sorted.clear();
        for (const std::shared_ptr<Item>& item : List) {
            if (!item) {
                fail(Manager, "an empty entry in the list");
            }
            sorted.push_back(item.get());
        }
        std::sort(sorted.begin(), sorted.end(), std::less<const void*>());
        for (const std::shared_ptr<Item>& item : List) {
            const KrManagerSlot& slot = item->slot();
            const std::int32_t at = slot.listIndex();
            const auto entries =
                std::equal_range(sorted.begin(), sorted.end(), item.get(), std::less<const void*>());
            if (slot.listCount() != entries.second - entries.first) {
                fail(Manager, "a slot miscounts the item's entries");
            } else if (at >= 0 && (static_cast<std::size_t>(at) >= List.size() || List[at] != item)) {
                fail(Manager, "a slot names an entry of another item");
            } else if (!Passing && slot.passIndex() != -1) {
                fail(Manager, "a slot stands in a pass that is over");
            }
        }
        if (!Passing && !Pass.empty()) {
            fail(Manager, "the pass outlives its step");
        }
        for (std::size_t i = 0; i < Pass.size(); ++i) {
            const std::int32_t at = Pass[i] != nullptr ? Pass[i]->slot().passIndex() : -1;
            if (at < 0 || static_cast<std::size_t>(at) == i) {
                continue;
            }
            // An item listed twice (by a direct `add`) enters the pass once per entry, and its
            // slot names the latest of them; only an entry of another item is a fault.
            const auto latest = static_cast<std::size_t>(at);
            if (latest < i || latest >= Pass.size() || Pass[latest] != Pass[i]) {
                fail(Manager, "a slot names another entry of the pass");
            }
        }
    }

private:
    [[noreturn]] static void fail(const char* Manager, const char* Fault) {
        std::fprintf(stderr, "%s invariant broken: %s\n", Manager, Fault);
        std::abort();
    }

    std::int32_t _listIndex = -1;
    std::int32_t _listCount = 0;
    std::int32_t _passIndex = -1;
};

} // namespace kestrel
