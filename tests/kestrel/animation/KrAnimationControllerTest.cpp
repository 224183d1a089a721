/*
 * Tests for KrAnimationController against real sprites cut from blank bitmaps. They cover how
 * animations are added and trimmed to the sprite's frames, how play, frameIndex, finished and
 * curAnim drive the shown frame, and what the callback receives. They also cover copying between
 * controllers, prerotated frames, destroy, and controllers or callbacks that outlive or free their
 * owners. Each test gets a fresh 8-frame sprite whose own controller records every callback into
 * `calls`. KrStatics::reset runs around each test so the globals each test sets do not leak into
 * the next: KrG::elapsed, the random seed and postfixLength.
 */
#include "kestrel/animation/KrAnimationController.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/animation/KrAnimation.hpp"
#include "kestrel/animation/KrPrerotatedAnimation.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kit/BitmapData.hpp"
#include "support/AnimationCalls.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using kestrel::KrAnimation;
using kestrel::KrAnimationController;
using kestrel::KrFrame;
using kestrel::KrG;
using kestrel::KrSprite;
using kestrel::make;

namespace {

using FrameList = std::vector<std::int32_t>;

// The fixture keeps the sprite alive through a shared_ptr. `controller` is a raw pointer to the
// sprite's own controller, so it is only valid while `sprite` holds that controller.
class KrAnimationControllerTest : public ::testing::Test {
protected:
    using Call = kittest::AnimationCall;

    // The globals are reset before the sprite is built. KrG::elapsed is fixed at 0.016 s so that
    // frame advances depend only on the step counts the tests choose.
    void SetUp() override {
        kestrel::KrStatics::reset();
        KrG::elapsed = 0.016;
        sprite = spriteWithFrames(8);
        controller = sprite->animation.get();
        record(*controller);
    }
    // The reset runs again after the test because several tests change the elapsed time, the
    // random seed or the prefix postfix length.
    void TearDown() override { kestrel::KrStatics::reset(); }

    // A sprite whose graphic is cut into `count` 4 x 4 frames in a row.
    static std::shared_ptr<KrSprite> spriteWithFrames(int count) {
        auto s = make<KrSprite>();
        s->loadGraphic(std::make_shared<kit::BitmapData>(4 * count, 4, true, 0xFFFFFFFF), true);
        return s;
    }

    // Every later callback on `target` is appended to `calls` as a name, the new frame number and
    // the index left.
    void record(KrAnimationController& target) { kittest::recordAnimationCalls(target, calls); }

    // The list goes in as a shared_ptr because the controller holds it rather than copying it and
    // may trim it in place. The rate defaults to 10 frames per second, which is one advance per
    // 0.1 s.
    void add(const std::string& name, FrameList frames, int rate = 10, bool looped = true) {
        controller->add(name, std::make_shared<FrameList>(std::move(frames)), rate, looped);
    }

    // The default elapsed equals the one SetUp sets, so at rate 10 it takes 7 steps (0.112 s) to
    // pass one frame.
    void steps(int n, double elapsed = 0.016) { kittest::updateSprite(*sprite, n, elapsed); }

    // The sprite's frame as an index into its frame list.
    std::int32_t spriteFrame() const { return controller->getFrameIndex(sprite->frame); }

