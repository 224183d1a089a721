/*
 * Checks KrSpriteUtil against a 640 x 480 frame. Placement helpers move objects by their frame or
 * hitbox. Shape helpers draw into a sprite's bitmap through optional line, fill and draw styles.
 * Alpha-mask helpers build masked copies. Most checks read single pixels back through small
 * helpers on the fixture, which resets the engine statics before and after each test. The last
 * group boots a headless 64 x 48 scene and steps it at 0.016 s, so fades and flicker are checked
 * both on the sprite's fields and on the rendered pixel under it.
 */
#include "kestrel/util/KrSpriteUtil.hpp"

#include "kestrel/GraphicDefault.hpp"
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Value.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kestrel::DrawStyle;
using kestrel::FillStyle;
using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrSprite;
using kestrel::KrSpriteUtil;
using kestrel::LineStyle;
using kestrel::make;

namespace {

// Colours are 32-bit ARGB with alpha in the top byte, the form getPixel32 returns them in.
constexpr std::uint32_t CLEAR = 0x00000000;
constexpr std::uint32_t RED = 0xFFFF0000;
constexpr std::uint32_t GREEN = 0xFF00FF00;
constexpr std::uint32_t WHITE = 0xFFFFFFFF;

class KrSpriteUtilTest : public ::testing::Test {
protected:
    // Fixes the frame at 640 x 480 and the step at 0.016 s after resetting the statics; every
    // expected position and fade fraction below is worked out from these numbers.
    void SetUp() override {
        kestrel::KrStatics::reset();
        KrG::width = 640;
        KrG::height = 480;
        KrG::elapsed = 0.016;
    }
    // Resets again so sizes, objects and tweens made here do not reach the next test.
    void TearDown() override { kestrel::KrStatics::reset(); }

    // A sprite with a graphic of its own, all transparent.
    static std::shared_ptr<KrSprite> canvas(int width, int height) {
        auto sprite = make<KrSprite>();
        // The last argument gives this sprite a bitmap of its own, so drawing on one canvas leaves
        // the others untouched, unlike the shared graphic checked further down.
        sprite->makeGraphic(width, height, CLEAR, true);
        return sprite;
    }

    // Reads the pixel straight from the sprite's bitmap as ARGB.
    static std::uint32_t at(const std::shared_ptr<KrSprite>& sprite, int x, int y) {
        return sprite->get_pixels()->getPixel32(x, y);
    }

