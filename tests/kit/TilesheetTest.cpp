#include "kit/Tilesheet.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/Raster.hpp"
#include "kit/Sprite.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using kit::BitmapData;
using kit::Point;
using kit::Rectangle;
using kit::Sprite;
using kit::Tilesheet;
using kittest::bitmapFromRows;

namespace {

constexpr std::uint32_t R = 0xFFFF0000;
constexpr std::uint32_t G = 0xFF00FF00;
constexpr std::uint32_t K = 0xFF000000; // background
constexpr int FLAGS = Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_ALPHA;

// A sheet whose tile 0 is the 2 x 1 strip R G with its centre on the left edge's middle.
struct StripFixture {
    std::shared_ptr<BitmapData> image = bitmapFromRows({{R, G, 0xFF0000FF}});
    Tilesheet sheet{image};
    Sprite canvas;

    StripFixture() {
        Point centre(0, 0.5);
        sheet.addTileRect(Rectangle(0, 0, 2, 1), &centre);
    }

    std::shared_ptr<BitmapData> draw(const std::vector<double>& data, int flags = FLAGS, int count = -1) {
        canvas.graphics()->clear();
        sheet.drawTiles(*canvas.graphics(), data, false, flags, count);
        auto target = std::make_shared<BitmapData>(3, 3, true, K);
        kit::Compositor::composeFrame(canvas, *target);
        return target;
    }
};

} // namespace

TEST(TilesheetTest, TilesAreNumberedInCallOrder) {
    Tilesheet sheet(std::make_shared<BitmapData>(8, 8));
    Point centre(1, 2);
    EXPECT_EQ(sheet.addTileRect(Rectangle(0, 0, 4, 4)), 0);
    EXPECT_EQ(sheet.addTileRect(Rectangle(4, 0, 4, 4), &centre), 1);
    EXPECT_EQ(sheet.addTileRect(Rectangle(0, 0, 4, 4)), 2) << "the kit never merges equal rectangles";
    EXPECT_EQ(sheet.getTileCenter(1), centre);
    EXPECT_EQ(sheet.getTileRect(1), Rectangle(4, 0, 4, 4));
    EXPECT_EQ(sheet.getTileUVs(1), Rectangle(0.5, 0, 1, 0.5));
    EXPECT_EQ(sheet.getTileRect(7), Rectangle());
}

