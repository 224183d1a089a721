/*
 * Drives timers by hand through the shared timer manager, one update per call, and then through a
 * headless game loop. It checks in which step each callback fires and how loops, pause, restart,
 * reset and cancel change the counters. It also checks how times outside the normal range behave.
 * Each manager update adds the game's elapsed time to every active timer, 0.016 s per step unless
 * a test sets KrG::elapsed itself, and fires once for each whole time the counter holds. The loop
 * tests count steps through a state whose update follows the plugin pass, so a callback can tell
 * which step it runs in.
 */
#include "kestrel/util/KrTimer.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using kestrel::KrG;
using kestrel::KrTimer;
using kestrel::make;

namespace {

class KrTimerTest : public kittest::EngineTest {
protected:
    // Timers register with the static manager held on KrTimer, and the tests reach it here.
    static kestrel::TimerManager& manager() { return *KrTimer::manager; }
    // Compares by pointer, so it tells whether this very timer is registered, not merely whether
    // some timer is.
    static bool listed(const std::shared_ptr<KrTimer>& timer) {
        for (const auto& entry : manager().timers()) {
            if (entry == timer) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(KrTimerTest, AOneLoopTimerFiresInTheStepThatReachesItsTimeThenLeaves) {
    int fired = 0;
    int firedAt = 0;
    auto timer = make<KrTimer>(
        0.5, [&](KrTimer*) { ++fired; }, 1);
    ASSERT_TRUE(listed(timer));
    EXPECT_TRUE(timer->inManager());
    // 40 steps reach 0.64 s, well past 0.5 s, so a second firing would show if the timer did not
    // leave after its single loop.
    for (int step = 1; step <= 40; ++step) {
        manager().update();
        // Records only the first step whose update brought the count to 1; later steps leave
        // firedAt alone.
        if (fired == 1 && firedAt == 0) {
            firedAt = step;
        }
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedAt, 32) << "31 steps make 0.496 s, 32 make 0.512 s";
    EXPECT_TRUE(timer->finished);
    EXPECT_FALSE(timer->inManager());
    EXPECT_FALSE(listed(timer));
}

TEST_F(KrTimerTest, AStepCoveringSeveralLoopsFiresForEach) {
    std::vector<double> counters;
    auto timer = make<KrTimer>(
        0.016, [&](KrTimer* t) { counters.push_back(t->get_elapsedTime()); }, 0);
    // One 0.05 s step covers three 0.016 s loops: the counter goes 0.05, 0.034, 0.018, 0.002,
    // firing once per subtraction.
    KrG::elapsed = 0.05;
    manager().update();
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_NEAR(counters[0], 0.034, 1e-12) << "each call sees the counter reduced by one loop";
    EXPECT_NEAR(timer->get_elapsedTime(), 0.002, 1e-12);
    EXPECT_EQ(timer->get_elapsedLoops(), 3);
    EXPECT_FALSE(timer->finished) << "endless";

    // Back at 0.016 s per step, each of the next 100 steps fires once more on top of the first 3,
    // and loops of 0 keep the timer registered.
    KrG::elapsed = 0.016;
    for (int i = 0; i < 100; ++i) {
        manager().update();
    }
    EXPECT_GT(timer->get_elapsedLoops(), 100);
    EXPECT_TRUE(listed(timer));
}

TEST_F(KrTimerTest, StartTakesMagnitudesAndReplacesTheCallback) {
    int first = 0;
    auto timer = make<KrTimer>();
    EXPECT_FALSE(timer->inManager()) << "no time: idle";
    timer->start(
        0.016, [&](KrTimer*) { ++first; }, 2);
    // A second start on a running timer: the negative time and loops count as 0.032 and 3, the
    // null callback replaces the first one, and the manager still lists the timer only once.
    timer->start(-0.032, nullptr, -3);
    EXPECT_EQ(manager().timers().size(), 1u) << "registered once";
    EXPECT_DOUBLE_EQ(timer->time, 0.032);
    EXPECT_EQ(timer->loops, 3);
    EXPECT_FALSE(timer->complete);
    // 10 steps cover 0.16 s, while three loops of 0.032 s end after six, so the timer is finished
    // well before the last step.
    for (int i = 0; i < 10; ++i) {
        manager().update();
    }
    EXPECT_EQ(first, 0) << "the earlier callback was cleared";
    EXPECT_EQ(timer->get_elapsedLoops(), 3);
    EXPECT_TRUE(timer->finished);
}

TEST_F(KrTimerTest, APausedTimerHoldsItsCounter) {
    int fired = 0;
    auto timer = make<KrTimer>(0.04, [&](KrTimer*) { ++fired; });
    // One step puts 0.016 s on the counter before the pause.
    manager().update();
    timer->active = false;
    for (int i = 0; i < 10; ++i) {
        manager().update();
    }
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(timer->get_elapsedTime(), 0.016);
    // On resuming, the counter goes to 0.032 and then 0.048; only the second passes 0.04, which
    // shows the paused steps added nothing.
    timer->active = true;
    manager().update();
    EXPECT_EQ(fired, 0);
    manager().update();
    EXPECT_EQ(fired, 1);
}

TEST_F(KrTimerTest, ACallbackCanRestartOrCancelItsOwnTimer) {
    int fired = 0;
    // The callback restarts its own timer with the callback it already holds in complete, so the
    // timer stays registered but now has a time of 0.
    auto timer = make<KrTimer>(0.016, [&](KrTimer* t) {
        ++fired;
        // A time of 0 and no end would fire for ever within this step.
        t->start(0, t->complete, 0);
    });
    manager().update();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->inManager());
    manager().update();
    EXPECT_EQ(fired, 1) << "a time of 0 never fires";

    // Cancelling from inside the callback takes the timer out of the manager during that same
    // update.
    auto selfCancelling = make<KrTimer>(
        0.016, [&](KrTimer* t) { t->cancel(); }, 0);
    manager().update();
    EXPECT_TRUE(selfCancelling->finished);
    EXPECT_FALSE(listed(selfCancelling));
}

TEST_F(KrTimerTest, CancelOfAnIdleTimerOnlyFinishesIt) {
    // Made without arguments, the timer was never registered, so cancel has nothing to remove and
    // only sets finished.
    auto timer = make<KrTimer>();
    timer->cancel();
    EXPECT_TRUE(timer->finished);
    EXPECT_TRUE(manager().timers().empty());
    // destroy clears the held callback, which lives in complete.
    timer->destroy();
    EXPECT_FALSE(timer->complete);
}

TEST_F(KrTimerTest, WithoutAManagerATimerNeverRuns) {
    // With no manager at all, the new timer cannot be registered, yet cancel still marks it
    // finished.
    KrTimer::manager = nullptr;
    auto timer = make<KrTimer>(0.016, nullptr);
    EXPECT_FALSE(timer->inManager());
    timer->cancel();
    EXPECT_TRUE(timer->finished);
}

TEST_F(KrTimerTest, ResetRestartsWithTheSameSettingsOrANewTime) {
    int fired = 0;
    auto timer = make<KrTimer>(
        0.064, [&](KrTimer*) { ++fired; }, 3);
    // Two steps give 0.032 of 0.064 s, hence a progress of 0.5.
    manager().update();
    manager().update();
    EXPECT_DOUBLE_EQ(timer->get_elapsedTime(), 0.032);
    EXPECT_DOUBLE_EQ(timer->get_progress(), 0.5);
    // A reset without a time restarts the counter under the same time, callback and loops.
    timer->reset();
    EXPECT_EQ(manager().timers().size(), 1u) << "not registered twice";
    EXPECT_EQ(timer->get_elapsedTime(), 0);
    EXPECT_DOUBLE_EQ(timer->get_timeLeft(), 0.064);
    // Three steps give 0.048 s, short of 0.064 s; the fourth reaches it, leaving 2 of the 3 loops.
    for (int i = 0; i < 3; ++i) {
        manager().update();
    }
    EXPECT_EQ(fired, 0) << "the counter started again from 0";
    manager().update();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->get_loopsLeft(), 2);

    // The new time of 0.016 zeroes the loop count; three of the next five steps fire, the timer
    // finishes after the third, and the last two steps do nothing.
    timer->reset(0.016);
    EXPECT_EQ(timer->get_elapsedLoops(), 0);
    EXPECT_EQ(timer->loops, 3) << "the loops are kept";
    for (int i = 0; i < 5; ++i) {
        manager().update();
    }
    EXPECT_EQ(fired, 4) << "three loops of the new time, with the same callback";
    EXPECT_TRUE(timer->finished);

    timer->reset(-5); // below 0: the current time
    EXPECT_DOUBLE_EQ(timer->time, 0.016);
    EXPECT_TRUE(timer->inManager()) << "a finished timer runs again";
}

TEST_F(KrTimerTest, AnEndlessTimerCountsItsLoopsLeftBelowZero) {
    // With loops of 0 the timer never ends, and loops left goes negative as loops minus elapsed
    // loops: 0 - 4 = -4.
    auto timer = make<KrTimer>(0.016, nullptr, 0);
    for (int i = 0; i < 4; ++i) {
        manager().update();
    }
    EXPECT_EQ(timer->get_elapsedLoops(), 4);
    EXPECT_EQ(timer->get_loopsLeft(), -4);
    EXPECT_FALSE(timer->finished);
}

// Times that are no positive finite number never fire and never hold a step; negative ones
// count as their magnitude; a time too small to lessen the step's time fires once per step
// instead of looping on for ever.
TEST_F(KrTimerTest, OutsideTimesHaveADefinedResult) {
    // Each case gives a time, how many times an endless timer with that time fires in 100 steps of
    // 0.016 s, and whether the timer is still registered afterwards.
    struct Case {
        double time;
        int firedIn100Steps;
        bool stillListed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // -0.16 runs as 0.16, which is ten steps a loop, so it fires 10 times in 100 steps; 1e-300 is
    // too small to change 0.016 when subtracted, so it fires once per step, 100 in all.
    for (const Case& c : {Case{0, 0, true}, Case{nan, 0, true}, Case{inf, 0, true}, Case{-inf, 0, true},
                          Case{-0.16, 10, true}, Case{1e-300, 100, true}}) {
        SCOPED_TRACE(c.time);
        int fired = 0;
        auto timer = make<KrTimer>(
            c.time, [&](KrTimer*) { ++fired; }, 0);
        for (int i = 0; i < 100; ++i) {
            manager().update();
        }
        EXPECT_EQ(fired, c.firedIn100Steps);
        EXPECT_EQ(timer->inManager(), c.stillListed);
        // Whatever the time, progress must stay in [0, 1), so a NaN or infinite time must not
        // reach it.
        const double progress = timer->get_progress();
        EXPECT_TRUE(progress >= 0 && progress < 1) << progress;
        // Cancelling each case's timer keeps it from running during the next case's steps.
        timer->cancel();
    }
}

// --- Through the real game loop at 60 updates per second ------------------------------------

// Counts its own updates, which follow the plugin pass within each step.
class CountingState : public kestrel::KrState {
    KIT_CLASS(CountingState, kestrel::KrState)
public:
    int updates = 0;
    void update() override {
        // Counted before the base update, so during the plugin pass of step n, updates still reads
        // n - 1.
        ++updates;
        KrState::update();
    }
};
KIT_DEFINE_CLASS(CountingState, "test.TimerCountingState")

class TimerLoopTest : public kittest::HeadlessSceneTest<KrTimerTest> {
protected:
    void SetUp() override {
        KrTimerTest::SetUp();
        // Boots a 64 by 48 scene whose first state is a CountingState and keeps that state, so the
        // tests can count steps.
        bootScene<CountingState>(64, 48);
        state = std::dynamic_pointer_cast<CountingState>(game->state());
        ASSERT_TRUE(state);
    }
    void TearDown() override {
        // Drops the test's own reference to the state before the scene is torn down.
        state.reset();
        HeadlessSceneTest::TearDown();
    }
    // Frames until `count` more update steps have run.
    void runSteps(int count) {
        // Waits on the update count rather than on frames, stepping frames for as long as it takes
        // to reach the target.
        const int until = state->updates + count;
        while (state->updates < until) {
            step();
        }
    }
    // The number of the step now running, counted from the state's updates: a timer's
    // callback runs in the plugin pass, before the state's update of the same step.
    int stepNow() const { return state->updates + 1; }

    std::shared_ptr<CountingState> state;
};

TEST_F(TimerLoopTest, SingleTimersFireInTheStepThatReachesTheirTime) {
    struct Case {
        double time;
        int step; // 0.016 s per step: the first step whose sum reaches the time
    };
    // 0.7 takes 44 steps because 43 steps make 0.688 s; 1.0 takes 63 because 62 make 0.992 s; 4.0
    // lands on exactly 250 steps.
    for (const Case& c : {Case{0.016, 1}, Case{0.017, 2}, Case{0.032, 2}, Case{0.1, 7}, Case{0.5, 32},
                          Case{0.7, 44}, Case{0.9, 57}, Case{1.0, 63}, Case{4.0, 250}}) {
        SCOPED_TRACE(c.time);
        const int begin = state->updates;
        int firedAt = 0;
        // begin makes the step number relative to this case, since the scene keeps running across
        // cases.
        make<KrTimer>(c.time, [&](KrTimer*) { firedAt = stepNow() - begin; });
        // Three spare steps give a late firing room to be recorded.
        runSteps(c.step + 3);
        EXPECT_EQ(firedAt, c.step);
    }
}

// Each timer of a chain starts the next from its callback; the new timer is advanced in the
// same pass, so after the first phase every phase is one step shorter than a fresh timer.
TEST_F(TimerLoopTest, ChainedTimersRunFiftySevenStepsThenFiftySix) {
    struct Case {
        double time;
        std::vector<int> phases;
    };
    // 0.016 gives {1, 0, 0, 0}: a timer made during the pass reaches 0.016 s at once and fires in
    // that same step.
    for (const Case& c : {Case{0.9, {57, 56, 56, 56}}, Case{0.5, {32, 31, 31}}, Case{0.016, {1, 0, 0, 0}},
                          Case{0.7, {44, 43, 43}}}) {
        SCOPED_TRACE(c.time);
        std::vector<int> firedAt;
        const int begin = state->updates;
        // Each firing records its step and, until enough phases have fired, starts a new
        // single-loop timer with this same callback; next is captured by reference so the lambda
        // can pass itself on.
        std::function<void(KrTimer*)> next = [&](KrTimer*) {
            firedAt.push_back(stepNow() - begin);
            if (firedAt.size() < c.phases.size()) {
                make<KrTimer>(c.time, next, 1);
            }
        };
        make<KrTimer>(c.time, next, 1);
        int total = 0;
        for (int phase : c.phases) {
            total += phase;
        }
        // Five spare steps beyond the sum of the phases would reveal any extra firing.
        runSteps(total + 5);
        ASSERT_EQ(firedAt.size(), c.phases.size());
        int previous = 0;
        for (std::size_t i = 0; i < firedAt.size(); ++i) {
            EXPECT_EQ(firedAt[i] - previous, c.phases[i]) << "phase " << i;
            previous = firedAt[i];
        }
        // Every timer in the chain runs a single loop, so once the chain ends the manager holds
        // none.
        EXPECT_TRUE(manager().timers().empty());
    }
}

TEST_F(TimerLoopTest, AStateSwitchDropsTimersAndKeepsThoseTheNewStateStarts) {
    int old = 0;
    // Started under the first state; 0.1 s needs 7 steps, so it has not fired after 2.
    auto dropped = make<KrTimer>(0.1, [&](KrTimer*) { ++old; });
    runSteps(2);
    auto next = make<CountingState>();
    KrG::switchState(next);
    // The switch takes effect within a few frames, and the loop stops as soon as the game reports
    // the new state.
    for (int frame = 0; frame < 5 && game->state() != next; ++frame) {
        step();
    }
    ASSERT_EQ(game->state(), next);
    // From here on, runSteps counts the new state's updates.
    state = next;
    int fresh = 0;
    // 0.032 s fires on the second step, well within the 20.
    make<KrTimer>(0.032, [&](KrTimer*) { ++fresh; });
    runSteps(20);
    EXPECT_EQ(old, 0);
    EXPECT_FALSE(dropped->finished) << "dropped: neither finished nor cancelled";
    EXPECT_FALSE(dropped->inManager());
    EXPECT_EQ(fresh, 1);
    // Reset puts the dropped timer back in the manager, and 7 steps reach 0.112 s, past its 0.1 s.
    dropped->reset();
    runSteps(7);
    EXPECT_EQ(old, 1) << "started again, it runs";
}

} // namespace