    // One expected pixel; the shape text passed with a group of probes names the check in failure
    // messages.
    struct Probe {
        int x;
        int y;
        std::uint32_t expected;
    };
    static void expectPixels(const std::shared_ptr<KrSprite>& sprite, std::initializer_list<Probe> probes,
                             const char* shape) {
        // Uses EXPECT rather than ASSERT, so every probe reports and not only the first one that
        // fails.
        for (const Probe& p : probes) {
            EXPECT_EQ(at(sprite, p.x, p.y), p.expected) << shape << " at (" << p.x << ", " << p.y << ")";
        }
    }
};

// ---- placement ----------------------------------------------------------------------------------

TEST_F(KrSpriteUtilTest, ScreenWrapUsesTheFrameAndTheEnabledEdges) {
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(32, 32);
    sprite->setGraphicSize(8, 8); // the hitbox is not what is tested
    struct Case {
        double x;
        bool left;
        double expected;
    };
    // With a 32-wide frame, x = -32 is wholly past the left edge and reappears at 640, while -31
    // still shows a column and stays; had the 8-wide hitbox been used, -31 would have wrapped. x =
    // 640 wraps to 0 and 639 stays; with the left edge disabled, -40 stays.
    for (const Case& c : {Case{-32, true, 640}, Case{640, true, 0}, Case{-31, true, -31},
                          Case{639, true, 639}, Case{-40, false, -40}}) {
        sprite->x = c.x;
        sprite->y = 100;
        // screenWrap hands back the sprite it was given; y is checked to stay at 100 since only x
        // is off an edge.
        EXPECT_EQ(KrSpriteUtil::screenWrap(sprite, c.left), sprite);
        EXPECT_EQ(sprite->x, c.expected) << "from x = " << c.x;
        EXPECT_EQ(sprite->y, 100);
    }
    // A full frame height above the top edge, y = -32 wraps to 480.
    sprite->y = -32;
    KrSpriteUtil::screenWrap(sprite);
    EXPECT_EQ(sprite->y, 480);
    // With the bottom edge disabled, y = 480 stays below the frame; the next call, with all edges
    // on, wraps it to 0.
    KrSpriteUtil::screenWrap(sprite, true, true, true, false);
    EXPECT_EQ(sprite->y, 480) << "bottom edge off";
    KrSpriteUtil::screenWrap(sprite);
    EXPECT_EQ(sprite->y, 0);
}

TEST_F(KrSpriteUtilTest, BoundClampsTheFrameAndTheUpperLimitWins) {
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(32, 32);
    struct Case {
        double x;
        double y;
        double minX;
        double maxX;
        double expectedX;
        double expectedY;
    };
    // Zero limits stand for the frame, so x and y clamp into 0..608 and 0..448 (640 - 32, 480 -
    // 32). With minX 100 and maxX 120 the upper bound is 120 - 32 = 88, below the lower one, and x
    // ends at 88.
    for (const Case& c : {Case{-5, -5, 0, 0, 0, 0}, Case{700, 500, 0, 0, 608, 448},
                          Case{300, 200, 0, 0, 300, 200}, Case{0, 0, 100, 120, 88, 0}}) {
        sprite->x = c.x;
        sprite->y = c.y;
        KrSpriteUtil::bound(sprite, c.minX, c.maxX);
        EXPECT_EQ(sprite->x, c.expectedX) << "from " << c.x << " in " << c.minX << ".." << c.maxX;
        EXPECT_EQ(sprite->y, c.expectedY);
    }
}

TEST_F(KrSpriteUtilTest, ScreenCenterUsesTheHitbox) {
    auto object = make<KrObject>(0, 0, 100, 50);
    // Centres by the object's own size: (640 - 100) / 2 = 270 and (480 - 50) / 2 = 215.
    KrSpriteUtil::screenCenter(object);
    EXPECT_EQ(object->x, 270);
    EXPECT_EQ(object->y, 215);
    object->x = 1;
    object->y = 2;
    // With the second flag false only x is centred, so y keeps the 2 set above; the object itself
    // is returned.
    EXPECT_EQ(KrSpriteUtil::screenCenter(object, true, false), object);
    EXPECT_EQ(object->x, 270);
    EXPECT_EQ(object->y, 2);
}

TEST_F(KrSpriteUtilTest, SpaceLaysObjectsOutInARow) {
    std::vector<std::shared_ptr<KrObject>> row{make<KrObject>(), make<KrObject>(), make<KrObject>()};
    // Objects made with no size sit at startX + spaceX * index: 10, 15 and 20, and every y stays
    // at 20.
    KrSpriteUtil::space(row, 10, 20, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(row[i]->x, 10 + 5 * i);
        EXPECT_EQ(row[i]->y, 20) << "no vertical spacing";
    }
    // The last flag spaces from bounds; for these sizeless objects row[2] still lands at 2 * 3 = 6
    // and 2 * -4 = -8.
    KrSpriteUtil::space(row, 0, 0, 3, -4, true);
    EXPECT_EQ(row[2]->x, 6);
    EXPECT_EQ(row[2]->y, -8) << "spacing from bounds places them the same way";
}

// ---- shapes -------------------------------------------------------------------------------------

TEST_F(KrSpriteUtilTest, ShapesAreDrawnIntoTheSpritesBitmap) {
    auto rect = canvas(32, 16);
    KrSpriteUtil::drawRect(rect, 4, 4, 8, 8, RED);
    // Each probe set mixes points inside the shape with points outside it: (20, 8) lies right of
    // the rect's 4..12 span and (8, 14) below it.
    expectPixels(rect, {{8, 8, RED}, {5, 5, RED}, {20, 8, CLEAR}, {8, 14, CLEAR}}, "rect");

    auto round = canvas(32, 16);
    // The rect covers the whole 32 x 16 canvas, but corner radius 12 leaves the extreme corners
    // (0, 0) and (31, 15) empty.
    KrSpriteUtil::drawRoundRect(round, 0, 0, 32, 16, 12, 12, GREEN);
    expectPixels(round, {{16, 8, GREEN}, {1, 8, GREEN}, {0, 0, CLEAR}, {31, 15, CLEAR}}, "round rect");

    auto ellipse = canvas(32, 16);
    KrSpriteUtil::drawEllipse(ellipse, 0, 0, 32, 16, RED);
    // (2, 1) and (29, 14) lie inside the ellipse's bounding box but outside its curve.
    expectPixels(ellipse, {{16, 8, RED}, {3, 8, RED}, {2, 1, CLEAR}, {29, 14, CLEAR}}, "ellipse");

    // Corners at (5, 0), (10, 10) and (0, 10).
    auto triangle = canvas(16, 16);
    KrSpriteUtil::drawTriangle(triangle, 0, 0, 10, RED);
    // (1, 2) and (8, 2) sit beside the apex, and (5, 12) lies below the base at y = 10.
    expectPixels(triangle,
                 {{5, 2, RED}, {2, 8, RED}, {8, 8, RED}, {1, 2, CLEAR}, {8, 2, CLEAR}, {5, 12, CLEAR}},
                 "triangle");
}

TEST_F(KrSpriteUtilTest, CircleDefaultsComeFromTheFrame) {
    // Radius 8 at (16, 8) on a 32 x 16 frame.
    auto plain = canvas(32, 16);
    // With no arguments the circle is white and centred; on row 8 it spans x 8 to 24, so (3, 8)
    // and (28, 8) are outside it.
    KrSpriteUtil::drawCircle(plain);
    expectPixels(
        plain, {{16, 8, WHITE}, {10, 8, WHITE}, {21, 8, WHITE}, {3, 8, CLEAR}, {28, 8, CLEAR}, {8, 1, CLEAR}},
        "default circle");

    auto tiny = canvas(32, 16);
    // Radius 0.5 falls back to the default 8, so x = 21, 5 from the centre, is painted.
    KrSpriteUtil::drawCircle(tiny, -1, -1, 0.5, RED);
    EXPECT_EQ(at(tiny, 21, 8), RED) << "a radius below 1 counts as absent";

    // Only exactly -1 stands for the centre: -2 is a position.
    auto offside = canvas(32, 16);
    // Centred at x = -2 with radius 8, the circle reaches x = 6 at most, so (2, 8) is red and (9,
    // 8) stays clear.
    KrSpriteUtil::drawCircle(offside, -2, -1, 8, RED);
    expectPixels(offside, {{2, 8, RED}, {9, 8, CLEAR}, {16, 8, CLEAR}}, "circle at x = -2");
}

TEST_F(KrSpriteUtilTest, FillStyleReplacesTheColourOnlyWhileItHasAFill) {
    auto sprite = canvas(16, 16);
    FillStyle off{false, GREEN};
    // A FillStyle whose fill flag is false is ignored, and the colour argument paints.
    KrSpriteUtil::drawRect(sprite, 0, 0, 8, 8, RED, nullptr, &off);
    EXPECT_EQ(at(sprite, 4, 4), RED);

    FillStyle on{true, GREEN};
    // With the flag on, the style's colour replaces the red argument.
    KrSpriteUtil::drawRect(sprite, 8, 8, 8, 8, RED, nullptr, &on);
    EXPECT_EQ(at(sprite, 12, 12), GREEN);

    FillStyle noColour{true, std::nullopt};
    KrSpriteUtil::drawRect(sprite, 0, 8, 8, 8, RED, nullptr, &noColour);
    EXPECT_EQ(at(sprite, 4, 12), CLEAR) << "an absent fill colour is transparent";
}

TEST_F(KrSpriteUtilTest, PolygonsLeaveTheirVerticesAlone) {
    std::vector<kestrel::KrPoint*> vertices{kestrel::KrPoint::get(2, 2), kestrel::KrPoint::get(14, 2),
                                            kestrel::KrPoint::get(14, 14), kestrel::KrPoint::get(2, 14)};
    auto first = canvas(16, 16);
    auto second = canvas(16, 16);
    // Drawing twice from the same vertex list must give identical pixels and leave the list with
    // its four points where they were.
    KrSpriteUtil::drawPolygon(first, vertices, RED);
    KrSpriteUtil::drawPolygon(second, vertices, RED);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[2]->x, 14);
    EXPECT_EQ(at(first, 8, 8), RED);
    EXPECT_EQ(at(first, 0, 8), CLEAR);
    EXPECT_PIXELS_EQ(*second->get_pixels(), *first->get_pixels());

