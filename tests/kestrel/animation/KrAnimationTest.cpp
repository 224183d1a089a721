#include "kestrel/animation/KrAnimation.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/AnimationCalls.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using kestrel::KrAnimation;
using kestrel::KrG;
using kestrel::KrSprite;
using kestrel::make;

namespace {

// A sprite with eight 8 x 8 frames in a row, and the callback calls it receives.
class KrAnimationTest : public ::testing::Test {
protected:
    using Call = kittest::AnimationCall;

    void SetUp() override {
        kestrel::KrStatics::reset();
        KrG::elapsed = 0.016;
        sprite = newSprite();
        ASSERT_EQ(sprite->frames, 8);
        kittest::recordAnimationCalls(*sprite->animation, calls);
    }
    void TearDown() override { kestrel::KrStatics::reset(); }

    static std::shared_ptr<KrSprite> newSprite() {
        auto s = make<KrSprite>();
        s->loadGraphic(std::make_shared<kit::BitmapData>(64, 8, true, 0xFFFFFFFF), true);
        return s;
    }

    std::shared_ptr<KrAnimation> add(const std::string& name, std::vector<std::int32_t> frames, int rate,
                                     bool looped = true) {
        sprite->animation->add(name, std::make_shared<std::vector<std::int32_t>>(std::move(frames)), rate,
                               looped);
        return sprite->animation->get(name);
    }

    void steps(int n, double elapsed = 0.016) { kittest::updateSprite(*sprite, n, elapsed); }

    std::int32_t shown() const { return sprite->animation->frameIndex; }

