/*
 * Checks that a Tilesheet numbers the rectangles it is given, and that it turns a batch of flat
 * double records into drawing on a Sprite's graphics. The Compositor then renders that drawing
 * into a BitmapData, which is compared texel by texel. Each record holds a position, a tile id and
 * a 2 x 2 matrix a b c d applied about the tile's centre. Then come red, green and blue
 * multipliers when TILE_RGB is set, and an alpha when TILE_ALPHA is set. Small hand-built cases
 * pin down placement, ids, counts and blends. The larger tests rebuild every record as a full
 * image-space matrix, draw it with Raster::drawImageReference, and require the batch to match
 * pixel for pixel.
 */
#include "kit/Tilesheet.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/Raster.hpp"
#include "kit/Sprite.hpp"
#include "support/IsaLevels.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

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
// Under these flags every record is eight doubles: x, y, id, a, b, c, d, alpha. Adding TILE_RGB
// puts three colour multipliers before the alpha, making eleven.
constexpr int FLAGS = Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_ALPHA;

// Fills the image with every kind of texel: clear, opaque and partly transparent, of any colour.
void fillWithNoise(BitmapData& image, std::uint32_t seed) {
    // A fixed seed makes every run build the same image, so a failure can be replayed.
    std::mt19937 rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pick in three each gives alpha 0, alpha 255 or a random alpha. The colour bits
            // are random in every case, so clear texels still carry colour that a wrong blend
            // would reveal.
            std::uint32_t pick = rng() % 3;
            std::uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : rng() & 0xFF;
            image.setPixel32(x, y, (alpha << 24) | (rng() & 0xFFFFFF));
        }
    }
}

// A sheet whose tile 0 is the 2 x 1 strip R G with its centre on the left edge's middle.
struct StripFixture {
    // The third texel lies outside tile 0, so a read past the tile's right edge would show
    // 0xFF0000FF in the result.
    std::shared_ptr<BitmapData> image = bitmapFromRows({{R, G, 0xFF0000FF}});
    Tilesheet sheet{image};
    Sprite canvas;

    StripFixture() {
        // The centre is in tile coordinates, so a record's x, y places the middle of the tile's
        // left edge: a record at (1, 1.5) lays R over [1, 2) x [1, 2).
        Point centre(0, 0.5);
        sheet.addTileRect(Rectangle(0, 0, 2, 1), &centre);
    }

    // Clears the graphics so each call shows only this batch, and renders into a fresh 3 x 3 K
    // target. With the default count of -1 the tests expect every record in the vector to be
    // drawn.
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
    // Ids follow call order from 0, and an equal rectangle still gets a new id.
    EXPECT_EQ(sheet.addTileRect(Rectangle(0, 0, 4, 4)), 0);
    EXPECT_EQ(sheet.addTileRect(Rectangle(4, 0, 4, 4), &centre), 1);
    EXPECT_EQ(sheet.addTileRect(Rectangle(0, 0, 4, 4)), 2) << "the kit never merges equal rectangles";
    EXPECT_EQ(sheet.getTileCenter(1), centre);
    EXPECT_EQ(sheet.getTileRect(1), Rectangle(4, 0, 4, 4));
    // The UVs hold left, top, right and bottom as fractions of the 8 x 8 bitmap: 4/8, 0/8, 8/8 and
    // 4/8, not a width and height.
    EXPECT_EQ(sheet.getTileUVs(1), Rectangle(0.5, 0, 1, 0.5));
    // An id that was never added reads as an empty Rectangle rather than failing.
    EXPECT_EQ(sheet.getTileRect(7), Rectangle());
}

TEST(TilesheetTest, TwoByTwoMatrixPlacesTexelsAroundTheCentre) {
    StripFixture f;
    const double s = std::sin(-std::numbers::pi / 2);
    // With s = -1 and k a tiny non-zero value, the quarter turn is not exact, yet nearest sampling
    // must still put each texel in a single pixel.
    const double k = std::cos(-std::numbers::pi / 2); // not exactly 0
    struct Case {
        const char* name;
        std::vector<double> record;
        std::shared_ptr<BitmapData> expected;
    };
    // Traces: "identity" puts the centre at (1, 1.5), so R fills pixel (1, 1) and G fills (2, 1).
    // "mirrored" with a = -1 and x = 2 sends R to pixel 1 and G to pixel 0. In "scaled", a = 1.5
    // stretches R over [0, 1.5) and G over [1.5, 3); the pixel centre 1.5 maps back to u = 1, so
    // pixel 1 takes G. The last case draws R G at pixels 0 and 1, then R G at 1 and 2, and the
    // second R wins pixel 1.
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
        // Each case is checked with EXPECT, so one failure still lets the later cases report.
        EXPECT_PIXELS_EQ(*f.draw(c.record), *c.expected);
    }
}

