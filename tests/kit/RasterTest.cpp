/*
 * Checks that Raster's fast drawing gives pixel-for-pixel the result of drawImageReference at each
 * instruction-set level kittest::isaLevels lists, with each level's loops run under a
 * kittest::IsaLimit. Seeded noise images and backgrounds make the inputs repeatable. Blend looks,
 * transforms, source rectangles and clips are crossed, and every draw goes onto a fresh clone of
 * the same background. Further tests cover TranslatedDraws' plain-copy path and when it refuses a
 * draw, long runs, exact mirrors and quarter turns, degenerate matrices, and slight upscales at
 * whole pixels.
 */
#include "kit/Raster.hpp"

#include "kit/BitmapData.hpp"
#include "kit/ColorTransform.hpp"
#include "support/IsaLevels.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using kit::BitmapData;
using kit::BlendMode;
using kit::Blit;
using kit::Matrix;
using kit::Raster;
using kittest::bitmapFromRows;

namespace {

// Every background is 41 x 33. The clips and the off-canvas placements are sized against these
// numbers.
constexpr int TARGET_W = 41;
constexpr int TARGET_H = 33;

// Texels of every kind: transparent, opaque and translucent, in no pattern.
std::shared_ptr<BitmapData> noiseImage(int w, int h, unsigned seed) {
    auto image = std::make_shared<BitmapData>(w, h, true, 0);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A pick of 0 gives a transparent texel and 1 an opaque one, while 2 or 3 give an
            // alpha in 1..254. So about a quarter of the texels are transparent, a quarter opaque
            // and half translucent.
            std::uint32_t pick = rng() % 4;
            std::uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : 1 + rng() % 254;
            image->setPixel32(x, y, (alpha << 24) | (rng() & 0xFFFFFF));
        }
    }
    return image;
}

// An opaque background, or one with translucent pixels scattered in, which the kernels hand to
// the scalar reference.
std::shared_ptr<BitmapData> background(bool translucent) {
    auto target = std::make_shared<BitmapData>(TARGET_W, TARGET_H, true, 0);
    std::mt19937 rng(99);
    for (int y = 0; y < TARGET_H; ++y) {
        for (int x = 0; x < TARGET_W; ++x) {
            // About one pixel in five gets a random alpha in 0..255. Since rng is drawn for that
            // choice only when translucent is true, the two backgrounds also differ in colour.
            std::uint32_t alpha = translucent && rng() % 5 == 0 ? rng() & 0xFF : 0xFF;
            target->setPixel32(x, y, (alpha << 24) | (rng() & 0xFFFFFF));
        }
    }
    return target;
}

// The transform of a tile: its centre (cx, cy) scaled, turned by `degrees` and placed at (x, y).
Matrix placed(double cx, double cy, double sx, double sy, double degrees, double x, double y) {
    // The centre is moved to the origin first, so it ends at (x, y) whatever the scale and turn.
    // For example, placed(6.5, 5.5, 1, 1, 0, 20.3, 16.7) puts (6.5, 5.5) at (20.3, 16.7).
    Matrix m(1, 0, 0, 1, -cx, -cy);
    m.scale(sx, sy);
    m.rotate(degrees * std::numbers::pi / 180);
    m.translate(x, y);
    return m;
}

// A blend mode paired with a colour modulation. The name is only used in failure messages.
struct Look {
    std::string name;
    BlendMode mode;
    Blit::Modulation mod;
};

std::vector<Look> looks() {
    return {
        {"plain", BlendMode::NORMAL, Blit::Modulation()},
        {"half alpha", BlendMode::NORMAL, Blit::Modulation::fromMultipliers(1, 1, 1, 0.5)},
        {"tinted", BlendMode::NORMAL, Blit::Modulation::fromMultipliers(0.3, 0.8, 1, 0.6)},
        // An alpha offset makes transparent texels visible, so none may be skipped unseen.
        {"offsets", BlendMode::NORMAL,
         Blit::Modulation::from(kit::ColorTransform(1, 1, 1, 1, -30, 12, 0, 40))},
        {"strong multiplier", BlendMode::NORMAL, Blit::Modulation::fromMultipliers(200, 1, 1, 1)},
        {"add", BlendMode::ADD, Blit::Modulation()},
        {"multiply tinted", BlendMode::MULTIPLY, Blit::Modulation::fromMultipliers(1, 0.5, 1, 1)},
        {"screen", BlendMode::SCREEN, Blit::Modulation()},
    };
}