    std::shared_ptr<KrSprite> sprite;
    KrAnimationController* controller = nullptr;
    std::vector<Call> calls;
};

// On a 4-frame sprite, index 7 is removed from the caller's own list. A list holding only
// out-of-range indices ends up empty and adds nothing.
TEST_F(KrAnimationControllerTest, AddDropsIndicesTheSpriteDoesNotHaveFromTheCallersList) {
    auto s = spriteWithFrames(4);
    auto frames = std::make_shared<FrameList>(FrameList{0, 1, 7, 2});
    s->animation->add("a", frames);
    EXPECT_EQ(*frames, (FrameList{0, 1, 2})) << "the caller's own list is trimmed";
    auto a = s->animation->get("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->_frames, frames) << "held, not copied";
    // Called without a rate or loop flag, the controller's add defaults to 30 fps and looped,
    // unlike the fixture's helper.
    EXPECT_EQ(a->frameRate, 30);
    EXPECT_TRUE(a->looped);

    auto tooLarge = std::make_shared<FrameList>(FrameList{4, 9});
    s->animation->add("b", tooLarge);
    EXPECT_EQ(s->animation->get("b"), nullptr);
    EXPECT_TRUE(tooLarge->empty());

    // 4 is past the four frames and is dropped, while -1 is kept. Appending to a name that was
    // never added is tolerated.
    s->animation->append("a", FrameList{3, 4, -1});
    EXPECT_EQ(*frames, (FrameList{0, 1, 2, 3, -1})) << "append skips only indices past the frames";
    s->animation->append("missing", FrameList{1});
}

// Thirty steps pass with no callback because nothing is current until play. play shows the list's
// first entry straight away, and an unknown name leaves the current animation in place.
TEST_F(KrAnimationControllerTest, ANewAnimationChangesNothingUntilPlayed) {
    add("run", {3, 4, 5});
    steps(30);
    EXPECT_EQ(spriteFrame(), 0);
    EXPECT_EQ(controller->_curAnim, nullptr);
    EXPECT_TRUE(calls.empty());
    controller->play("run");
    EXPECT_EQ(spriteFrame(), 3);
    EXPECT_EQ(controller->get_name(), "run");
    controller->play("nothing by this name");
    EXPECT_EQ(controller->get_name(), "run");
    // With no name, the current animation is paused and cleared. finished then reads true while
    // paused reads false.
    controller->play(std::nullopt);
    EXPECT_EQ(controller->get_name(), std::nullopt);
    EXPECT_TRUE(controller->get("run")->paused) << "playing no name stops the current animation";
    EXPECT_TRUE(controller->get_finished());
    EXPECT_FALSE(controller->get_paused());
}

// At rate 10, 7 steps cover 0.112 s, so idle moves from position 0 to 1.
TEST_F(KrAnimationControllerTest, PlayingTheCurrentNameRunsOnPlayingAnotherStopsIt) {
    add("idle", {0, 1, 2, 3});
    add("walk", {4, 5, 6});
    controller->play("idle");
    steps(7);
    auto idle = controller->get("idle");
    ASSERT_EQ(idle->curFrame, 1);
    controller->play("idle");
    EXPECT_EQ(idle->curFrame, 1) << "not restarted";
    // Switching animations pauses and finishes the old one, then shows the new one's first frame,
    // 4.
    controller->play("walk");
    EXPECT_TRUE(idle->paused);
    EXPECT_TRUE(idle->finished);
    EXPECT_EQ(spriteFrame(), 4);

    // Adding under the current name replaces the map entry only.
    add("walk", {7});
    // _curAnim still points at the replaced object. Its 7 steps move it to position 1, which is
    // frame 5 of {4, 5, 6}.
    auto walk = controller->_curAnim;
    EXPECT_NE(controller->get("walk"), walk);
    steps(7);
    EXPECT_EQ(walk->curFrame, 1);
    EXPECT_EQ(spriteFrame(), 5) << "the old animation stays current and runs on";
}

TEST_F(KrAnimationControllerTest, FrameIndexWrapsByTheFrameCountAndPicksTheSpriteFrame) {
    struct Case {
        std::int32_t set;
        std::int32_t stored;
        std::int32_t shown;
    };
    // The stored value is the C++ remainder by the 8 frames: 19 gives 3 and -9 gives -1. A
    // negative index shows frame 0.
    const Case cases[] = {{3, 3, 3}, {8, 0, 0}, {19, 3, 3}, {-1, -1, 0}, {-9, -1, 0}, {7, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(controller->set_frameIndex(c.set), c.stored);
        EXPECT_EQ(controller->frameIndex, c.stored);
        EXPECT_EQ(spriteFrame(), c.shown) << "outside the list the sprite shows its first frame";
    }

    // A sprite with no loaded graphic has no frame count, so 42 is stored unwrapped and no frame
    // is shown.
    auto bare = make<KrSprite>();
    EXPECT_EQ(bare->animation->set_frameIndex(42), 42) << "without frame data the value is kept as it is";
    EXPECT_EQ(bare->frame, nullptr);
}

TEST_F(KrAnimationControllerTest, CallbackReportsTheNameTheNewFrameNumberAndTheIndexLeft) {
    add("walk", {2, 3, 4}, 4);
    controller->play("walk");
    // play reports position 0 and the index left, which is 0 here, while the sprite already shows
    // frame 2.
    EXPECT_EQ(calls, (std::vector<Call>{{"walk", 0, 0}}));
    calls.clear();
    // At rate 4 one frame lasts 0.25 s, so a 0.3 s step advances to position 1 (frame 3). The call
    // reports 2 as the index left.
    steps(1, 0.3);
    EXPECT_EQ(calls, (std::vector<Call>{{"walk", 1, 2}}));
    calls.clear();
    controller->set_frameIndex(3);
    EXPECT_TRUE(calls.empty()) << "no call when the index does not change";
    // 11 mod 8 is 3, the index already shown, so no call is made.
    controller->set_frameIndex(11);
    EXPECT_TRUE(calls.empty()) << "11 wraps to the index already shown";

    // randomFrame clears and pauses the current animation. The frame it draws depends on the seed,
    // so the expected call count follows whatever index results.
    kestrel::KrRandom::set_globalSeed(3);
    controller->randomFrame();
    EXPECT_EQ(controller->_curAnim, nullptr);
    EXPECT_TRUE(controller->get("walk")->paused);
    ASSERT_EQ(calls.size(), controller->frameIndex != 3 ? 1u : 0u) << "called only when the frame changed";
    if (!calls.empty()) {
        EXPECT_EQ(calls[0].name, "<none>");
        EXPECT_EQ(calls[0].frameNumber, 3) << "without an animation: the index shown before";
    }
    calls.clear();
    // With no current animation, fireCallback reports the current index both as the frame number
    // and as the index left.
    controller->fireCallback();
    EXPECT_EQ(calls, (std::vector<Call>{{"<none>", controller->frameIndex, controller->frameIndex}}));
}

// The animation is unlooped and has five frames, so finishing shows sprite frame 5 - 1 = 4, not
// the list's last entry 3.
TEST_F(KrAnimationControllerTest, SettingFinishedShowsTheSpriteFrameNumberedByTheLength) {
    add("five", {7, 6, 5, 4, 3}, 10, false);
    controller->play("five");
    EXPECT_EQ(spriteFrame(), 7);
    controller->set_finished(true);
    EXPECT_TRUE(controller->get("five")->finished);
    EXPECT_EQ(spriteFrame(), 4) << "frame count minus one, not the animation's last index";
    // Clearing finished does not move the frame back.
    controller->set_finished(false);
    EXPECT_EQ(spriteFrame(), 4);
}

TEST_F(KrAnimationControllerTest, SettingCurAnimPlaysItButKeepsTheFrameUntilItAdvances) {
    add("a", {1, 2});
    add("b", {5, 6});
    controller->play("a");
    auto a = controller->get("a");
    auto b = controller->get("b");
    // set_curAnim pauses the previous animation and starts b, but it does not refresh the sprite,
    // so frame 1 stays until b advances.
    controller->set_curAnim(b);
    EXPECT_TRUE(a->paused);
    EXPECT_EQ(controller->_curAnim, b);
    EXPECT_FALSE(b->paused);
    EXPECT_EQ(spriteFrame(), 1) << "played before it became current";
    // After 0.112 s, b moves to position 1, which is frame 6.
    steps(7);
    EXPECT_EQ(spriteFrame(), 6);

    controller->set_curAnim(nullptr);
    EXPECT_EQ(controller->_curAnim, nullptr);
    EXPECT_FALSE(b->paused) << "cleared, not stopped";
}

// 15 steps are 0.24 s at rate 10, so two advances take loop to position 2, frame 3.
TEST_F(KrAnimationControllerTest, CopyFromPlaysTheCopiesAndShowsTheOtherFrameIndex) {
    add("loop", {1, 2, 3, 4});
    add("once", {6, 7}, 5, false);
    controller->play("loop");
    steps(15);
    ASSERT_EQ(controller->frameIndex, 3);

    auto other = spriteWithFrames(8);
    // copyFrom makes new animation objects that share the source's frame lists. The copy restarts
    // at position 0 but keeps the source's frameIndex of 3 on screen.
    other->animation->copyFrom(controller);
    auto copy = other->animation->_curAnim;
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "loop");
    EXPECT_NE(copy, controller->_curAnim);
    EXPECT_EQ(copy->_frames, controller->get("loop")->_frames) << "the frame lists are shared";
    EXPECT_EQ(copy->curFrame, 0);
    EXPECT_EQ(other->animation->frameIndex, 3);
    EXPECT_EQ(other->animation->get("once")->frameRate, 5);
    // A 0.11 s update passes one 0.1 s frame, so the copy goes from position 0 to 1, which is
    // frame 2.
    KrG::elapsed = 0.11;
    other->update();
    EXPECT_EQ(other->animation->frameIndex, 2) << "then the copy advances from its first position";

    // A copy onto a sprite with fewer frames trims the shared lists.
    auto small = spriteWithFrames(3);
    // The lists are shared, so trimming to 3 frames also cuts the source's loop list to {1, 2}.
    // `once` {6, 7} has no index left and is not added.
    small->animation->copyFrom(controller);
    EXPECT_EQ(*controller->get("loop")->_frames, (FrameList{1, 2}));
    EXPECT_EQ(small->animation->get("once"), nullptr);
}

// A baked angle of 45 yields 360 / 45 = 8 rotations. At angle 90 the update shows rotation 90 / 45
// = 2.
TEST_F(KrAnimationControllerTest, PrerotatedAnimationIsConsultedOnlyWithoutACurrentAnimation) {
    sprite->bakedRotationAngle = 45;
    add("spin", {0, 1});
    controller->createPrerotated();
    EXPECT_EQ(controller->get("spin"), nullptr) << "createPrerotated drops the named animations";
    ASSERT_TRUE(controller->_prerotated);
    EXPECT_EQ(controller->_prerotated->rotations, 8);
    calls.clear();
    sprite->set_angle(90);
    steps(1);
    EXPECT_EQ(spriteFrame(), 2);
    EXPECT_EQ(calls, (std::vector<Call>{{"<none>", 0, 0}}));

    // Once an animation is current, angle 180 is ignored and frame 5 stays.
    add("fixed", {5});
    controller->play("fixed");
    sprite->set_angle(180);
    steps(1);
    EXPECT_EQ(spriteFrame(), 5) << "a current animation wins over the angle";
    controller->clearPrerotated();
    EXPECT_EQ(controller->_prerotated, nullptr);
}

// destroy clears the map, the current animation, the sprite link and the callback. It also drops
// the frame list of an animation still held outside. update and a second destroy afterwards are
// tolerated.
TEST_F(KrAnimationControllerTest, DestroyLeavesNothingBehind) {
    add("a", {1, 2});
    controller->play("a");
    auto a = controller->get("a");
    controller->destroy();
    EXPECT_TRUE(controller->_animations.empty());
    EXPECT_EQ(controller->_curAnim, nullptr);
    EXPECT_EQ(controller->_sprite, nullptr);
    EXPECT_FALSE(controller->callback);
    EXPECT_EQ(a->_frames, nullptr);
    controller->update();
    controller->destroy();
}

// A controller the game holds outlives its sprite: once the sprite is freed the controller names
// no sprite, and every call that would read it finds none.
TEST_F(KrAnimationControllerTest, AControllerTheGameHoldsLetsGoOfItsFreedSprite) {
    add("a", {1, 2, 3});
    controller->play("a");
    // This copy of the shared_ptr keeps the controller alive after the sprite is released.
    const std::shared_ptr<KrAnimationController> held = sprite->animation;
    sprite.reset();
    EXPECT_EQ(held->_sprite, nullptr);
    held->update();
    // With no sprite there is no frame count, so 2 is stored as given. The frame-name and
    // prerotated calls then find no frames to read.
    EXPECT_EQ(held->set_frameIndex(2), 2);
    EXPECT_EQ(held->get_frameName(), std::nullopt);
    held->set_frameName("anything");
    held->createPrerotated();
    held->update();

    // A sprite freed while another sprite's controller is in its field leaves that one alone.
    auto owner = spriteWithFrames(2);
    auto borrower = spriteWithFrames(2);
    // Both sprites now share one controller. Freeing the borrower must not clear a link that
    // points at the owner.
    borrower->animation = owner->animation;
    borrower.reset();
    EXPECT_EQ(owner->animation->_sprite, owner.get());
}

// Every path that changes the frame runs the callback, and game code may destroy the sprite there
// or load it another graphic. The call then returns without touching the freed controller or
// animation, and a frame the callback showed stays shown and stored.
TEST_F(KrAnimationControllerTest, EveryPathOutlivesACallbackThatDestroysOrReloadsTheSprite) {
    // Each case changes the frame by a different route so that the callback fires.
    struct Case {
        const char* what;
        std::function<void(KrSprite&, KrAnimationController&)> change;
    };
    const Case cases[] = {
        {"play", [](KrSprite&, KrAnimationController& c) { c.play("b"); }},
        {"curFrame", [](KrSprite&, KrAnimationController& c) { c._curAnim->set_curFrame(2); }},
        {"frameIndex", [](KrSprite&, KrAnimationController& c) { c.set_frameIndex(4); }},
        {"randomFrame",
         [](KrSprite&, KrAnimationController& c) {
             kestrel::KrRandom::set_globalSeed(1000000); // draws frame 3
             c.randomFrame();
         }},
        {"frameName",
         [](KrSprite& s, KrAnimationController& c) { c.set_frameName(s.framesData->frames[4]->name); }},
        {"finished", [](KrSprite&, KrAnimationController& c) { c.set_finished(true); }},
        {"fireCallback", [](KrSprite&, KrAnimationController& c) { c.fireCallback(); }},
        {"copyFrom",
         [](KrSprite&, KrAnimationController& c) {
             auto other = spriteWithFrames(8);
             // Starting the source at index 6 makes the copy change the frame, so the callback
             // fires.
             other->animation->set_frameIndex(6);
             c.copyFrom(other->animation.get());
         }},
        {"prerotated angle",
         [](KrSprite& s, KrAnimationController& c) {
             s.bakedRotationAngle = 45;
             c.createPrerotated();
             s.set_angle(90);
             s.update();
         }},
    };
    // Each case is run twice: once with a callback that destroys the sprite, and once with a
    // callback that loads a 2-frame graphic.
    for (const bool reload : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (reload ? ", reloaded" : ", destroyed"));
            auto s = spriteWithFrames(8);
            s->animation->add("a", FrameList{1, 2, 3}, 4);
            s->animation->add("b", FrameList{5, 6}, 4);
            s->animation->play("a");
            bool fired = false;
            // The callback holds a raw pointer, while `s` keeps the sprite object alive so the
            // checks below can read it.
            s->animation->callback = [sprite = s.get(), reload, &fired](std::optional<std::string_view>,
                                                                        std::int32_t, std::int32_t) {
                // The flag makes only the first call act, since destroying or reloading may itself
                // fire the callback again.
                if (fired) {
                    return;
                }
                fired = true;
                if (reload) {
                    // An 8 x 4 bitmap is cut into two frames, which is why `frames` must become 2.
                    sprite->loadGraphic(std::make_shared<kit::BitmapData>(8, 4, true, 0xFF0000FF), true);
                } else {
                    sprite->destroy();
                }
            };
            c.change(*s, *s->animation);
            EXPECT_TRUE(fired);
            if (!reload) {
                // A destroyed sprite no longer holds a controller.
                EXPECT_EQ(s->animation, nullptr);
                continue;
            }
            // After the reload, index 0 and no current animation are kept, whatever the case set
            // before.
            ASSERT_EQ(s->frames, 2);
            EXPECT_EQ(s->animation->frameIndex, 0) << "the index the reload stored";
            EXPECT_EQ(s->animation->getFrameIndex(s->frame), 0);
            EXPECT_EQ(s->animation->_curAnim, nullptr);
        }
    }
}