    auto empty = canvas(16, 16);
    // No vertices draw nothing: the canvas still matches a fresh one.
    KrSpriteUtil::drawPolygon(empty, {}, RED);
    EXPECT_PIXELS_EQ(*empty->get_pixels(), *canvas(16, 16)->get_pixels());
    // Points taken with KrPoint::get are handed back with put once both drawings are done.
    for (kestrel::KrPoint* vertex : vertices) {
        vertex->put();
    }
}

// A line has no fill of its own: without a line style it leaves no mark.
TEST_F(KrSpriteUtilTest, ALineWithoutALineStyleDrawsNothing) {
    auto sprite = canvas(32, 16);
    KrSpriteUtil::drawLine(sprite, 0, 8, 32, 8);
    EXPECT_PIXELS_EQ(*sprite->get_pixels(), *canvas(32, 16)->get_pixels());

    LineStyle line;
    line.thickness = 2;
    line.color = GREEN;
    // Thickness 2 around y = 8 covers rows 7 and 8, while row 3 stays clear.
    KrSpriteUtil::drawLine(sprite, 0, 8, 32, 8, &line);
    EXPECT_EQ(at(sprite, 16, 8), GREEN);
    EXPECT_EQ(at(sprite, 16, 7), GREEN);
    EXPECT_EQ(at(sprite, 16, 3), CLEAR);
}

