/*
 * Keeps per-type listener lists sorted by priority and calls them, with a per-dispatcher depth
 * count that makes changes during a dispatch safe. While the depth is above zero, additions wait
 * in a pending list and removals only mark entries; when the outermost dispatch returns, settle
 * drops the marked entries and merges the pending ones. Ids come from one process-wide atomic
 * counter that starts at 1.
 */
#include "kit/EventDispatcher.hpp"

#include <algorithm>
#include <atomic>

namespace kit {

namespace {

std::atomic<EventDispatcher::ListenerId> nextListenerId{1};

} // namespace

EventDispatcher::ListenerId EventDispatcher::addEventListener(std::string_view type, Listener listener,
                                                              bool useCapture, int priority,
                                                              bool /*useWeakReference*/) {
    Entry entry;
    entry.id = nextListenerId.fetch_add(1, std::memory_order_relaxed);
    entry.priority = priority;
    entry.useCapture = useCapture;
    entry.listener = std::move(listener);
    const ListenerId id = entry.id;
    if (_dispatchDepth > 0) {
        // Inserting into a list under iteration would shift the running listener.
        _pending.emplace_back(std::string(type), std::move(entry));
        return id;
    }
    auto it = _listeners.find(type);
    if (it == _listeners.end())
        it = _listeners.emplace(std::string(type), EntryList{}).first;
    insertByPriority(it->second, std::move(entry));
    return id;
}

void EventDispatcher::insertByPriority(EntryList& list, Entry&& entry) {
    // The new entry goes before the first one of strictly lower priority, so equal priorities keep
    // their order: into [5, 0, 0] a new 0 lands at the end and a 3 at index 1.
    auto pos = std::find_if(list.begin(), list.end(),
                            [&](const Entry& other) { return other.priority < entry.priority; });
    list.insert(pos, std::move(entry));
}

bool EventDispatcher::removeEventListener(std::string_view type, ListenerId id) {
    // Pending entries are in no list yet, so they are erased outright even during a dispatch.
    for (auto it = _pending.begin(); it != _pending.end(); ++it) {
        if (it->second.id == id && it->first == type) {
            _pending.erase(it);
            return true;
        }
    }
    auto found = _listeners.find(type);
    if (found == _listeners.end())
        return false;
    EntryList& list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        // An entry already marked counts as gone, so removing the same id twice returns false the
        // second time.
        if (it->id != id || it->removed)
            continue;
        if (_dispatchDepth > 0) {
            // The entry may be the listener that is running now: only mark it.
            it->removed = true;
            _hasRemoved = true;
        } else {
            list.erase(it);
            if (list.empty())
                _listeners.erase(found);
        }
        return true;
    }
    return false;
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    // A pending listener counts as present even though it cannot run until the next dispatch.
    for (const auto& [pendingType, entry] : _pending) {
        if (pendingType == type)
            return true;
    }
    auto found = _listeners.find(type);
    if (found == _listeners.end())
        return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [](const Entry& entry) { return !entry.removed; });
}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.target = this;
    // Only non-capture listeners run here; capture listeners are reached only through a call with
    // capturePhase true.
    invokeListeners(event, false);
    return true;
}

void EventDispatcher::invokeListeners(Event& event, bool capturePhase) {
    auto found = _listeners.find(event.type());
    if (found == _listeners.end())
        return;
    // When no listener of this type exists, currentTarget is left as it was.
    event.currentTarget = this;

    // The guard lowers the depth even when a listener throws; nested dispatches on this dispatcher
    // settle only when the outermost one ends.
    struct DepthGuard {
        EventDispatcher& self;
        explicit DepthGuard(EventDispatcher& d) : self(d) { ++self._dispatchDepth; }
        ~DepthGuard() {
            if (--self._dispatchDepth == 0)
                self.settle();
        }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    } guard(*this);

    // The list neither grows nor shrinks while the depth is raised, so indices stay valid.
    EntryList& list = found->second;
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& entry = list[i];
        if (entry.removed || entry.useCapture != capturePhase)
            continue;
        entry.listener(event);
    }
}

void EventDispatcher::settle() {
    // Marked removals are swept first, then pending additions merged; types left with no entries
    // are dropped from the map.
    if (_hasRemoved) {
        _hasRemoved = false;
        for (auto it = _listeners.begin(); it != _listeners.end();) {
            std::erase_if(it->second, [](const Entry& entry) { return entry.removed; });
            if (it->second.empty())
                it = _listeners.erase(it);
            else
                ++it;
        }
    }
    if (!_pending.empty()) {
        auto pending = std::move(_pending);
        // A moved-from vector is in an unspecified state, so it is cleared before reuse.
        _pending.clear();
        for (auto& [type, entry] : pending) {
            auto it = _listeners.find(type);
            if (it == _listeners.end())
                it = _listeners.emplace(std::move(type), EntryList{}).first;
            insertByPriority(it->second, std::move(entry));
        }
    }
}

} // namespace kit
