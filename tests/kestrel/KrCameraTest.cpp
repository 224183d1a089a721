/*
 * Exercises the engine's camera through gtest: construction and sizing, follow styles with their
 * dead zones, scroll smoothing, lead and bounds, the flash, fade and shake effects, the chain of
 * draw batches with the free list all cameras share, and destruction. Each test builds cameras
 * with make, drives them with update and reads back scroll, effect state and display objects. The
 * fixture resets the engine's statics around every test because cameras read the game size,
 * default zoom and frame time from globals, and share the batch free list. Later tests change or
 * destroy a camera from inside its own callbacks and compare point and rectangle pool sizes. The
 * last test steps whole headless frames and counts allocations.
 */
#include "kestrel/KrCamera.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Sprite.hpp"
#include "support/AllocationCounter.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kestrel::CachedGraphics;
using kestrel::DrawStackItem;
using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrPoint;
using kestrel::KrRect;
using kestrel::make;

namespace {

// Fixture for the camera tests: it pins the globals every camera reads and gives small builders
// for objects, cached graphics and tile records.
class KrCameraTest : public ::testing::Test {
protected:
    // Every test starts from a 640 by 480 game at zoom 1, so half-views of 320 and 240 recur in
    // the worked numbers below.
    void SetUp() override {
        // Clears whatever an earlier test left in the statics, including the batch free list that
        // all cameras draw from.
        kestrel::KrStatics::reset();
        KrG::width = 640;
        KrG::height = 480;
        KrCamera::defaultZoom = 1;
        // A fixed step of 0.016 seconds makes smoothing, flash, fade and shake deterministic;
        // tests that need another step length set KrG::elapsed themselves.
        KrG::elapsed = 0.016;
        // The draw-call counter is global, so it is zeroed here for the render test to count from
        // nothing.
        kestrel::TileSheetExt::_DRAWCALLS = 0;
    }
    // Resetting again on the way out keeps one test's cameras and pooled batches from reaching the
    // next test.
    void TearDown() override { kestrel::KrStatics::reset(); }

    static std::shared_ptr<KrObject> object(double x, double y, double w, double h) {
        return make<KrObject>(x, y, w, h);
    }

    // Each key gets its own 4 by 4 opaque white bitmap, so two different keys give two graphics
    // that never share a batch.
    static std::shared_ptr<CachedGraphics> graphic(const std::string& key) {
        return make<CachedGraphics>(key, std::make_shared<kit::BitmapData>(4, 4, true, 0xFFFFFFFF));
    }

    // Appends one untinted 8-float tile record, as a writer does.
    static void appendTile(DrawStackItem* item, double x, double y, double tile = 0) {
        // x, y and the tile number lead the record; the other five values are the same on every
        // call.
        const double record[] = {x, y, tile, 1, 0, 0, 1, 1};
        for (double value : record) {
            // position counts floats written, not records. Where a clear left storage behind, the
            // float is overwritten in place; otherwise the vector grows, so position never passes
            // drawData.size(). After a clear that kept eight floats, one new record overwrites
            // slots 0 to 7 and the size stays 8.
            auto at = static_cast<std::size_t>(item->position);
            if (at < item->drawData.size()) {
                item->drawData[at] = value;
            } else {
                item->drawData.push_back(value);
            }
            item->position += 1;
        }
    }

    // Counts every batch reachable from the head, the head included, so a freshly cleared camera
    // still counts 1.
    static int chainLength(const KrCamera& camera) {
        int n = 0;
        for (DrawStackItem* item = camera.headOfDrawStack().get(); item != nullptr; item = item->next.get()) {
            ++n;
        }
        return n;
    }
};

TEST_F(KrCameraTest, ConstructionTakesTheGameSizeAndDefaultZoomAndPlacesTheDisplay) {
    // Set before construction, because a camera built without a zoom takes the default as it
    // stands at that moment.
    KrCamera::defaultZoom = 2;
    auto camera = make<KrCamera>(10, 20);
    EXPECT_EQ(camera->width, 640);
    EXPECT_EQ(camera->height, 480);
    EXPECT_EQ(camera->zoom, 2);
    KrPoint* scale = camera->getScale();
    EXPECT_EQ(scale->x, 2);
    EXPECT_EQ(scale->y, 2);
    // Half the displayed size from the corner, so zoom and rotation turn about the centre.
    EXPECT_EQ(camera->flashSprite->x, 10 + 640);
    EXPECT_EQ(camera->flashSprite->y, 20 + 480);
    // The display sprite sits at the position plus half the zoomed size, 10 + 640 * 2 / 2 = 650.
    // The canvas sits at minus half the unzoomed size, -640 / 2 = -320, so its centre lands on the
    // sprite's origin.
    EXPECT_EQ(camera->canvas->x, -320);
    EXPECT_EQ(camera->canvas->y, -240);
    EXPECT_EQ(camera->canvas->parent(), camera->flashSprite.get());
    ASSERT_TRUE(camera->canvas->scrollRect);
    // The scroll rectangle clips drawing to the camera's own size, at the unzoomed scale.
    EXPECT_EQ(*camera->canvas->scrollRect, kit::Rectangle(0, 0, 640, 480));
    EXPECT_EQ(camera->bgColor, 0xFF000000u) << "no main camera yet: opaque black";
    EXPECT_EQ(camera->color, 0xFFFFFFFFu);

    // An explicit size and zoom override the game size and the default zoom.
    auto sized = make<KrCamera>(0, 0, 100, 50, 0.5);
    EXPECT_EQ(sized->width, 100);
    EXPECT_EQ(sized->height, 50);
    EXPECT_EQ(sized->zoom, 0.5);
}

TEST_F(KrCameraTest, SizeSettersMoveTheClipAndOffsetButIgnoreNonPositiveSizes) {
    auto camera = make<KrCamera>(0, 0, 100, 80, 2);
    // The setter returns the 0 it was given but does not store it; the earlier 100 stays.
    EXPECT_EQ(camera->set_width(0), 0);
    EXPECT_EQ(camera->width, 100);
    // At zoom 2 the display offset becomes half the size times the zoom, 60 * 2 / 2 = 60 and 40 *
    // 2 / 2 = 40, while the canvas moves to minus half the unzoomed size, -30 and -20.
    camera->setSize(60, 40);
    EXPECT_EQ(camera->width, 60);
    EXPECT_EQ(camera->height, 40);
    EXPECT_EQ(camera->canvas->scrollRect->width, 60);
    EXPECT_EQ(camera->canvas->scrollRect->height, 40);
    EXPECT_EQ(camera->flashOffset()->x, 60);
    EXPECT_EQ(camera->flashOffset()->y, 40);
    EXPECT_EQ(camera->canvas->x, -30);
    EXPECT_EQ(camera->canvas->y, -20);
}

// Each dead zone is derived from the 640 by 480 view and the target's 16 by 24 size. Lock-on
// centres a target-sized box and raises it by a quarter of its height: x = (640 - 16) / 2 = 312
// and y = (480 - 24) / 2 - 6 = 222. An offset of (4, 8) enlarges the box to 20 by 32 before
// centring, giving 310 and 224 - 8 = 216.
TEST_F(KrCameraTest, DeadZonesByStyle) {
    auto target = object(0, 0, 16, 24);
    struct Case {
        std::int32_t style;
        double ox, oy;
        double x, y, w, h;
    };
    // Platformer takes an eighth of the width by a third of the height, 80 by 160, raised by a
    // quarter of its height to 160 - 40 = 120. Top-down takes a square of a quarter of the larger
    // side, 160, and tight top-down an eighth, 80; both are centred without a raise and ignore the
    // offset. Screen-by-screen covers the whole view.
    const Case cases[] = {
        {KrCamera::STYLE_LOCKON, 0, 0, 312, 222, 16, 24},
        {KrCamera::STYLE_LOCKON, 4, 8, 310, 216, 20, 32},
        {KrCamera::STYLE_PLATFORMER, 0, 0, 280, 120, 80, 160},
        {KrCamera::STYLE_TOPDOWN, 0, 0, 240, 160, 160, 160},
        {KrCamera::STYLE_TOPDOWN, 50, 50, 240, 160, 160, 160},
        {KrCamera::STYLE_TOPDOWN_TIGHT, 0, 0, 280, 200, 80, 80},
        {KrCamera::STYLE_SCREEN_BY_SCREEN, 0, 0, 0, 0, 640, 480},
    };
    for (const Case& c : cases) {
        auto camera = make<KrCamera>(0, 0, 640, 480);
        // A zero offset is passed as null, so those cases also show that follow copes with no
        // offset at all.
        KrPoint* offset = c.ox != 0 || c.oy != 0 ? KrPoint::weak(c.ox, c.oy) : nullptr;
        camera->follow(target, c.style, offset);
        ASSERT_NE(camera->deadzone, nullptr) << "style " << c.style;
        EXPECT_EQ(camera->deadzone->x, c.x) << "style " << c.style;
        EXPECT_EQ(camera->deadzone->y, c.y) << "style " << c.style;
        EXPECT_EQ(camera->deadzone->width, c.w) << "style " << c.style;
        EXPECT_EQ(camera->deadzone->height, c.h) << "style " << c.style;
    }
    auto camera = make<KrCamera>(0, 0, 640, 480);
    // No dead zone means no rectangle at all, not an empty one.
    camera->follow(target, KrCamera::STYLE_NO_DEAD_ZONE);
    EXPECT_EQ(camera->deadzone, nullptr);
    // Following nothing under lock-on still builds a dead zone, sized from a target of no width.
    camera->follow(nullptr, KrCamera::STYLE_LOCKON);
    ASSERT_NE(camera->deadzone, nullptr);
    EXPECT_EQ(camera->deadzone->width, 0);
}

TEST_F(KrCameraTest, WithoutDeadZoneTheTargetStaysCentredIgnoringLerpAndLeadButNotBounds) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto target = object(1000, 500, 16, 24);
    // The lead and the lerp of 3 are set only to show that this style ignores both.
    camera->followLead->set(5, 5);
    camera->follow(target, KrCamera::STYLE_NO_DEAD_ZONE, nullptr, 3);
    // The scroll puts the target's midpoint, (1008, 512), at the view centre: 1008 - 320 = 688 and
    // 512 - 240 = 272.
    camera->update();
    EXPECT_EQ(camera->scroll->x, 1008 - 320);
    EXPECT_EQ(camera->scroll->y, 512 - 240);
    target->x = 1100;
    camera->update();
    EXPECT_EQ(camera->scroll->x, 1108 - 320);

