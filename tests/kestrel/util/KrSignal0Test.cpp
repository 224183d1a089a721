/*
 * Specifies KrSignal0, a signal with no arguments whose handlers are KrSignalListener<void()>
 * values. add and addOnce register listeners in order and ignore a second registration. dispatch
 * calls the listeners in that order, and a once-handler is dropped after a call that completes.
 * remove, removeAll and destroy unregister listeners. Most tests pin down what a dispatch does
 * while its own list changes: removals, additions, self re-registration, nested dispatches, a
 * throwing listener and a listener that frees the signal. Listeners are told apart by object and
 * method, by function pointer or by the wrapped callable they share with their copies, never by
 * equal code.
 */
#include "kestrel/util/KrSignal0.hpp"

#include "kit/Error.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {
namespace {

using Listener = KrSignalListener<void()>;

class KrSignal0Test : public ::testing::Test {
protected:
    // A listener that records its name when called.
    Listener named(const std::string& name) {
        // Each call wraps a new callable, so two listeners made with the same name are still
        // different listeners.
        return Listener([this, name] { calls.push_back(name); });
    }

    KrSignal0 signal;
    std::vector<std::string> calls;
};

// The exact text of the kit::Error raised when one listener is registered both with add and with
// addOnce.
const char* const MIXED_ONCE_MESSAGE =
    "You cannot addOnce() then add() the same listener without removing the relationship first.";

struct Receiver {
    void onSignal() { ++count; }
    void other() {}
    int count = 0;
};

// Counter for the free-function listener, reset by the test that uses it.
int freeCalls = 0;
void freeListener() {
    ++freeCalls;
}

TEST_F(KrSignal0Test, DispatchWithoutHandlersDoesNothing) {
    signal.dispatch0();
    signal.dispatch();
    EXPECT_TRUE(calls.empty());
}

TEST_F(KrSignal0Test, HandlersRunInTheOrderAddedAndAListenerIsAddedOnce) {
    Listener a = named("a");
    Listener b = named("b");
    signal.add(a);
    signal.add(b);
    // Adding a again is ignored, so a runs once and keeps its first place.
    signal.add(a);
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(KrSignal0Test, MixingOnceModesRaisesAndKeepsTheFirstRegistration) {
    Listener plain = named("plain");
    signal.add(plain);
    try {
        // addOnce after add throws, and the plain registration stays as it was.
        signal.addOnce(plain);
        FAIL() << "no error";
    } catch (const kit::Error& error) {
        EXPECT_STREQ(error.what(), MIXED_ONCE_MESSAGE);
    }
    signal.dispatch();
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"plain", "plain"}));

    Listener once = named("once");
    signal.addOnce(once);
    // Repeating addOnce is allowed; only switching between modes throws.
    signal.addOnce(once);
    EXPECT_THROW(signal.add(once), kit::Error);
    calls.clear();
    signal.dispatch();
    signal.dispatch();
    // The first dispatch runs plain and once, and then once is dropped, so the second runs plain
    // alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"plain", "once", "plain"}));
}

TEST_F(KrSignal0Test, RemovedAndAddedAgainGoesToTheEnd) {
    Listener a = named("a");
    Listener b = named("b");
    signal.add(a);
    signal.add(b);
    signal.remove(a);
    EXPECT_FALSE(signal.has(a));
    // After its removal, a is registered again at the end, so b now runs first.
    signal.addOnce(a);
    EXPECT_TRUE(signal.has(a));
    signal.dispatch();
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "a", "b"}));
}