TEST(TilesheetTest, OnlyCountFloatsAreRead) {
    StripFixture f;
    // The second record sits at y = 2.5 and would fill row 2 if it were read.
    std::vector<double> two = {0, 0.5, 0, 1, 0, 0, 1, 1, 0, 2.5, 0, 1, 0, 0, 1, 1};
    EXPECT_PIXELS_EQ(*f.draw(two, FLAGS, 8), *bitmapFromRows({{R, G, K}, {K, K, K}, {K, K, K}}));
    // A count of 12 floats covers one and a half records, and only the whole first one may be
    // drawn.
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
    // Half alpha takes R's top colour byte from 0xFF over K's 0x00 to 0x80, giving 0xFF800000.
    // "tinted" reads r 0.5, g 0, b 0, alpha 1 and reaches the same pixel through colour. Multiply
    // over K gives K, while add and screen over K leave R unchanged.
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
    // Multiply scales the grey 0x80 by 0xFF/0xFF in the channel where R is 0xFF, and by 0 in the
    // other two, giving 0xFF800000. This also shows that composeFrame blends onto the pixels
    // already in the target.
    EXPECT_EQ(grey->getPixel32(0, 0), 0xFF800000u);
}

TEST(TilesheetTest, TexelsOutsideTheBitmapAreTransparent) {
    auto image = bitmapFromRows({{R}});
    Tilesheet sheet(image);
    // The rectangle is three texels wide over a one-texel bitmap; the two texels past the edge
    // must leave the K background.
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
    fillWithNoise(*image, 21);
    Tilesheet sheet(image);
    const Point centres[] = {Point(4.5, 6), Point(1, 2.5)};
    sheet.addTileRect(Rectangle(0, 0, 9, 12), &centres[0]);
    sheet.addTileRect(Rectangle(9, 1, 11, 10), &centres[1]);
    const int flags = Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_RGB | Tilesheet::TILE_ALPHA;
    std::vector<double> data;
    // Records lie on a 6 x 4 grid spaced 7.1 by 8.7. For example, k = 23 sits at (38.8, 30.7),
    // still inside the 48 x 40 target.
    for (int k = 0; k < 24; ++k) {
        // Steps of 15 degrees plus 0, 0.01 or 0.02 radians, so only some turns are exact
        // multiples.
        double angle = k * std::numbers::pi / 12 + 0.01 * (k % 3);
        double scale = 0.6 + 0.15 * (k % 5);
        // Every fourth record negates a and b, mirroring the tile.
        double mirror = k % 4 == 3 ? -1 : 1;
        double c = std::cos(angle) * scale;
        double s = std::sin(angle) * scale;
        // Odd k use tile 1 with a second colour multiplier of 0.5. The alpha is 0.6 when k is a
        // multiple of 3.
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
        // The reference walks the same records 11 doubles at a time. The matrix's translation is
        // chosen so that the centre in image space, (rect.x + centre.x, rect.y + centre.y), lands
        // on the record's x, y. For tile 1 that centre is (10, 3.5), so tx = x - 10a - 3.5c.
        for (std::size_t at = 0; at < data.size(); at += 11) {
            const double* r = data.data() + at;
            const int id = static_cast<int>(r[2]);
            const Rectangle rect = sheet.getTileRect(id);
            const double ox = rect.x + centres[id].x;
            const double oy = rect.y + centres[id].y;
            const kit::Matrix m(r[3], r[4], r[5], r[6], r[0] - r[3] * ox - r[5] * oy,
                                r[1] - r[4] * ox - r[6] * oy);
            // The last four doubles act as the red, green, blue and alpha multipliers.
            const auto mod = kit::Blit::Modulation::fromMultipliers(r[7], r[8], r[9], r[10]);
            kit::Raster::drawImageReference(expected, kit::Raster::IntRect{0, 0, 48, 40}, *image,
                                            kit::Raster::IntRect::fromRectangle(rect), m,
                                            kit::BlendMode::NORMAL, mod, smooth);
        }
        EXPECT_PIXELS_EQ(actual, expected);
        // Guards against a pass where both sides stayed empty and so compared equal.
        EXPECT_FALSE(kittest::pixelsEqual(actual, BitmapData(48, 40, true, K))) << "the batch drew nothing";
    }
}

namespace {

// A sheet whose tiles are measured from centres on and off the texel grid, one of them reaching
// past the bitmap's edge and one starting between texels.
struct NoiseSheet {
    std::shared_ptr<BitmapData> image = std::make_shared<BitmapData>(20, 12, true, 0);
    Tilesheet sheet{image};
    // Tile 2's rectangle (16, 6, 8, 8) ends at 24 x 14, past the 20 x 12 bitmap. Tile 3 starts at
    // (2.5, 3.5), between texels.
    std::vector<Point> centres = {Point(4.5, 6), Point(1, 2.5), Point(0, 0), Point(2.25, 1.75)};

