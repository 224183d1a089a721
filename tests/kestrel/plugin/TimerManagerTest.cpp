#include "kestrel/plugin/TimerManager.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/effects/KrFlicker.hpp"
#include "kestrel/plugin/PathManager.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/util/KrPath.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Error.hpp"
#include "support/AllocationCounter.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrG;
using kestrel::KrTimer;
using kestrel::make;

namespace {

// Its visible setter runs the game's code held in `onSetVisible`.
class Touchy : public kestrel::KrObject {
public:
    std::function<void()> onSetVisible;
    bool set_visible(bool Value) override {
        if (onSetVisible) {
            onSetVisible();
        }
        return kestrel::KrObject::set_visible(Value);
    }
};

class TimerManagerTest : public kittest::EngineTest {
protected:
    static kestrel::TimerManager& manager() { return *KrTimer::manager; }
};

TEST_F(TimerManagerTest, ThePluginListAdvancesPathsThenTimersThenTweens) {
    const auto& list = KrG::plugins->list;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], kestrel::KrPath::manager);
    EXPECT_EQ(list[1], KrTimer::manager);
    EXPECT_EQ(list[2], kestrel::KrTween::manager);
    EXPECT_TRUE(list[0]->visible) << "the path manager is drawn, doing nothing";
    EXPECT_FALSE(list[1]->visible);
    EXPECT_FALSE(list[2]->visible);
    EXPECT_TRUE(list[1]->active);
}

// The pass must update every timer that is running at its turn exactly once, even though a
// removal moves the last timer into the freed slot.
TEST_F(TimerManagerTest, RemovalsDuringThePassNeitherSkipNorRepeatTimers) {
    std::vector<std::string> order;
    std::shared_ptr<KrTimer> later;
    auto a = make<KrTimer>(
        0.016, [&](KrTimer*) { order.push_back("a"); }, 1); // finishes: leaves
    auto b = make<KrTimer>(
        0.016, [&](KrTimer*) { order.push_back("b"); }, 0);
    auto c = make<KrTimer>(
        0.016,
        [&](KrTimer*) {
            order.push_back("c");
            later->cancel();
        },
        0);
    later = make<KrTimer>(
        0.016, [&](KrTimer*) { order.push_back("later"); }, 0);
    auto e = make<KrTimer>(
        0.016, [&](KrTimer*) { order.push_back("e"); }, 0);
    manager().update();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "e"}))
        << "a leaving moves e forward; c cancelling a later timer keeps it from running";
    EXPECT_EQ(manager().timers().size(), 3u);
}

TEST_F(TimerManagerTest, ATimerStartedByACallbackRunsInTheSamePass) {
    int spawnedRuns = 0;
    std::shared_ptr<KrTimer> spawned;
    auto parent = make<KrTimer>(0.016, [&](KrTimer*) {
        spawned = make<KrTimer>(
            0.016, [&](KrTimer*) { ++spawnedRuns; }, 1);
    });
    manager().update();
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawnedRuns, 1);
    EXPECT_TRUE(spawned->finished);
}

TEST_F(TimerManagerTest, AStateSwitchDropsRunningTimersUntilTheyAreStartedAgain) {
    int fired = 0;
    auto timer = make<KrTimer>(
        0.032, [&](KrTimer*) { ++fired; }, 1);
    manager().update();
    KrG::plugins->onStateSwitch();
    EXPECT_TRUE(manager().timers().empty());
    EXPECT_FALSE(timer->inManager());
    for (int i = 0; i < 5; ++i) {
        manager().update();
    }
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(timer->finished) << "dropped, not finished";
    EXPECT_TRUE(timer->active);

    timer->start(
        0.032, [&](KrTimer*) { ++fired; }, 1);
    manager().update();
    manager().update();
    EXPECT_EQ(fired, 1);
}

// `add` is public, so a timer can stand in the list twice: its own start and a direct add. It
// then advances once per entry, while the callbacks of other timers change the list before its
// first turn; the checking build must follow it through without stopping the program.
TEST_F(TimerManagerTest, ATimerListedTwiceAdvancesOncePerEntryWhileTheListChanges) {
    std::vector<std::string> order;
    auto record = [&order](const char* name) { return [&order, name](KrTimer*) { order.push_back(name); }; };
    std::shared_ptr<KrTimer> twice;
    std::shared_ptr<KrTimer> cancelled;
    std::shared_ptr<KrTimer> removed;
    std::shared_ptr<KrTimer> spawned;
    bool changed = false;
    auto first = make<KrTimer>(
        0.016,
        [&](KrTimer*) {
            order.push_back("first");
            if (!changed) {
                changed = true;
                spawned = make<KrTimer>(0.016, record("spawned"), 0);
                cancelled->cancel();
                manager().remove(removed);
            }
        },
        0);
    twice = make<KrTimer>(0.016, record("twice"), 0);
    cancelled = make<KrTimer>(0.016, record("cancelled"), 0);
    removed = make<KrTimer>(0.016, record("removed"), 0);
    manager().add(twice);
    ASSERT_EQ(twice->slot().listCount(), 2);

    manager().update();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "twice", "twice", "spawned"}))
        << "one turn per entry; the timers taken out before their turn are skipped";
    EXPECT_EQ(twice->get_elapsedLoops(), 2);
    EXPECT_EQ(manager().timers().size(), 4u);

    // A callback of the doubled timer itself that cancels it: one entry goes, and the other
    // turn finds the timer finished.
    order.clear();
    twice->complete = [&](KrTimer* self) {
        order.push_back("twice");
        self->cancel();
    };
    manager().update();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "twice", "spawned"}));
    EXPECT_EQ(twice->slot().listCount(), 1) << "one entry left, as the array has it";

    KrG::plugins->onStateSwitch();
    EXPECT_TRUE(manager().timers().empty());
    EXPECT_EQ(twice->slot().listCount(), 0);
    order.clear();
    manager().update();
    EXPECT_TRUE(order.empty()) << "dropped by the state switch";
}