struct Placement {
    std::string name;
    Matrix matrix;
};

// 48 steps of 7.5 degrees cover 0 to 352.5 at three sizes, giving 144 placements. With the 6
// near-axis turns and the 26 fixed cases, that makes 176.
std::vector<Placement> placements() {
    std::vector<Placement> out;
    // Every 7.5 degrees, so 90, 180 and 270 are among them, at three sizes, off the pixel grid.
    for (int k = 0; k < 48; ++k) {
        double degrees = 7.5 * k;
        out.push_back({"turn " + std::to_string(degrees), placed(6.5, 5.5, 1, 1, degrees, 20.3, 16.7)});
        out.push_back(
            {"small turn " + std::to_string(degrees), placed(6.5, 5.5, 0.7, 0.7, degrees, 9.9, 23.2)});
        out.push_back({"large turn " + std::to_string(degrees), placed(6.5, 5.5, 2.3, 2.3, degrees, 21, 15)});
    }
    // Turns that are barely off the axes, where the span ends are the hardest to get right.
    for (double degrees : {0.01, 44.99, 89.99, 90.01, 179.999, 269.9}) {
        out.push_back({"near axis " + std::to_string(degrees), placed(6, 5, 1.5, 1.5, degrees, 19.5, 16.5)});
    }
    // The sin-and-cos quarter turn differs from the exact Matrix(0, 1, -1, 0, ...) by
    // floating-point noise, since cos of pi / 2 is not exactly 0 in doubles.
    const std::vector<Placement> fixed = {
        {"identity", Matrix()},
        {"whole translation", Matrix(1, 0, 0, 1, 5, 7)},
        {"sub-pixel translation", Matrix(1, 0, 0, 1, 5.37, 7.81)},
        {"half-pixel translation", Matrix(1, 0, 0, 1, 5.5, 7.5)},
        {"mirror left to right", Matrix(-1, 0, 0, 1, 20, 3)},
        {"mirror top to bottom", Matrix(1, 0, 0, -1, 4, 20)},
        {"mirror both, sub-pixel", Matrix(-1, 0, 0, -1, 20.25, 18.75)},
        {"quarter turn", Matrix(0, 1, -1, 0, 20, 2)},
        {"quarter turn back", Matrix(0, -1, 1, 0, 3, 21)},
        {"quarter turn and mirror", Matrix(0, 1, 1, 0, 4.5, 6.5)},
        {"quarter turn from sin and cos", placed(6.5, 5.5, 1, 1, 90, 20, 16)},
        {"double width", Matrix(2, 0, 0, 1, 3.2, 4)},
        {"half height", Matrix(1, 0, 0, 0.5, 3, 4.4)},
        {"whole scale", Matrix(3, 0, 0, 2, 1, 1)},
        {"mirrored scale", Matrix(-2.5, 0, 0, 1.75, 38.1, 2.9)},
        {"shear", Matrix(1, 0.3, -0.6, 1, 12.2, 3.3)},
        {"steep shear", Matrix(0.2, 1.7, -1.1, 0.15, 22, 1)},
        {"left edge off canvas", placed(6.5, 5.5, 1.8, 1.8, 33, 1.5, 15)},
        {"right edge off canvas", placed(6.5, 5.5, 1.8, 1.8, 120, 39.2, 17)},
        {"top edge off canvas", placed(6.5, 5.5, 1.8, 1.8, 200, 20, -1.3)},
        {"bottom edge off canvas", placed(6.5, 5.5, 1.8, 1.8, 300, 18, 32.6)},
        {"wholly off canvas", placed(6.5, 5.5, 1, 1, 45, -40, 10)},
        {"larger than the canvas", placed(6.5, 5.5, 5, 5, 17, 20, 16)},
        {"tiny", placed(6.5, 5.5, 0.05, 0.05, 30, 20.5, 16.5)},
        {"thin sliver", Matrix(3, 0.001, 0, 0.01, 4, 17.49)},
        {"mirrored and turned", Matrix(-0.8, 0.6, 0.6, 0.8, 25.7, 6.1)},
    };
    out.insert(out.end(), fixed.begin(), fixed.end());
    return out;
}