    NoiseSheet() {
        fillWithNoise(*image, 33);
        sheet.addTileRect(Rectangle(0, 0, 9, 12), &centres[0]);
        sheet.addTileRect(Rectangle(9, 1, 11, 10), &centres[1]);
        sheet.addTileRect(Rectangle(16, 6, 8, 8), &centres[2]);
        sheet.addTileRect(Rectangle(2.5, 3.5, 5, 4), &centres[3]);
    }
};

// Records of every tile at positions on, between and half-way between pixels, across each edge
// of a 30 x 24 target and wholly outside it, faded and tinted; most unturned and unscaled, some
// mirrored, scaled or turned, some off by rounding noise, some with the negative zeros that
// sprites write.
std::vector<double> mixedRecords() {
    // (31, 25) and (-40, 5) lie wholly outside the 30 x 24 target and others straddle its edges.
    // The 1e-9 and 2e-7 offsets sit just off whole and half positions.
    const double positions[][2] = {{10, 8},   {10.3, 8.7},  {10.5, 8.5},   {-0.5, 12.5},   {11.4999, 6.5001},
                                   {-2.2, 9}, {28.6, 11.2}, {15.1, -1.3},  {13, 23.8},     {-3, -4.5},
                                   {31, 25},  {-40, 5},     {6 - 1e-9, 4}, {7.5, 3 + 2e-7}};
    // Rows 0 and 1 are identities, row 1 with negative zeros. Then come three mirrors, two
    // near-identities off by 1e-12, a scale of 2, and a turn without scaling.
    const double linear[][4] = {{1, 0, 0, 1},     {1, -0.0, -0.0, 1}, {-1, 0, 0, 1},
                                {1, 0, 0, -1},    {-1, 0, 0, -1},     {1 + 1e-12, 0, 0, 1},
                                {1, 1e-12, 0, 1}, {2, 0, 0, 1},       {0.6, 0.8, -0.8, 0.6}};
    const double colours[][4] = {{1, 1, 1, 1}, {1, 1, 1, 0.5}, {0.3, 0.8, 1, 1}, {1, 0.5, 0.25, 0.7}};
    std::vector<double> data;
    int k = 0;
    for (const auto& p : positions) {
        // 14 positions times 4 ids gives 56 records, with k running 0 to 55.
        for (int id = 0; id < 4; ++id, ++k) {
            // Unturned, unscaled records twice as often as the rest.
            const auto& l = linear[k % 2 == 0 ? k / 2 % 2 : k / 2 % 9];
            // Only k with k % 3 == 1 take a non-white colour: k = 4 picks colours[1], half alpha.
            const auto& c = colours[k % 3 == 1 ? k / 3 % 4 : 0];
            data.insert(data.end(), {p[0], p[1], double(id), l[0], l[1], l[2], l[3], c[0], c[1], c[2], c[3]});
        }
    }
    return data;
}

} // namespace