    // setBounds clamps at once, without waiting for an update: the largest scroll inside 1000 by
    // 600 is 1000 - 640 = 360 and 600 - 480 = 120.
    camera->setBounds(0, 0, 1000, 600);
    EXPECT_EQ(camera->scroll->x, 1000 - 640);
    EXPECT_EQ(camera->scroll->y, 600 - 480);
}

TEST_F(KrCameraTest, BoundsNarrowerThanTheViewPinItsFarEdge) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto target = object(5000, -700, 10, 10);
    camera->follow(target, KrCamera::STYLE_LOCKON);
    // Bounds smaller than the view leave no valid range, and the clamp ends on the far-edge limit,
    // 320 - 640 = -320 and 240 - 480 = -240, wherever the target is.
    camera->setBounds(0, 0, 320, 240);
    for (int i = 0; i < 3; ++i) {
        // Target x runs -300, 0 and 300, far to both sides, and y stays at -700, yet the scroll
        // never moves.
        target->x = i * 300.0 - 300;
        camera->update();
        EXPECT_EQ(camera->scroll->x, -320);
        EXPECT_EQ(camera->scroll->y, -240);
    }
}

TEST_F(KrCameraTest, SetBoundsCanSetTheWorldBounds) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    // The final true also copies the rectangle into the engine-wide world bounds.
    camera->setBounds(1, 2, 3000, 4000, true);
    EXPECT_EQ(KrG::worldBounds->x, 1);
    EXPECT_EQ(KrG::worldBounds->y, 2);
    EXPECT_EQ(KrG::worldBounds->width, 3000);
    EXPECT_EQ(KrG::worldBounds->height, 4000);
}

TEST_F(KrCameraTest, LockOnKeepsTheTargetInsideTheDeadZone) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto target = object(0, 0, 16, 24);
    camera->follow(target, KrCamera::STYLE_LOCKON);
    // Dead zone (312, 222, 16, 24): the target sits exactly in it.
    struct Step {
        double tx, ty, sx, sy;
    };
    // Each scroll is the target position minus the dead zone's corner: (100, 50) gives 100 - 312 =
    // -212 and 50 - 222 = -172. The zone is exactly target-sized, so moving back to x 90 pulls the
    // left edge and y -10 pulls the top edge; any move scrolls.
    const Step steps[] = {
        {0, 0, -312, -222}, {100, 50, -212, -172}, {90, 50, -222, -172}, {90, -10, -222, -232}};
    for (const Step& s : steps) {
        target->x = s.tx;
        target->y = s.ty;
        camera->update();
        EXPECT_EQ(camera->scroll->x, s.sx) << s.tx << "," << s.ty;
        EXPECT_EQ(camera->scroll->y, s.sy) << s.tx << "," << s.ty;
    }
}

TEST_F(KrCameraTest, PlatformerDeadZoneLetsTheTargetMoveWithoutScrolling) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto target = object(300, 200, 16, 16);
    camera->follow(target, KrCamera::STYLE_PLATFORMER);
    // Dead zone (280, 120, 80, 160); the target is inside it at scroll 0.
    camera->update();
    EXPECT_EQ(camera->scroll->x, 0);
    EXPECT_EQ(camera->scroll->y, 0);
    target->x = 340; // right edge 356 < 360
    camera->update();
    EXPECT_EQ(camera->scroll->x, 0);
    target->x = 350; // right edge 366: six past the zone
    camera->update();
    // The scroll moves only by the overshoot, which puts the target's right edge back on the
    // zone's right edge: 366 - 360 = 6.
    EXPECT_EQ(camera->scroll->x, 6);
}