// Each shape clears the surface, its line style included: an outline set for one call must not
// reach the next call that sets none.
TEST_F(KrSpriteUtilTest, NoLineStyleLeaksIntoTheNextShape) {
    auto sprite = canvas(32, 32);
    LineStyle thick;
    thick.thickness = 4;
    thick.color = GREEN;
    KrSpriteUtil::drawLine(sprite, 0, 2, 32, 2, &thick);
    ASSERT_EQ(at(sprite, 16, 2), GREEN);
    // A CLEAR rect with no line style must not pick up the 4-thick green outline of the line
    // before it: its edges at x = 8, x = 24 and y = 8 stay clear.
    KrSpriteUtil::drawRect(sprite, 8, 8, 16, 16, CLEAR);
    // The unstyled line at y = 28 must likewise leave nothing.
    KrSpriteUtil::drawLine(sprite, 0, 28, 32, 28);
    expectPixels(sprite, {{8, 16, CLEAR}, {24, 16, CLEAR}, {16, 8, CLEAR}, {16, 28, CLEAR}}, "no outline");
}

TEST_F(KrSpriteUtilTest, StyleRecordsReceiveTheirDefaults) {
    auto sprite = canvas(16, 16);
    LineStyle line;
    line.thickness = 2;
    DrawStyle draw;
    // The empty records are filled in place with defaults, which the checks below read back from
    // the records themselves.
    KrSpriteUtil::drawLine(sprite, 0, 8, 16, 8, &line, &draw);
    EXPECT_EQ(at(sprite, 8, 8), 0xFF000000u) << "no colour: opaque black";
    EXPECT_EQ(line.pixelHinting, false);
    EXPECT_EQ(line.miterLimit, 3);
    EXPECT_EQ(draw.smoothing, false);

    // Values set before a call are kept rather than reset to the defaults.
    line.miterLimit = 10;
    draw.smoothing = true;
    KrSpriteUtil::drawLine(sprite, 0, 8, 16, 8, &line, &draw);
    EXPECT_EQ(line.miterLimit, 10) << "given values stay";
    EXPECT_EQ(draw.smoothing, true);
}

