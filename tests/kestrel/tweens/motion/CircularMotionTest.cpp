/*
 * Checks the circular motion, which moves a point round a centre at a given radius, from a start
 * angle, in either direction, and places the object on it. Its time comes either from a duration
 * or from a speed that divides the circumference.
 */
#include "kestrel/tweens/motion/CircularMotion.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using kestrel::KrG;
using kestrel::KrTween;
using kestrel::make;

namespace {

class CircularMotionTest : public kittest::EngineTest {};

// Round (100, 100) with radius 10: the start, the quarter and the end of one run.
TEST_F(CircularMotionTest, OneTurnFromTheGivenAngle) {
    struct Case {
        double angle;
        bool clockwise;
        double startX, startY, quarterX, quarterY;
    };
    // The cases fit a start at (centre x + r cos a, centre y − r sin a). Going clockwise first
    // heads toward larger y.
    for (const Case& c : {Case{0, true, 110, 100, 100, 110}, Case{0, false, 110, 100, 100, 90},
                          Case{90, true, 100, 90, 110, 100}, Case{180, false, 90, 100, 100, 110}}) {
        SCOPED_TRACE(::testing::Message() << c.angle << (c.clockwise ? " clockwise" : " counter-clockwise"));
        auto object = make<kestrel::KrObject>();
        auto motion = KrTween::circularMotion(object, 100, 100, 10, c.angle, c.clockwise, 1);
        EXPECT_NEAR(motion->x, c.startX, 1e-9);
        EXPECT_NEAR(motion->y, c.startY, 1e-9);
        // With a 1 s duration, 0.25 s per update makes a quarter turn each time, so four updates
        // bring it back to the start.
        KrG::elapsed = 0.25;
        KrTween::manager->update();
        EXPECT_NEAR(motion->x, c.quarterX, 1e-9);
        EXPECT_NEAR(motion->y, c.quarterY, 1e-9);
        for (int i = 0; i < 3; ++i) {
            KrTween::manager->update();
        }
        EXPECT_NEAR(object->x, c.startX, 1e-9) << "back at the start";
        EXPECT_NEAR(object->y, c.startY, 1e-9);
    }
}

TEST_F(CircularMotionTest, ASpeedRunsRoundTheCircumference) {
    // false picks speed mode: a circumference of 2π × 10 = 20π at a speed of 20π gives 1 s.
    auto motion =
        KrTween::circularMotion(make<kestrel::KrObject>(), 0, 0, 10, 0, true, 20 * std::numbers::pi, false);
    EXPECT_DOUBLE_EQ(motion->get_circumference(), 20 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(motion->duration, 1);
    auto still = KrTween::circularMotion(make<kestrel::KrObject>(), 0, 0, 0, 0, true, 5, false);
    EXPECT_FALSE(still->active) << "radius 0: duration 0, never runs";
}

} // namespace