struct Source {
    std::string name;
    Raster::IntRect rect;
};

// The whole bitmap, a tile inside it, and a rectangle reaching past it (whose outside texels
// are transparent).
const Source SOURCES[] = {
    {"whole", Raster::IntRect{0, 0, 13, 11}},
    {"tile", Raster::IntRect{2, 1, 11, 9}},
    {"past the bitmap", Raster::IntRect{-2, -1, 15, 12}},
};

// The whole target and an inset rectangle. The draws alternate between them through the running
// draw counter.
const Raster::IntRect CLIPS[] = {
    Raster::IntRect{0, 0, TARGET_W, TARGET_H},
    Raster::IntRect{3, 4, 29, 25},
};

} // namespace

// Per level, the opaque target gets 3 sources x 176 placements x 2 samplings x 8 looks, which is
// 8448 draws. The translucent target gets 3 looks, which is 3168 draws.
TEST(RasterTest, FastDrawMatchesTheReferencePixelForPixel) {
    auto image = noiseImage(13, 11, 5);
    const auto allLooks = looks();
    const auto allPlacements = placements();
    int draws = 0;
    for (Blit::Isa level : kittest::isaLevels()) {
        kittest::IsaLimit limit(level);
        for (bool translucentTarget : {false, true}) {
            auto start = background(translucentTarget);
            for (const auto& source : SOURCES) {
                for (const auto& placement : allPlacements) {
                    for (bool smooth : {false, true}) {
                        for (std::size_t i = 0; i < allLooks.size(); ++i) {
                            // Every look on the opaque target; a few on the translucent one.
                            if (translucentTarget && i % 3 != 0) {
                                continue;
                            }
                            const Look& look = allLooks[i];
                            // The counter keeps running across looks and levels, so the clip a
                            // case gets depends on its place in the whole loop.
                            const auto& clip = CLIPS[(draws++) % 2];
                            // Both start from the same background, so any difference between them
                            // comes from the two draws.
                            auto fast = start->clone();
                            auto reference = start->clone();
                            Raster::drawImage(*fast, clip, *image, source.rect, placement.matrix, look.mode,
                                              look.mod, smooth);
                            Raster::drawImageReference(*reference, clip, *image, source.rect,
                                                       placement.matrix, look.mode, look.mod, smooth);
                            // ASSERT stops at the first mismatch, and the message names the
                            // placement, source, look, sampling, target and level.
                            ASSERT_PIXELS_EQ(*fast, *reference)
                                << placement.name << ", " << source.name << ", " << look.name
                                << (smooth ? ", smooth" : ", nearest")
                                << (translucentTarget ? ", translucent target" : ", opaque target") << ", "
                                << kittest::isaName(level);
                        }
                    }
                }
            }
        }
    }
}

