/*
 * Tests EventDispatcher. Listeners are kept per event type and called by descending priority, then
 * in insertion order. They are removed by the id that addEventListener returns. Much of the file
 * covers changes made during a dispatch: removals take effect at once without skipping others, and
 * additions wait for the next dispatch. A nested dispatch or a throwing listener still leaves the
 * lists settled. Capture listeners are not called by a direct dispatch.
 */
#include "kit/EventDispatcher.hpp"
#include "kit/KeyboardEvent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::Event;
using kit::EventDispatcher;

struct Recorder {
    std::vector<std::string> calls;
    EventDispatcher::Listener make(std::string name) {
        // Captures this, so the Recorder must outlive every dispatch that can call the listener.
        return [this, name](Event&) { calls.push_back(name); };
    }
};

TEST(EventDispatcherTest, CallsListenersOfTheTypeInPriorityThenInsertionOrder) {
    EventDispatcher dispatcher;
    Recorder rec;
    dispatcher.addEventListener(Event::ENTER_FRAME, rec.make("a"));
    dispatcher.addEventListener(Event::ENTER_FRAME, rec.make("high"), false, 5);
    dispatcher.addEventListener(Event::ENTER_FRAME, rec.make("b"));
    dispatcher.addEventListener(Event::RESIZE, rec.make("other type"));

    Event event(Event::ENTER_FRAME);
    EXPECT_TRUE(dispatcher.dispatchEvent(event));
    // "high" has priority 5 and the rest the default, so it runs first; a and b keep the order
    // they were added.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"high", "a", "b"}));
    // dispatchEvent sets both target and currentTarget to the dispatcher.
    EXPECT_EQ(event.target, &dispatcher);
    EXPECT_EQ(event.currentTarget, &dispatcher);
}

TEST(EventDispatcherTest, ListenerSeesTheConcreteEvent) {
    EventDispatcher dispatcher;
    int seen = 0;
    dispatcher.addEventListener(kit::KeyboardEvent::KEY_DOWN,
                                [&](Event& e) { seen = static_cast<kit::KeyboardEvent&>(e).keyCode; });
    // The third argument is the one keyCode reports, hence 65.
    kit::KeyboardEvent key(kit::KeyboardEvent::KEY_DOWN, 97, 65);
    dispatcher.dispatchEvent(key);
    EXPECT_EQ(seen, 65);
}