TEST_F(KrCameraTest, ScreenByScreenJumpsAWholeViewOncePerStep) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto target = object(100, 100, 16, 16);
    camera->follow(target, KrCamera::STYLE_SCREEN_BY_SCREEN);
    camera->update();
    EXPECT_EQ(camera->scroll->x, 0);
    target->x = 640; // not strictly past
    camera->update();
    EXPECT_EQ(camera->scroll->x, 0);
    target->x = 2000;
    // A target far to the right still moves the view one screen per update, 0 to 640 and then 640
    // to 1280, rather than straight to the target.
    camera->update();
    EXPECT_EQ(camera->scroll->x, 640);
    camera->update();
    EXPECT_EQ(camera->scroll->x, 1280);
    // Leaving past the top edge steps the scroll one view height up, to -480.
    target->y = -5;
    camera->update();
    EXPECT_EQ(camera->scroll->y, -480);
}

TEST_F(KrCameraTest, LerpZeroJumpsAndLerpOneHalvesTheDistancePerStep) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto target = object(1312, 222, 16, 24);
    // Lock-on puts the dead zone's corner at (312, 222), so the scroll target is 1312 - 312 = 1000
    // in x and 222 - 222 = 0 in y; a lerp of 0 lands on it in one update.
    camera->follow(target, KrCamera::STYLE_LOCKON, nullptr, 0);
    camera->update();
    EXPECT_EQ(camera->scroll->x, 1000);
    EXPECT_EQ(camera->scroll->x, camera->scrollTarget()->x);

    auto smooth = make<KrCamera>(0, 0, 640, 480);
    smooth->follow(target, KrCamera::STYLE_LOCKON, nullptr, 1);
    // With a lerp of 1 and the fixture's 0.016-second step, each update covers half the remaining
    // distance: 500, then 750, 875 and 937.5.
    const double expected[] = {500, 750, 875, 937.5};
    for (double x : expected) {
        smooth->update();
        EXPECT_DOUBLE_EQ(smooth->scroll->x, x);
    }
}

// A step that advances no time (time scale 0) made the smoothing 0 / 0 and the scroll NaN for
// good; a lerp of -1 divided by zero. The scroll must stay a real position.
TEST_F(KrCameraTest, SmoothingSurvivesAZeroStepAndNegativeLerps) {
    auto target = object(1312, 222, 16, 24);
    auto camera = make<KrCamera>(0, 0, 640, 480);
    camera->follow(target, KrCamera::STYLE_LOCKON, nullptr, 1);
    camera->update();
    ASSERT_EQ(camera->scroll->x, 500);
    // A zero step leaves the scroll at 500, and the next normal step goes on from there to 750 as
    // if the zero step had never happened.
    KrG::elapsed = 0;
    camera->update();
    EXPECT_EQ(camera->scroll->x, 500) << "no time, no movement";
    EXPECT_EQ(camera->scroll->y, 0);
    KrG::elapsed = 0.016;
    camera->update();
    EXPECT_EQ(camera->scroll->x, 750) << "smoothing resumes";

    // Each negative lerp is expected to put the scroll on the target, x 1000 and y 0, by the
    // second update.
    for (double lerp : {-1.0, -0.75, -5.0}) {
        auto jumpy = make<KrCamera>(0, 0, 640, 480);
        jumpy->follow(target, KrCamera::STYLE_LOCKON, nullptr, lerp);
        jumpy->update();
        jumpy->update();
        EXPECT_EQ(jumpy->scroll->x, 1000) << "lerp " << lerp;
        EXPECT_EQ(jumpy->scroll->y, 0) << "lerp " << lerp;
    }
}

TEST_F(KrCameraTest, TheScrollLeadsAMovingSpriteButNotAPlainObject) {
    auto sprite = make<kestrel::KrSprite>(0, 0);
    sprite->width = 16;
    sprite->height = 24;
    auto camera = make<KrCamera>(0, 0, 640, 480);
    camera->followLead->set(2, 3);
    camera->follow(sprite, KrCamera::STYLE_LOCKON);
    camera->update();
    // With no earlier position the lead has no movement to measure, so the scroll is the plain
    // lock-on value, -312.
    EXPECT_EQ(camera->scroll->x, -312) << "no lead in the first step";
    sprite->x = 10;
    sprite->y = 4;
    camera->update();
    // The sprite moved (10, 4) since the last update. The lock-on target is 10 - 312 = -302 and
    // -222 + 4 = -218, and the lead adds the move times followLead: 10 * 2 = 20 in x and 4 * 3 =
    // 12 in y.
    EXPECT_EQ(camera->scroll->x, -302 + 10 * 2);
    EXPECT_EQ(camera->scroll->y, -222 + 4 + 4 * 3);

    // A KrObject that is not a KrSprite gets no lead: it scrolls to the bare lock-on position, and
    // no last target position is held.
    auto plain = object(0, 0, 16, 24);
    auto other = make<KrCamera>(0, 0, 640, 480);
    other->followLead->set(2, 3);
    other->follow(plain, KrCamera::STYLE_LOCKON);
    other->update();
    plain->x = 10;
    other->update();
    EXPECT_EQ(other->scroll->x, -302);
    EXPECT_EQ(other->lastTargetPosition(), nullptr);
}

TEST_F(KrCameraTest, FocusOnCentresThePointAndReturnsAWeakOne) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    // One point is taken and put back so the pool already holds a spare before the baseline count
    // is read.
    KrPoint::get()->put();
    const auto before = KrPoint::_pool->get_length();
    // The point (400, 300) is centred: 400 - 320 = 80 and 300 - 240 = 60. The unchanged pool count
    // shows the weak point handed to focusOn went back to the pool.
    camera->focusOn(KrPoint::weak(400, 300));
    EXPECT_EQ(camera->scroll->x, 80);
    EXPECT_EQ(camera->scroll->y, 60);
    EXPECT_EQ(KrPoint::_pool->get_length(), before);
}

TEST_F(KrCameraTest, CopyFromTakesBoundsTargetAndDeadZoneOnly) {
    auto source = make<KrCamera>(0, 0, 640, 480);
    auto target = object(0, 0, 16, 24);
    // The source gets a lerp of 2, the top-down style, bounds and a scroll, so the copy shows
    // which of these travel: bounds, target and dead zone do, while lerp, style and scroll keep
    // the copy's own values.
    source->follow(target, KrCamera::STYLE_TOPDOWN, nullptr, 2);
    source->setBounds(1, 2, 3, 4);
    source->scroll->set(50, 60);
    auto copy = make<KrCamera>(0, 0, 640, 480);
    EXPECT_EQ(copy->copyFrom(*source), copy.get());
    // The copy's bounds are a rectangle of its own, not the source's pointer, so a later change to
    // one does not reach the other.
    ASSERT_NE(copy->bounds, source->bounds);
    EXPECT_EQ(copy->bounds->width, 3);
    EXPECT_EQ(copy->target.lock(), target);
    ASSERT_NE(copy->deadzone, nullptr);
    EXPECT_EQ(copy->deadzone->width, 160);
    EXPECT_EQ(copy->followLerp, 0);
    EXPECT_EQ(copy->style, KrCamera::STYLE_LOCKON);
    EXPECT_EQ(copy->scroll->x, 0);

    // Copying from a camera with no bounds and no target clears both, but keeps the earlier dead
    // zone, because without a target no new one is built.
    auto plain = make<KrCamera>(0, 0, 640, 480);
    copy->copyFrom(*plain);
    EXPECT_EQ(copy->bounds, nullptr);
    EXPECT_EQ(copy->target.lock(), nullptr);
    EXPECT_NE(copy->deadzone, nullptr) << "without a target the dead zone stays";
}

