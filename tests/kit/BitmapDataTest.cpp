/*
 * Checks BitmapData pixel operations on small hand-built bitmaps, comparing whole images with
 * EXPECT_PIXELS_EQ. It covers construction limits, reads and writes outside the bounds, clipping
 * in fillRect and copyPixels, drawing through matrices with and without smoothing, colour
 * transforms, channel copies, clone and dispose, and flood fill. Most cases start from quad, a 2×2
 * image of four different colours, so any flip, turn or shift shows up as a distinct layout.
 * Colours are 32-bit values with alpha in the top byte.
 */
#include "kit/BitmapData.hpp"

#include "kit/Error.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using kit::BitmapData;
using kit::BlendMode;
using kit::Matrix;
using kit::Point;
using kit::Rectangle;
using kittest::bitmapFromRows;

namespace {

constexpr std::uint32_t A = 0xFFFF0000;
constexpr std::uint32_t B = 0xFF00FF00;
constexpr std::uint32_t C = 0xFF0000FF;
constexpr std::uint32_t D = 0x80FFFFFF;
constexpr std::uint32_t _ = 0x00000000;

// Rows are top to bottom, A B above C D. D alone is half transparent, which makes merged and
// unmerged copies differ.
std::shared_ptr<BitmapData> quad() {
    return bitmapFromRows({{A, B}, {C, D}});
}

// The rotation comes before the translation, so tx and ty move the turned image back into the 3×3
// target. Degrees are converted to radians first.
Matrix rotated(double degrees, double tx, double ty) {
    Matrix m;
    m.rotate(degrees * std::numbers::pi / 180);
    m.translate(tx, ty);
    return m;
}

Matrix scaled(double sx, double sy, double tx, double ty) {
    Matrix m;
    m.scale(sx, sy);
    m.translate(tx, ty);
    return m;
}

} // namespace

// A bitmap without transparency forces alpha to 0xFF. Negative sides and a side above MAX_SIDE
// throw, and so does a MAX_SIDE × MAX_SIDE bitmap, whose sides are each allowed.
TEST(BitmapDataTest, ConstructionFillsAndValidatesSizes) {
    BitmapData opaque(3, 2, false, 0x12345678);
    EXPECT_EQ(opaque.width(), 3);
    EXPECT_EQ(opaque.height(), 2);
    EXPECT_EQ(opaque.rect(), Rectangle(0, 0, 3, 2));
    EXPECT_EQ(opaque.getPixel32(2, 1), 0xFF345678u) << "a bitmap without transparency stays opaque";
    BitmapData clear(1, 1, true, 0x12345678);
    EXPECT_EQ(clear.getPixel32(0, 0), 0x12345678u);

    EXPECT_THROW(BitmapData(-1, 4), kit::Error);
    EXPECT_THROW(BitmapData(4, -1), kit::Error);
    EXPECT_THROW(BitmapData(BitmapData::MAX_SIDE + 1, 1), kit::Error);
    EXPECT_THROW(BitmapData(BitmapData::MAX_SIDE, BitmapData::MAX_SIDE), kit::Error);
}

// Writes outside the bounds are ignored and reads there give 0. The final comparison shows that
// none of them touched a real pixel.
TEST(BitmapDataTest, PixelAccessOutsideTheBitmapIsHarmless) {
    BitmapData bmp(2, 2, true, 0);
    bmp.setPixel32(1, 1, 0x01020304);
    EXPECT_EQ(bmp.getPixel32(1, 1), 0x01020304u) << "straight colours round-trip exactly";
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        bmp.setPixel32(x, y, 0xFFFFFFFF);
        EXPECT_EQ(bmp.getPixel32(x, y), 0u);
    }
    EXPECT_PIXELS_EQ(bmp, *bitmapFromRows({{_, _}, {_, 0x01020304}}));
}