TEST_F(KrSignal0Test, OnceHandlersRunOnlyInTheFirstDispatch) {
    signal.add(named("a"));
    signal.addOnce(named("b"));
    signal.add(named("c"));
    signal.addOnce(named("d"));
    signal.addOnce(named("e"));
    signal.dispatch();
    // Once-handlers keep their place among the plain ones on the first dispatch and are then all
    // gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    calls.clear();
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

// Removals during a dispatch, by listener or by the once rule, never make the walk skip a
// handler that is still registered; a handler removed before its turn does not run.
TEST_F(KrSignal0Test, RemovalsDuringADispatch) {
    struct Case {
        const char* name;
        // Which handler's listener removes which handler ("" for none); "b" is a once-handler when set.
        const char* remover;
        const char* removed;
        bool onceB;
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    // In "once removes an earlier one", b removes a and drops itself, so the second dispatch runs
    // only c and d. In "removes the next-but-one", a removes c before c's turn, so the walk goes
    // from b to d.
    const Case cases[] = {
        {"removes itself", "b", "b", false, {"a", "b", "c", "d"}, {"a", "c", "d"}},
        {"once removes itself", "b", "b", true, {"a", "b", "c", "d"}, {"a", "c", "d"}},
        {"removes an earlier one", "b", "a", false, {"a", "b", "c", "d"}, {"b", "c", "d"}},
        {"once removes an earlier one", "b", "a", true, {"a", "b", "c", "d"}, {"c", "d"}},
        {"removes a later one", "b", "c", false, {"a", "b", "d"}, {"a", "b", "d"}},
        {"removes the next-but-one", "a", "c", false, {"a", "b", "d"}, {"a", "b", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrSignal0 local;
        std::vector<std::string> seen;
        // Every removed name is one of the four keys filled here, so listeners[c.removed] inside a
        // handler finds an existing entry.
        std::map<std::string, Listener> listeners;
        for (std::string name : {"a", "b", "c", "d"}) {
            // name is captured by value; c, seen, local and listeners are captured by reference
            // and outlive the two dispatches.
            listeners[name] = Listener([&, name] {
                seen.push_back(name);
                if (name == c.remover) {
                    local.remove(listeners[c.removed]);
                }
            });
        }
        for (std::string name : {"a", "b", "c", "d"}) {
            if (name == "b" && c.onceB) {
                local.addOnce(listeners[name]);
            } else {
                local.add(listeners[name]);
            }
        }
        local.dispatch();
        EXPECT_EQ(seen, c.first);
        seen.clear();
        local.dispatch();
        EXPECT_EQ(seen, c.second);
    }
}

TEST_F(KrSignal0Test, AHandlerAddedDuringADispatchRunsInTheSameDispatchAfterTheOthers) {
    Listener late = named("late");
    signal.add(Listener([&] {
        calls.push_back("adder");
        // late goes to the end of the live list, so it runs after b in this same dispatch.
        signal.add(late);
    }));
    signal.add(named("b"));
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "b", "late"}));
}

TEST_F(KrSignal0Test, AOnceListenerThatRegistersItselfAgainKeepsTheNewRegistration) {
    // The listener is declared before it is assigned, so its callable can refer to itself through
    // the reference capture.
    Listener again;
    again = Listener([&] {
        calls.push_back("again");
        if (calls.size() == 1) {
            // While running, the once-handler removes itself and is added once again. The new
            // registration runs later in the same dispatch and is then dropped, which gives two
            // calls and no registration left.
            signal.remove(again);
            signal.addOnce(again);
        }
    });
    signal.addOnce(again);
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"again", "again"}));
    EXPECT_FALSE(signal.has(again));
}

TEST_F(KrSignal0Test, MethodsOfTheSameObjectAreTheSameListener) {
    Receiver receiver;
    Receiver otherReceiver;
    signal.add(Listener::method(&receiver, &Receiver::onSignal));
    EXPECT_TRUE(signal.has(Listener::method(&receiver, &Receiver::onSignal)));
    EXPECT_FALSE(signal.has(Listener::method(&otherReceiver, &Receiver::onSignal)));
    EXPECT_FALSE(signal.has(Listener::method(&receiver, &Receiver::other)));
    // The same object and method is the same listener, so the second add is ignored and
    // receiver.count reaches only 1.
    signal.add(Listener::method(&receiver, &Receiver::onSignal));
    signal.dispatch();
    EXPECT_EQ(receiver.count, 1);
    signal.remove(Listener::method(&receiver, &Receiver::onSignal));
    EXPECT_FALSE(signal.has(Listener::method(&receiver, &Receiver::onSignal)));
    signal.dispatch();
    EXPECT_EQ(receiver.count, 1);
}