TEST_F(KrCameraTest, FlashRunsForItsDurationAndIgnoresUnforcedRestarts) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    int calls = 0;
    // A quarter-second step makes the one-second flash lose a quarter of its alpha per update,
    // from 1 to 0.75 after the first.
    KrG::elapsed = 0.25;
    camera->flash(0xFFFF0000, 1, [&] { ++calls; });
    camera->update();
    EXPECT_DOUBLE_EQ(camera->fxFlashAlpha(), 0.75);
    // While a flash runs, an unforced flash is dropped whole, its colour included.
    camera->flash(0xFF00FF00, 1);
    EXPECT_EQ(camera->fxFlashColor(), 0xFFFF0000u) << "unforced: ignored";
    camera->update();
    // After four quarter-steps the alpha has reached zero or below, and by the following update
    // the callback has run exactly once.
    camera->update();
    camera->update();
    EXPECT_LE(camera->fxFlashAlpha(), 0);
    camera->update();
    EXPECT_EQ(calls, 1);

    camera->flash(0xFF0000FF, 1, nullptr);
    camera->update();
    // A forced flash replaces the one already running: its colour is taken and the alpha starts
    // again at 1.
    camera->flash(0xFF00FF00, 2, nullptr, true);
    EXPECT_EQ(camera->fxFlashColor(), 0xFF00FF00u);
    EXPECT_EQ(camera->fxFlashAlpha(), 1);

    // Durations of zero, below zero or not a number each end in the first update and still call
    // back, so the count grows by three, from 1 to 4.
    for (double duration : {0.0, -1.0, std::nan("")}) {
        camera->flash(
            0xFFFFFFFF, duration, [&] { ++calls; }, true);
        camera->update();
        EXPECT_LE(camera->fxFlashAlpha(), 0) << "a flash of no length ends in its first step";
    }
    EXPECT_EQ(calls, 4);
}

TEST_F(KrCameraTest, FadeOutCoversTheViewUntilStoppedAndFadeInClears) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    int calls = 0;
    KrG::elapsed = 0.3;
    // A fade out starts just above zero alpha and climbs. At 0.3 seconds per update, a one-second
    // fade reaches full cover, exactly 1, within six updates and calls back once.
    camera->fade(0xFF000000, 1, false, [&] { ++calls; });
    EXPECT_GT(camera->fxFadeAlpha(), 0);
    EXPECT_LT(camera->fxFadeAlpha(), 0.001);
    for (int i = 0; i < 6; ++i) {
        camera->update();
    }
    EXPECT_EQ(camera->fxFadeAlpha(), 1);
    EXPECT_EQ(calls, 1);
    camera->fade(0xFFFFFFFF, 1, true);
    EXPECT_EQ(camera->fxFadeColor(), 0xFF000000u) << "a finished fade-out still blocks an unforced fade";
    // stopFX ends the finished fade, after which the same unforced fade in is accepted.
    camera->stopFX();
    camera->fade(0xFFFFFFFF, 1, true, [&] { ++calls; });
    // A fade in starts just under full cover and falls; four 0.3-second steps take it to exactly
    // 0, and its callback raises the count to 2.
    EXPECT_EQ(camera->fxFadeAlpha(), 0.999999);
    for (int i = 0; i < 4; ++i) {
        camera->update();
    }
    EXPECT_EQ(camera->fxFadeAlpha(), 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(KrCameraTest, ShakeStaysWithinItsAmplitudeAndEnds) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    int calls = 0;
    KrG::elapsed = 0.01;
    // The intensity is a fraction of the view, so at zoom 1 the offset stays in [-0.05 * 640, 0.05
    // * 640) = [-32, 32) across and [-24, 24) down.
    camera->shake(0.05, 0.5, [&] { ++calls; });
    for (int i = 0; i < 49; ++i) {
        camera->update();
        EXPECT_GE(camera->fxShakeOffset()->x, -32);
        EXPECT_LT(camera->fxShakeOffset()->x, 32);
        EXPECT_GE(camera->fxShakeOffset()->y, -24);
        EXPECT_LT(camera->fxShakeOffset()->y, 24);
    }
    EXPECT_EQ(calls, 0);
    // Fifty steps of 0.01 make up the 0.5-second duration, and two more updates are given for the
    // end to be reached. After that the callback has run once and the offset is back to zero.
    camera->update();
    camera->update();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(camera->fxShakeOffset()->x, 0);
    EXPECT_EQ(camera->fxShakeOffset()->y, 0);
}

TEST_F(KrCameraTest, VerticalShakeDrawsOneNumberPerStepAndLeavesXAlone) {
    auto camera = make<KrCamera>(0, 0, 640, 480, 2);
    // Two numbers are drawn from a known seed and the seed is set again, so the test knows the
    // exact numbers the shake will draw.
    kestrel::KrRandom::set_globalSeed(1234);
    const double r1 = kestrel::KrRandom::float_();
    const double r2 = kestrel::KrRandom::float_();
    kestrel::KrRandom::set_globalSeed(1234);
    camera->shake(0.05, 1, nullptr, true, KrCamera::SHAKE_VERTICAL_ONLY);
    camera->update();
    EXPECT_EQ(camera->fxShakeOffset()->x, 0);
    // The offset spreads the random number over twice the amplitude, shifts it down by one
    // amplitude, then scales it by the zoom: with amplitude 0.05 * 480 = 24 this is (r * 48 - 24)
    // * 2. x draws no number, so the next update uses r2 and not a third draw.
    EXPECT_DOUBLE_EQ(camera->fxShakeOffset()->y, (r1 * 0.05 * 480 * 2 - 0.05 * 480) * 2);
    camera->update();
    EXPECT_DOUBLE_EQ(camera->fxShakeOffset()->y, (r2 * 0.05 * 480 * 2 - 0.05 * 480) * 2);
}