TEST(TilesheetTest, TwoByTwoMatrixPlacesTexelsAroundTheCentre) {
    StripFixture f;
    const double s = std::sin(-std::numbers::pi / 2);
    const double k = std::cos(-std::numbers::pi / 2); // not exactly 0
    struct Case {
        const char* name;
        std::vector<double> record;
        std::shared_ptr<BitmapData> expected;
    };
    const Case cases[] = {
        {"identity", {1, 1.5, 0, 1, 0, 0, 1, 1}, bitmapFromRows({{K, K, K}, {K, R, G}, {K, K, K}})},
        {"mirrored", {2, 1.5, 0, -1, 0, 0, 1, 1}, bitmapFromRows({{K, K, K}, {G, R, K}, {K, K, K}})},
        // A sprite turned 90 degrees writes a = cos, -b = 1, c = -1, d = cos: it turns clockwise,
        // so the texel right of the centre lands below it.
        {"quarter turn clockwise",
         {1.5, 0, 0, k, -s, s, k, 1},
         bitmapFromRows({{K, R, K}, {K, G, K}, {K, K, K}})},
        {"scaled", {0, 0.5, 0, 1.5, 0, 0, 1, 1}, bitmapFromRows({{R, G, G}, {K, K, K}, {K, K, K}})},
        {"singular draws nothing",
         {1, 1, 0, 0, 0, 0, 0, 1},
         bitmapFromRows({{K, K, K}, {K, K, K}, {K, K, K}})},
        {"unknown id draws nothing",
         {1, 1, 5, 1, 0, 0, 1, 1},
         bitmapFromRows({{K, K, K}, {K, K, K}, {K, K, K}})},
        {"negative id draws nothing",
         {1, 1, -1, 1, 0, 0, 1, 1},
         bitmapFromRows({{K, K, K}, {K, K, K}, {K, K, K}})},
        {"later tiles cover earlier ones",
         {0, 0.5, 0, 1, 0, 0, 1, 1, 1, 0.5, 0, 1, 0, 0, 1, 1},
         bitmapFromRows({{R, R, G}, {K, K, K}, {K, K, K}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PIXELS_EQ(*f.draw(c.record), *c.expected);
    }
}

TEST(TilesheetTest, OnlyCountFloatsAreRead) {
    StripFixture f;
    std::vector<double> two = {0, 0.5, 0, 1, 0, 0, 1, 1, 0, 2.5, 0, 1, 0, 0, 1, 1};
    EXPECT_PIXELS_EQ(*f.draw(two, FLAGS, 8), *bitmapFromRows({{R, G, K}, {K, K, K}, {K, K, K}}));
    EXPECT_PIXELS_EQ(*f.draw(two, FLAGS, 12), *bitmapFromRows({{R, G, K}, {K, K, K}, {K, K, K}}))
        << "a partial record is not drawn";
}

TEST(TilesheetTest, ColourAlphaAndBlendFlags) {
    StripFixture f;
    const int rgb = FLAGS | Tilesheet::TILE_RGB;
    struct Case {
        const char* name;
        std::vector<double> record;
        int flags;
        std::uint32_t expectedLeft;
    };
    const Case cases[] = {
        {"half alpha over black", {0, 0.5, 0, 1, 0, 0, 1, 0.5}, FLAGS, 0xFF800000},
        {"tinted", {0, 0.5, 0, 1, 0, 0, 1, 0.5, 0, 0, 1}, rgb, 0xFF800000},
        {"add", {0, 0.5, 0, 1, 0, 0, 1, 1}, FLAGS | Tilesheet::TILE_BLEND_ADD, 0xFFFF0000},
        {"multiply", {0, 0.5, 0, 1, 0, 0, 1, 1}, FLAGS | Tilesheet::TILE_BLEND_MULTIPLY, 0xFF000000},
        {"screen", {0, 0.5, 0, 1, 0, 0, 1, 1}, FLAGS | Tilesheet::TILE_BLEND_SCREEN, 0xFFFF0000},
        {"zero alpha", {0, 0.5, 0, 1, 0, 0, 1, 0}, FLAGS, K},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.draw(c.record, c.flags)->getPixel32(0, 0), c.expectedLeft);
    }
    // Tint on a grey background: multiply blends against what is there.
    auto grey = std::make_shared<BitmapData>(1, 1, true, 0xFF808080);
    f.canvas.graphics()->clear();
    f.sheet.drawTiles(*f.canvas.graphics(), {0, 0.5, 0, 1, 0, 0, 1, 1}, false,
                      FLAGS | Tilesheet::TILE_BLEND_MULTIPLY);
    kit::Compositor::composeFrame(f.canvas, *grey);
    EXPECT_EQ(grey->getPixel32(0, 0), 0xFF800000u);
}

TEST(TilesheetTest, TexelsOutsideTheBitmapAreTransparent) {
    auto image = bitmapFromRows({{R}});
    Tilesheet sheet(image);
    sheet.addTileRect(Rectangle(0, 0, 3, 1));
    Sprite canvas;
    sheet.drawTiles(*canvas.graphics(), {0, 0, 0, 1, 0, 0, 1, 1}, false, FLAGS);
    BitmapData target(3, 1, true, K);
    kit::Compositor::composeFrame(canvas, target);
    EXPECT_PIXELS_EQ(target, *bitmapFromRows({{R, K, K}}));
}

TEST(TilesheetTest, TurnedScaledAndTintedTilesLandWhereTheirMatrixSays) {
    // Two tiles of an image with every kind of texel, centres inside them, drawn in one batch
    // turned by many angles, scaled, mirrored, faded and tinted, at positions off the pixel grid.
    auto image = std::make_shared<BitmapData>(20, 12, true, 0);
    std::mt19937 rng(21);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 20; ++x) {
            std::uint32_t pick = rng() % 3;
            std::uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : rng() & 0xFF;
            image->setPixel32(x, y, (alpha << 24) | (rng() & 0xFFFFFF));
        }
    }
    Tilesheet sheet(image);
    const Point centres[] = {Point(4.5, 6), Point(1, 2.5)};
    sheet.addTileRect(Rectangle(0, 0, 9, 12), &centres[0]);
    sheet.addTileRect(Rectangle(9, 1, 11, 10), &centres[1]);
    const int flags = Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_RGB | Tilesheet::TILE_ALPHA;
    std::vector<double> data;
    for (int k = 0; k < 24; ++k) {
        double angle = k * std::numbers::pi / 12 + 0.01 * (k % 3);
        double scale = 0.6 + 0.15 * (k % 5);
        double mirror = k % 4 == 3 ? -1 : 1;
        double c = std::cos(angle) * scale;
        double s = std::sin(angle) * scale;
        double tint = k % 2 == 0 ? 1 : 0.5;
        data.insert(data.end(), {3.3 + 7.1 * (k % 6), 4.6 + 8.7 * (k / 6), double(k % 2), mirror * c,
                                 mirror * s, -s, c, 1, tint, 1, k % 3 == 0 ? 0.6 : 1});
    }
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "nearest");
        Sprite canvas;
        sheet.drawTiles(*canvas.graphics(), data, smooth, flags);
        BitmapData actual(48, 40, true, K);
        kit::Compositor::composeFrame(canvas, actual);

        BitmapData expected(48, 40, true, K);
        for (std::size_t at = 0; at < data.size(); at += 11) {
            const double* r = data.data() + at;
            const int id = static_cast<int>(r[2]);
            const Rectangle rect = sheet.getTileRect(id);
            const double ox = rect.x + centres[id].x;
            const double oy = rect.y + centres[id].y;
            const kit::Matrix m(r[3], r[4], r[5], r[6], r[0] - r[3] * ox - r[5] * oy,
                                r[1] - r[4] * ox - r[6] * oy);
            const auto mod = kit::Blit::Modulation::fromMultipliers(r[7], r[8], r[9], r[10]);
            kit::Raster::drawImageReference(expected, kit::Raster::IntRect{0, 0, 48, 40}, *image,
                                            kit::Raster::IntRect::fromRectangle(rect), m,
                                            kit::BlendMode::NORMAL, mod, smooth);
        }
        EXPECT_PIXELS_EQ(actual, expected);
        EXPECT_FALSE(kittest::pixelsEqual(actual, BitmapData(48, 40, true, K))) << "the batch drew nothing";
    }
}