TEST_F(KrSignal0Test, FunctionsAndWrappedCallablesHaveTheirOwnIdentity) {
    freeCalls = 0;
    signal.add(&freeListener);
    // Both spellings turn into the same function pointer, so they form one listener and freeCalls
    // ends at 1.
    signal.add(freeListener);
    EXPECT_TRUE(signal.has(Listener(&freeListener)));
    signal.dispatch();
    EXPECT_EQ(freeCalls, 1);

    auto lambda = [this] { calls.push_back("lambda"); };
    Listener first(lambda);
    Listener copy = first;
    signal.add(first);
    EXPECT_TRUE(signal.has(copy));
    // A copy shares the wrapped callable with first, but a new Listener made from the same lambda
    // is a different listener.
    EXPECT_FALSE(signal.has(Listener(lambda)));
    signal.remove(copy);
    EXPECT_FALSE(signal.has(first));
}

TEST_F(KrSignal0Test, AbsentListenersAreIgnored) {
    // A default-constructed listener is ignored by add, addOnce, remove and has.
    Listener absent;
    signal.add(absent);
    signal.addOnce(absent);
    signal.remove(absent);
    EXPECT_FALSE(signal.has(absent));
    EXPECT_FALSE(signal.has(named("never added")));
    signal.remove(named("never added"));
    signal.dispatch();
    EXPECT_TRUE(calls.empty());
}

TEST_F(KrSignal0Test, RemoveAllEmptiesTheSignalWhichStaysUsable) {
    signal.add(named("a"));
    signal.addOnce(named("b"));
    signal.removeAll();
    signal.dispatch();
    EXPECT_TRUE(calls.empty());
    signal.add(named("c"));
    signal.dispatch();
    EXPECT_EQ(calls, (std::vector<std::string>{"c"}));
}

TEST_F(KrSignal0Test, EmptyingTheSignalDuringADispatchEndsIt) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroy" : "removeAll");
        KrSignal0 local;
        std::vector<std::string> seen;
        local.add(Listener([&] { seen.push_back("a"); }));
        local.add(Listener([&] {
            seen.push_back("b");
            // Both the removeAll and the destroy case end the dispatch, so c never runs.
            destroy ? local.destroy() : local.removeAll();
        }));
        local.add(Listener([&] { seen.push_back("c"); }));
        local.dispatch();
        EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    }
}

TEST_F(KrSignal0Test, RemovingAHandlerDropsItsListener) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    {
        // After token.reset() and the end of this block, the only copy of the captured pointer is
        // the one held by the signal's listener.
        Listener holder([token] {});
        token.reset();
        signal.add(holder);
    }
    EXPECT_FALSE(watch.expired());
    signal.removeAll();
    // removeAll releases that listener, which frees the token.
    EXPECT_TRUE(watch.expired());
}

TEST_F(KrSignal0Test, AListenerThatThrowsEndsTheDispatchAndAOnceHandlerStays) {
    Listener thrower([this] {
        calls.push_back("thrower");
        throw kit::Error("boom");
    });
    signal.addOnce(thrower);
    signal.add(named("after"));
    // The exception leaves dispatch before "after" runs, and the once-handler stays registered
    // because its call did not complete.
    EXPECT_THROW(signal.dispatch(), kit::Error);
    EXPECT_EQ(calls, (std::vector<std::string>{"thrower"}));
    EXPECT_TRUE(signal.has(thrower));
}