// The flash and fade colours' alpha byte scales the effect's strength; a colour without one is
// opaque. What reaches the canvas is the colour without alpha and that opacity.
TEST_F(KrCameraTest, EffectOpacityComesFromTheColoursAlphaByte) {
    struct Fill {
        std::uint32_t color;
        double alpha;
    };
    // Overrides fill to record the colour and opacity that drawFX asks for, and draws nothing.
    class RecordingCamera : public KrCamera {
    public:
        void fill(std::uint32_t Color, bool, double FxAlpha, kit::Graphics*) override {
            fills.push_back({Color, FxAlpha});
        }
        std::vector<Fill> fills;
    };
    struct Case {
        bool flash;
        std::uint32_t color;
        double strength;
        double alpha;
    } cases[] = {
        {true, 0x00FFFFFF, 1, 1},
        {true, 0x80FFFFFF, 1, 128 / 255.0},
        {true, 0x80FFFFFF, 0.5, 0.5 * 128 / 255.0},
        {false, 0xFF00FF00, 1, 1},
        {false, 0x40000000, 0.25, 0.25 * 64 / 255.0},
    };
    // An alpha byte of 0 counts as opaque, 0x80 gives 128 / 255, and the effect's current strength
    // multiplies whatever the byte gives.
    for (const Case& c : cases) {
        auto camera = make<RecordingCamera>(0, 0, 640, 480);
        // The effect is started, then run down (flash) or up (fade) to the strength wanted.
        const double elapsed = KrG::elapsed;
        if (c.flash) {
            camera->flash(c.color, 1);
            // The flash falls from 1 by the step length, so a step of 1 - strength leaves exactly
            // the strength wanted; the fade rises by the step, so a step of strength reaches it.
            KrG::elapsed = 1 - c.strength;
            camera->updateFlash();
        } else {
            camera->fade(c.color, 1);
            KrG::elapsed = c.strength;
            camera->updateFade();
        }
        // Restoring the fixture's step keeps the next case, and later updates, on 0.016.
        KrG::elapsed = elapsed;
        ASSERT_DOUBLE_EQ(c.flash ? camera->fxFlashAlpha() : camera->fxFadeAlpha(), c.strength);
        camera->drawFX();
        ASSERT_EQ(camera->fills.size(), 1u) << std::hex << c.color;
        // Only the low 24 bits, the colour, reach fill; the alpha byte goes into the opacity
        // instead.
        EXPECT_EQ(camera->fills[0].color, c.color & 0xFFFFFF);
        EXPECT_DOUBLE_EQ(camera->fills[0].alpha, c.alpha) << std::hex << c.color;
    }
}

TEST_F(KrCameraTest, SetterValuesAndTheDisplay) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    // A zoom of 0 is replaced by the default zoom, 1 in this fixture, and the setter returns the
    // stored value.
    EXPECT_EQ(camera->set_zoom(0), 1) << "0 takes the default zoom";
    EXPECT_EQ(camera->set_zoom(3), 3);
    EXPECT_EQ(camera->flashSprite->scaleX, 3);
    // The display offset follows the zoom: 640 * 3 / 2 = 960.
    EXPECT_EQ(camera->flashOffset()->x, 960);
    EXPECT_EQ(camera->set_angle(45), 45);
    EXPECT_EQ(camera->flashSprite->rotation, 45);
    EXPECT_EQ(camera->set_color(0xFF804020u), 0xFF804020u);
    // The colour keeps only its low 24 bits, and each channel becomes a multiplier on the canvas,
    // 0x80 / 255 for red and so on; the alpha multiplier stays at 1.
    EXPECT_EQ(camera->color, 0x804020u);
    EXPECT_DOUBLE_EQ(camera->canvas->transform.colorTransform.redMultiplier, 0x80 / 255.0);
    EXPECT_DOUBLE_EQ(camera->canvas->transform.colorTransform.greenMultiplier, 0x40 / 255.0);
    EXPECT_DOUBLE_EQ(camera->canvas->transform.colorTransform.blueMultiplier, 0x20 / 255.0);
    EXPECT_EQ(camera->canvas->transform.colorTransform.alphaMultiplier, 1);

    // Camera alpha is shown once, on the canvas, and what the canvas shows is the stored value.
    struct Case {
        double given, stored;
    };
    // set_alpha returns what it was given but stores it clamped to 0..1, so 2 becomes 1 and -1
    // becomes 0, and the canvas shows the stored value.
    for (Case c : {Case{0.5, 0.5}, Case{2, 1}, Case{-1, 0}}) {
        EXPECT_EQ(camera->set_alpha(c.given), c.given);
        EXPECT_EQ(camera->alpha, c.stored);
        EXPECT_EQ(camera->canvas->alpha, c.stored);
    }
    // Setting by property name goes through set_zoom, so the display scale follows just as it does
    // for a direct call.
    kit::setProperty(*camera, "zoom", kit::Value(2.0));
    EXPECT_EQ(camera->flashSprite->scaleX, 2) << "by name through the setter";
}

TEST_F(KrCameraTest, BatchesAreReusedOnlyWhileTheLastOneMatches) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto a = graphic("a");
    auto b = graphic("b");

    // The first request reuses the head the camera already holds and marks it initialized.
    DrawStackItem* first = camera->getDrawStackItem(a, false, 0);
    EXPECT_EQ(first, camera->headOfDrawStack().get());
    EXPECT_TRUE(first->initialized);
    EXPECT_EQ(camera->getDrawStackItem(a, false, 0), first);
    EXPECT_NE(camera->getDrawStackItem(b, false, 0), first);
    // Only the last batch is compared, so returning to graphic a after b opens a third batch
    // rather than going back to the first.
    EXPECT_NE(camera->getDrawStackItem(a, false, 0), first) << "earlier batches are never searched";
    EXPECT_EQ(chainLength(*camera), 3);

    struct Case {
        bool colored;
        std::int32_t blend;
        bool smooth;
    };
    // Each case differs from the plain batch in just one of colour, blend or smoothing, and that
    // single difference is enough to open a new batch.
    for (Case c : {Case{true, 0, false}, Case{false, 0x10000, false}, Case{false, 0, true}}) {
        // Clearing first makes every case start from a chain of one.
        camera->clearDrawStack();
        DrawStackItem* plain = camera->getDrawStackItem(a, false, 0);
        DrawStackItem* other = camera->getDrawStackItem(a, c.colored, c.blend, c.smooth);
        EXPECT_NE(other, plain);
        EXPECT_EQ(other->colored, c.colored);
        EXPECT_EQ(other->blending, c.blend);
        EXPECT_EQ(other->antialiasing, c.smooth);
        EXPECT_EQ(chainLength(*camera), 2);
    }
}

TEST_F(KrCameraTest, ClearingReturnsBatchesToTheSharedFreeListForReuse) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto a = graphic("a");
    auto b = graphic("b");
    camera->getDrawStackItem(a, false, 0);
    DrawStackItem* second = camera->getDrawStackItem(b, false, 0);
    // The tile gives the second batch eight floats, so the clear below can be seen to keep their
    // storage.
    appendTile(second, 1, 2);
    DrawStackItem* third = camera->getDrawStackItem(a, false, 0);
    // The clear keeps the head, resets it to uninitialized and current, and moves every later
    // batch onto the free list shared by all cameras. Each is pushed on the front in chain order:
    // second goes on first, then third on top of it.
    camera->clearDrawStack();
    EXPECT_EQ(chainLength(*camera), 1);
    EXPECT_FALSE(camera->headOfDrawStack()->initialized);
    EXPECT_EQ(camera->currentStackItem(), camera->headOfDrawStack().get());
    ASSERT_TRUE(KrCamera::_storageHead);
    EXPECT_EQ(KrCamera::_storageHead.get(), third) << "pushed on the front in chain order";
    EXPECT_EQ(KrCamera::_storageHead->next.get(), second);
    EXPECT_EQ(second->position, 0);
    // position returns to 0 while the floats stay allocated, so the next writer overwrites them
    // instead of growing the vector.
    EXPECT_EQ(second->drawData.size(), 8u) << "the floats keep their storage";

    // Another camera draws from the same free list.
    auto other = make<KrCamera>(0, 0, 640, 480);
    other->getDrawStackItem(a, false, 0);
    // The other camera's first batch is its own head; its second comes off the top of the free
    // list, which is third, now set up as a coloured batch, leaving second on top.
    EXPECT_EQ(other->getDrawStackItem(b, true, 0), third);
    EXPECT_TRUE(third->colored);
    EXPECT_EQ(KrCamera::_storageHead.get(), second);
}

