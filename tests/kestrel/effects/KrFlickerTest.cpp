#include "kestrel/effects/KrFlicker.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Error.hpp"
#include "support/TweenLoop.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using kestrel::KrFlicker;
using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrTimer;
using kestrel::make;

namespace {

// Counts every change of the visible flag.
class Blinker : public KrObject {
    KIT_CLASS(Blinker, KrObject)
public:
    int toggles = 0;
    bool set_visible(bool Value) override {
        if (Value != visible) {
            ++toggles;
        }
        return KrObject::set_visible(Value);
    }
};
KIT_DEFINE_CLASS(Blinker, "test.Blinker")

// Stops its own flicker when hidden, from inside its setter.
class Shy : public KrObject {
public:
    bool set_visible(bool Value) override {
        if (!Value) {
            KrFlicker::stopFlickering(std::static_pointer_cast<KrObject>(shared_from_this()));
        }
        return KrObject::set_visible(Value);
    }
};

// Its setter raises an error while `raising` is set.
class Touchy : public KrObject {
public:
    bool raising = false;
    bool set_visible(bool Value) override {
        if (raising) {
            throw kit::Error("the game's error");
        }
        return KrObject::set_visible(Value);
    }
};

class KrFlickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        KrG::elapsed = 0.04;
        object = make<Blinker>();
    }
    void TearDown() override { kestrel::KrStatics::reset(); }

    static void steps(int count) {
        for (int i = 0; i < count; ++i) {
            KrG::plugins->update();
        }
    }

    std::shared_ptr<Blinker> object;
};

TEST_F(KrFlickerTest, TheDefaultsToggleTwentyFiveTimesAndEndVisible) {
    int progress = 0;
    int completed = 0;
    KrFlicker* completedWith = nullptr;
    KrFlicker::flicker(
        object, 1, 0.04, true, true,
        [&](KrFlicker* f) {
            ++completed;
            completedWith = f;
            EXPECT_EQ(f->object, object) << "still bound while the callback runs";
        },
        [&](KrFlicker*) { ++progress; });
    EXPECT_TRUE(KrFlicker::isFlickering(object));
    steps(1);
    EXPECT_FALSE(object->visible) << "the first toggle hides it";
    steps(23);
    EXPECT_EQ(progress, 24);
    EXPECT_EQ(completed, 0);
    steps(1);
    EXPECT_EQ(progress, 25);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(object->visible);
    EXPECT_EQ(object->toggles, 26) << "25 toggles, then back to the end visibility";
    EXPECT_FALSE(KrFlicker::isFlickering(object));
    EXPECT_EQ(KrFlicker::_pool->length(), 1) << "back in its pool";
    EXPECT_FALSE(completedWith->object) << "and emptied there";
    EXPECT_TRUE(KrTimer::manager->timers().empty());
    steps(5);
    EXPECT_EQ(completed, 1);
}

TEST_F(KrFlickerTest, EndVisibilityFalseLeavesTheObjectHidden) {
    KrFlicker::flicker(object, 0.12, 0.04, false);
    steps(3);
    EXPECT_FALSE(object->visible);
    EXPECT_FALSE(KrFlicker::isFlickering(object));
}

TEST_F(KrFlickerTest, ARunningFlickerIsKeptOrRestarted) {
    int firstDone = 0;
    KrFlicker::flicker(object, 0.2, 0.04, true, true, [&](KrFlicker*) { ++firstDone; });
    steps(1);
    KrFlicker::flicker(object, 10, 1, false, false);
    steps(4);
    EXPECT_EQ(firstDone, 1) << "without ForceRestart nothing changed, not even the callback";

    int progress = 0;
    KrFlicker::flicker(object, 0.2, 0.04);
    steps(1);
    ASSERT_FALSE(object->visible);
    KrFlicker::flicker(object, 0.2, 0.04, true, true, nullptr, [&](KrFlicker*) { ++progress; });
    EXPECT_TRUE(object->visible) << "the stopped flicker leaves it visible";
    EXPECT_EQ(KrTimer::manager->timers().size(), 1u) << "the old timer was cancelled";
    steps(1);
    EXPECT_EQ(progress, 1) << "the new flicker starts from its first toggle";
    EXPECT_FALSE(object->visible);
}