TEST_F(KrSignal0Test, ANestedDispatchWalksTheSameLiveList) {
    int depth = 0;
    signal.add(Listener([&] {
        calls.push_back("a");
        // depth is 0 only on the first call, so exactly one nested dispatch starts.
        if (depth++ == 0) {
            signal.dispatch();
        }
    }));
    signal.add(named("b"));
    signal.dispatch();
    // The inner dispatch ran "a" and "b" before the outer call returned; then the outer "b".
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "b", "b"}));
}

// A once-handler runs at most once, even when a dispatch starts again from its own call (a
// resize handler that sets a scale mode, which resizes): the nested dispatch passes it over and
// runs every other handler in order, those added meanwhile included. A once-handler whose call
// raised an error stays registered, and the next dispatch runs it once.
TEST_F(KrSignal0Test, AOnceHandlerRunsAtMostOnceUnderNestedDispatches) {
    // The action each handler takes when called: nothing, one nested dispatch, adding late and
    // then nesting, nesting twice, or nesting and then throwing on its first call only.
    enum class Does { Nothing, Nests, AddsLateThenNests, NestsThenThrowsFirstTime, NestsTwice };
    struct Entry {
        const char* name;
        bool once;
        Does does;
    };
    struct Case {
        const char* name;
        std::vector<Entry> handlers;
        std::vector<std::vector<std::string>> dispatches;
        bool firstThrows;
    };
    // In the error case the first dispatch runs t, then the nested dispatch runs b and skips t.
    // The throw then ends the outer walk before its own b. The second dispatch runs t, which now
    // does nothing and is dropped, then b. The third runs only b.
    const Case cases[] = {
        {"a once-handler dispatches again",
         {{"o", true, Does::Nests}, {"b", false, Does::Nothing}},
         {{"o", "b", "b"}, {"b"}},
         false},
        {"plain handlers around it run in order at each depth",
         {{"a", false, Does::Nothing}, {"o", true, Does::Nests}, {"c", false, Does::Nothing}},
         {{"a", "o", "a", "c", "c"}, {"a", "c"}},
         false},
        {"other once-handlers run in the nested dispatch and not again",
         {{"a", true, Does::Nothing}, {"o", true, Does::Nests}, {"c", true, Does::Nothing}},
         {{"a", "o", "c"}, {}},
         false},
        {"a handler added before the nested dispatch runs in both",
         {{"o", true, Does::AddsLateThenNests}, {"b", false, Does::Nothing}},
         {{"o", "b", "late", "b", "late"}, {"b", "late"}},
         false},
        {"two nested dispatches from one call",
         {{"o", true, Does::NestsTwice}, {"b", false, Does::Nothing}},
         {{"o", "b", "b", "b"}, {"b"}},
         false},
        {"an error leaves it registered and unmarked",
         {{"t", true, Does::NestsThenThrowsFirstTime}, {"b", false, Does::Nothing}},
         {{"t", "b"}, {"t", "b"}, {"b"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrSignal0 local;
        std::vector<std::string> seen;
        int thrown = 0;
        // late is one listener object, so every add in a case refers to the same registration.
        const Listener late([&] { seen.push_back("late"); });
        std::vector<Listener> listeners;
        for (const Entry& entry : c.handlers) {
            listeners.emplace_back([&, entry] {
                seen.push_back(entry.name);
                switch (entry.does) {
                case Does::Nothing:
                    break;
                case Does::Nests:
                    local.dispatch();
                    break;
                case Does::AddsLateThenNests:
                    local.add(late);
                    local.dispatch();
                    break;
                case Does::NestsTwice:
                    local.dispatch();
                    local.dispatch();
                    break;
                case Does::NestsThenThrowsFirstTime:
                    if (thrown == 0) {
                        local.dispatch();
                        ++thrown;
                        throw kit::Error("the handler failed");
                    }
                    break;
                }
            });
            // Each handler is registered as once or plain according to its entry.
            entry.once ? local.addOnce(listeners.back()) : local.add(listeners.back());
        }
        for (std::size_t i = 0; i < c.dispatches.size(); ++i) {
            SCOPED_TRACE("dispatch " + std::to_string(i + 1));
            seen.clear();
            if (i == 0 && c.firstThrows) {
                EXPECT_THROW(local.dispatch(), kit::Error);
                // The once-handler whose call threw is still registered.
                EXPECT_TRUE(local.has(listeners.front()));
            } else {
                local.dispatch();
            }
            EXPECT_EQ(seen, c.dispatches[i]);
        }
    }
}

// A game object that owns its signal, listed by the game, which holds the last reference.
struct Enemy {
    // The signal is a member, so freeing the Enemy frees the signal while it is dispatching.
    KrSignal0 onDeath;
};

// A listener may free the signal it runs on, by dropping the object that owns it: the dispatch
// stops there, at every depth, and the listener itself runs to its end.
TEST_F(KrSignal0Test, AListenerThatFreesItsSignalEndsTheDispatch) {
    struct Case {
        const char* name;
        bool once;
        // The freeing listener first dispatches again and frees the signal in that dispatch.
        bool nested;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"a listener", false, false, {"a", "b", "b done"}},
        {"a once listener", true, false, {"a", "b", "b done"}},
        {"a nested dispatch", false, true, {"a", "b", "a", "b", "b done", "b done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector holds the only shared_ptr, so enemies.clear() frees the Enemy together with
        // its signal.
        std::vector<std::shared_ptr<Enemy>> enemies{std::make_shared<Enemy>()};
        KrSignal0& onDeath = enemies.front()->onDeath;
        std::vector<std::string> seen;
        int depth = 0;
        onDeath.add(Listener([&] { seen.push_back("a"); }));
        // done lives in the closure, so pushing it after the free shows that the running
        // listener's own state is still intact.
        const Listener freeing([&, done = std::string("b done")] {
            seen.push_back("b");
            if (c.nested && depth++ == 0) {
                onDeath.dispatch();
            } else {
                enemies.clear();
            }
            seen.push_back(done);
        });
        c.once ? onDeath.addOnce(freeing) : onDeath.add(freeing);
        onDeath.add(Listener([&] { seen.push_back("c"); }));
        onDeath.dispatch();
        EXPECT_EQ(seen, c.seen);
    }
}

// The engine's signals dispatch every frame.
TEST_F(KrSignal0Test, ADispatchAllocatesNothing) {
    if (!kittest::AllocationCounter::available()) {
        // The test is skipped when allocations cannot be counted.
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    Receiver receiver;
    signal.add(Listener::method(&receiver, &Receiver::onSignal));
    signal.add(named("lambda"));
    signal.add(&freeListener);
    // A first dispatch runs before counting begins.
    signal.dispatch();
    // Ten more "lambda" entries follow the one already pushed, which makes 11, within the 16
    // reserved, so push_back does not allocate during the counted loop.
    calls.reserve(16);
    kittest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        signal.dispatch();
    }
    EXPECT_EQ(counter.count(), 0);
    // One call from the first dispatch plus ten counted ones.
    EXPECT_EQ(receiver.count, 11);
}

TEST_F(KrSignal0Test, ADestroyedSignalIgnoresFurtherUse) {
    Listener a = named("a");
    signal.add(a);
    signal.destroy();
    signal.add(a);
    signal.addOnce(a);
    signal.remove(a);
    signal.removeAll();
    signal.dispatch();
    EXPECT_FALSE(signal.has(a));
    // After destroy every call is ignored, registerListener returns nullptr, and a second destroy
    // is allowed.
    EXPECT_EQ(signal.registerListener(a), nullptr);
    EXPECT_TRUE(calls.empty());
    signal.destroy();
}

} // namespace
} // namespace kestrel