TEST_F(KrSpriteUtilTest, TheDrawStyleMovesAndClipsTheSurface) {
    auto sprite = canvas(16, 16);
    DrawStyle draw;
    draw.matrix = kit::Matrix(1, 0, 0, 1, 8, 0);
    draw.clipRect = kit::Rectangle(0, 0, 12, 16);
    // The matrix shifts the 0..8 rect to 8..16 and the clip rect cuts it at 12, so red covers only
    // x 8 to 11.
    KrSpriteUtil::drawRect(sprite, 0, 0, 8, 8, RED, nullptr, nullptr, &draw);
    expectPixels(sprite, {{2, 4, CLEAR}, {10, 4, RED}, {13, 4, CLEAR}}, "moved by 8, clipped at 12");
}

// Shapes change the cached graphic, which every sprite sharing it shows; the frame pictures
// cached with the graphic are released, so a sprite sharing it rebuilds them on its next change.
TEST_F(KrSpriteUtilTest, DrawingChangesTheSharedGraphicAndReleasesItsFramePictures) {
    auto a = make<KrSprite>();
    a->makeGraphic(8, 8, CLEAR);
    auto b = make<KrSprite>();
    b->makeGraphic(8, 8, CLEAR);
    // Two sprites given the same size and colour without the unique flag hold one bitmap.
    ASSERT_EQ(a->get_pixels(), b->get_pixels()) << "one cached graphic";
    b->set_flipX(true); // its picture is the mirrored copy kept with the shared frame
    ASSERT_EQ(b->getKrFrameBitmapData()->getPixel32(4, 4), CLEAR);

    // Red covers x 0..5 of the shared bitmap.
    KrSpriteUtil::drawRect(a, 0, 0, 6, 8, RED);
    EXPECT_TRUE(a->dirty);
    EXPECT_EQ(a->getKrFrameBitmapData()->getPixel32(1, 4), RED);
    // b is marked dirty by hand so its next frame request rebuilds the mirrored picture. Mirroring
    // maps x to 7 - x, so red at x = 1 shows at 6 and clear at x = 6 shows at 1.
    b->dirty = true;
    EXPECT_EQ(b->getKrFrameBitmapData()->getPixel32(6, 4), RED) << "mirrored from the new pixels";
    EXPECT_EQ(b->getKrFrameBitmapData()->getPixel32(1, 4), CLEAR);
}

TEST_F(KrSpriteUtilTest, FillReplacesEveryPixelAlphaIncluded) {
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(4, 4, RED, true);
    // The frame picture is built first, so fill must mark the sprite dirty for the new colour to
    // show in it.
    sprite->getKrFrameBitmapData();
    // The ARGB value is stored as given, half alpha included, rather than blended over the red.
    EXPECT_EQ(KrSpriteUtil::fill(sprite, 0x80123456), sprite);
    EXPECT_TRUE(sprite->dirty);
    EXPECT_EQ(sprite->getKrFrameBitmapData()->getPixel32(1, 1), 0x80123456u);
    KrSpriteUtil::fill(sprite, CLEAR);
    // Filling with CLEAR leaves a bitmap equal to a fresh transparent 4 x 4 one.
    EXPECT_PIXELS_EQ(*sprite->get_pixels(), kit::BitmapData(4, 4, true, CLEAR));
}

// ---- alpha masks --------------------------------------------------------------------------------

TEST_F(KrSpriteUtilTest, AlphaMaskTakesTheMasksAlphaChannel) {
    auto source = kittest::bitmapFromRows({{RED, RED}, {RED, RED}});
    auto mask = kittest::bitmapFromRows({{0xFF000000, 0x00FFFFFF}, {0x80000000, 0x40FFFFFF}});
    auto sprite = make<KrSprite>();
    EXPECT_EQ(KrSpriteUtil::alphaMask(sprite, source, mask), sprite);
    // Each result pixel keeps the source's RGB and takes the mask pixel's alpha: 0x80 from the
    // mask gives 0x80FF0000.
    auto expected = kittest::bitmapFromRows({{RED, 0x00FF0000}, {0x80FF0000, 0x40FF0000}});
    EXPECT_PIXELS_EQ(*sprite->get_pixels(), *expected);
    EXPECT_EQ(source->getPixel32(1, 0), RED) << "the source bitmap is copied, not changed";

    // A bitmap class works for both.
    auto fromClass = KrSpriteUtil::alphaMask(sprite, kestrel::GraphicDefault::staticClass(),
                                             kestrel::GraphicDefault::staticClass());
    ASSERT_EQ(fromClass, sprite);
    // The result is as wide as GraphicDefault::SIZE, so the class was turned into its bitmap.
    EXPECT_EQ(sprite->get_pixels()->width(), kestrel::GraphicDefault::SIZE);
}