namespace {

// A translation and whether drawImage draws it as a plain copy, without and with smoothing.
struct Shift {
    std::string name;
    double tx;
    double ty;
    bool copied;
    bool copiedSmooth;
};

// The expectations say that without smoothing any finite translation up to 1e8 is copied, but 2e9,
// NaN and infinity are refused. With smoothing, only translations within about 1e-8 of whole
// pixels are copied: a 1e-8 offset is accepted and a 2e-7 one refused.
std::vector<Shift> shifts() {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"none", 0, 0, true, true},
        {"whole", 5, 7, true, true},
        {"sub-pixel", 5.37, 7.81, true, false},
        {"halves", 5.5, 7.5, true, false},
        {"negative halves", -0.5, -2.5, true, false},
        {"just past halves", 4.5 + 1e-12, 2.5 - 1e-12, true, false},
        {"rounding noise off whole", 6 - 1e-8, 3 + 1e-8, true, true},
        {"just beyond rounding noise", 6 - 2e-7, 3 + 2e-7, true, false},
        {"off the left and top", -3.2, -2.6, true, false},
        {"off the right and bottom", 35.7, 28.1, true, false},
        {"wholly off", -20, 5, true, true},
        {"far off", 1e8, -1e8, true, true},
        {"beyond a billion", 2e9, 0, false, false},
        {"not a number", nan, 0, false, false},
        {"infinite", 0, -inf, false, false},
    };
}

} // namespace

