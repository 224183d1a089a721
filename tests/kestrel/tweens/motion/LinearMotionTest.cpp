#include "kestrel/tweens/motion/LinearMotion.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "support/TweenLoop.hpp"

#include <gtest/gtest.h>

#include <limits>

using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrTween;
using kestrel::make;

namespace {

class LinearMotionTest : public kittest::TweenLoopTest {
protected:
    void SetUp() override {
        TweenLoopTest::SetUp();
        object = make<KrObject>(0, 0, 8, 8);
        state->add(object);
    }
    std::shared_ptr<KrObject> object;
};

// The object stands one update behind the motion, and gets the end in the update that ends it.
TEST_F(LinearMotionTest, TheObjectFollowsOneUpdateBehindAndLandsOnTheEnd) {
    auto motion = KrTween::linearMotion(object, 0, 0, 100, 0, 1);
    EXPECT_TRUE(object->immovable);
    runSteps(1);
    EXPECT_EQ(object->x, 0);
    EXPECT_DOUBLE_EQ(motion->x, 1.6);
    runSteps(1);
    EXPECT_DOUBLE_EQ(object->x, 1.6);
    runSteps(61);
    EXPECT_EQ(object->x, 100);
    EXPECT_EQ(object->y, 0);
    EXPECT_TRUE(KrTween::manager->tweens().empty());
    EXPECT_TRUE(object->immovable) << "nothing sets it back";
}

// At a speed the duration is the length over the speed's magnitude; a speed of 0, NaN or
// infinity gives the duration 0, so the motion never runs.
TEST_F(LinearMotionTest, SpeedModeDurations) {
    struct Case {
        double speed;
        double duration;
        bool active;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{50, 2, true}, Case{-50, 2, true}, Case{0, 0, false}, Case{nan, 0, false},
                          Case{inf, 0, false}}) {
        auto motion = KrTween::linearMotion(object, 0, 0, 60, 80, c.speed, false);
        EXPECT_DOUBLE_EQ(motion->get_distance(), 100);
        EXPECT_DOUBLE_EQ(motion->duration, c.duration) << c.speed;
        EXPECT_EQ(motion->active, c.active) << c.speed;
    }
    runSteps(3);
}

// A motion that stays where it is, in duration mode, ends once its duration has passed even
// while a longer start delay still runs.
TEST_F(LinearMotionTest, StandingStillEndsWithTheDurationDespiteTheDelay) {
    kestrel::TweenSettings options;
    options.startDelay = 1;
    int completed = 0;
    options.complete = [&](KrTween*) { ++completed; };
    KrTween::linearMotion(object, 5, 5, 5, 5, 0.032, true, &options);
    runSteps(2);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(object->x, 5);
}

TEST_F(LinearMotionTest, ADestroyedObjectIsLetGo) {
    auto motion = KrTween::linearMotion(object, 0, 0, 100, 0, 0.064);
    runSteps(2);
    object->destroy();
    const double x = object->x;
    runSteps(3);
    EXPECT_EQ(object->x, x);
    EXPECT_FALSE(motion->object());
}

} // namespace