TEST_F(KrSpriteUtilTest, AlphaMaskRefusesWhatIsNoImage) {
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(4, 4, RED);
    auto before = sprite->get_pixels();
    auto mask = kittest::bitmapFromRows({{CLEAR}});
    // A number value as source, an empty KrGraphic as mask, and a cache entry as source each make
    // alphaMask return nullptr.
    EXPECT_EQ(KrSpriteUtil::alphaMask(sprite, kestrel::KrGraphic::fromValue(kit::Value(5)), mask), nullptr);
    EXPECT_EQ(KrSpriteUtil::alphaMask(sprite, mask, kestrel::KrGraphic()), nullptr);
    EXPECT_EQ(KrSpriteUtil::alphaMask(sprite, sprite->cachedGraphics, mask), nullptr)
        << "a cache entry is not one of the accepted kinds";
    // After the refusals the sprite still holds the same bitmap, still red.
    EXPECT_EQ(sprite->get_pixels(), before);
    EXPECT_EQ(before->getPixel32(0, 0), RED);
}

TEST_F(KrSpriteUtilTest, AlphaMaskKrSpriteGivesTheOutputAMaskedCopy) {
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(2, 2, GREEN, true);
    auto mask = make<KrSprite>();
    // The mask alternates alpha 0 and 0xFF like a checkerboard.
    mask->set_pixels(kittest::bitmapFromRows({{0x00000000, 0xFF000000}, {0xFF000000, 0x00000000}}));
    auto output = make<KrSprite>();
    EXPECT_EQ(KrSpriteUtil::alphaMaskKrSprite(sprite, mask, output), output);
    // The output keeps the green RGB everywhere and only alpha follows the mask, so the masked-out
    // corners read 0x0000FF00.
    auto expected = kittest::bitmapFromRows({{0x0000FF00, GREEN}, {GREEN, 0x0000FF00}});
    EXPECT_PIXELS_EQ(*output->get_pixels(), *expected);
    EXPECT_EQ(sprite->get_pixels()->getPixel32(0, 0), GREEN) << "the sprite keeps its picture";
}

// ---- through the real engine, headless ---------------------------------------------------------

class FadeState : public kestrel::KrState {
    // An empty state registered with the class system, used only as the scene's starting state.
    KIT_CLASS(FadeState, kestrel::KrState)
};
KIT_DEFINE_CLASS(FadeState, "test.SpriteUtilFadeState")

constexpr std::uint32_t NAVY = 0xFF000080;

class SpriteUtilSceneTest : public kittest::HeadlessSceneTest<KrSpriteUtilTest> {
protected:
    void SetUp() override {
        KrSpriteUtilTest::SetUp();
        // Boots a 64 x 48 headless game on FadeState; the navy background is what shows once the
        // sprite is gone.
        bootScene<FadeState>(64, 48);
        KrG::camera->bgColor = NAVY;
        // The 16 x 16 white sprite at (8, 8) covers 8..23, so the pixel at (16, 16) read by shown
        // lies inside it.
        sprite = make<KrSprite>(8, 8);
        sprite->makeGraphic(16, 16, WHITE);
        game->state()->add(sprite);
    }

    void TearDown() override {
        // Drops the fixture's reference before the scene is torn down.
        sprite.reset();
        HeadlessSceneTest::TearDown();
    }

    std::uint32_t shown() const { return app->frame().getPixel32(16, 16); }

    std::shared_ptr<KrSprite> sprite;
};