// Unturned, unscaled tiles skip drawImage's matrix work; whatever they draw, or leave to
// drawImage, must come out as drawImage's reference draws the translation.
TEST(RasterTest, TranslatedDrawsMatchTheReferencePixelForPixel) {
    auto image = noiseImage(13, 11, 5);
    const auto allLooks = looks();
    // The third clip reaches 5 pixels past the target on each side.
    const Raster::IntRect clips[] = {CLIPS[0], CLIPS[1], Raster::IntRect{-5, -5, TARGET_W + 5, TARGET_H + 5}};
    int drawn = 0;
    for (Blit::Isa level : kittest::isaLevels()) {
        kittest::IsaLimit limit(level);
        for (bool translucentTarget : {false, true}) {
            auto start = background(translucentTarget);
            for (const Shift& shift : shifts()) {
                for (bool smooth : {false, true}) {
                    for (const auto& clip : clips) {
                        for (const auto& source : SOURCES) {
                            for (const Look& look : allLooks) {
                                const Matrix m(1, 0, 0, 1, shift.tx, shift.ty);
                                auto fast = start->clone();
                                auto reference = start->clone();
                                // A fresh TranslatedDraws for each case. draw returns whether it
                                // drew, and a refused draw must leave the target exactly as it
                                // started.
                                const Raster::TranslatedDraws draws(*fast, clip, *image, look.mode, smooth);
                                const bool copied = draws.draw(source.rect, shift.tx, shift.ty, look.mod);
                                const std::string what = shift.name + ", " + source.name + ", " + look.name +
                                                         (smooth ? ", smooth" : ", nearest") + ", " +
                                                         kittest::isaName(level);
                                ASSERT_EQ(copied, smooth ? shift.copiedSmooth : shift.copied) << what;
                                if (!copied) {
                                    ASSERT_PIXELS_EQ(*fast, *start)
                                        << "a refused draw draws nothing, " << what;
                                    // The refused case is drawn by drawImage, so the comparison
                                    // below covers both paths against the reference.
                                    Raster::drawImage(*fast, clip, *image, source.rect, m, look.mode,
                                                      look.mod, smooth);
                                }
                                Raster::drawImageReference(*reference, clip, *image, source.rect, m,
                                                           look.mode, look.mod, smooth);
                                ASSERT_PIXELS_EQ(*fast, *reference) << what;
                                // This counts draws that changed any pixel, reading each buffer as
                                // 41 x 33 pixels. Without it, draws that all did nothing would
                                // pass every comparison.
                                const std::size_t n = std::size_t(TARGET_W) * TARGET_H;
                                drawn +=
                                    std::equal(fast->pixels(), fast->pixels() + n, start->pixels()) ? 0 : 1;
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(drawn, 1000) << "the draws drew something";
}

TEST(RasterTest, RunsLongerThanTheSamplingBufferMatchTheReference) {
    // A 300-texel-wide source on a 320-wide target, so each row is drawn as one long run. The
    // mirror with tx 299 walks that run from right to left.
    auto image = noiseImage(300, 3, 8);
    for (Blit::Isa level : kittest::isaLevels()) {
        kittest::IsaLimit limit(level);
        SCOPED_TRACE(kittest::isaName(level));
        for (bool smooth : {false, true}) {
            for (const Matrix& m : {Matrix(1.01, 0.002, 0, 1, 0.3, 0.2), Matrix(-1, 0, 0, 1, 299, 0)}) {
                BitmapData fast(320, 4, true, 0xFF102030);
                BitmapData reference(320, 4, true, 0xFF102030);
                Raster::drawImage(fast, Raster::IntRect{0, 0, 320, 4}, *image, Raster::IntRect{0, 0, 300, 3},
                                  m, BlendMode::NORMAL, Blit::Modulation(), smooth);
                Raster::drawImageReference(reference, Raster::IntRect{0, 0, 320, 4}, *image,
                                           Raster::IntRect{0, 0, 300, 3}, m, BlendMode::NORMAL,
                                           Blit::Modulation(), smooth);
                EXPECT_PIXELS_EQ(fast, reference);
            }
        }
    }
}

// B and D have alpha 0x20 and 0x01, so a round trip through premultiplied values would lose most
// of their colour bits.
TEST(RasterTest, MirrorsAndQuarterTurnsMoveTexelsUnchanged) {
    constexpr std::uint32_t A = 0x80FF0000;
    constexpr std::uint32_t B = 0x2000FF00;
    constexpr std::uint32_t C = 0xFF0000FF;
    constexpr std::uint32_t D = 0x01FFFFFF;
    auto quad = bitmapFromRows({{A, B}, {C, D}});
    struct Case {
        const char* name;
        Matrix matrix;
        std::shared_ptr<BitmapData> expected;
    };
    const Case cases[] = {
        {"mirror", Matrix(-1, 0, 0, 1, 2, 0), bitmapFromRows({{B, A}, {D, C}})},
        {"flip", Matrix(1, 0, 0, -1, 0, 2), bitmapFromRows({{C, D}, {A, B}})},
        {"half turn", Matrix(-1, 0, 0, -1, 2, 2), bitmapFromRows({{D, C}, {B, A}})},
        {"quarter turn", Matrix(0, 1, -1, 0, 2, 0), bitmapFromRows({{C, A}, {D, B}})},
        {"quarter turn back", Matrix(0, -1, 1, 0, 0, 2), bitmapFromRows({{B, D}, {A, C}})},
    };
    // Onto a transparent target, so that the drawn pixels are the texels themselves; smoothing
    // samples texel centres here and must not round them through premultiplied values.
    for (const auto& c : cases) {
        for (bool smooth : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (smooth ? ", smooth" : ", nearest"));
            BitmapData target(2, 2, true, 0);
            Raster::drawImage(target, Raster::IntRect{0, 0, 2, 2}, *quad, Raster::IntRect{0, 0, 2, 2},
                              c.matrix, BlendMode::NORMAL, Blit::Modulation(), smooth);
            EXPECT_PIXELS_EQ(target, *c.expected);
        }
    }
}

// The target must stay the opaque black it was filled with. (1, 2, 2, 4) has determinant 1 * 4 - 2
// * 2 = 0, and 1e300 squared overflows a double to infinity.
TEST(RasterTest, DegenerateMatricesDrawNothing) {
    auto image = noiseImage(4, 4, 3);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Matrix cases[] = {
        Matrix(0, 0, 0, 0, 5, 5),        Matrix(1, 2, 2, 4, 5, 5), // singular
        Matrix(1, 0, 0, 1e-300, 5, 5),                             // squeezed to nothing vertically
        Matrix(1e-7, 0, 0, 1e7, 5.5, 0),                           // a line far thinner than a pixel
        Matrix(1, 0, 0, 1, nan, 5),      Matrix(1, 0, 0, 1, inf, 5),
        Matrix(nan, 0, 0, 1, 5, 5),      Matrix(1e300, 0, 0, 1e300, 5, 5),
    };
    for (const auto& m : cases) {
        for (bool smooth : {false, true}) {
            BitmapData target(8, 8, true, 0xFF000000);
            Raster::drawImage(target, Raster::IntRect{0, 0, 8, 8}, *image, Raster::IntRect{0, 0, 4, 4}, m,
                              BlendMode::NORMAL, Blit::Modulation(), smooth);
            EXPECT_PIXELS_EQ(target, BitmapData(8, 8, true, 0xFF000000))
                << m.a << " " << m.b << " " << m.c << " " << m.d << " " << m.tx << " " << m.ty;
        }
    }
}

namespace {

// A tile map stretches every tile by 1.01 so that scaled maps leave no seams. At whole pixels a
// small tile then still steps one texel per pixel, and must come out exactly as drawn unscaled;
// a wider one repeats a texel, and must still match the reference walk.
TEST(RasterTest, SlightUpscalesAtWholePixelsDrawTheTileAsItIs) {
    // 1 / (scale - 1) is 100 texels at 1.01, 1000 at 1.001 and about 33 at 1.03. All of these are
    // wider than this 16-texel tile.
    auto image = noiseImage(16, 16, 21);
    const auto allLooks = looks();
    const Raster::IntRect clip{0, 0, TARGET_W, TARGET_H};
    for (Blit::Isa level : kittest::isaLevels()) {
        kittest::IsaLimit limit(level);
        auto start = background(false);
        for (double scale : {1.01, 1.001, 1.03}) {
            // (-5, 20) puts the tile past the left and bottom edges, and (30, -7) past the right
            // and top, so the clip cuts both ways.
            for (auto [x, y] : {std::pair{3, 4}, std::pair{-5, 20}, std::pair{30, -7}, std::pair{0, 0}}) {
                for (const Look& look : allLooks) {
                    Matrix stretched(scale, 0, 0, scale, x, y);
                    Matrix plain(1, 0, 0, 1, x, y);
                    auto fast = start->clone();
                    auto unscaled = start->clone();
                    // Both draws use nearest sampling, and the stretched draw must equal the plain
                    // translation drawn by the same fast path.
                    Raster::drawImage(*fast, clip, *image, {0, 0, 16, 16}, stretched, look.mode, look.mod,
                                      false);
                    Raster::drawImage(*unscaled, clip, *image, {0, 0, 16, 16}, plain, look.mode, look.mod,
                                      false);
                    ASSERT_PIXELS_EQ(*fast, *unscaled) << scale << " at " << x << "," << y << ", "
                                                       << look.name << ", " << kittest::isaName(level);
                }
            }
        }
        // Wider than 1 / (scale - 1) texels, or a larger upscale: a texel repeats, and the walk
        // decides every pixel.
        auto wide = noiseImage(40, 8, 22);
        for (double scale : {1.03, 1.1, 1.5}) {
            const Matrix m(scale, 0, 0, scale, 1, 2);
            auto fast = start->clone();
            auto reference = start->clone();
            Raster::drawImage(*fast, clip, *wide, {0, 0, 40, 8}, m, BlendMode::NORMAL, {}, false);
            Raster::drawImageReference(*reference, clip, *wide, {0, 0, 40, 8}, m, BlendMode::NORMAL, {},
                                       false);
            ASSERT_PIXELS_EQ(*fast, *reference) << scale << ", " << kittest::isaName(level);
            // This counts the pixels that differ from the background. More than 100 shows that the
            // compared draw was not empty.
            int changed = 0;
            for (int py = 0; py < TARGET_H; ++py) {
                for (int px = 0; px < TARGET_W; ++px) {
                    changed += fast->getPixel32(px, py) != start->getPixel32(px, py) ? 1 : 0;
                }
            }
            EXPECT_GT(changed, 100) << "something was drawn";
        }
    }
}

} // namespace