    std::shared_ptr<KrSprite> sprite;
    std::vector<Call> calls;
};

TEST_F(KrAnimationTest, FrameShownAfterEachStepFollowsTheRateAndLooping) {
    struct Case {
        const char* what;
        std::int32_t rate;
        bool looped;
        double elapsed;
        std::vector<std::int32_t> expected; // frame index after each step
    };
    // Frames [5, 6, 7]. At 10 per second and 16 ms steps the first change is at the seventh step
    // (0.112 s); at 25 per second (delay 0.04) steps of 0.045 s pass one frame each, carrying 0.005.
    const Case cases[] = {
        {"10 fps", 10, true, 0.016, {5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7}},
        {"25 fps, looped", 25, true, 0.045, {6, 7, 5, 6, 7, 5, 6}},
        {"25 fps, once", 25, false, 0.045, {6, 7, 7, 7, 7}},
        {"every step passes two", 50, true, 0.045, {7, 6, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto animation = add("a", {5, 6, 7}, c.rate, c.looped);
        sprite->animation->play("a", true);
        ASSERT_EQ(shown(), 5);
        std::vector<std::int32_t> actual;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            steps(1, c.elapsed);
            actual.push_back(shown());
        }
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(KrAnimationTest, TimerKeepsTheRemainderAndWaitsWhenExactlyAtTheDelay) {
    auto animation = add("a", {0, 1, 2, 3}, 10);
    sprite->animation->play("a");
    steps(7);
    EXPECT_EQ(animation->curFrame, 1);
    EXPECT_NEAR(animation->_frameTimer, 0.012, 1e-12);

    // Quarter seconds are exact in binary: a timer equal to the delay does not advance.
    auto exact = add("b", {0, 1, 2, 3}, 4);
    sprite->animation->play("b", true);
    steps(1, 0.25);
    EXPECT_EQ(exact->curFrame, 0);
    EXPECT_EQ(exact->_frameTimer, 0.25);
    steps(1, 0.25);
    EXPECT_EQ(exact->curFrame, 1);
    EXPECT_EQ(exact->_frameTimer, 0.25);
}

// Whole cycles of a looped animation are skipped at once: the frame reached is the one frame by
// frame stepping gives (64 per second: 31 passes in half a second, frame 31 mod 3), and a huge
// rate ends its step at once on a frame of the list.
TEST_F(KrAnimationTest, ALoopedAnimationSkipsWholeCyclesOfALongStep) {
    auto animation = add("a", {5, 6, 7}, 64);
    sprite->animation->play("a", true);
    steps(1, 0.5);
    EXPECT_EQ(animation->curFrame, 1);
    EXPECT_EQ(animation->_frameTimer, 0.015625);

    auto fast = add("b", {5, 6, 7}, 100000000);
    sprite->animation->play("b", true);
    steps(3);
    EXPECT_GE(fast->curFrame, 0);
    EXPECT_LT(fast->curFrame, 3);
    EXPECT_LE(fast->_frameTimer, fast->delay);
}

TEST_F(KrAnimationTest, ALongStepPassesSeveralFramesAndCallsBackForEach) {
    add("walk", {0, 1, 2, 3, 4, 5}, 4);
    sprite->animation->play("walk");
    calls.clear();
    steps(1, 0.875); // three and a half delays
    EXPECT_EQ(shown(), 3);
    const std::vector<Call> expected{{"walk", 1, 0}, {"walk", 2, 1}, {"walk", 3, 2}};
    EXPECT_EQ(calls, expected) << "name, the new frame number, the index being left";
}

TEST_F(KrAnimationTest, OnceShowsTheLastFrameForOneDelayThenFinishes) {
    auto animation = add("once", {2, 3, 4}, 4, false);
    sprite->animation->play("once");
    steps(2, 0.26);
    EXPECT_EQ(shown(), 4);
    EXPECT_FALSE(animation->finished);
    steps(1, 0.26);
    EXPECT_EQ(shown(), 4);
    EXPECT_TRUE(animation->finished);
    EXPECT_EQ(animation->curFrame, 2);
    steps(5, 0.26);
    EXPECT_EQ(shown(), 4) << "a finished animation stays on its last frame";

    sprite->animation->play("once");
    EXPECT_FALSE(animation->finished) << "a finished one-shot starts again without force";
    EXPECT_EQ(shown(), 2);

    steps(3, 0.26);
    ASSERT_TRUE(animation->finished);
    sprite->animation->play("once", false, 2);
    EXPECT_TRUE(animation->finished) << "started on its last frame: finished at once";
    EXPECT_FALSE(animation->paused);
    EXPECT_EQ(animation->_frameTimer, 0);
    EXPECT_EQ(shown(), 4);
}

TEST_F(KrAnimationTest, AStoppedLoopResumesWhereItWasUnlessForced) {
    auto animation = add("loop", {0, 1, 2, 3}, 10);
    sprite->animation->play("loop");
    steps(8);
    ASSERT_EQ(animation->curFrame, 1);
    const double timer = animation->_frameTimer;
    animation->stop();
    EXPECT_TRUE(animation->paused);
    steps(20);
    EXPECT_EQ(animation->curFrame, 1) << "stopped animations do not advance";

    sprite->animation->play("loop");
    EXPECT_EQ(animation->curFrame, 1);
    EXPECT_EQ(animation->_frameTimer, timer);

    sprite->animation->play("loop", true, 3);
    EXPECT_EQ(animation->curFrame, 3);
    EXPECT_EQ(animation->_frameTimer, 0);
    EXPECT_EQ(shown(), 3);
}

TEST_F(KrAnimationTest, StartFramesOutsideTheListAndPositionsPastTheEnd) {
    auto animation = add("a", {4, 5, 6}, 10);
    sprite->animation->play("a", true, 3);
    EXPECT_EQ(animation->curFrame, 0) << "a start past the end starts at the first frame";

    kestrel::KrRandom::set_globalSeed(7);
    for (int i = 0; i < 20; ++i) {
        sprite->animation->play("a", true, -1);
        EXPECT_GE(animation->curFrame, 0);
        EXPECT_LT(animation->curFrame, 3);
        EXPECT_EQ(shown(), 4 + animation->curFrame);
    }

    animation->set_curFrame(3);
    EXPECT_EQ(animation->curFrame, 3) << "a looped animation stores the position";
    EXPECT_EQ(shown(), 0) << "and shows sprite frame 0 for a position outside its list";

    auto once = add("once", {4, 5, 6}, 10, false);
    sprite->animation->play("once", true);
    once->set_curFrame(9);
    EXPECT_TRUE(once->finished);
    EXPECT_EQ(once->curFrame, 2);
    EXPECT_EQ(shown(), 6);
}

TEST_F(KrAnimationTest, WithoutAPositiveRateNothingAdvances) {
    auto still = add("still", {1, 2, 3}, 0);
    EXPECT_EQ(still->delay, 0);
    sprite->animation->play("still", true);
    EXPECT_TRUE(still->finished) << "no positive delay: finished at once";
    EXPECT_EQ(sprite->animation->_curAnim, still);
    EXPECT_EQ(sprite->animation->get_curAnim(), nullptr);
    steps(100);
    EXPECT_EQ(shown(), 1);

    still->set_frameRate(-5);
    EXPECT_EQ(still->delay, 0);
    still->set_frameRate(8);
    EXPECT_EQ(still->delay, 0.125);
}

TEST_F(KrAnimationTest, AHugeFrameRateCannotSpinAOneShot) {
    auto fast = add("fast", {0, 1, 2}, 2000000000, false);
    sprite->animation->play("fast");
    steps(1, 1.0);
    EXPECT_TRUE(fast->finished);
    EXPECT_EQ(shown(), 2);
}

TEST_F(KrAnimationTest, CloneSharesTheFrameListAndSettings) {
    auto animation = add("a", {1, 2}, 12, false);
    auto copy = std::dynamic_pointer_cast<KrAnimation>(animation->clone(sprite->animation.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->_frames, animation->_frames);
    EXPECT_EQ(copy->frameRate, 12);
    EXPECT_FALSE(copy->looped);
    EXPECT_TRUE(copy->paused);
    animation->destroy();
    EXPECT_EQ(animation->_frames, nullptr);
    EXPECT_EQ(animation->parent, nullptr);
    EXPECT_EQ(animation->get_numFrames(), 0);
}

// Game code changes what is running from the callback on a chosen frame: an explosion removed on
// its last frame, a sprite that turns into another. The step ends there without touching what went
// away, the sprite shows what the callback chose, and the callback's own closure lives until it
// returns, even when it destroyed the sprite that held it.
TEST_F(KrAnimationTest, ACallbackThatChangesWhatIsRunningEndsTheStepCleanly) {
    using Holder = std::shared_ptr<KrSprite>;
    struct Case {
        const char* what;
        std::function<void(Holder&)> action; // given the game's only reference to the sprite
        std::int32_t frames;                 // the sprite's frame count afterwards
        const char* playing;                 // the current animation's name afterwards, or none
        std::int32_t shown;                  // frame index shown after the step; -1: sprite gone
        std::int32_t shownLater;             // and after one more step of a delay and more
        bool gameHoldsTheAnimation = false;
    };
    const auto dropSprite = [](Holder& s) { s.reset(); };
    const Case cases[] = {
        {"destroyAnimations", [](Holder& s) { s->animation->destroyAnimations(); }, 8, nullptr, 6, 6},
        {"loadGraphic",
         [](Holder& s) { s->loadGraphic(std::make_shared<kit::BitmapData>(16, 8, true, 0xFF00FF00), true); },
         2, nullptr, 0, 0},
        {"makeGraphic", [](Holder& s) { s->makeGraphic(4, 4); }, 1, nullptr, 0, 0},
        {"a new animation under the playing name, played",
         [](Holder& s) {
             s->animation->add("walk", {3, 4}, 4);
             s->animation->play("walk");
         },
         8, "walk", 3, 4},
        {"destroy the sprite", [](Holder& s) { s->destroy(); }, 8, nullptr, -1, -1},
        {"drop the last reference to the sprite", dropSprite, 8, nullptr, -1, -1},
        {"drop the sprite while the game holds its animation", dropSprite, 8, nullptr, -1, -1, true},
        {"a new animation under the playing name, played, then the sprite dropped",
         [](Holder& s) {
             s->animation->add("walk", {3, 4}, 4);
             s->animation->play("walk");
             s.reset();
         },
         8, nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Holder s = newSprite();
        s->animation->add("walk", {5, 6, 7, 2}, 4);
        s->animation->play("walk");
        const auto walk = c.gameHoldsTheAnimation ? s->animation->get("walk") : nullptr;
        std::vector<std::string> log;
        // Outside the closure: each call runs a copy of it, as every engine callback does.
        bool done = false;
        // Large captures keep the closure on the heap, where a freed controller would take it along.
        s->animation->callback = [holder = &s, action = c.action, label = std::string(c.what), &log,
                                  &done](std::optional<std::string_view> name, std::int32_t number,
                                         std::int32_t) {
            if (done || name != "walk" || number != 1) {
                return;
            }
            done = true;
            action(*holder);
            log.push_back(label);
        };
        KrSprite* const updated = s.get();
        KrG::elapsed = 0.875; // three frames are due; the first one acts
        updated->update();
        EXPECT_EQ(log, std::vector<std::string>{c.what});
        if (c.shown < 0) {
            EXPECT_TRUE(!s || !s->animation);
            if (s) {
                kittest::updateSprite(*s, 1, 0.3);
            }
            if (walk) {
                EXPECT_EQ(walk->parent, nullptr) << "no pointer to the freed controller is left";
                KrG::elapsed = 0.3;
                walk->update();
            }
            continue;
        }
        ASSERT_TRUE(s->animation);
        EXPECT_EQ(s->frames, c.frames);
        EXPECT_EQ(s->animation->get_name(), c.playing ? std::optional<std::string>(c.playing) : std::nullopt);
        EXPECT_EQ(s->animation->frameIndex, c.shown);
        EXPECT_EQ(s->animation->getFrameIndex(s->frame), c.shown) << "the index stored is the frame shown";
        kittest::updateSprite(*s, 1, 0.3);
        EXPECT_EQ(s->animation->frameIndex, c.shownLater);
        EXPECT_EQ(s->animation->getFrameIndex(s->frame), c.shownLater);
    }
}

// At a frame rate above the step rate one step passes several frames, each with its callback. A
// callback that stops, pauses or replaces the animation, or takes its rate away, ends the step
// at its frame: the frames still due are not shown and call back no more.
TEST_F(KrAnimationTest, ACallbackThatStopsTheAnimationEndsTheStepAtItsFrame) {
    using Controller = kestrel::KrAnimationController;
    struct Case {
        const char* what;
        std::function<void(Controller&)> action;
        std::int32_t shown;                 // frame index after the step
        std::optional<std::string> playing; // the controller's animation afterwards
    };
    const Case cases[] = {
        {"the animation stopped", [](Controller& a) { a.get("fast")->stop(); }, 1, "fast"},
        {"the controller paused", [](Controller& a) { a.pause(); }, 1, "fast"},
        {"the controller plays none", [](Controller& a) { a.play(); }, 1, std::nullopt},
        {"another animation played", [](Controller& a) { a.play("slow"); }, 6, "slow"},
        {"no frame rate", [](Controller& a) { a.get("fast")->set_frameRate(0); }, 1, "fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = newSprite();
        Controller& controller = *s->animation;
        controller.add("fast", {0, 1, 2, 3, 4, 5, 6, 7}, 200);
        controller.add("slow", {6, 7}, 4);
        controller.play("fast");
        std::vector<std::int32_t> numbers;
        controller.callback = [&numbers, &c, &controller](std::optional<std::string_view> name,
                                                          std::int32_t number, std::int32_t) {
            if (name != "fast") {
                return;
            }
            numbers.push_back(number);
            if (number == 1) {
                c.action(controller);
            }
        };
        kittest::updateSprite(*s, 1, 1.0 / 60); // frames 1, 2 and 3 are due
        EXPECT_EQ(numbers, std::vector<std::int32_t>{1});
        EXPECT_EQ(controller.get("fast")->curFrame, 1);
        EXPECT_EQ(controller.frameIndex, c.shown);
        EXPECT_EQ(controller.getFrameIndex(s->frame), c.shown);
        EXPECT_EQ(controller.get_name(), c.playing);
    }
}

// An error raised by a frame callback reaches the caller at that frame; the next steps run
// normally, the callback included.
TEST_F(KrAnimationTest, AnErrorFromAFrameCallbackLeavesTheAnimationRunning) {
    auto animation = add("fast", {0, 1, 2, 3, 4, 5, 6, 7}, 200);
    sprite->animation->play("fast");
    bool fail = true;
    std::vector<std::int32_t> numbers;
    sprite->animation->callback = [&fail, &numbers](std::optional<std::string_view>, std::int32_t number,
                                                    std::int32_t) {
        numbers.push_back(number);
        if (fail) {
            fail = false;
            throw kit::Error("the game's own error");
        }
    };
    EXPECT_THROW(steps(1, 1.0 / 60), kit::Error);
    EXPECT_EQ(numbers, std::vector<std::int32_t>{1});
    EXPECT_EQ(shown(), 1);
    steps(1, 1.0 / 60);
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(shown(), 6);
    EXPECT_FALSE(animation->paused);
}

// A callback that moves the animation on a chosen frame (back to the first, here, on the last)
// has its way: after every step the frame shown is the one the animation's position names, and
// the frame index names it too.
TEST_F(KrAnimationTest, AFrameTheCallbackMovesToIsTheOneShownAndStored) {
    auto pair = make<KrSprite>();
    pair->loadGraphic(std::make_shared<kit::BitmapData>(16, 8, true, 0xFFFFFFFF), true);
    ASSERT_EQ(pair->frames, 2);
    pair->animation->add("blink", std::vector<std::int32_t>{0, 0, 1}, 10);
    pair->animation->play("blink");
    int sentBack = 0;
    pair->animation->callback = [s = pair.get(), &sentBack](std::optional<std::string_view>,
                                                            std::int32_t number, std::int32_t) {
        if (number == 2) {
            ++sentBack;
            s->animation->_curAnim->set_curFrame(0);
        }
    };
    for (int step = 1; step <= 40; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        kittest::updateSprite(*pair, 1, 0.016);
        const auto& blink = *pair->animation->_curAnim;
        const std::int32_t named = (*blink._frames)[static_cast<std::size_t>(blink.curFrame)];
        ASSERT_EQ(pair->animation->frameIndex, named);
        ASSERT_EQ(pair->animation->getFrameIndex(pair->frame), named);
    }
    EXPECT_GE(sentBack, 2);
}

// The advance of a looped animation takes any position at or past its last frame to the first,
// so a position stored out of range plays on through the frames; a one-shot given such a position
// finishes on its last frame. No position overflows. A negative position advances to the next
// one, which the setter turns into a random frame when it is still negative.
TEST_F(KrAnimationTest, APositionOutsideTheFramesComesBackAtTheNextAdvance) {
    struct Case {
        std::int32_t position;
        bool looped;
        std::int32_t next;  // position after one advance
        std::int32_t shown; // frame index shown then
        std::int32_t after; // position after another advance
        bool finished;
    };
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const Case cases[] = {
        {2, true, 0, 5, 1, false},   {3, true, 0, 5, 1, false},  {10, true, 0, 5, 1, false},
        {max, true, 0, 5, 1, false}, {-1, true, 0, 5, 1, false}, {max, false, 2, 7, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << (c.looped ? " looped" : " once"));
        auto animation = add("a", {5, 6, 7}, 4, c.looped);
        sprite->animation->play("a", true);
        if (c.looped && c.position >= 0) {
            animation->set_curFrame(c.position);
        } else {
            // The setter draws a random position for a negative value and keeps a one-shot
            // inside its frames; the field itself can still be given any value.
            animation->curFrame = c.position;
        }
        steps(1, 0.3);
        EXPECT_EQ(animation->curFrame, c.next);
        EXPECT_EQ(shown(), c.shown);
        steps(1, 0.25);
        EXPECT_EQ(animation->curFrame, c.after);
        EXPECT_EQ(animation->finished, c.finished);
    }

    auto animation = add("b", {5, 6, 7}, 4);
    sprite->animation->play("b", true);
    animation->curFrame = std::numeric_limits<std::int32_t>::min();
    steps(1, 0.3);
    EXPECT_GE(animation->curFrame, 0);
    EXPECT_LT(animation->curFrame, 3);
    EXPECT_EQ(shown(), 5 + animation->curFrame);
}

} // namespace