TEST(EventDispatcherTest, RemoveByIdAndHasEventListener) {
    EventDispatcher dispatcher;
    Recorder rec;
    auto a = dispatcher.addEventListener(Event::RESIZE, rec.make("a"));
    auto b = dispatcher.addEventListener(Event::RESIZE, rec.make("b"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(dispatcher.hasEventListener(Event::RESIZE));
    // Ids are looked up under the given type, so a valid id under another type removes nothing and
    // returns false.
    EXPECT_FALSE(dispatcher.removeEventListener(Event::ENTER_FRAME, a)) << "wrong type removes nothing";
    EXPECT_TRUE(dispatcher.removeEventListener(Event::RESIZE, a));
    EXPECT_FALSE(dispatcher.removeEventListener(Event::RESIZE, a)) << "second removal";
    Event event(Event::RESIZE);
    dispatcher.dispatchEvent(event);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(dispatcher.removeEventListener(Event::RESIZE, b));
    EXPECT_FALSE(dispatcher.hasEventListener(Event::RESIZE));
}

// Each row removes one listener from inside another during the dispatch of [a, b, c].
struct RemovalCase {
    const char* name;
    int remover; // index of the listener that removes
    int removed; // index of the listener it removes
    std::vector<std::string> expected;
};

TEST(EventDispatcherTest, RemovalDuringDispatchNeverSkipsAnotherListener) {
    // Removing itself or an earlier listener changes nothing this time because it already ran;
    // removing a later one drops it at once, so a removing b gives a, c.
    const std::vector<RemovalCase> cases = {
        {"itself", 0, 0, {"a", "b", "c"}},
        {"the next one", 0, 1, {"a", "c"}},
        {"the last one", 0, 2, {"a", "b"}},
        {"an earlier one", 1, 0, {"a", "b", "c"}},
        {"itself in the middle", 1, 1, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher dispatcher;
        std::vector<std::string> calls;
        std::vector<EventDispatcher::ListenerId> ids(3);
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            // Captures by reference; ids[c.removed] is read when the listener runs, after all
            // three ids are assigned.
            ids[i] = dispatcher.addEventListener(Event::ENTER_FRAME, [&, i](Event&) {
                calls.push_back(names[i]);
                if (i == c.remover)
                    dispatcher.removeEventListener(Event::ENTER_FRAME, ids[c.removed]);
            });
        }
        Event event(Event::ENTER_FRAME);
        dispatcher.dispatchEvent(event);
        EXPECT_EQ(calls, c.expected);

        // The removal holds for the next dispatch as well.
        calls.clear();
        dispatcher.dispatchEvent(event);
        std::vector<std::string> rest;
        for (int i = 0; i < 3; ++i) {
            if (i != c.removed)
                rest.push_back(names[i]);
        }
        // rest is a, b, c without the removed one; for removed = 1 it is a, c.
        EXPECT_EQ(calls, rest);
    }
}

TEST(EventDispatcherTest, ListenerAddedDuringDispatchRunsFromTheNextDispatch) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    bool added = false;
    // The added flag stops the second dispatch from adding more listeners.
    dispatcher.addEventListener(Event::ENTER_FRAME, [&](Event&) {
        calls.push_back("first");
        if (!added) {
            added = true;
            // Higher priority would sort it before the running listener.
            dispatcher.addEventListener(
                Event::ENTER_FRAME, [&](Event&) { calls.push_back("new"); }, false, 10);
            dispatcher.addEventListener(Event::RESIZE, [&](Event&) { calls.push_back("resize"); });
        }
    });
    dispatcher.addEventListener(Event::ENTER_FRAME, [&](Event&) { calls.push_back("second"); });
    Event frame(Event::ENTER_FRAME);
    dispatcher.dispatchEvent(frame);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // hasEventListener sees the new listener at once, though it has not run.
    EXPECT_TRUE(dispatcher.hasEventListener(Event::RESIZE)) << "visible before it first runs";

    calls.clear();
    dispatcher.dispatchEvent(frame);
    // At priority 10 the added listener now runs first.
    EXPECT_EQ(calls, (std::vector<std::string>{"new", "first", "second"}));
}

TEST(EventDispatcherTest, AddThenRemoveDuringDispatchNeverRuns) {
    EventDispatcher dispatcher;
    int lateCalls = 0;
    dispatcher.addEventListener(Event::ENTER_FRAME, [&](Event&) {
        // Removed before its first chance to run, so it runs in neither dispatch.
        auto id = dispatcher.addEventListener(Event::ENTER_FRAME, [&](Event&) { ++lateCalls; });
        dispatcher.removeEventListener(Event::ENTER_FRAME, id);
    });
    Event frame(Event::ENTER_FRAME);
    dispatcher.dispatchEvent(frame);
    dispatcher.dispatchEvent(frame);
    EXPECT_EQ(lateCalls, 0);
}

TEST(EventDispatcherTest, NestedDispatchAndThrowingListenerLeaveTheDispatcherUsable) {
    EventDispatcher dispatcher;
    std::vector<std::string> calls;
    // Set before the lambda runs, so the listener reads its own id and removes itself on its first
    // call.
    EventDispatcher::ListenerId resizeId = 0;
    resizeId = dispatcher.addEventListener(Event::RESIZE, [&](Event&) {
        calls.push_back("resize");
        dispatcher.removeEventListener(Event::RESIZE, resizeId);
    });
    dispatcher.addEventListener(Event::ENTER_FRAME, [&](Event&) {
        calls.push_back("frame");
        Event inner(Event::RESIZE);
        // A nested dispatch of another type while ENTER_FRAME is still running; the RESIZE
        // listener removes itself inside it.
        dispatcher.dispatchEvent(inner);
        throw std::runtime_error("boom");
    });
    Event frame(Event::ENTER_FRAME);
    EXPECT_THROW(dispatcher.dispatchEvent(frame), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"frame", "resize"}));
    EXPECT_FALSE(dispatcher.hasEventListener(Event::RESIZE));

    // The marked removal was settled although the outer dispatch ended by an exception.
    dispatcher.addEventListener(Event::RESIZE, [&](Event&) { calls.push_back("resize2"); });
    calls.clear();
    Event resize(Event::RESIZE);
    dispatcher.dispatchEvent(resize);
    // Only resize2 runs; the removed listener does not come back.
    EXPECT_EQ(calls, (std::vector<std::string>{"resize2"}));
}

TEST(EventDispatcherTest, CaptureListenersAreNotCalledByAPlainDispatch) {
    EventDispatcher dispatcher;
    int calls = 0;
    dispatcher.addEventListener(
        Event::ADDED_TO_STAGE, [&](Event&) { ++calls; }, true);
    Event event(Event::ADDED_TO_STAGE);
    dispatcher.dispatchEvent(event);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(dispatcher.hasEventListener(Event::ADDED_TO_STAGE));
}

} // namespace