// A controller that no sprite holds lives as long as the game's own reference: a callback that
// drops that reference frees it, and firing it reads nothing of it afterwards.
TEST_F(KrAnimationControllerTest, AControllerWithoutASpriteMayBeFreedByItsCallback) {
    // The only owning reference is `held`, so clearing it inside the callback frees the controller
    // while fireCallback is still running.
    auto held = make<KrAnimationController>(nullptr);
    std::int32_t fired = 0;
    held->callback = [&held, &fired](std::optional<std::string_view>, std::int32_t, std::int32_t) {
        ++fired;
        held.reset();
    };
    // The reference is taken before the call because `held` is empty afterwards. `alone` must not
    // be used after fireCallback.
    KrAnimationController& alone = *held;
    alone.fireCallback();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(held, nullptr);
}

// A controller the game makes for a sprite, without installing it as the sprite's own, stores
// every index it shows, and calls back once for each change, as the sprite's own does.
TEST_F(KrAnimationControllerTest, AControllerOfTheGamesOwnStoresTheIndexItShows) {
    // This controller is not the sprite's `animation`, so spriteFrame still reads through the
    // fixture's controller.
    auto own = make<KrAnimationController>(sprite.get());
    std::vector<Call> ownCalls;
    kittest::recordAnimationCalls(*own, ownCalls);
    // Rate 4 makes each 0.3 s update pass exactly one frame: 2, 3, then 4.
    own->add("walk", FrameList{2, 3, 4}, 4);
    own->play("walk");
    EXPECT_EQ(own->frameIndex, 2);
    KrG::elapsed = 0.3;
    own->update();
    own->update();
    EXPECT_EQ(own->frameIndex, 4);
    EXPECT_EQ(spriteFrame(), 4);
    // A freshly made controller reports -1 as the index left on its first play.
    EXPECT_EQ(ownCalls, (std::vector<Call>{{"walk", 0, -1}, {"walk", 1, 2}, {"walk", 2, 3}}));
}