TEST_F(SpriteUtilSceneTest, FadeOutToBlackReachesBlackAndTransparentOnTime) {
    step();
    ASSERT_EQ(shown(), WHITE);
    int completed = 0;
    // At 0.016 s a step, a 0.16 s fade takes 10 steps. The true flag fades the colour toward black
    // as well, and the callback counts completions.
    KrSpriteUtil::fadeOut(sprite, 0.16, true, [&](kestrel::KrTween*) { ++completed; });
    for (int i = 0; i < 5; ++i) {
        step();
    }
    // After 5 steps alpha is 0.5 and the colour has darkened halfway, to 0x7F7F7F.
    EXPECT_NEAR(sprite->alpha, 0.5, 1e-9);
    EXPECT_EQ(sprite->color, 0x7F7F7F);
    const std::uint32_t half = shown();
    // Grey 0x7F at half alpha over navy gives red of about 127 / 2 = 64 and blue of about 127 / 2
    // + 128 / 2 = 128, with 3 allowed for rounding.
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 64, 3) << std::hex << half;
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128 / 2 + 64, 3) << "grey at half strength over navy";
    EXPECT_EQ(completed, 0);
    for (int i = 0; i < 5; ++i) {
        step();
    }
    // After all 10 steps alpha and colour both reach 0, the callback has run once, and the
    // finished tween is gone from the manager.
    EXPECT_EQ(sprite->alpha, 0);
    EXPECT_EQ(sprite->color, 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(shown(), NAVY) << "nothing of the sprite is left";
    EXPECT_TRUE(kestrel::KrTween::manager->tweens().empty());
}

TEST_F(SpriteUtilSceneTest, FadeInWithResetStartsFromNothingAndKeepsTheColour) {
    sprite->set_color(0xFF0000);
    sprite->set_alpha(0.7);
    // With reset true the fade first sets alpha to 0 at once, discarding the 0.7 set before.
    KrSpriteUtil::fadeIn(sprite, 0.16, true);
    EXPECT_EQ(sprite->alpha, 0);
    step();
    // One step is 0.016 / 0.16, a tenth of the fade.
    EXPECT_NEAR(sprite->alpha, 0.1, 1e-9);
    EXPECT_EQ(sprite->color, 0xFF0000);
    for (int i = 0; i < 9; ++i) {
        step();
    }
    EXPECT_EQ(sprite->alpha, 1);
    // The red tint on the white graphic shows as opaque red at full alpha.
    EXPECT_EQ(shown(), RED);

    // Without the black flag the fade out lowers only alpha.
    KrSpriteUtil::fadeOut(sprite, 0.16);
    for (int i = 0; i < 10; ++i) {
        step();
    }
    EXPECT_EQ(sprite->color, 0xFF0000) << "not to black: the colour stays";
    EXPECT_EQ(shown(), NAVY);
}

TEST_F(SpriteUtilSceneTest, FlickerBlinksTheSpriteOnScreen) {
    int toggles = 0;
    std::uint32_t last = WHITE;
    // Lasting 0.16 s with a 0.032 s interval gives 0.16 / 0.032 = 5 toggles, counted by the last
    // callback.
    EXPECT_EQ(KrSpriteUtil::flicker(sprite, 0.16, 0.032, true, true, nullptr,
                                    [&](kestrel::KrFlicker*) { ++toggles; }),
              sprite);
    EXPECT_TRUE(KrSpriteUtil::isFlickering(sprite));
    int changes = 0;
    for (int i = 0; i < 12; ++i) {
        step();
        // Counts visible changes of the pixel, which can be fewer than toggles.
        if (shown() != last) {
            ++changes;
            last = shown();
        }
    }
    EXPECT_EQ(toggles, 5);
    EXPECT_EQ(changes, 4) << "the fifth toggle and the end visibility fall in one step";
    // Once the flicker ends the sprite shows again and isFlickering reports false.
    EXPECT_EQ(shown(), WHITE);
    EXPECT_FALSE(KrSpriteUtil::isFlickering(sprite));

    // A 5 s flicker at a 0.016 s interval hides the sprite on its first step; stopFlickering ends
    // it early, and the sprite shows again on the next step.
    KrSpriteUtil::flicker(sprite, 5, 0.016);
    step();
    EXPECT_EQ(shown(), NAVY);
    EXPECT_EQ(KrSpriteUtil::stopFlickering(sprite), sprite);
    step();
    EXPECT_EQ(shown(), WHITE);
}

} // namespace