// A clear during the pass unlists every entry of a timer listed twice: neither of its turns
// still to come advances it, as for any other dropped timer.
TEST_F(TimerManagerTest, AClearDuringThePassDropsBothEntriesOfATimerListedTwice) {
    std::vector<std::string> order;
    auto clearer = make<KrTimer>(
        0.016,
        [&](KrTimer*) {
            order.push_back("clearer");
            manager().clear();
        },
        0);
    auto twice = make<KrTimer>(
        0.016, [&](KrTimer*) { order.push_back("twice"); }, 0);
    manager().add(twice);
    manager().update();
    EXPECT_EQ(order, (std::vector<std::string>{"clearer"}));
    EXPECT_EQ(twice->get_elapsedLoops(), 0);
    EXPECT_FALSE(twice->inManager());
    EXPECT_TRUE(manager().timers().empty());
}

TEST_F(TimerManagerTest, ATimerOfZeroTimeStaysRegisteredAndNeverFires) {
    int fired = 0;
    auto timer = make<KrTimer>(0.0, [&](KrTimer*) { ++fired; });
    for (int i = 0; i < 5; ++i) {
        manager().update();
    }
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(manager().timers().size(), 1u);
}

TEST_F(TimerManagerTest, DestroyUnregistersEveryTimer) {
    auto timer = make<KrTimer>(1.0, nullptr);
    auto own = make<kestrel::TimerManager>();
    KrTimer::manager = own;
    auto mine = make<KrTimer>(1.0, nullptr);
    own->destroy();
    EXPECT_FALSE(mine->inManager());
    EXPECT_TRUE(own->timers().empty());
    EXPECT_FALSE(own->exists);
    EXPECT_TRUE(timer->inManager()) << "another manager's timer";
}

// An error raised by a timer's game code and caught around the step leaves the manager running:
// the other timers fire in every later step, a timer whose last loop raised is over, and a
// flicker whose last toggle raised lets its object go. Before, the pass's marker stayed set and
// no timer of the game ever fired again.
TEST_F(TimerManagerTest, AnErrorFromATimerLeavesTheManagerRunning) {
    struct Case {
        const char* what;
        // Starts what runs `gameCode`; returns the object flickering, if any.
        std::function<std::shared_ptr<Touchy>(const std::function<void()>& gameCode)> start;
        // The steps (1 to 4) in which the game's code ran, the first raising.
        std::vector<int> calls;
        // Timers listed after the steps, the bystander's included.
        std::size_t timersAfter;
    };
    const Case cases[] = {
        {"a timer's last loop",
         [](const std::function<void()>& gameCode) {
             make<KrTimer>(
                 0.016, [gameCode](KrTimer*) { gameCode(); }, 1);
             return std::shared_ptr<Touchy>();
         },
         {1},
         1},
        {"an endless timer",
         [](const std::function<void()>& gameCode) {
             make<KrTimer>(
                 0.016, [gameCode](KrTimer*) { gameCode(); }, 0);
             return std::shared_ptr<Touchy>();
         },
         {1, 2, 3, 4},
         2},
        {"a flicker's progress at its last toggle",
         [](const std::function<void()>& gameCode) {
             auto object = make<Touchy>();
             kestrel::KrFlicker::flicker(object, 0.016, 0.016, true, true, nullptr,
                                         [gameCode](kestrel::KrFlicker*) { gameCode(); });
             return object;
         },
         {1},
         1},
        {"a flicker's completion",
         [](const std::function<void()>& gameCode) {
             auto object = make<Touchy>();
             kestrel::KrFlicker::flicker(object, 0.016, 0.016, true, true,
                                         [gameCode](kestrel::KrFlicker*) { gameCode(); });
             return object;
         },
         {1},
         1},
        {"a flickering object's setter",
         [](const std::function<void()>& gameCode) {
             auto object = make<Touchy>();
             object->onSetVisible = gameCode;
             kestrel::KrFlicker::flicker(object, 0.048, 0.016);
             return object;
         },
         {1, 2, 3, 3},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int step = 0;
        std::vector<int> calls;
        int bystanderFired = 0;
        make<KrTimer>(
            0.016, [&](KrTimer*) { ++bystanderFired; }, 0);
        const std::shared_ptr<Touchy> object = c.start([&] {
            calls.push_back(step);
            if (calls.size() == 1) {
                throw kit::Error("the game's error");
            }
        });
        int errors = 0;
        for (step = 1; step <= 4; ++step) {
            try {
                KrG::plugins->update();
            } catch (const kit::Error&) {
                ++errors;
            }
        }
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(bystanderFired, 4);
        EXPECT_EQ(manager().timers().size(), c.timersAfter);
        if (object) {
            EXPECT_FALSE(kestrel::KrFlicker::isFlickering(object)) << "the flicker let it go";
        }
        manager().clear();
    }
}

// Timers running and firing (with a callback small enough to be held in place) cost no
// allocation per step, whatever their number; nor does one leaving the list.
TEST_F(TimerManagerTest, RunningStepsAllocateNothing) {
    if (!kittest::AllocationCounter::available()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    long fired = 0;
    std::vector<std::shared_ptr<KrTimer>> timers;
    for (int i = 0; i < 300; ++i) {
        timers.push_back(make<KrTimer>(
            i % 3 == 0 ? 0.016 : 100.0, [&fired](KrTimer*) { ++fired; }, 0));
    }
    manager().update();
    kittest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        manager().update();
    }
    timers[5]->cancel();
    manager().update();
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(fired, 100 * 12);
}

} // namespace
