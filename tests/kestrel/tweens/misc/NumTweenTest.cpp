/*
 * Checks the number tween, which eases a value from a start to an end and hands each value to a
 * caller's function on every update. That includes the updates spent in a start delay. The tests
 * step it through the shared manager and show what happens when that function cancels, re-arms or
 * destroys its own tween while it is running.
 */
#include "kestrel/tweens/misc/NumTween.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kestrel::KrTween;
using kestrel::TweenSettings;

namespace {

class NumTweenTest : public kittest::EngineTest {};

TEST_F(NumTweenTest, AnEasedNumberAtHalfTimeAndTheFunctionDuringTheDelay) {
    std::vector<double> seen;
    TweenSettings options;
    options.ease = kestrel::KrEase::quadIn;
    options.startDelay = 0.016;
    // The 0.016 s delay takes the first update. The next two reach a quarter and a half of 0.064
    // s, which quadIn squares to 0.0625 and 0.25.
    auto tween = KrTween::num(0, 1, 0.064, &options, [&](double v) { seen.push_back(v); });
    for (int i = 0; i < 3; ++i) {
        KrTween::manager->update();
    }
    EXPECT_EQ(seen, (std::vector<double>{0, 0.0625, 0.25})) << "0 while waiting; 0.25 at half time";
    EXPECT_DOUBLE_EQ(tween->value, 0.25);
}

// A function that cancels its own tween ends it there; the step goes on for the others.
TEST_F(NumTweenTest, AFunctionCanCancelItsOwnTween) {
    int calls = 0;
    int other = 0;
    std::shared_ptr<kestrel::NumTween> self;
    // self is assigned when num returns, before any update calls the function that reads it.
    self = KrTween::num(0, 1, 1, nullptr, [&](double) {
        ++calls;
        self->cancel();
    });
    KrTween::num(0, 1, 1, nullptr, [&](double) { ++other; });
    // The second update no longer calls the cancelled function, while the other tween keeps being
    // called.
    KrTween::manager->update();
    KrTween::manager->update();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(self->hasTweenFunction()) << "destroyed";
    EXPECT_EQ(KrTween::manager->tweens().size(), 1u);
    EXPECT_GE(other, 1);
}

// A function that sets its own tween up again with another function, or drops it, runs to
// its end; the next step runs what the tween holds then.
TEST_F(NumTweenTest, AFunctionMayReplaceOrDropItself) {
    struct Case {
        const char* name;
        void (*change)(kestrel::NumTween&, std::vector<std::string>&);
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"restarts with another function",
         [](kestrel::NumTween& t, std::vector<std::string>& seen) {
             t.tween(0, 1, 1, [&seen](double) { seen.push_back("second"); });
         },
         {"first", "second"}},
        {"drops itself", [](kestrel::NumTween& t, std::vector<std::string>&) { t.destroy(); }, {"first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        std::shared_ptr<kestrel::NumTween> self;
        self = KrTween::num(0, 1, 1, nullptr, [&self, &seen, &c, name = std::string("first")](double) {
            c.change(*self, seen);
            seen.push_back(name);
        });
        KrTween::manager->update();
        KrTween::manager->update();
        EXPECT_EQ(seen, c.seen);
        // Clearing the manager keeps one case's tween from running on into the next case.
        KrTween::manager->clear();
    }
}

} // namespace