// Most sprites are unturned and unscaled under a camera that only moves them: their tiles take a
// shorter path to the blit, which must draw what the general path draws, tile by tile, for every
// blend, parent, colour, clip and instruction set.
TEST(TilesheetTest, UnturnedTilesDrawWhatTheirMatrixSays) {
    NoiseSheet f;
    const std::vector<double> data = mixedRecords();
    const int flags = Tilesheet::TILE_TRANS_2x2 | Tilesheet::TILE_RGB | Tilesheet::TILE_ALPHA;
    struct Parent {
        const char* name;
        kit::Matrix matrix;
    };
    const Parent parents[] = {
        {"identity", kit::Matrix()},
        {"moved", kit::Matrix(1, 0, 0, 1, 3, -2)},
        {"moved off the grid", kit::Matrix(1, 0, 0, 1, 0.25, -0.75)},
        {"moved by halves", kit::Matrix(1, 0, 0, 1, -1.5, 0.5)},
        {"scaled", kit::Matrix(2, 0, 0, 2, -8, -4)},
        {"mirrored", kit::Matrix(-1, 0, 0, 1, 30, 0)},
        {"quarter turn", kit::Matrix(0, 1, -1, 0, 27, 1)},
    };
    // The blend comes from the batch's flag, or else from the parent.
    struct Look {
        const char* name;
        int blendFlag;
        kit::BlendMode parentMode;
        kit::BlendMode drawn;
        kit::ColorTransform colour;
    };
    using kit::BlendMode;
    // Each Look gives the flag for the batch, the parent's mode and the mode the reference must
    // draw with. A LAYER parent is expected to leave tiles drawn NORMAL.
    const Look looks[] = {
        {"normal", 0, BlendMode::NORMAL, BlendMode::NORMAL, kit::ColorTransform()},
        {"add", Tilesheet::TILE_BLEND_ADD, BlendMode::NORMAL, BlendMode::ADD, kit::ColorTransform()},
        {"multiply", Tilesheet::TILE_BLEND_MULTIPLY, BlendMode::NORMAL, BlendMode::MULTIPLY,
         kit::ColorTransform()},
        {"screen", Tilesheet::TILE_BLEND_SCREEN, BlendMode::SCREEN, BlendMode::SCREEN, kit::ColorTransform()},
        {"parent adds", 0, BlendMode::ADD, BlendMode::ADD, kit::ColorTransform()},
        {"parent's layer is normal", 0, BlendMode::LAYER, BlendMode::NORMAL, kit::ColorTransform()},
        {"parent faded and tinted", 0, BlendMode::NORMAL, BlendMode::NORMAL,
         kit::ColorTransform(0.5, 1, 0.8, 0.6)},
        // An alpha offset makes transparent texels visible, so none may be skipped unseen.
        {"parent offsets", 0, BlendMode::NORMAL, BlendMode::NORMAL,
         kit::ColorTransform(1, 1, 1, 1, -30, 12, 0, 40)},
    };
    // IntRect holds x0, y0, x1, y1 with exclusive ends, so inner becomes the Rectangle (4, 3, 21,
    // 17) below.
    const kit::Raster::IntRect whole{0, 0, 30, 24};
    const kit::Raster::IntRect inner{4, 3, 25, 20};
    auto background = std::make_shared<BitmapData>(30, 24, true, K);
    std::mt19937 rng(34);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 30; ++x) {
            // About one pixel in six gets a random alpha and the rest are opaque, so every blend
            // is also checked over partly transparent targets.
            background->setPixel32(x, y, (rng() % 6 == 0 ? (rng() & 0xFF) << 24 : K) | (rng() & 0xFFFFFF));
        }
    }
    for (kit::Blit::Isa level : kittest::isaLevels()) {
        // The limit object lives until the end of each iteration, so it spans both the batch draw
        // and the reference draws.
        kittest::IsaLimit limit(level);
        for (const Parent& parent : parents) {
            for (const Look& look : looks) {
                for (bool smooth : {false, true}) {
                    for (const auto& clip : {whole, inner}) {
                        SCOPED_TRACE(std::string(parent.name) + ", " + look.name +
                                     (smooth ? ", smooth" : "") + (clip.x0 == 0 ? "" : ", clipped") + ", " +
                                     kittest::isaName(level));
                        Sprite canvas;
                        f.sheet.drawTiles(*canvas.graphics(), data, smooth, flags | look.blendFlag);
                        // Both sides start from a clone, so every combination blends over the same
                        // background.
                        auto actual = background->clone();
                        const Rectangle clipRect(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
                        kit::Compositor::draw(canvas, *actual, &parent.matrix, &look.colour, look.parentMode,
                                              &clipRect);

                        auto expected = background->clone();
                        for (std::size_t at = 0; at < data.size(); at += 11) {
                            const double* r = data.data() + at;
                            const int id = static_cast<int>(r[2]);
                            const Rectangle rect = f.sheet.getTileRect(id);
                            const double ox = rect.x + f.centres[std::size_t(id)].x;
                            const double oy = rect.y + f.centres[std::size_t(id)].y;
                            kit::Matrix m(r[3], r[4], r[5], r[6], r[0] - r[3] * ox - r[5] * oy,
                                          r[1] - r[4] * ox - r[6] * oy);
                            // The parent is concatenated after the tile matrix, so it applies
                            // last: tile, then image placement, then parent.
                            m.concat(parent.matrix);
                            kit::ColorTransform colour = look.colour;
                            // The reference adds the record's multipliers to the look's transform
                            // only when one of them differs from 1.
                            if (r[7] != 1 || r[8] != 1 || r[9] != 1 || r[10] != 1) {
                                colour.concat(kit::ColorTransform(r[7], r[8], r[9], r[10]));
                            }
                            kit::Raster::drawImageReference(
                                *expected, clip, *f.image,
                                kit::Raster::IntRect{int(std::floor(rect.x)), int(std::floor(rect.y)),
                                                     int(std::floor(rect.right())),
                                                     int(std::floor(rect.bottom()))},
                                m, look.drawn, kit::Blit::Modulation::from(colour), smooth);
                        }
                        // ASSERT ends the test at the first mismatch instead of flooding the log
                        // with every later combination.
                        ASSERT_PIXELS_EQ(*actual, *expected);
                        EXPECT_FALSE(kittest::pixelsEqual(*actual, *background)) << "the batch drew nothing";
                    }
                }
            }
        }
    }
}
