/*
 * Checks Compositor::composeFrame, which renders a display tree into a BitmapData. It folds each
 * ancestor's position, scale, rotation, alpha, colour transform and scroll rectangle into what is
 * drawn. The frame helper renders onto an opaque black target, so any uncovered pixel reads as K.
 */
#include "kit/Compositor.hpp"

#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Sprite.hpp"
#include "kit/Tilesheet.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

using kit::Bitmap;
using kit::BitmapData;
using kit::Sprite;
using kittest::bitmapFromRows;

namespace {

constexpr std::uint32_t R = 0xFFFF0000;
constexpr std::uint32_t G = 0xFF00FF00;
constexpr std::uint32_t B = 0xFF0000FF;
constexpr std::uint32_t W = 0xFFFFFFFF;
constexpr std::uint32_t K = 0xFF000000;

// Default 4 x 4 target filled with K; tests compare whole frames or single pixels against it.
std::shared_ptr<BitmapData> frame(const kit::DisplayObject& root, int w = 4, int h = 4) {
    auto target = std::make_shared<BitmapData>(w, h, true, K);
    kit::Compositor::composeFrame(root, *target);
    return target;
}

} // namespace

TEST(CompositorTest, ParentTransformsFoldIntoEachTile) {
    // The camera arrangement: an outer sprite placed and scaled, an inner canvas shifted back by
    // half its size and clipped by a scroll rectangle, tiles drawn into the canvas.
    auto image = bitmapFromRows({{R, G}, {B, W}});
    kit::Tilesheet sheet(image);
    sheet.addTileRect(kit::Rectangle(0, 0, 2, 2));
    auto outer = std::make_shared<Sprite>();
    auto canvas = std::make_shared<Sprite>();
    outer->addChild(canvas);
    outer->x = 2;
    outer->y = 2;
    outer->scaleX = -1; // mirrored view
    canvas->x = -1;
    canvas->y = -1;
    canvas->scrollRect = kit::Rectangle(0, 0, 2, 2);
    // Worked trace: canvas pixel (0,0) maps through x = -1 and the mirror about outer x = 2 to
    // stage pixel (2,1), so R lands there and G at (1,1). The second tile sits at canvas (1,1),
    // where the 2 x 2 window keeps only its top-left R, at stage (1,2).
    sheet.drawTiles(*canvas->graphics(), {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 1}, false,
                    kit::Tilesheet::TILE_TRANS_2x2 | kit::Tilesheet::TILE_ALPHA);
    // Second tile is clipped to the canvas's 2 x 2 window; the view is mirrored about x = 2.
    EXPECT_PIXELS_EQ(*frame(*outer),
                     *bitmapFromRows({{K, K, K, K}, {K, G, R, K}, {K, R, B, K}, {K, K, K, K}}));
}

TEST(CompositorTest, VisibilityAlphaAndColourTransformCombine) {
    auto root = std::make_shared<Sprite>();
    auto child = std::make_shared<Bitmap>(bitmapFromRows({{W}}));
    root->addChild(child);
    root->alpha = 0.5;
    child->transform.colorTransform = kit::ColorTransform(1, 0, 0, 1);
    // Alpha 0.5 with a red-only colour transform over black gives half-intensity red, 0x80, at
    // full opacity.
    EXPECT_EQ(frame(*root)->getPixel32(0, 0), 0xFF800000u);
    child->visible = false;
    EXPECT_EQ(frame(*root)->getPixel32(0, 0), K);
}

TEST(CompositorTest, TurnedScrollRectClipsInsideTheTurn) {
    auto root = std::make_shared<Sprite>();
    auto holder = std::make_shared<Sprite>();
    root->addChild(holder);
    holder->addChild(std::make_shared<Bitmap>(bitmapFromRows({{R, G, B}, {W, W, W}})));
    holder->scrollRect = kit::Rectangle(1, 0, 2, 1); // shows G B
    // Rotating 90 degrees about the holder's origin and moving it to x = 2 turns the row G B into
    // the column at x = 1: G at (1,0), B at (1,1).
    holder->rotation = 90;
    holder->x = 2;
    EXPECT_PIXELS_EQ(*frame(*root, 2, 2), *bitmapFromRows({{K, G}, {K, B}}));
}

TEST(CompositorTest, BitmapDataDrawOfASpriteIgnoresItsOwnPlacement) {
    Sprite shape;
    shape.x = 100;
    shape.alpha = 0;
    shape.graphics()->beginFill(0x00FF00);
    shape.graphics()->drawRect(1, 0, 1, 1);
    BitmapData target(3, 1, true, 0);
    kit::Matrix shift(1, 0, 0, 1, 1, 0);
    // draw ignores the sprite's own x = 100 and alpha 0; only the given matrix applies, so the
    // rectangle at x = 1 lands at x = 2.
    target.draw(shape, &shift);
    EXPECT_PIXELS_EQ(target, *bitmapFromRows({{0, 0, G}}));
}
