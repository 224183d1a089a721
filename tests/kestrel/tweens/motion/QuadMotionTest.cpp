#include "kestrel/tweens/motion/QuadMotion.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cmath>

using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrTween;
using kestrel::make;

namespace {

class QuadMotionTest : public kittest::EngineTest {};

// The closed form, and curves where it fails: a control point halfway between the ends, on an
// end, beyond an end (a folded curve), and all points in one place.
TEST_F(QuadMotionTest, CurveLengths) {
    struct Case {
        double x0, y0, x1, y1, x2, y2;
        double length;
    };
    // Folded: from 0 out to 4/3 of the way... the curve x(t) = 2t(1-t)·200 + t²·100 peaks at
    // t = 2/3 with x = 133.33, so it runs 133.33 out and 33.33 back.
    for (const Case& c :
         {Case{0, 0, 50, 100, 100, 0, 147.894}, Case{0, 0, 50, 0, 100, 0, 100}, Case{0, 0, 0, 0, 100, 0, 100},
          Case{0, 0, 100, 0, 100, 0, 100}, Case{0, 0, 200, 0, 100, 0, 166.667}, Case{7, 7, 7, 7, 7, 7, 0}}) {
        auto motion = make<kestrel::QuadMotion>();
        motion->setMotion(c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 1);
        const double length = motion->get_distance();
        EXPECT_TRUE(std::isfinite(length));
        EXPECT_NEAR(length, c.length, 0.001) << c.x1 << "," << c.y1;
    }
}

TEST_F(QuadMotionTest, ASpeedGivesTheDurationAndTheObjectFollowsTheCurve) {
    auto object = make<KrObject>();
    auto motion = KrTween::quadMotion(object, 0, 0, 50, 100, 100, 0, 147.894, false);
    EXPECT_NEAR(motion->duration, 1, 1e-5);
    KrG::elapsed = motion->duration / 2;
    KrTween::manager->update();
    EXPECT_NEAR(motion->x, 50, 1e-9);
    EXPECT_NEAR(motion->y, 50, 1e-9);
    KrTween::manager->update();
    EXPECT_EQ(object->x, 100);
    EXPECT_EQ(object->y, 0);
}

} // namespace
