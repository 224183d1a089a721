#pragma once

#include "kit/Event.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

// Holds listeners by event type and calls them when an event of that type is dispatched.
//
// Listeners are identified by the id addEventListener returns (functions have no identity in
// C++). Listeners may be added and removed while a dispatch runs: a listener removed before its
// turn is not called, removing one never makes the dispatch skip another, and a listener added
// during a dispatch is first called by the next dispatch.
class EventDispatcher {
public:
    using Listener = std::function<void(Event&)>;
    // Unique over the whole run; 0 is never handed out.
    using ListenerId = std::uint64_t;

    EventDispatcher() = default;
    // A copy would share listener ids with the original.
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher() = default;

    // Listeners of higher priority run first; equal priorities run in the order they were
    // added. useCapture listeners run only in the capture phase of a propagating dispatch.
    // useWeakReference is accepted for the callers' sake: the dispatcher owns its listeners.
    ListenerId addEventListener(std::string_view type, Listener listener, bool useCapture = false,
                                int priority = 0, bool useWeakReference = false);
    // Returns whether a listener was removed.
    bool removeEventListener(std::string_view type, ListenerId id);
    bool hasEventListener(std::string_view type) const;

    // Sends the event to this dispatcher's listeners (target and currentTarget become this).
    // Returns true. Subclasses that propagate (the display list) override it.
    virtual bool dispatchEvent(Event& event);

protected:
    // Calls the listeners registered for the event's type and phase, with the rules above.
    void invokeListeners(Event& event, bool capturePhase = false);

private:
    struct Entry {
        ListenerId id = 0;
        int priority = 0;
        bool useCapture = false;
        bool removed = false;
        Listener listener;
    };
    using EntryList = std::vector<Entry>;

    static void insertByPriority(EntryList& list, Entry&& entry);
    void settle();

    // Node-based, so the list a dispatch walks stays put when another type is added meanwhile.
    std::map<std::string, EntryList, std::less<>> _listeners;
    // Listeners added while a dispatch runs; merged once no dispatch runs on this dispatcher.
    std::vector<std::pair<std::string, Entry>> _pending;
    int _dispatchDepth = 0;
    bool _hasRemoved = false;
};

} // namespace kit
