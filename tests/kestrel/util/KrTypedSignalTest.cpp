/*
 * Checks that a typed signal passes dispatch arguments to its listeners unchanged and in the order
 * they were added, for zero to four arguments. It also checks that add, addOnce, has, remove and
 * removeAll act on the held listener set. Further tests cover a listener that frees the signal's
 * owner during a dispatch, and a once-listener whose own call dispatches again, with and without
 * an error.
 */
#include "kestrel/util/KrTypedSignal.hpp"

#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace kestrel {
namespace {

TEST(KrTypedSignalTest, ArgumentsReachEveryListenerUnchangedAndInOrder) {
    std::vector<std::string> seen;

    KrTypedSignal<void()> none;
    none.add([&] { seen.push_back("0"); });
    none.dispatch();

    KrTypedSignal<void(int)> one;
    one.add([&](int a) { seen.push_back(std::to_string(a)); });
    one.dispatch(1);

    KrTypedSignal<void(int, int)> two;
    // Each pass adds a separate lambda, so two listeners run and 640x480 is recorded twice.
    for (int i = 0; i < 2; ++i) {
        two.add([&](int width, int height) {
            seen.push_back(std::to_string(width) + "x" + std::to_string(height));
        });
    }
    // get_dispatch returns a callable that dispatches just as dispatch does.
    two.get_dispatch()(640, 480);

    KrTypedSignal<void(std::string, double, bool)> three;
    three.add(
        [&](std::string a, double b, bool c) { seen.push_back(a + std::to_string(b) + (c ? "t" : "f")); });
    three.dispatch("s", 0.5, true);

    KrTypedSignal<void(int, int, int, int)> four;
    four.add([&](int a, int b, int c, int d) {
        seen.push_back(std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d));
    });
    four.dispatch(1, 2, 3, 4);

    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "640x480", "640x480", "s0.500000t", "1234"}));
}

TEST(KrTypedSignalTest, ForwardsRegistrationToTheHeldSignal) {
    KrTypedSignal<void(int, int)> signal;
    std::vector<int> seen;
    KrSignalListener<void(int, int)> first([&](int a, int) { seen.push_back(a); });
    KrSignalListener<void(int, int)> second([&](int, int b) { seen.push_back(b); });
    signal.add(first);
    signal.addOnce(second);
    EXPECT_TRUE(signal.has(first));
    EXPECT_TRUE(signal.has(second));
    // The first dispatch runs both listeners, giving 1 from first and 2 from second; the
    // once-listener is then gone, so the second dispatch adds only 3.
    signal.dispatch(1, 2);
    signal.dispatch(3, 4);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    signal.remove(first);
    EXPECT_FALSE(signal.has(first));
    // second is added again, then removeAll clears everything, so the last dispatch records
    // nothing.
    signal.add(second);
    signal.removeAll();
    signal.dispatch(5, 6);
    EXPECT_EQ(seen.size(), 3u);
}

// The signal held by a typed signal goes with it: a listener that drops the typed signal's
// owner ends the dispatch.
TEST(KrTypedSignalTest, AListenerMayFreeTheTypedSignal) {
    struct Player {
        KrTypedSignal<void(int, int)> onHit;
    };
    auto player = std::make_unique<Player>();
    std::vector<int> seen;
    player->onHit.add([&](int damage, int) {
        seen.push_back(damage);
        // Freeing the owner during the dispatch stops it, so the second listener never runs.
        player.reset();
    });
    player->onHit.add([&](int, int) { seen.push_back(-1); });
    player->onHit.dispatch(3, 0);
    EXPECT_EQ(seen, (std::vector<int>{3}));
    EXPECT_EQ(player, nullptr);
}

// At every arity a once-listener that dispatches again (a resize listener that resizes) runs once,
// with the outer dispatch's arguments; one whose call raised an error runs again in the next
// dispatch, once.
template <class... Args>
void expectOnceUnderNesting(const std::string& arity, Args... outer) {
    SCOPED_TRACE(arity + " arguments");
    for (bool throwsFirst : {false, true}) {
        SCOPED_TRACE(throwsFirst ? "the first call raises" : "no error");
        KrTypedSignal<void(Args...)> signal;
        std::vector<std::string> seen;
        int calls = 0;
        signal.addOnce([&](Args... args) {
            const bool outerArguments = std::make_tuple(args...) == std::make_tuple(outer...);
            seen.push_back(outerArguments ? "once" : "once (nested arguments)");
            // Only the first call dispatches again, with default-built arguments; if the nested
            // dispatch ran this listener, it would record the other string.
            if (calls++ == 0) {
                signal.dispatch(Args{}...);
                if (throwsFirst) {
                    throw kit::Error("the listener failed");
                }
            }
        });
        signal.add([&](Args...) { seen.push_back("plain"); });
        // When the first call throws, the nested dispatch has already recorded plain, but the
        // outer plain is skipped; the once-listener stays and runs once more in the next dispatch.
        if (throwsFirst) {
            EXPECT_THROW(signal.dispatch(outer...), kit::Error);
            EXPECT_EQ(seen, (std::vector<std::string>{"once", "plain"}));
            seen.clear();
            signal.dispatch(outer...);
            EXPECT_EQ(seen, (std::vector<std::string>{"once", "plain"}));
        } else {
            // Without an error the record is once, then plain from the nested dispatch, then plain
            // from the outer one.
            signal.dispatch(outer...);
            EXPECT_EQ(seen, (std::vector<std::string>{"once", "plain", "plain"}));
        }
        seen.clear();
        // After either path the once-listener is gone and only plain runs.
        signal.dispatch(outer...);
        EXPECT_EQ(seen, (std::vector<std::string>{"plain"}));
    }
}

TEST(KrTypedSignalTest, AOnceListenerRunsOnceWhenItsCallDispatchesAgain) {
    expectOnceUnderNesting("no");
    expectOnceUnderNesting("one", 7);
    expectOnceUnderNesting("two", 640, 480);
    expectOnceUnderNesting("three", std::string("s"), 0.5, true);
    expectOnceUnderNesting("four", 1, 2, 3, 4);
}

} // namespace
} // namespace kestrel