// The rectangle spans x from -5 to 2 and y from 1 to 11. Clipped to the 3×3 bitmap it covers
// columns 0–1 of rows 1–2.
TEST(BitmapDataTest, FillRectClipsToTheBitmap) {
    BitmapData bmp(3, 3, true, 0);
    bmp.fillRect(Rectangle(-5, 1, 7, 10), 0x80FF0000);
    EXPECT_PIXELS_EQ(bmp,
                     *bitmapFromRows({{_, _, _}, {0x80FF0000, 0x80FF0000, _}, {0x80FF0000, 0x80FF0000, _}}));
}

TEST(BitmapDataTest, CopyPixelsReplacesOrMergesAndClips) {
    struct Case {
        const char* name;
        Rectangle sourceRect;
        Point dest;
        bool merge;
        std::shared_ptr<BitmapData> expected;
    };
    // Z is opaque, so only the merged case composites D. Half-white over black gives mid grey.
    const std::uint32_t Z = 0xFF000000;  // the opaque black background
    const std::uint32_t DZ = 0xFF808080; // D merged over black
    // Source and destination are clipped together. With destination (-1,-1), only source pixel
    // (1,1) lands, at (0,0). A source rectangle starting at row -1 pushes source row 0 down to
    // destination row 1. At x = 2 only source column 0 fits.
    Case cases[] = {
        {"whole copy", Rectangle(0, 0, 2, 2), Point(1, 1), false,
         bitmapFromRows({{Z, Z, Z}, {Z, A, B}, {Z, C, D}})},
        {"merged", Rectangle(0, 0, 2, 2), Point(1, 1), true,
         bitmapFromRows({{Z, Z, Z}, {Z, A, B}, {Z, C, DZ}})},
        {"negative destination", Rectangle(0, 0, 2, 2), Point(-1, -1), false,
         bitmapFromRows({{D, Z, Z}, {Z, Z, Z}, {Z, Z, Z}})},
        {"source rectangle beyond the source", Rectangle(1, -1, 5, 5), Point(0, 0), false,
         bitmapFromRows({{Z, Z, Z}, {B, Z, Z}, {D, Z, Z}})},
        {"past the right edge", Rectangle(0, 0, 2, 2), Point(2, 0), false,
         bitmapFromRows({{Z, Z, A}, {Z, Z, C}, {Z, Z, Z}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData target(3, 3, true, Z);
        target.copyPixels(*quad(), c.sourceRect, c.dest, c.merge);
        EXPECT_PIXELS_EQ(target, *c.expected);
    }
}

// Copying A B C one pixel to the right inside the same bitmap gives A A B C. The source row is
// therefore read before any of its pixels is overwritten.
TEST(BitmapDataTest, CopyPixelsWithinOneBitmapReadsBeforeWriting) {
    auto bmp = bitmapFromRows({{A, B, C, D}});
    bmp->copyPixels(*bmp, Rectangle(0, 0, 3, 1), Point(1, 0));
    EXPECT_PIXELS_EQ(*bmp, *bitmapFromRows({{A, A, B, C}}));
}

// Each target pixel centre is mapped back through the matrix to pick a source texel. At 1.5× size,
// the centres 0.5, 1.5 and 2.5 map to 0.33, 1.0 and 1.67, so they pick texels 0, 1 and 1, which
// gives A B B. A singular matrix has no inverse and leaves the target untouched.
TEST(BitmapDataTest, DrawMapsPixelCentresThroughTheMatrix) {
    struct Case {
        const char* name;
        Matrix matrix;
        std::shared_ptr<BitmapData> expected;
    };
    Case cases[] = {
        {"identity", Matrix(), bitmapFromRows({{A, B, _}, {C, D, _}, {_, _, _}})},
        {"whole-pixel translation", scaled(1, 1, 1, 1), bitmapFromRows({{_, _, _}, {_, A, B}, {_, C, D}})},
        {"half-pixel translation takes the texel whose left edge a centre meets", scaled(1, 1, 0.5, 0.5),
         bitmapFromRows({{A, B, _}, {C, D, _}, {_, _, _}})},
        {"mirror left to right", scaled(-1, 1, 2, 0), bitmapFromRows({{B, A, _}, {D, C, _}, {_, _, _}})},
        {"mirror top to bottom", scaled(1, -1, 0, 2), bitmapFromRows({{C, D, _}, {A, B, _}, {_, _, _}})},
        {"quarter turn clockwise", rotated(90, 2, 0), bitmapFromRows({{C, A, _}, {D, B, _}, {_, _, _}})},
        {"quarter turn counter-clockwise", rotated(-90, 0, 2),
         bitmapFromRows({{B, D, _}, {A, C, _}, {_, _, _}})},
        {"half turn", rotated(180, 3, 3), bitmapFromRows({{_, _, _}, {_, D, C}, {_, B, A}})},
        {"one and a half size", scaled(1.5, 1.5, 0, 0), bitmapFromRows({{A, B, B}, {C, D, D}, {C, D, D}})},
        {"singular draws nothing", Matrix(0, 0, 0, 0, 1, 1),
         bitmapFromRows({{_, _, _}, {_, _, _}, {_, _, _}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitmapData target(3, 3, true, 0);
        target.draw(*quad(), &c.matrix);
        EXPECT_PIXELS_EQ(target, *c.expected);
    }
}

// Scaling 2 texels to 4 pixels maps the centres to 0.25, 0.75, 1.25 and 1.75. The outer two clamp
// to the end texels, and the inner two lie a quarter and three quarters of the way between them:
// 0.25 × 255 ≈ 0x40 and 0.75 × 255 ≈ 0xBF.
TEST(BitmapDataTest, SmoothingIsBilinearOnPremultipliedValues) {
    const Matrix twice = scaled(2, 1, 0, 0);
    BitmapData grey(4, 1, true, 0);
    grey.draw(*bitmapFromRows({{0xFF000000, 0xFFFFFFFF}}), &twice, nullptr, BlendMode::NORMAL, nullptr, true);
    EXPECT_PIXELS_EQ(grey, *bitmapFromRows({{0xFF000000, 0xFF404040, 0xFFBFBFBF, 0xFFFFFFFF}}));

    // Fading into a transparent texel keeps the colour instead of darkening it.
    BitmapData fade(4, 1, true, 0);
    fade.draw(*bitmapFromRows({{0xFFFF0000, 0x00000000}}), &twice, nullptr, BlendMode::NORMAL, nullptr, true);
    // The alpha falls to 0xBF and 0x40 while the red stays 0xFF. That only holds if the blending
    // is done on premultiplied values.
    EXPECT_EQ(fade.getPixel32(1, 0), 0xBFFF0000u);
    EXPECT_EQ(fade.getPixel32(2, 0), 0x40FF0000u);
}

TEST(BitmapDataTest, DrawAppliesColourTransformBlendAndClip) {
    BitmapData target(3, 1, false, 0xFF404040);
    kit::ColorTransform half(1, 1, 1, 0.5);
    Rectangle clip(1, 0, 5, 1);
    target.draw(*bitmapFromRows({{0xFF404040, 0xFF404040, 0xFFFFFFFF}}), nullptr, &half, BlendMode::ADD,
                &clip);
    // Pixel 0 is clipped away; half-strength add gives 0x40 + 0x40 / 2 = 0x60; white saturates half way.
    EXPECT_PIXELS_EQ(target, *bitmapFromRows({{0xFF404040, 0xFF606060, 0xFFA0A0A0}}));
}

TEST(BitmapDataTest, ColorTransformAndCopyChannel) {
    auto bmp = bitmapFromRows({{0xFF102030, 0xFF405060}});
    // The transform touches only pixel 1. Its channels become 0x40 × 0 = 0, 0x50 × 1 = 0x50 and
    // 0x60 × 2 = 0xC0, and its alpha becomes 0xFF × 0.5 ≈ 0x80.
    bmp->colorTransform(Rectangle(1, 0, 1, 1), kit::ColorTransform(0, 1, 2, 0.5));
    EXPECT_PIXELS_EQ(*bmp, *bitmapFromRows({{0xFF102030, 0x800050C0}}));

    auto mask = bitmapFromRows({{0x000000FF, 0x00000011}});
    // The mask's blue bytes, 0xFF and 0x11, become the alpha of the two pixels. Pixel 0 was
    // already opaque, so only pixel 1 changes.
    bmp->copyChannel(*mask, Rectangle(0, 0, 2, 1), Point(0, 0), BitmapData::BLUE, BitmapData::ALPHA);
    EXPECT_PIXELS_EQ(*bmp, *bitmapFromRows({{0xFF102030, 0x110050C0}}));
    bmp->copyChannel(*mask, Rectangle(0, 0, 2, 1), Point(0, 0), 3, BitmapData::ALPHA);
    EXPECT_EQ(bmp->getPixel32(1, 0), 0x110050C0u) << "a mixed channel value does nothing";

    BitmapData opaque(1, 1, false, 0xFF000000);
    // On a bitmap without transparency, copying into the alpha channel leaves the pixel opaque.
    opaque.copyChannel(*mask, Rectangle(0, 0, 1, 1), Point(0, 0), BitmapData::BLUE, BitmapData::ALPHA);
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF000000u);
}

TEST(BitmapDataTest, CloneIsIndependentAndDisposeLeavesAHarmlessEmptyBitmap) {
    auto bmp = quad();
    auto copy = bmp->clone();
    bmp->setPixel32(0, 0, 0);
    EXPECT_EQ(copy->getPixel32(0, 0), A);

    // other points at the same object as bmp, so the dispose is seen through it too. Calling
    // dispose a second time is allowed.
    auto other = bmp; // another holder
    bmp->dispose();
    bmp->dispose();
    EXPECT_EQ(other->width(), 0);
    EXPECT_EQ(other->getPixel32(0, 0), 0u);
    other->setPixel32(0, 0, 1);
    other->fillRect(Rectangle(0, 0, 5, 5), 1);
    other->copyPixels(*copy, copy->rect(), Point());
    other->draw(*copy);
    // A disposed bitmap works as an empty source and an empty target. Copying or drawing it into
    // copy leaves copy's pixels as they were.
    copy->draw(*other);
    copy->copyPixels(*other, Rectangle(0, 0, 5, 5), Point());
    EXPECT_EQ(other->clone()->width(), 0);
    EXPECT_EQ(copy->getPixel32(1, 1), D);
}

// The fill spreads only to pixels sharing an edge with exactly the seed colour.
TEST(BitmapDataTest, FloodFillReachesEveryJoinedPixelOfTheColourAndNoOther) {
    constexpr std::uint32_t O = 0xFF00FF00; // the region
    constexpr std::uint32_t W = 0xFFFFFFFF; // walls
    constexpr std::uint32_t F = 0x00000000; // the fill
    auto bitmap = bitmapFromRows(
        {{O, O, W, O, O}, {W, O, W, O, W}, {O, O, O, O, W}, {W, W, W, W, O}, {0xFE00FF00, O, W, O, O}});
    bitmap->floodFill(0, 0, F);
    // A U-turn through the walls is reached; a diagonal neighbour and a colour one bit apart are not.
    EXPECT_PIXELS_EQ(
        *bitmap,
        *bitmapFromRows(
            {{F, F, W, F, F}, {W, F, W, F, W}, {F, F, F, F, W}, {W, W, W, W, O}, {0xFE00FF00, O, W, O, O}}));
    // Seeds outside the bitmap change nothing. getPixel returns the colour without its alpha byte,
    // so the unreached region reads 0x00FF00.
    bitmap->floodFill(9, 0, 0xFF123456);
    bitmap->floodFill(-1, 0, 0xFF123456);
    EXPECT_EQ(bitmap->getPixel(4, 3), 0x00FF00u);
    // A large open area fills without deep recursion.
    BitmapData big(2000, 2000, true, O);
    // This fills 4,000,000 pixels, far more than a fill with one nested call per pixel could take
    // on the stack.
    big.floodFill(1000, 1000, F);
    EXPECT_EQ(big.getPixel32(0, 0), F);
    EXPECT_EQ(big.getPixel32(1999, 1999), F);
}
