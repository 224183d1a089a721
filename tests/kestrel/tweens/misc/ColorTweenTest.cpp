/*
 * Checks the colour tween, which mixes red, green, blue and alpha between two values by the eased
 * progress and writes the mix into a sprite when one is given. Each channel is truncated to an
 * integer. The tests drive it through the shared tween manager and watch the completion callback,
 * the removal and destruction of a one-shot tween, easing, overshoot, cancellation, a state switch
 * and a zero duration.
 */
#include "kestrel/tweens/misc/ColorTween.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <memory>

using kestrel::ColorTween;
using kestrel::KrG;
using kestrel::KrSprite;
using kestrel::KrTween;
using kestrel::make;

namespace {

class ColorTweenTest : public kittest::EngineTest {
protected:
    // Runs the manager's update count times; going by the expectations, one update is half of a
    // 0.032 s duration.
    static void steps(int count) {
        for (int i = 0; i < count; ++i) {
            KrTween::manager->update();
        }
    }
};

TEST_F(ColorTweenTest, MixesTheChannelsAndAlphaThenEndsExactlyOnTheTarget) {
    auto sprite = make<KrSprite>();
    int completed = 0;
    kestrel::TweenSettings options;
    options.complete = [&](KrTween* tween) {
        ++completed;
        EXPECT_TRUE(tween->finished);
        EXPECT_EQ(static_cast<ColorTween*>(tween)->color, 0xFFFFFF);
    };
    // The alpha bytes of both colours are ignored.
    auto tween = KrTween::color(sprite, 0.032, 0x80000000, 0x12FFFFFF, 0.2, 1, &options);
    ASSERT_EQ(KrTween::manager->tweens().size(), 1u);
    EXPECT_EQ(tween->color, 0);
    EXPECT_DOUBLE_EQ(tween->alpha, 0.2);

    steps(1);
    // Half way each channel is 255 × 0.5 = 127.5, and alpha is 0.2 + 0.8 × 0.5 = 0.6.
    EXPECT_EQ(tween->red, 127) << "127.5 truncated";
    EXPECT_EQ(tween->color, 0x7F7F7F);
    EXPECT_EQ(sprite->color, 0x7F7F7F);
    EXPECT_DOUBLE_EQ(sprite->alpha, 0.6);
    EXPECT_EQ(completed, 0);

    // The update that ends it writes the target exactly. It then calls complete once, removes the
    // tween from the manager and clears its sprite and callback.
    steps(1);
    EXPECT_EQ(sprite->color, 0xFFFFFF);
    EXPECT_DOUBLE_EQ(sprite->alpha, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(KrTween::manager->tweens().empty()) << "a one-shot tween leaves when it is done";
    EXPECT_FALSE(tween->sprite) << "and is destroyed";
    EXPECT_FALSE(tween->complete);

    steps(3);
    EXPECT_EQ(completed, 1);
}

TEST_F(ColorTweenTest, TheEasingShapesTheProgress) {
    auto sprite = make<KrSprite>();
    kestrel::TweenSettings options;
    options.ease = kestrel::KrEase::quadOut;
    KrTween::color(sprite, 0.064, 0x000000, 0x0000FF, 0, 1, &options);
    steps(2); // half way: quadOut(0.5) = 0.75
    EXPECT_EQ(sprite->color & 0xFF, 191) << "0.75 x 255 truncated";
    EXPECT_DOUBLE_EQ(sprite->alpha, 0.75);
}

TEST_F(ColorTweenTest, WithoutASpriteTheValuesAreStillComputed) {
    auto tween = KrTween::color(nullptr, 0.032, 0xFF0000, 0x0000FF);
    steps(1);
    // Red falls from 255 to 127 and blue rises from 0 to 127 at half time; with no alphas given,
    // alpha reads 1.
    EXPECT_EQ(tween->color, 0x7F007F);
    EXPECT_DOUBLE_EQ(tween->alpha, 1);
}

// An easing that overshoots pushes a channel past 255; the mix is not clamped.
TEST_F(ColorTweenTest, OvershootingChannelsAreCombinedUnclamped) {
    kestrel::TweenSettings options;
    options.ease = [](double) { return 1.5; };
    auto tween = KrTween::color(nullptr, 1, 0x000000, 0x00FF00, 1, 1, &options);
    steps(1);
    // 255 × 1.5 = 382.5 truncates to 382, and shifting that into the green place spills a bit into
    // red's byte.
    EXPECT_EQ(tween->green, 382);
    EXPECT_EQ(tween->color, 382 << 8);
}

TEST_F(ColorTweenTest, CancelAndStateSwitchDestroyWithoutCompleting) {
    int completed = 0;
    kestrel::TweenSettings options;
    options.complete = [&](KrTween*) { ++completed; };
    auto sprite = make<KrSprite>();
    auto cancelled = KrTween::color(sprite, 1, 0, 0xFFFFFF, 1, 1, &options);
    auto switched = KrTween::color(sprite, 1, 0, 0xFFFFFF, 1, 1, &options);
    // cancel marks the tween inactive and finished and takes it out of the manager at once,
    // leaving only the other.
    cancelled->cancel();
    EXPECT_FALSE(cancelled->active);
    EXPECT_TRUE(cancelled->finished);
    EXPECT_EQ(KrTween::manager->tweens().size(), 1u);
    // The state switch clears every remaining tween and destroys it without running complete.
    KrG::plugins->onStateSwitch();
    EXPECT_TRUE(KrTween::manager->tweens().empty());
    EXPECT_FALSE(switched->complete);
    EXPECT_FALSE(switched->sprite);
    steps(100);
    EXPECT_EQ(completed, 0);
}

TEST_F(ColorTweenTest, ADurationOfZeroNeverRunsAndStaysRegistered) {
    auto sprite = make<KrSprite>();
    // A zero duration leaves the tween inactive, so updates never write the sprite, yet the
    // manager still holds it.
    auto tween = KrTween::color(sprite, 0, 0, 0xFFFFFF, 0, 0);
    steps(3);
    EXPECT_FALSE(tween->active);
    EXPECT_EQ(sprite->color, 0xFFFFFF) << "untouched";
    EXPECT_EQ(KrTween::manager->tweens().size(), 1u);
}

} // namespace