// A callback that replaces or clears itself, or destroys its controller, runs to its end with its
// own captures: the call holds the closure.
TEST_F(KrAnimationControllerTest, ACallbackThatLetsItselfGoRunsToItsEnd) {
    struct Case {
        const char* what;
        std::function<void(KrAnimationController&)> change;
    };
    const Case cases[] = {
        {"replaced", [](KrAnimationController& c) { c.callback = [](auto, std::int32_t, std::int32_t) {}; }},
        {"cleared", [](KrAnimationController& c) { c.callback = nullptr; }},
        {"controller destroyed", [](KrAnimationController& c) { c.destroy(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = spriteWithFrames(4);
        std::vector<std::string> log;
        // A capture too large for the closure to sit inside the std::function.
        s->animation->callback = [change = c.change, label = std::string(c.what) + ", with a long label",
                                  &log, controller = s->animation.get()](std::optional<std::string_view>,
                                                                         std::int32_t, std::int32_t) {
            change(*controller);
            log.push_back(label);
        };
        // Moving from index 0 to 2 fires the callback, which changes itself before it logs its
        // label.
        s->animation->set_frameIndex(2);
        EXPECT_EQ(log, std::vector<std::string>{std::string(c.what) + ", with a long label"});
    }
}

// Frames named like an atlas's, on a sprite whose graphic carries an atlas description.
class KrAnimationControllerAtlasTest : public KrAnimationControllerTest {
protected:
    // The base SetUp runs first for the statics and elapsed time. Its 8-frame sprite is then
    // replaced, and the recorder is attached again to the new controller.
    void SetUp() override {
        KrAnimationControllerTest::SetUp();
        sprite = spriteWithFrames(6);
        controller = sprite->animation.get();
        record(*controller);
        // The names are given by frame index: 0 run10.png, 1 idle.png, 2 run2.png, 3 run0.png, 4
        // jump_1, 5 jump_x.
        const char* names[] = {"run10.png", "idle.png", "run2.png", "run0.png", "jump_1", "jump_x"};
        auto named = make<kestrel::KrSpriteFrames>("atlas");
        for (std::size_t i = 0; i < sprite->framesData->frames.size(); ++i) {
            auto frame = sprite->framesData->frames[i];
            frame->name = names[i];
            named->addFrame(frame);
        }
        sprite->framesData = named;
        // Without this atlas description the name-based adders do nothing, as the last lines of
        // the next test show.
        sprite->cachedGraphics->data = make<kestrel::TexturePackerData>();
    }
};

// The "run" frames are 0, 2 and 3. Sorted by their numbers 0, 2 and 10, they become {3, 2, 0}.
TEST_F(KrAnimationControllerAtlasTest, PrefixOrdersFramesByTheirNumbersNotTheirText) {
    controller->addByPrefix("run", "run", 12, false);
    auto run = controller->get("run");
    ASSERT_TRUE(run);
    EXPECT_EQ(*run->_frames, (FrameList{3, 2, 0})) << "run0, run2, run10";
    EXPECT_EQ(KrAnimationController::postfixLength, 4) << "the ending .png of the first name found";
    EXPECT_EQ(run->frameRate, 12);
    // Appending by the prefix "idle" adds frame 1. A prefix with no match adds no animation.
    controller->appendByPrefix("run", "idle");
    EXPECT_EQ(*run->_frames, (FrameList{3, 2, 0, 1}));
    controller->addByPrefix("none", "walk");
    EXPECT_EQ(controller->get("none"), nullptr);
}

TEST_F(KrAnimationControllerAtlasTest, NameBasedAddersLookFramesUpAndSkipUnknownOnes) {
    controller->addByNames("a", {"idle.png", "nope", "run2.png"});
    EXPECT_EQ(*controller->get("a")->_frames, (FrameList{1, 2}));
    // The prefix, index and postfix are joined: run10.png is frame 0, run0.png is frame 3, and
    // run7.png does not exist.
    controller->addByStringIndices("b", "run", {"10", "0", "7"}, ".png");
    EXPECT_EQ(*controller->get("b")->_frames, (FrameList{0, 3}));
    // run2.png is 2, run10.png is 0 and run5.png is missing. Appending jump_ + 1 + "" finds jump_1
    // at 4.
    controller->addByIndices("c", "run", {2, 10, 5}, ".png");
    EXPECT_EQ(*controller->get("c")->_frames, (FrameList{2, 0}));
    controller->appendByIndices("c", "jump_", {1}, "");
    EXPECT_EQ(*controller->get("c")->_frames, (FrameList{2, 0, 4}));
    EXPECT_EQ(controller->findSpriteFrame("jump_", 0, ""), -1) << "jump_x holds no number";
    EXPECT_EQ(controller->findSpriteFrame("run", 0, ".png"), 3);

    add("d", {0});
    controller->play("d");
    calls.clear();
    // Setting a frame by name clears the current animation. The call has no name, and reports 0
    // both as the frame number and as the index left, since `d` showed index 0.
    controller->set_frameName("run2.png");
    EXPECT_EQ(controller->_curAnim, nullptr);
    EXPECT_EQ(calls, (std::vector<Call>{{"<none>", 0, 0}})) << "no animation: no name, the index left";
    EXPECT_EQ(controller->get_frameName(), "run2.png");
    // An unknown name changes nothing.
    controller->set_frameName("unknown");
    EXPECT_EQ(controller->get_frameName(), "run2.png");

    // Removing the atlas description turns addByNames into a no-op even for a name that exists.
    sprite->cachedGraphics->data = nullptr;
    controller->addByNames("e", {"idle.png"});
    EXPECT_EQ(controller->get("e"), nullptr) << "no atlas description: the name-based adders do nothing";
}

} // namespace