TEST_F(KrFlickerTest, AnIntervalOfZeroTogglesEveryStep) {
    KrG::elapsed = 0.016;
    KrFlicker::flicker(object, 0.16, 0);
    steps(1);
    EXPECT_FALSE(object->visible);
    steps(1);
    EXPECT_TRUE(object->visible);
    steps(8);
    EXPECT_EQ(object->toggles, 10) << "ten toggles end where it started: visible";
    EXPECT_FALSE(KrFlicker::isFlickering(object));
}

// Every finite duration ends: one shorter than the interval (0 and NaN too) still toggles once
// and then ends; only an infinite duration blinks until it is stopped.
TEST_F(KrFlickerTest, EveryFiniteDurationEndsAndOnlyAnInfiniteOneBlinksUntilStopped) {
    struct Case {
        double duration;
        double interval;
        int toggles;      // counted by the progress callback
        int completeStep; // 0: never completes
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0.02, 0.04, 1, 1}, Case{0, 0.04, 1, 1}, Case{nan, 0.04, 1, 1},
                          Case{-0.16, 0.04, 4, 4}, Case{0.16, -1, 4, 4}, Case{0.16, nan, 4, 4},
                          Case{0.16, inf, 4, 4}, Case{1e300, 1e-300, 101, 0}, Case{inf, 0.04, 101, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.duration << " / " << c.interval);
        int progress = 0;
        int completedAt = 0;
        int stepNo = 0;
        KrFlicker::flicker(
            object, c.duration, c.interval, false, true, [&](KrFlicker*) { completedAt = stepNo; },
            [&](KrFlicker*) { ++progress; });
        for (stepNo = 1; stepNo <= 101; ++stepNo) {
            steps(1);
        }
        EXPECT_EQ(progress, c.toggles);
        EXPECT_EQ(completedAt, c.completeStep);
        EXPECT_EQ(KrFlicker::isFlickering(object), c.completeStep == 0);
        if (c.completeStep != 0) {
            EXPECT_FALSE(object->visible) << "the end visibility";
        }
        KrFlicker::stopFlickering(object);
        EXPECT_FALSE(KrFlicker::isFlickering(object));
        EXPECT_TRUE(KrTimer::manager->timers().empty());
        object->set_visible(true);
    }

    KrFlicker::stopFlickering(object); // not flickering: nothing happens
    KrFlicker::stopFlickering(nullptr);
    EXPECT_TRUE(object->visible);
}

TEST_F(KrFlickerTest, AStateSwitchStrandsTheFlickerUntilItIsStopped) {
    KrFlicker::flicker(object);
    steps(1);
    KrG::plugins->onStateSwitch();
    steps(50);
    EXPECT_FALSE(object->visible) << "the timer no longer runs";
    EXPECT_TRUE(KrFlicker::isFlickering(object));
    KrFlicker::stopFlickering(object);
    EXPECT_TRUE(object->visible);
    EXPECT_FALSE(KrFlicker::isFlickering(object));
}

// A completion callback that flickers the same object again gets the flicker just taken from
// the pool, which is this very one: the finished run must not release the new one.
TEST_F(KrFlickerTest, FlickeringAgainFromTheCompletionCallbackKeepsTheNewFlicker) {
    int rounds = 0;
    KrFlicker::flicker(object, 0.08, 0.04, true, true, [&](KrFlicker*) {
        if (++rounds == 1) {
            KrFlicker::flicker(object, 0.08, 0.04);
        }
    });
    steps(2);
    EXPECT_EQ(rounds, 1);
    EXPECT_TRUE(KrFlicker::isFlickering(object));
    ASSERT_EQ(KrTimer::manager->timers().size(), 1u);
    EXPECT_FALSE(object->visible) << "the new timer had its first toggle in the same pass";
    steps(1);
    EXPECT_TRUE(object->visible);
    EXPECT_FALSE(KrFlicker::isFlickering(object));
    EXPECT_EQ(KrFlicker::_pool->length(), 1);
}

TEST_F(KrFlickerTest, StoppingFromTheProgressCallbackEndsTheRunThere) {
    int completed = 0;
    KrFlicker::flicker(
        object, 0.04, 0.04, false, true, [&](KrFlicker*) { ++completed; },
        [&](KrFlicker*) { KrFlicker::stopFlickering(object); });
    steps(1);
    EXPECT_TRUE(object->visible);
    EXPECT_EQ(completed, 0) << "stopped before its last loop could complete";
    EXPECT_FALSE(KrFlicker::isFlickering(object));
    EXPECT_EQ(KrFlicker::_pool->length(), 1);
}

