/*
 * Checks the angle tween, which picks the shorter direction from a start angle to an end angle. It
 * writes the eased angle into a sprite when it has one and keeps the angle it reports from 0 up to
 * but not including 360. Each case is built, stepped through the shared tween manager, and checked
 * against its range and its value at half time.
 */
#include "kestrel/tweens/misc/AngleTween.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

using kestrel::AngleTween;
using kestrel::KrTween;
using kestrel::make;

namespace {

class AngleTweenTest : public kittest::EngineTest {};

TEST_F(AngleTweenTest, TurnsTheShortWayRound) {
    struct Case {
        double from;
        double to;
        double turn;
        double half; // the angle at half time
    };
    // Each update here is half of the 0.032 s duration. 0 to 270 turns -90, so half time gives
    // -45, wrapped to 315. 720 to 725 turns 5 and half time gives 722.5, wrapped to 2.5.
    for (const Case& c :
         {Case{10, 350, -20, 0}, Case{350, 10, 20, 0}, Case{0, 90, 90, 45}, Case{90, 0, -90, 45},
          Case{-30, 30, 60, 0}, Case{0, 270, -90, 315}, Case{720, 725, 5, 2.5}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
        auto sprite = make<kestrel::KrSprite>();
        auto tween = KrTween::angle(sprite, c.from, c.to, 0.032);
        EXPECT_DOUBLE_EQ(tween->range(), c.turn);
        KrTween::manager->update();
        EXPECT_NEAR(tween->angle, c.half, 1e-9);
        EXPECT_NEAR(sprite->angle, c.half, 1e-9);
        KrTween::manager->update();
        EXPECT_GE(tween->angle, 0);
        EXPECT_LT(tween->angle, 360);
    }
}

TEST_F(AngleTweenTest, AHalfTurnIsARandomTurnWithinHalfATurn) {
    for (double to : {180.0, 179.0, 181.0, -180.0}) {
        // With a null sprite the range is still picked and the angle still stepped and wrapped.
        auto tween = KrTween::angle(nullptr, 0, to, 1);
        EXPECT_GE(tween->range(), -180) << to;
        EXPECT_LE(tween->range(), 180) << to;
        KrTween::manager->update();
        EXPECT_GE(tween->angle, 0);
        EXPECT_LT(tween->angle, 360);
    }
}

TEST_F(AngleTweenTest, ADestroyedSpriteIsLetGo) {
    auto sprite = make<kestrel::KrSprite>();
    auto tween = KrTween::angle(sprite, 0, 90, 0.064);
    KrTween::manager->update();
    sprite->destroy();
    const double angle = sprite->angle;
    KrTween::manager->update();
    EXPECT_EQ(sprite->angle, angle);
    EXPECT_FALSE(tween->sprite);
}

} // namespace
