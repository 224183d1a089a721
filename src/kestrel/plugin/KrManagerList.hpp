#pragma once

#include "kestrel/plugin/KrManagerSlot.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

/// The items a manager runs (its timers, its paths) and the pass that visits them once per
/// update step. Each item's `KrManagerSlot` follows its entries, so that leaving the list or the
/// pass costs no search however many items run. The item lets the list, and nothing else, move
/// its slot (`managerSlot`) and mark it unlisted (`leaveManager`).
///
/// A pass visits every item listed when it begins and still listed at its turn exactly once,
/// whatever other items leave the list meanwhile, then the items added during it; an item listed
/// twice (by a direct `add`) is visited once per entry, while it is still listed. An item taken
/// out during a pass stays alive until the pass is over. A pass allocates nothing once the
/// buffers have grown to the number of items.
template <class Item>
class KrManagerList {
public:
    /// `Manager` names the owner in the checking build's messages.
    explicit KrManagerList(const char* Manager) : _manager(Manager) {}
    KrManagerList(const KrManagerList&) = delete;
    KrManagerList& operator=(const KrManagerList&) = delete;

    /// The listed items, in the order they were added, reordered by removals (the last entry
    /// fills the freed slot).
    const std::vector<std::shared_ptr<Item>>& items() const { return _items; }

    /// Calls `visit` with each item of the pass at its turn. Nothing when called from inside a
    /// running pass: that pass already covers the step.
    template <class Visit>
    void pass(Visit visit) {
        if (_passing) {
            return;
        }
        _pass.clear();
        for (const std::shared_ptr<Item>& item : _items) {
            item->managerSlot().enterPass(_pass.size());
            _pass.push_back(item.get());
        }
        // Ends the pass however the visits end: an error raised by an item's update, which the
        // game may catch, leaves the list ready for the next pass.
        PassScope scope(*this);
        // The pass reads its length afresh: items added by a visit are appended to it.
        for (; scope.next < _pass.size(); ++scope.next) {
            Item* item = _pass[scope.next];
            if (item == nullptr) {
                continue;
            }
            item->managerSlot().leavePass();
            // Leaving the list takes the item's latest turn off the pass; an item listed twice
            // keeps its earlier one, which must not run once no entry remains.
            if (item->managerSlot().listCount() > 0) {
                visit(*item);
            }
        }
    }

    /// Appends the item; during a pass it joins the pass too. A null item changes nothing.
    void add(const std::shared_ptr<Item>& item) {
        if (!item) {
            return;
        }
        item->managerSlot().enterList(_items.size());
        _items.push_back(item);
        if (_passing && item->managerSlot().passIndex() < 0) {
            item->managerSlot().enterPass(_pass.size());
            _pass.push_back(item.get());
        }
        checkInvariants();
    }

    /// Takes the item's entry out, the last entry filling its slot, and off the pass; nothing
    /// when it is not listed. An item listed twice (by a direct `add`) loses its first entry.
    void remove(const std::shared_ptr<Item>& item) {
        if (!item) {
            return;
        }
        std::size_t index = _items.size();
        const KrManagerSlot& listed = item->managerSlot();
        const std::int32_t known = listed.listIndex();
        if (listed.listCount() == 1 && known >= 0 && static_cast<std::size_t>(known) < _items.size() &&
            _items[known] == item) {
            index = static_cast<std::size_t>(known);
        } else {
            // Listed twice by a direct `add` behind the item's back: the slot names the latest
            // entry, but the first one goes, as in any array.
            for (std::size_t i = 0; i < _items.size(); ++i) {
                if (_items[i] == item) {
                    index = i;
                    break;
                }
            }
        }
        if (index == _items.size()) {
            return;
        }
        skipInPass(*item);
        removeAt(index);
        checkInvariants();
    }

    /// Unlists every item; the items themselves are left running.
    void clear() {
        for (const std::shared_ptr<Item>& item : _items) {
            item->leaveManager();
            item->managerSlot().leaveList();
            skipInPass(*item);
        }
        if (_passing) {
            for (std::shared_ptr<Item>& item : _items) {
                _released.push_back(std::move(item));
            }
        }
        _items.clear();
        checkInvariants();
    }

    /// `clear`, and the list's memory given back.
    void destroy() {
        clear();
        _items.shrink_to_fit();
    }

private:
    // Takes the entry at `index` out, the last one filling its slot. During a pass the removed
    // reference is kept until the pass ends, so that the item running now, or one still to be
    // visited, stays alive.
    void removeAt(std::size_t index) {
        std::shared_ptr<Item>& slot = _items[index];
        slot->managerSlot().leaveList();
        if (_passing) {
            _released.push_back(std::move(slot));
        }
        if (index + 1 != _items.size()) {
            slot = std::move(_items.back());
            slot->managerSlot().moveInList(index);
        }
        _items.pop_back();
    }

    // Marks the list as passing for one pass and ends the pass when it goes, the error path
    // included: the items the pass did not reach leave it, and the items that left the list
    // during it are released.
    struct PassScope {
        KrManagerList& list;
        // The entry of the pass being visited; those after it were not reached when an error
        // ends the pass early.
        std::size_t next = 0;
        explicit PassScope(KrManagerList& List) : list(List) { list._passing = true; }
        ~PassScope() { list.endPass(next); }
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;
    };

    void endPass(std::size_t Next) {
        _passing = false;
        // Only an error leaves entries unvisited; they are off the pass from now on.
        for (std::size_t i = Next + 1; i < _pass.size(); ++i) {
            if (Item* item = _pass[i]) {
                item->managerSlot().leavePass();
            }
        }
        _pass.clear();
        checkInvariants();
        // Last: releasing an item may run its callback's destructors, which may touch the list.
        _released.clear();
    }

    // Takes the item off the pass: it is not visited at its turn.
    void skipInPass(Item& item) { item.managerSlot().skipIn(_pass, _passing); }

    // The checking build's test of the list and the pass against the items' slots, after every
    // change; nothing in other builds.
    void checkInvariants() const {
#ifdef KR_CHECKING
        KrManagerSlot::check(_manager, _items, _pass, _passing);
#endif
    }

    [[maybe_unused]] const char* _manager;
    std::vector<std::shared_ptr<Item>> _items;
    // The pass visits the items listed when it began, in that order, then those added during
    // it: a removal reorders `_items` but not this. Reused from step to step.
    std::vector<Item*> _pass;
    // References dropped during the pass, released once it is over.
    std::vector<std::shared_ptr<Item>> _released;
    bool _passing = false;
};

} // namespace kestrel