#ifdef KR_CHECKING
// The checking build stops at the next clear of a corrupted draw stack, not frames later.
TEST_F(KrCameraTest, ACorruptedDrawStackStopsTheCheckingBuildAtItsNextClear) {
    struct Case {
        const char* what;
        void (*corrupt)(DrawStackItem&);
        const char* message;
    };
    const Case cases[] = {
        {"position", [](DrawStackItem& item) { item.position = 3; },
         "a batch's position lies outside its floats"},
        {"stray batch", [](DrawStackItem& item) { item.next = std::make_shared<DrawStackItem>(); },
         "a batch past the head was never handed out"},
        {"current",
         [](DrawStackItem& item) {
             item.next = std::make_shared<DrawStackItem>();
             item.next->initialized = true;
         },
         "the current batch is not the last of the chain"},
    };
    // Each case gets a fresh camera holding two batches and corrupts the second one, the current
    // batch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto camera = make<KrCamera>(0, 0, 640, 480);
        auto a = graphic("a");
        auto b = graphic("b");
        camera->getDrawStackItem(a, false, 0);
        DrawStackItem* item = camera->getDrawStackItem(b, false, 0);
        c.corrupt(*item);
        EXPECT_DEATH(camera->clearDrawStack(), c.message);
        // The clear died in a child process; mended here, the camera can be destroyed.
        item->next = nullptr;
        item->position = 0;
    }
}
#endif

TEST_F(KrCameraTest, RenderIssuesOneDrawPerNonEmptyBatch) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    auto a = graphic("a");
    auto b = graphic("b");
    // Each sheet gets one tile rectangle so that tile 0 in the records below has something to
    // draw.
    a->get_tilesheet()->addTileRect(kit::Rectangle(0, 0, 2, 2));
    b->get_tilesheet()->addTileRect(kit::Rectangle(0, 0, 2, 2));

    camera->render();
    EXPECT_EQ(kestrel::TileSheetExt::_DRAWCALLS, 0) << "an empty frame draws nothing";

    appendTile(camera->getDrawStackItem(a, false, 0), 1, 1);
    // The empty batch for b costs no draw. The two later records for a share one batch, because a
    // is the last batch each time; that makes three batches, two holding tiles, and so two draw
    // calls.
    camera->getDrawStackItem(b, false, 0); // fetched, left empty
    appendTile(camera->getDrawStackItem(a, false, 0), 3, 3);
    appendTile(camera->getDrawStackItem(a, false, 0), 5, 5);
    camera->render();
    EXPECT_EQ(kestrel::TileSheetExt::_DRAWCALLS, 2);
    EXPECT_FALSE(camera->canvas->graphics()->empty());
}

TEST_F(KrCameraTest, DestroyReturnsEveryPooledPointAndRectangle) {
    auto target = object(0, 0, 16, 16);
    // A camera's worth of points and rectangles in the pools first, so that the counts below only
    // move by what the cameras take and fail to give back.
    auto use = [&] {
        auto camera = make<KrCamera>(0, 0, 640, 480);
        for (int j = 0; j < 3; ++j) {
            // Following three times makes each new follow replace the dead zone of the one before;
            // the pool counts at the end show whether the old ones were given back.
            camera->follow(target, KrCamera::STYLE_TOPDOWN);
        }
        camera->setBounds(0, 0, 100, 100);
        return camera;
    };
    // The first camera is built and destroyed before the counts are read, so any pool growth on
    // first use is not mistaken for points or rectangles kept.
    use()->destroy();
    const auto points = KrPoint::_pool->get_length();
    const auto rects = KrRect::_pool->get_length();
    for (int i = 0; i < 5; ++i) {
        auto camera = use();
        camera->destroy();
        // A second destroy must do nothing, and afterwards the scroll point, every display object
        // and the batch chain are released.
        camera->destroy();
        EXPECT_EQ(camera->scroll, nullptr);
        EXPECT_EQ(camera->canvas, nullptr);
        EXPECT_EQ(camera->flashSprite, nullptr);
        EXPECT_EQ(camera->headOfDrawStack(), nullptr);
        EXPECT_FALSE(camera->exists);
    }
    // After five cameras the pool sizes match the baseline, so everything each camera took was
    // returned.
    EXPECT_EQ(KrPoint::_pool->get_length(), points);
    EXPECT_EQ(KrRect::_pool->get_length(), rects);
}

TEST_F(KrCameraTest, AnEffectCallbackMayDestroyTheCamera) {
    auto camera = make<KrCamera>(0, 0, 640, 480);
    camera->shake(0.05, 0.5);
    // The zero-length flash ends in the first update, and its callback destroys the camera while
    // that update still has a shake to advance. That update, and a later one on the destroyed
    // camera, must both finish normally.
    camera->flash(0xFFFFFFFF, 0, [&] { camera->destroy(); });
    camera->update();
    EXPECT_FALSE(camera->exists);
    camera->update();
}

