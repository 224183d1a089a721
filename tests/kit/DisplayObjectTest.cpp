/*
 * Tests how a display object maps between stage and its own coordinates. It covers globalToLocal
 * through nested containers, a zero scale, and rotations of infinity or NaN in drawing, hit
 * testing and mapping. It also reads mouse coordinates through a headless application. Each case
 * builds a fresh tree, so no state carries between cases.
 */
#include "kit/DisplayObject.hpp"

#include "kit/Application.hpp"
#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Sprite.hpp"
#include "kit/Stage.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace {

TEST(DisplayObjectTest, GlobalToLocalUndoesEveryContainerAbove) {
    struct Case {
        const char* what;
        double outerX, outerY, outerScale, innerX, innerRotation;
        kit::Point stage;
        kit::Point local;
    };
    // Worked case "scaled twice over": stage (50,40) minus outer (10,0) is (40,40), divided by
    // scale 2 is (20,20), minus inner x 5 is (15,20).
    const Case cases[] = {
        {"at the origin", 0, 0, 1, 0, 0, {30, 40}, {30, 40}},
        {"moved", 10, 20, 1, 5, 0, {30, 40}, {15, 20}},
        {"scaled twice over", 10, 0, 2, 5, 0, {50, 40}, {15, 20}},
        {"turned a quarter", 0, 0, 1, 0, 90, {0, 10}, {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto outer = std::make_shared<kit::Sprite>();
        auto inner = std::make_shared<kit::Sprite>();
        outer->addChild(inner);
        outer->x = c.outerX;
        outer->y = c.outerY;
        outer->scaleX = c.outerScale;
        outer->scaleY = c.outerScale;
        inner->x = c.innerX;
        inner->rotation = c.innerRotation;
        const kit::Point local = inner->globalToLocal(c.stage);
        EXPECT_NEAR(local.x, c.local.x, 1e-9);
        EXPECT_NEAR(local.y, c.local.y, 1e-9);
    }
    // Squashed to nothing: every point is the origin.
    kit::Sprite flat;
    flat.scaleX = 0;
    // A zero scale cannot be inverted; the result is the origin rather than infinite or NaN
    // coordinates.
    EXPECT_EQ(flat.globalToLocal(kit::Point(3, 4)), kit::Point(0, 0));
}

// A rotation without a direction is drawn, hit and undone as no rotation at all, never through
// a matrix of NaNs (which draws nothing and hits everywhere) nor a quarter-turn table lookup.
TEST(DisplayObjectTest, ARotationWithoutADirectionCountsAsNone) {
    constexpr std::uint32_t R = 0xFFFF0000;
    constexpr std::uint32_t G = 0xFF00FF00;
    constexpr std::uint32_t B = 0xFF0000FF;
    constexpr std::uint32_t W = 0xFFFFFFFF;
    constexpr std::uint32_t K = 0xFF000000;
    const double rotations[] = {std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    for (double rotation : rotations) {
        SCOPED_TRACE(rotation);
        auto root = std::make_shared<kit::Sprite>();
        auto picture = std::make_shared<kit::Bitmap>(kittest::bitmapFromRows({{R, G}, {B, W}}));
        root->addChild(picture);
        picture->x = 1;
        picture->y = 1;
        picture->rotation = rotation;
        // Only the translation (1,1) remains in the local matrix.
        EXPECT_EQ(picture->localMatrix(), kit::Matrix(1, 0, 0, 1, 1, 1));

        kit::BitmapData frame(4, 4, true, K);
        kit::Compositor::composeFrame(*root, frame);
        EXPECT_PIXELS_EQ(frame,
                         *kittest::bitmapFromRows({{K, K, K, K}, {K, R, G, K}, {K, B, W, K}, {K, K, K, K}}));

        kit::BitmapData probe(1, 1, true, 0);
        const kit::Matrix toStage = picture->concatenatedMatrix();
        // The 2 x 2 bitmap covers stage 1 to 3 on both axes, so (2.5,2.5) hits and (3.5,0.5)
        // misses; probe is a 1 x 1 scratch target.
        EXPECT_TRUE(picture->hitsContent(toStage, kit::Point(2.5, 2.5), probe));
        EXPECT_FALSE(picture->hitsContent(toStage, kit::Point(3.5, 0.5), probe));
        // (3,2) minus the (1,1) offset is (2,1).
        EXPECT_EQ(picture->globalToLocal(kit::Point(3, 2)), kit::Point(2, 1));

        // A turned container: its contents are shown upright, clipped by its scroll rectangle.
        auto holder = std::make_shared<kit::Sprite>();
        holder->addChild(std::make_shared<kit::Bitmap>(kittest::bitmapFromRows({{R, G, B}})));
        holder->scrollRect = kit::Rectangle(1, 0, 2, 1);
        holder->rotation = rotation;
        kit::BitmapData clipped(3, 1, true, K);
        kit::Compositor::composeFrame(*holder, clipped);
        // Scroll rectangle x 1, width 2 shows G B at the holder's origin, unturned.
        EXPECT_PIXELS_EQ(clipped, *kittest::bitmapFromRows({{G, B, K}}));
    }
}

TEST(DisplayObjectTest, ThePointerIsReadInTheObjectsOwnSpace) {
    // A headless application and Lib::create give a 100 x 100 stage whose current root accepts the
    // sprite; pointer input takes effect only after step.
    auto app = kit::Application::startHeadless();
    kit::Lib::create([] {}, 100, 100, 60.0, 0, 0, "Test");
    auto sprite = std::make_shared<kit::Sprite>();
    sprite->x = 10;
    sprite->scaleX = 2;
    sprite->scaleY = 2;
    // Off the stage, mouseX reads 0.
    EXPECT_EQ(sprite->mouseX(), 0);
    kit::Lib::current()->addChild(sprite);
    EXPECT_FALSE(kit::Lib::stage()->mouseInside());
    app->headless()->mouseMove(50, 30);
    app->step();
    EXPECT_TRUE(kit::Lib::stage()->mouseInside());
    // (50 - 10) / 2 = 20 and 30 / 2 = 15.
    EXPECT_DOUBLE_EQ(sprite->mouseX(), 20);
    EXPECT_DOUBLE_EQ(sprite->mouseY(), 15);
    app->headless()->mouseLeave();
    app->step();
    EXPECT_FALSE(kit::Lib::stage()->mouseInside());
}

} // namespace
