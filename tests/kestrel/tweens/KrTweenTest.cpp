/*
 * Drives KrTween through the real game loop of TweenLoopTest, where runSteps advances whole steps
 * and a 0.064 s tween needs four of them, so each step is 0.016 s. The tests cover the run types
 * and their BACKWARD combinations, start and loop delays, easing on the way out and back, odd
 * durations, and callbacks that restart, cancel or replace tweens mid-step. They also check a
 * state switch that discards every tween. Tweens register with the static KrTween::manager, and
 * cases that loop over settings clear it so a persisting tween cannot feed values into the next
 * case.
 */
#include "kestrel/tweens/KrTween.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "kestrel/tweens/misc/NumTween.hpp"
#include "kestrel/tweens/misc/VarTween.hpp"
#include "kestrel/tweens/motion/LinearMotion.hpp"
#include "support/TweenLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrG;
using kestrel::KrTween;
using kestrel::make;
using kestrel::NumTween;
using kestrel::TweenSettings;

namespace {

// Adds access to the shared manager and a membership check against the tweens it currently holds.
class KrTweenTest : public kittest::TweenLoopTest {
protected:
    static kestrel::TweenManager& manager() { return *KrTween::manager; }
    // Compares raw pointers with a linear scan, so it reports registration without keeping the
    // tween alive.
    static bool listed(const KrTween* tween) {
        for (const auto& entry : manager().tweens()) {
            if (entry.get() == tween) {
                return true;
            }
        }
        return false;
    }
};

// A number from 0 to 100 over four steps, through the real game loop: the value that each step
// hands to the function, and the steps whose runs completed.
TEST_F(KrTweenTest, EveryTypeRunsItsSequenceOfValues) {
    struct Case {
        const char* name;
        std::int32_t type;
        std::vector<double> values;   // one per step, 12 steps
        std::vector<int> completions; // the steps whose run completed
        bool listedAfter;
    };
    // Some rows show the type rules: 0 acts as ONESHOT, BACKWARD alone keeps the tween listed like
    // PERSIST, and PERSIST | LOOPING reaches 100 and then completes on every later step.
    const Case cases[] = {
        {"ONESHOT", KrTween::ONESHOT, {25, 50, 75, 100}, {4}, false},
        {"type 0 is ONESHOT", 0, {25, 50, 75, 100}, {4}, false},
        {"PERSIST", KrTween::PERSIST, {25, 50, 75, 100}, {4}, true},
        {"LOOPING", KrTween::LOOPING, {25, 50, 75, 100, 25, 50, 75, 100, 25, 50, 75, 100}, {4, 8, 12}, true},
        {"PINGPONG", KrTween::PINGPONG, {25, 50, 75, 100, 75, 50, 25, 0, 25, 50, 75, 100}, {4, 8, 12}, true},
        {"PINGPONG + BACKWARD",
         KrTween::PINGPONG | KrTween::BACKWARD,
         {75, 50, 25, 0, 25, 50, 75, 100, 75, 50, 25, 0},
         {4, 8, 12},
         true},
        {"BACKWARD alone is PERSIST + BACKWARD", KrTween::BACKWARD, {75, 50, 25, 0}, {4}, true},
        {"ONESHOT + BACKWARD", KrTween::ONESHOT | KrTween::BACKWARD, {75, 50, 25, 0}, {4}, false},
        {"LOOPING + BACKWARD",
         KrTween::LOOPING | KrTween::BACKWARD,
         {75, 50, 25, 0, 75, 50, 25, 0, 75, 50, 25, 0},
         {4, 8, 12},
         true},
        {"two kinds at once finish after every update",
         KrTween::PERSIST | KrTween::LOOPING,
         {25, 50, 75, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         {4, 5, 6, 7, 8, 9, 10, 11, 12},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values;
        std::vector<int> completions;
        // Step numbers are relative to this case; the + 1 in the callback makes the step in which
        // a completion fires count as that step, for example 4 for a four-step run.
        const int begin = state->updates;
        TweenSettings options;
        options.type = c.type;
        options.complete = [&](KrTween*) { completions.push_back(state->updates + 1 - begin); };
        // Runs 0 to 100 over 0.064 s, so each 0.016 s step moves 25 and the callback records one
        // value per active step.
        auto tween = KrTween::num(0, 100, 0.064, &options, [&](double v) { values.push_back(v); });
        runSteps(12);
        ASSERT_EQ(values.size(), c.values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(values[i], c.values[i], 1e-9) << "step " << i + 1;
        }
        EXPECT_EQ(completions, c.completions);
        // ONESHOT runs leave the manager on completion, while PERSIST, LOOPING and PINGPONG runs
        // stay listed.
        EXPECT_EQ(listed(tween.get()), c.listedAfter);
        EXPECT_EQ(tween->executions, static_cast<std::int32_t>(c.completions.size()));
        // Without this, a tween left listed by one case would keep adding values in the next.
        manager().clear();
    }
}

TEST_F(KrTweenTest, AStoppedPersistentTweenRunsAgainAfterItsLoopDelay) {
    std::vector<double> values;
    TweenSettings options;
    options.type = KrTween::PERSIST;
    options.startDelay = 0.032;
    options.loopDelay = 0.016;
    auto tween = KrTween::num(0, 100, 0.064, &options, [&](double v) { values.push_back(v); });
    runSteps(8);
    // A 0.032 s start delay gives two steps at 0, then four steps of 25, and after 100 the stopped
    // tween makes no more calls in the remaining two steps.
    EXPECT_EQ(values, (std::vector<double>{0, 0, 25, 50, 75, 100})) << "two steps of start delay";
    EXPECT_FALSE(tween->active);
    EXPECT_DOUBLE_EQ(tween->get_percent(), 1);
    values.clear();
    // A restart waits the loop delay rather than the start delay, so only one 0.016 s step reports
    // 0.
    tween->start();
    runSteps(6);
    EXPECT_EQ(values, (std::vector<double>{0, 25, 50, 75, 100})) << "one step of loop delay";
}

// The time a step overran the end of a run is lost; every later run waits its loop delay.
TEST_F(KrTweenTest, ALoopingTweensRunsLastTheirDurationPlusTheLoopDelay) {
    std::vector<int> completions;
    const int begin = state->updates;
    TweenSettings options;
    options.type = KrTween::LOOPING;
    options.loopDelay = 0.032;
    options.complete = [&](KrTween*) { completions.push_back(state->updates + 1 - begin); };
    // 0.05 s: the run ends in its fourth step, 0.014 s over, which the next run does not keep.
    KrTween::num(0, 1, 0.05, &options);
    runSteps(20);
    // Each later cycle is two delay steps (0.032 s) plus four run steps (0.064 s covers 0.05 s),
    // so completions come every six steps: 4, 10, 16.
    EXPECT_EQ(completions, (std::vector<int>{4, 10, 16}));
}

TEST_F(KrTweenTest, AnEasingShapesTheRunAndTheWayBackMirrorsIt) {
    std::vector<double> values;
    TweenSettings options;
    options.type = KrTween::PINGPONG;
    options.ease = kestrel::KrEase::quadIn;
    KrTween::num(0, 1, 0.064, &options, [&](double v) { values.push_back(v); });
    runSteps(8);
    // Out on the eased curve; back on its mirror image, 1 - quadIn of the raw ratio.
    const std::vector<double> expected = {0.0625, 0.25, 0.5625, 1, 0.9375, 0.75, 0.4375, 0};
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(values[i], expected[i], 1e-9) << "step " << i + 1;
    }
}

// Durations of 0 and NaN never run; a negative one ends in its first update; an infinite one
// holds the start. None divides by 0 or stops a step.
TEST_F(KrTweenTest, OutsideDurationsHaveADefinedResult) {
    struct Case {
        double duration;
        bool active;
        int calls;
        double last;
        bool listedAfter;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0 and NaN leave the tween inactive but listed; -1 and -inf deliver the end value 10 once and
    // then leave; inf stays active and reports 0 for all five steps.
    for (const Case& c :
         {Case{0, false, 0, 0, true}, Case{nan, false, 0, 0, true}, Case{-1, true, 1, 10, false},
          Case{inf, true, 5, 0, true}, Case{-inf, true, 1, 10, false}}) {
        SCOPED_TRACE(c.duration);
        int calls = 0;
        double last = 0;
        auto tween = KrTween::num(0, 10, c.duration, nullptr, [&](double v) {
            ++calls;
            last = v;
        });
        EXPECT_EQ(tween->active, c.active);
        // Every duration, finite or not, starts at a percent of exactly 0, with no division by the
        // duration.
        EXPECT_EQ(tween->get_percent(), 0);
        runSteps(5);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(listed(tween.get()), c.listedAfter);
        manager().clear();
    }
}

TEST_F(KrTweenTest, TheTypeSetterAndTheDelaySetters) {
    struct Case {
        std::int32_t given;
        std::int32_t stored;
        bool backward;
    };
    auto tween = make<NumTween>();
    for (const Case& c :
         {Case{0, 8, false}, Case{16, 17, true}, Case{20, 20, true}, Case{2, 2, false}, Case{24, 24, true}}) {
        EXPECT_EQ(tween->set_type(c.given), c.stored) << c.given;
        EXPECT_EQ(tween->backward, c.backward) << c.given;
    }
    // A negative delay is stored as its magnitude, and NaN is stored as 0.
    EXPECT_EQ(tween->set_startDelay(-0.5), 0.5) << "magnitude";
    EXPECT_EQ(tween->set_loopDelay(std::numeric_limits<double>::quiet_NaN()), 0) << "NaN is no delay";

    // A new delay on a started run keeps the time run past the old delay and adds what the
    // delay grew by.
    tween = make<NumTween>();
    tween->tween(0, 1, 0.064);
    tween->set_startDelay(0.032);
    EXPECT_DOUBLE_EQ(tween->secondsSinceStart(), 0.032);
    tween->set_percent(0.25);
    // 0.032 of delay plus a quarter of 0.064 s equals 0.048.
    ASSERT_DOUBLE_EQ(tween->secondsSinceStart(), 0.048) << "a quarter run past the delay";
    tween->set_startDelay(0.048);
    // 0.016 run past the old delay plus 0.016 of growth in the delay gives 0.032.
    EXPECT_DOUBLE_EQ(tween->secondsSinceStart(), 0.032);
    EXPECT_DOUBLE_EQ(tween->delayToUse(), 0.048);
    tween->set_startDelay(0.016);
    EXPECT_DOUBLE_EQ(tween->secondsSinceStart(), 0) << "a shorter delay adds nothing";
    tween->set_percent(0.5);
    EXPECT_DOUBLE_EQ(tween->get_percent(), 0.5);
}

TEST_F(KrTweenTest, StartingAOneShotTweenFromItsOwnCompletionHasNoLastingEffect) {
    TweenSettings options;
    // The callback calls start() on a ONESHOT tween from inside its own completion.
    options.complete = [](KrTween* t) { t->start(); };
    auto tween = KrTween::num(0, 1, 0.032, &options);
    runSteps(2);
    EXPECT_FALSE(tween->active);
    EXPECT_FALSE(listed(tween.get()));
    // complete has been cleared, the same as after the destroy seen in the state-switch test.
    EXPECT_FALSE(tween->complete) << "destroyed";
}

// An easing is the game's code: it may end its own tween, or give it another easing, and still
// runs to its end.
TEST_F(KrTweenTest, AnEasingMayEndOrReplaceItself) {
    struct Case {
        const char* name;
        void (*change)(NumTween&);
        std::vector<std::string> called;
        double value;
    };
    const Case cases[] = {
        {"cancels its tween", [](NumTween& t) { t.cancel(); }, {"first"}, 0.25},
        {"replaces itself", [](NumTween& t) { t.ease = kestrel::KrEase::quadIn; }, {"first"}, 0.5625},
        {"drops itself", [](NumTween& t) { t.destroy(); }, {"first"}, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<NumTween> tween;
        std::vector<std::string> called;
        TweenSettings options;
        // The lambda captures by reference, and tween is assigned before the first step, so the
        // dereference inside it always finds the tween.
        options.ease = [&tween, &called, &c, name = std::string("first")](double ratio) {
            c.change(*tween);
            called.push_back(name);
            // Returning the ratio unchanged makes the first step linear, so any later difference
            // comes only from the change.
            return ratio;
        };
        tween = KrTween::num(0, 1, 0.064, &options);
        runSteps(3);
        EXPECT_EQ(called, c.called);
        EXPECT_DOUBLE_EQ(tween->value, c.value);
        manager().clear();
    }
}

// A looping tween cancelled by another tween's completion in the step its own run ended is not
// finished afterwards: no callback, and no restart of a tween that no manager holds.
TEST_F(KrTweenTest, ATweenCancelledDuringTheFinishesIsNotFinishedAfterwards) {
    int victimDone = 0;
    std::shared_ptr<NumTween> victim;
    TweenSettings killer;
    killer.complete = [&](KrTween*) { victim->cancel(); };
    TweenSettings looping;
    looping.type = KrTween::LOOPING;
    looping.complete = [&](KrTween*) { ++victimDone; };
    // The killer is added first, so in step 2, when both 0.032 s runs end, its completion cancels
    // the victim before the victim's own run is finished.
    KrTween::num(0, 1, 0.032, &killer);
    victim = KrTween::num(0, 1, 0.032, &looping);
    runSteps(2);
    EXPECT_EQ(victimDone, 0);
    EXPECT_EQ(victim->executions, 0);
    EXPECT_FALSE(victim->active) << "not restarted";
    EXPECT_TRUE(manager().tweens().empty());
}

TEST_F(KrTweenTest, AStateSwitchDestroysEveryTweenWithoutCompletingAny) {
    auto object = make<kestrel::KrObject>();
    state->add(object);
    int completed = 0;
    TweenSettings options;
    options.complete = [&](KrTween*) { ++completed; };
    options.ease = kestrel::KrEase::quadOut;
    options.type = KrTween::PERSIST;
    auto running = KrTween::tween(object, kit::Value::newRecord(), 1, &options);
    auto moving = KrTween::linearMotion(object, 0, 0, 100, 0, 1, true, &options);
    // With PERSIST, this 0.016 s tween completes in step 1 and stops, which gives the single
    // completion counted below; the other two are still running.
    auto stopped = KrTween::num(0, 1, 0.016, &options);
    runSteps(3);
    ASSERT_EQ(completed, 1);
    // Records the position reached so far, to show that later steps no longer move the object.
    const double x = object->x;
    switchToNewState();
    EXPECT_TRUE(manager().tweens().empty());
    // After the switch, every tween has its callback, easing and active flag cleared, whatever its
    // state before.
    for (const std::shared_ptr<KrTween>& tween :
         std::vector<std::shared_ptr<KrTween>>{running, moving, stopped}) {
        EXPECT_FALSE(tween->complete);
        EXPECT_FALSE(tween->ease);
        EXPECT_FALSE(tween->active);
    }
    EXPECT_TRUE(object->isDestroyed()) << "the old state destroyed its members";
    // Further steps neither call the old completion nor move the destroyed object.
    runSteps(5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(object->x, x);
}

} // namespace
