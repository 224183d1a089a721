/*
 * Checks KrPrerotatedAnimation, which picks one of `rotations` frames for an angle and writes that
 * frame into its parent controller. `rotations` is 360 divided by the step, rounded half up. Each
 * test starts from reset statics and a sprite whose animated strip yields 36 frames.
 */
#include "kestrel/animation/KrPrerotatedAnimation.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kit/BitmapData.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using kestrel::KrPrerotatedAnimation;
using kestrel::KrSprite;
using kestrel::make;

namespace {

class KrPrerotatedAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        sprite = make<KrSprite>();
        // The assertion confirms that the 72×2 strip gives 36 frames, one for each 10-degree step
        // used below.
        sprite->loadGraphic(std::make_shared<kit::BitmapData>(36 * 2, 2, true, 0xFFFFFFFF), true);
        ASSERT_EQ(sprite->frames, 36);
    }
    void TearDown() override { kestrel::KrStatics::reset(); }

    std::shared_ptr<KrSprite> sprite;
};

TEST_F(KrPrerotatedAnimationTest, TheAngleRoundedDownThenToTheNearestStepPicksTheFrame) {
    // A step of 10 degrees gives 360 / 10 = 36 rotations, matching the sprite's 36 frames.
    auto spin = make<KrPrerotatedAnimation>(sprite->animation.get(), 10.0);
    EXPECT_EQ(spin->rotations, 36);
    EXPECT_EQ(spin->name, KrPrerotatedAnimation::PREROTATED);
    const struct {
        double angle;
        std::int32_t frame;
    } cases[] = {{4.9, 0}, {5, 1}, {355, 0}, {359.9, 0}, {-5, 0}, {725, 1}, {14.99, 1}, {-15, 35}, {180, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Worked cases: -15 divides to -1.5, rounds half up to -1 and wraps to frame 35; 355
        // divides to 35.5, rounds to 36 and wraps to frame 0.
        spin->set_angle(c.angle);
        EXPECT_EQ(spin->curIndex, c.frame);
        // The angle is stored as given, not wrapped into 0 to 360, even though the frame is
        // wrapped.
        EXPECT_EQ(spin->angle, c.angle);
        // The chosen frame also reaches the controller, not only the animation's own curIndex.
        EXPECT_EQ(sprite->animation->frameIndex, c.frame);
    }
}

TEST_F(KrPrerotatedAnimationTest, RotationCountIsTheTurnDividedByTheStepRoundedHalfUp) {
    EXPECT_EQ(make<KrPrerotatedAnimation>(nullptr, 22.5)->rotations, 16);
    EXPECT_EQ(make<KrPrerotatedAnimation>(nullptr, 7.2)->rotations, 50);
    // 360 / 500 is 0.72, which rounds half up to 1, so a step larger than a turn still leaves one
    // frame.
    EXPECT_EQ(make<KrPrerotatedAnimation>(nullptr, 500.0)->rotations, 1);
}

TEST_F(KrPrerotatedAnimationTest, AStepOfZeroOrLessGivesOneFrameInsteadOfDividingByIt) {
    // None of these steps gives a usable count, so each yields one rotation, and every angle, even
    // 1e300, picks frame 0.
    for (double baked : {0.0, -10.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(baked);
        auto spin = make<KrPrerotatedAnimation>(sprite->animation.get(), baked);
        EXPECT_EQ(spin->rotations, 1);
        for (double angle : {0.0, 90.0, -725.0, 1e300}) {
            spin->set_angle(angle);
            EXPECT_EQ(spin->curIndex, 0);
        }
    }
}

TEST_F(KrPrerotatedAnimationTest, CloneKeepsTheStepForAnotherController) {
    auto spin = make<KrPrerotatedAnimation>(sprite->animation.get(), 45.0);
    auto other = make<KrSprite>();
    auto copy = std::dynamic_pointer_cast<KrPrerotatedAnimation>(spin->clone(other->animation.get()));
    ASSERT_TRUE(copy);
    // The copy keeps the 45-degree step and its count of 360 / 45 = 8, but is bound to the other
    // sprite's controller.
    EXPECT_EQ(copy->baked, 45.0);
    EXPECT_EQ(copy->rotations, 8);
    EXPECT_EQ(copy->parent, other->animation.get());
}

} // namespace