// Completions that change their own camera: remove it, replace every camera, or start the same
// effect again with another callback. Each one reads its captures after the change, and the
// camera is held by nothing but the list, as a game's cameras are.
TEST_F(KrCameraTest, AnEffectCompletionMayRemoveReplaceOrRestartItsCamera) {
    using Done = std::function<void()>;
    struct Effect {
        const char* name;
        // Ends in the first update.
        std::function<void(KrCamera&, Done)> start;
        // The effect started again from its own completion, ending in the next update.
        std::function<void(KrCamera&, Done)> again;
        std::function<bool(const KrCamera&)> running;
    };
    // Each effect ends in its first update at the fixture's 0.016-second step. The fade restarts
    // as a fade in, which begins just under full cover, so it counts as running only while
    // strictly between 0 and 1.
    const Effect effects[] = {
        {"flash", [](KrCamera& c, Done done) { c.flash(0xFFFFFFFF, 0.016, std::move(done)); },
         [](KrCamera& c, Done done) { c.flash(0xFF0000FF, 0.016, std::move(done), true); },
         [](const KrCamera& c) { return c.fxFlashAlpha() > 0; }},
        {"fade out, then in",
         [](KrCamera& c, Done done) { c.fade(0xFF000000, 0.016, false, std::move(done)); },
         [](KrCamera& c, Done done) { c.fade(0xFF000000, 0.016, true, std::move(done), true); },
         [](const KrCamera& c) { return c.fxFadeAlpha() > 0 && c.fxFadeAlpha() < 1; }},
        {"shake", [](KrCamera& c, Done done) { c.shake(0.05, 0.016, std::move(done)); },
         [](KrCamera& c, Done done) { c.shake(0.05, 0.016, std::move(done), true); },
         [](const KrCamera& c) { return c.fxShakeDuration() > 0; }},
    };
    enum Change { REMOVE, RESET, AGAIN };
    for (const Effect& effect : effects) {
        for (Change change : {REMOVE, RESET, AGAIN}) {
            SCOPED_TRACE(std::string(effect.name) + (change == REMOVE  ? ": remove"
                                                     : change == RESET ? ": reset"
                                                                       : ": again"));
            // reset leaves a fresh list whose only camera is KrG::camera; only a weak pointer is
            // kept here, so taking the camera out of the list frees it.
            KrG::cameras->reset();
            std::weak_ptr<KrCamera> camera = KrG::camera;
            std::vector<std::string> log;
            // Too big for the closure to sit inside the function object: freeing it frees this.
            const std::string tag(64, 'c');
            // The callback captures the camera weakly and the tag by copy, while log and effect
            // belong to the loop and outlive it. Appending the tag last shows the closure's own
            // state was still readable after its change.
            effect.start(*KrG::camera, [&log, &effect, camera, change, tag] {
                if (change == REMOVE) {
                    KrG::cameras->remove(camera.lock());
                } else if (change == RESET) {
                    KrG::cameras->reset();
                } else {
                    effect.again(*camera.lock(), [&log] { log.emplace_back("again"); });
                }
                log.push_back(tag);
            });
            KrG::cameras->update();
            EXPECT_EQ(log, std::vector<std::string>{tag});
            if (change == AGAIN) {
                ASSERT_FALSE(camera.expired());
                EXPECT_TRUE(effect.running(*camera.lock())) << "the effect started by the completion runs";
                KrG::cameras->update();
                EXPECT_EQ(log, (std::vector<std::string>{tag, "again"}));
            } else {
                EXPECT_TRUE(camera.expired()) << "removed and let go";
                // A reset puts one new default camera in the list and in KrG::camera; a removal
                // leaves the list empty and KrG::camera null. In both cases the original camera is
                // gone.
                const std::size_t left = change == RESET ? 1 : 0;
                EXPECT_EQ(KrG::cameras->list->size(), left);
                EXPECT_EQ(KrG::camera != nullptr, change == RESET);
            }
            // One more frame of update and a locked render runs over whatever list is left, to
            // show it still works.
            KrG::cameras->update();
            KrG::cameras->lock();
            KrG::cameras->render();
            KrG::cameras->unlock();
        }
    }
}

// A followed object of the game's own whose midpoint first removes its camera, replaces every
// camera or destroys its camera, then answers through the engine's own midpoint. The camera is
// held by nothing but the list, as a game's cameras are, and its pooled points go back when it is
// destroyed: the answer must land somewhere that stays valid.
class MeddlingTarget : public KrObject {
    KIT_CLASS(MeddlingTarget, KrObject)
public:
    std::function<void()> meddle;
    // meddle is moved out and cleared before it runs, so a change that leads back into this
    // midpoint call does not run it a second time; the answer then comes from the base class.
    KrPoint* getMidpoint(KrPoint* Point) override {
        if (meddle) {
            auto once = std::move(meddle);
            meddle = nullptr;
            once();
        }
        return KrObject::getMidpoint(Point);
    }
};
KIT_DEFINE_CLASS(MeddlingTarget, "test.MeddlingTarget")