// A flicker whose object was destroyed, by its state or by the game, leaves it alone: it ends at
// its next toggle, and stopping a stranded one does not show the object again.
TEST_F(KrFlickerTest, ADestroyedObjectIsNeverTouchedAgain) {
    int completed = 0;
    KrFlicker::flicker(object, 1, 0.04, true, true, [&](KrFlicker*) { ++completed; });
    steps(1);
    ASSERT_FALSE(object->visible);
    const int toggles = object->toggles;
    object->destroy();
    steps(1);
    EXPECT_EQ(object->toggles, toggles);
    EXPECT_FALSE(KrFlicker::isFlickering(object));
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(KrTimer::manager->timers().empty());
    EXPECT_EQ(KrFlicker::_pool->length(), 1);

    auto stranded = make<Blinker>();
    KrFlicker::flicker(stranded);
    steps(1);
    KrG::plugins->onStateSwitch();
    stranded->destroy();
    KrFlicker::stopFlickering(stranded);
    EXPECT_FALSE(stranded->visible) << "not shown again";
    EXPECT_FALSE(KrFlicker::isFlickering(stranded));
}

// An object's setter is the game's to override: one that stops the flicker ends the run there,
// even when the flicker held the last reference to the object.
TEST_F(KrFlickerTest, AnObjectWhoseSetterStopsItsFlicker) {
    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept by the game" : "held by the flicker only");
        auto shy = make<Shy>();
        std::weak_ptr<Shy> watch = shy;
        int completed = 0;
        KrFlicker::flicker(shy, 0.04, 0.04, true, true, [&](KrFlicker*) { ++completed; });
        if (!kept) {
            shy.reset();
        }
        steps(2);
        EXPECT_EQ(completed, 0);
        EXPECT_TRUE(KrTimer::manager->timers().empty());
        EXPECT_EQ(KrFlicker::_pool->length(), 1);
        EXPECT_EQ(watch.expired(), !kept);
    }
}

// Stopping a flicker whose object's setter raises an error, caught by the game, still ends the
// flicker: the object is free to flicker again. Before, it stayed bound to a cancelled timer, and
// a flicker that keeps a running one refused every later one.
TEST_F(KrFlickerTest, StoppingAFlickerWhoseSetterRaisesStillEndsIt) {
    auto touchy = make<Touchy>();
    KrFlicker::flicker(touchy, 1, 0.04);
    steps(1);
    touchy->raising = true;
    EXPECT_THROW(KrFlicker::stopFlickering(touchy), kit::Error);
    touchy->raising = false;
    EXPECT_FALSE(KrFlicker::isFlickering(touchy));
    EXPECT_EQ(KrFlicker::_pool->length(), 1) << "back in its pool";
    int completed = 0;
    KrFlicker::flicker(touchy, 0.08, 0.04, true, false, [&](KrFlicker*) { ++completed; });
    steps(2);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(KrTimer::manager->timers().empty());
}

TEST_F(KrFlickerTest, NoObjectNoFlicker) {
    KrFlicker::flicker(nullptr);
    EXPECT_TRUE(KrTimer::manager->timers().empty());
    EXPECT_FALSE(KrFlicker::isFlickering(nullptr));
}

// An interval of 0 asked for before the first step, when no step has elapsed yet, takes one
// step of the game's rate: the flicker still toggles every step and ends.
class KrFlickerLoopTest : public kittest::TweenLoopTest {};

TEST_F(KrFlickerLoopTest, AnIntervalOfZeroBeforeAnyStepTogglesEveryStep) {
    auto object = make<Blinker>();
    state->add(object);
    KrG::elapsed = 0;
    int toggles = 0;
    KrFlicker::flicker(object, 0.16, 0, true, true, nullptr, [&](KrFlicker*) { ++toggles; });
    ASSERT_DOUBLE_EQ(KrFlicker::_boundObjects[object.get()]->interval, 0.016);
    runSteps(10);
    EXPECT_EQ(toggles, 10);
    EXPECT_FALSE(KrFlicker::isFlickering(object));
    EXPECT_TRUE(object->visible);
}

} // namespace
