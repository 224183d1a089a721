/*
 * Checks that the cubic motion follows the cubic Bézier curve through its start, two control
 * points and end. It also checks that the object is left on the end and set immovable.
 */
#include "kestrel/tweens/motion/CubicMotion.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

using kestrel::KrG;
using kestrel::KrTween;
using kestrel::make;

namespace {

class CubicMotionTest : public kittest::EngineTest {};

TEST_F(CubicMotionTest, FollowsTheCubicCurveToItsEnd) {
    auto object = make<kestrel::KrObject>();
    auto motion = KrTween::cubicMotion(object, 0, 0, 0, 100, 100, 100, 100, 0, 1);
    struct Case {
        double x, y; // the motion's own position after each quarter
    };
    // At t = 0.25, x = 3 × 0.75 × 0.0625 × 100 + 0.015625 × 100 = 15.625, and y = 42.1875 +
    // 14.0625 = 56.25.
    const Case cases[] = {{15.625, 56.25}, {50, 75}, {84.375, 56.25}, {100, 0}};
    KrG::elapsed = 0.25;
    for (const Case& c : cases) {
        KrTween::manager->update();
        EXPECT_NEAR(motion->x, c.x, 1e-9);
        EXPECT_NEAR(motion->y, c.y, 1e-9);
    }
    EXPECT_EQ(object->x, 100);
    EXPECT_EQ(object->y, 0);
    EXPECT_TRUE(object->immovable);
}

} // namespace
