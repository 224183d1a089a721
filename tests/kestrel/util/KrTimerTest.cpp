#include "kestrel/util/KrTimer.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kestrel::KrG;
using kestrel::KrTimer;
using kestrel::make;

namespace {

class KrTimerTest : public kittest::EngineTest {
protected:
    static kestrel::TimerManager& manager() { return *KrTimer::manager; }
    static bool listed(const std::shared_ptr<KrTimer>& timer) {
        for (const auto& entry : manager()._timers) {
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
    EXPECT_TRUE(timer->_inManager);
    for (int step = 1; step <= 40; ++step) {
        manager().update();
        if (fired == 1 && firedAt == 0) {
            firedAt = step;
        }
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedAt, 32) << "31 steps make 0.496 s, 32 make 0.512 s";
    EXPECT_TRUE(timer->finished);
    EXPECT_FALSE(timer->_inManager);
    EXPECT_FALSE(listed(timer));
}

TEST_F(KrTimerTest, AStepCoveringSeveralLoopsFiresForEach) {
    std::vector<double> counters;
    auto timer = make<KrTimer>(
        0.016, [&](KrTimer* t) { counters.push_back(t->_timeCounter); }, 0);
    KrG::elapsed = 0.05;
    manager().update();
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_NEAR(counters[0], 0.034, 1e-12) << "each call sees the counter reduced by one loop";
    EXPECT_NEAR(timer->_timeCounter, 0.002, 1e-12);
    EXPECT_EQ(timer->_loopsCounter, 3);
    EXPECT_FALSE(timer->finished) << "endless";

    KrG::elapsed = 0.016;
    for (int i = 0; i < 100; ++i) {
        manager().update();
    }
    EXPECT_GT(timer->_loopsCounter, 100);
    EXPECT_TRUE(listed(timer));
}

TEST_F(KrTimerTest, StartTakesMagnitudesAndReplacesTheCallback) {
    int first = 0;
    auto timer = make<KrTimer>();
    EXPECT_FALSE(timer->_inManager) << "no time: idle";
    timer->start(
        0.016, [&](KrTimer*) { ++first; }, 2);
    timer->start(-0.032, nullptr, -3);
    EXPECT_EQ(manager()._timers.size(), 1u) << "registered once";
    EXPECT_DOUBLE_EQ(timer->time, 0.032);
    EXPECT_EQ(timer->loops, 3);
    EXPECT_FALSE(timer->complete);
    for (int i = 0; i < 10; ++i) {
        manager().update();
    }
    EXPECT_EQ(first, 0) << "the earlier callback was cleared";
    EXPECT_EQ(timer->_loopsCounter, 3);
    EXPECT_TRUE(timer->finished);
}

TEST_F(KrTimerTest, APausedTimerHoldsItsCounter) {
    int fired = 0;
    auto timer = make<KrTimer>(0.04, [&](KrTimer*) { ++fired; });
    manager().update();
    timer->active = false;
    for (int i = 0; i < 10; ++i) {
        manager().update();
    }
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(timer->_timeCounter, 0.016);
    timer->active = true;
    manager().update();
    EXPECT_EQ(fired, 0);
    manager().update();
    EXPECT_EQ(fired, 1);
}

TEST_F(KrTimerTest, ACallbackCanRestartOrCancelItsOwnTimer) {
    int fired = 0;
    auto timer = make<KrTimer>(0.016, [&](KrTimer* t) {
        ++fired;
        // A time of 0 and no end would fire for ever within this step.
        t->start(0, t->complete, 0);
    });
    manager().update();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->_inManager);
    manager().update();
    EXPECT_EQ(fired, 1) << "a time of 0 never fires";

    auto selfCancelling = make<KrTimer>(
        0.016, [&](KrTimer* t) { t->cancel(); }, 0);
    manager().update();
    EXPECT_TRUE(selfCancelling->finished);
    EXPECT_FALSE(listed(selfCancelling));
}

TEST_F(KrTimerTest, CancelOfAnIdleTimerOnlyFinishesIt) {
    auto timer = make<KrTimer>();
    timer->cancel();
    EXPECT_TRUE(timer->finished);
    EXPECT_TRUE(manager()._timers.empty());
    timer->destroy();
    EXPECT_FALSE(timer->complete);
}

TEST_F(KrTimerTest, WithoutAManagerATimerNeverRuns) {
    KrTimer::manager = nullptr;
    auto timer = make<KrTimer>(0.016, nullptr);
    EXPECT_FALSE(timer->_inManager);
    timer->cancel();
    EXPECT_TRUE(timer->finished);
}

} // namespace