TEST_F(KrCameraTest, AFollowedObjectMayRemoveOrReplaceItsCameraWhileAskedForItsMidpoint) {
    enum Change { REMOVE, RESET, DESTROY, NOTHING };
    struct Case {
        const char* name;
        Change change;
        bool listed;
    } cases[] = {
        {"remove", REMOVE, false},
        {"reset", RESET, false},
        {"destroy", DESTROY, true},
        {"nothing", NOTHING, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KrG::cameras->reset();
        auto target = make<MeddlingTarget>();
        // At (100, 60) with size 20 by 10 the midpoint is (110, 65), which the untouched case
        // checks with no dead zone: 110 - 320 = -210 and 65 - 240 = -175.
        target->reset(100, 60);
        target->width = 20;
        target->height = 10;
        KrG::camera->follow(target, KrCamera::STYLE_NO_DEAD_ZONE);
        std::weak_ptr<KrCamera> camera = KrG::camera;
        // The change runs inside the update's call to getMidpoint, while the camera is partway
        // through following.
        target->meddle = [camera, change = c.change] {
            if (change == REMOVE) {
                KrG::cameras->remove(camera.lock());
            } else if (change == RESET) {
                KrG::cameras->reset();
            } else if (change == DESTROY) {
                camera.lock()->destroy();
            }
        };
        KrG::cameras->update();
        // Only remove and reset free the camera; destroy leaves it in the list, so the weak
        // pointer still holds.
        EXPECT_EQ(camera.expired(), !c.listed);
        if (c.change == NOTHING) {
            EXPECT_EQ(camera.lock()->scroll->x, 110 - 320);
            EXPECT_EQ(camera.lock()->scroll->y, 65 - 240);
        }
        KrG::cameras->update();
        KrG::cameras->lock();
        KrG::cameras->render();
        KrG::cameras->unlock();
    }
}

// A camera removed from its list, or replaced by a reset, can still be reached by the game: every
// public call on it must be harmless, and it takes nothing more from the pools.
TEST_F(KrCameraTest, EveryPublicCallOnADestroyedCameraIsHarmless) {
    auto target = make<kestrel::KrSprite>(10.0, 10.0);
    // A second, live camera with a target and bounds is the source for copyFrom into a destroyed
    // one.
    auto other = make<KrCamera>(0, 0, 100, 100);
    other->follow(target, KrCamera::STYLE_TOPDOWN);
    other->setBounds(0, 0, 500, 500);
    auto graphics = graphic("destroyed");
    auto kitGraphics = std::make_shared<kit::Sprite>();
    struct Call {
        const char* name;
        std::function<void(KrCamera&)> call;
    };
    const Call calls[] = {
        {"getDrawStackItem",
         [&](KrCamera& c) { EXPECT_EQ(c.getDrawStackItem(graphics, false, 0), nullptr); }},
        {"clearDrawStack", [](KrCamera& c) { c.clearDrawStack(); }},
        {"checkDrawStack", [](KrCamera& c) { c.checkDrawStack(); }},
        {"render", [](KrCamera& c) { c.render(); }},
        {"updateFollow", [](KrCamera& c) { c.updateFollow(); }},
        {"updateFlash", [](KrCamera& c) { c.updateFlash(); }},
        {"updateFade", [](KrCamera& c) { c.updateFade(); }},
        {"updateShake", [](KrCamera& c) { c.updateShake(); }},
        {"follow",
         [&](KrCamera& c) { c.follow(target, KrCamera::STYLE_PLATFORMER, KrPoint::weak(2, 2), 0.5); }},
        {"follow, then update",
         [&](KrCamera& c) {
             c.follow(target);
             c.updateFollow();
             c.update();
         }},
        {"focusOn", [](KrCamera& c) { c.focusOn(KrPoint::weak(50, 50)); }},
        {"flash",
         [](KrCamera& c) {
             c.flash(
                 0xFFFFFFFF, 1, [] {}, true);
         }},
        {"fade",
         [](KrCamera& c) {
             c.fade(
                 0xFF000000, 1, true, [] {}, true);
         }},
        {"shake",
         [](KrCamera& c) {
             c.shake(
                 0.05, 1, [] {}, true);
         }},
        {"stopFX", [](KrCamera& c) { c.stopFX(); }},
        {"copyFrom", [&](KrCamera& c) { EXPECT_EQ(c.copyFrom(*other), &c); }},
        {"copyFrom a destroyed camera",
         [](KrCamera& c) {
             // The reverse case: a live camera copies from the destroyed one and is then destroyed
             // itself.
             auto fresh = make<KrCamera>();
             fresh->copyFrom(c);
             fresh->destroy();
         }},
        {"fill", [](KrCamera& c) { c.fill(0xFFFF0000); }},
        {"fill other graphics",
         [&](KrCamera& c) { c.fill(0xFFFF0000, true, 1, kitGraphics->graphics().get()); }},
        {"drawFX", [](KrCamera& c) { c.drawFX(); }},
        {"setSize", [](KrCamera& c) { c.setSize(20, 30); }},
        {"setPosition", [](KrCamera& c) { c.setPosition(5, 6); }},
        {"setBounds", [](KrCamera& c) { c.setBounds(0, 0, 50, 50); }},
        {"setScale", [](KrCamera& c) { c.setScale(2, 3); }},
        {"getScale", [](KrCamera& c) { ASSERT_NE(c.getScale(), nullptr); }},
        {"set_width", [](KrCamera& c) { c.set_width(40); }},
        {"set_height", [](KrCamera& c) { c.set_height(40); }},
        {"set_zoom", [](KrCamera& c) { c.set_zoom(2); }},
        {"set_alpha", [](KrCamera& c) { c.set_alpha(0.5); }},
        {"set_angle", [](KrCamera& c) { c.set_angle(90); }},
        {"set_color", [](KrCamera& c) { c.set_color(0xFF00FF); }},
        {"set_antialiasing", [](KrCamera& c) { c.set_antialiasing(true); }},
        {"update", [](KrCamera& c) { c.update(); }},
        {"draw", [](KrCamera& c) { c.draw(); }},
        {"destroy", [](KrCamera& c) { c.destroy(); }},
        {"kill, revive",
         [](KrCamera& c) {
             c.kill();
             c.revive();
             c.update();
         }},
        {"flags",
         [](KrCamera& c) {
             c.set_visible(true);
             c.set_active(true);
             c.set_exists(true);
             c.set_alive(true);
         }},
        {"toString", [](KrCamera& c) { EXPECT_FALSE(c.toString().empty()); }},
        {"through reflection",
         [](KrCamera& c) {
             const kit::Class& type = c.getClass();
             for (const char* name : {"zoom", "width", "height", "alpha", "angle", "color", "antialiasing"}) {
                 const kit::Class::Property* property = type.findProperty(name);
                 ASSERT_NE(property, nullptr) << name;
                 // Each property is written back with the value read from it, going through its
                 // setter by reflection.
                 property->set(c, property->get(c));
             }
         }},
    };
    // A camera in the middle of everything it can do, then destroyed.
    auto destroyed = [&] {
        // A camera at zoom 2 that follows a target within bounds, with flash, fade and shake all
        // running after one update, and is then destroyed.
        auto camera = make<KrCamera>(0, 0, 100, 100, 2);
        camera->follow(target, KrCamera::STYLE_LOCKON);
        camera->setBounds(0, 0, 500, 500);
        camera->flash(0xFFFFFFFF, 1, [] {});
        camera->fade(0xFF000000, 1, false, [] {});
        camera->shake(0.05, 1, [] {});
        camera->update();
        camera->destroy();
        return camera;
    };
    // As in the destroy test, one throwaway camera comes first so the pool counts are read after
    // any first-use growth.
    destroyed();
    const auto points = KrPoint::_pool->get_length();
    const auto rects = KrRect::_pool->get_length();
    auto all = destroyed();
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // Each call hits a freshly destroyed camera and then the one shared camera that has taken
        // every earlier call, so sequences of calls are covered as well as single ones.
        call.call(*destroyed());
        call.call(*all);
        EXPECT_EQ(all->canvas, nullptr) << "nothing brings its view back";
        EXPECT_EQ(all->flashSprite, nullptr);
    }
    EXPECT_EQ(KrPoint::_pool->get_length(), points) << "no point taken and kept";
    EXPECT_EQ(KrRect::_pool->get_length(), rects) << "no rectangle taken and kept";
}

// ---- whole frames, headless ---------------------------------------------------------------------

// A sprite under the default camera, whose flash, fade and shake all run through the test.
class EffectsState : public kestrel::KrState {
    KIT_CLASS(EffectsState, kestrel::KrState)
public:
    // The three effects last 100 seconds, so all of them are still running in every frame the test
    // steps.
    void create() override {
        auto sprite = make<kestrel::KrSprite>(10.0, 10.0);
        sprite->makeGraphic(8, 8, 0xFF00FF00);
        // The velocity keeps the sprite moving, so each frame has movement to update and draw.
        sprite->velocity->set(5, 0);
        add(sprite);
        const auto& camera = KrG::camera;
        camera->flash(0xFFFFFFFF, 100);
        camera->fade(0xFF000000, 100);
        camera->shake(0.01, 100);
    }
};
KIT_DEFINE_CLASS(EffectsState, "test.EffectsState")

using CameraSceneTest = kittest::HeadlessSceneTest<kittest::EngineTest>;

// Cairo allocates through malloc, not operator new: the whole malloc family is counted over whole
// frames of the game loop, update and draw, with every camera effect running.
TEST_F(CameraSceneTest, WholeFramesWithEveryEffectRunningAllocateNothingOnceWarm) {
    if (!kittest::AllocationCounter::available()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    // The game is 64 by 48, and ten frames are stepped before counting so that allocations made in
    // the first frames fall outside the count.
    bootScene<EffectsState>(64, 48);
    for (int i = 0; i < 10; ++i) {
        step();
    }
    // The centre pixel, under both the flash and the fade, is sampled here for the check at the
    // end.
    const std::uint32_t covered = pixel(32, 24);
    {
        // The counter covers only these thirty frames; its scope ends before the pixel check.
        kittest::AllocationCounter allocations;
        for (int i = 0; i < 30; ++i) {
            step();
        }
        EXPECT_EQ(allocations.count(), 0);
    }
    EXPECT_NE(covered, 0xFF000000u) << "the flash shows over the fade";
}

} // namespace
