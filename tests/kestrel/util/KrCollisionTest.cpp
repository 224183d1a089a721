/*
 * Tests for KrCollision. pixelPerfectCheck reports a hit where pixels whose alpha reaches the
 * tolerance in both sprites overlap by at least a whole pixel, taking the sprite's offset and its
 * rotation about its origin into account. pixelPerfectPointCheck tests one point against a sprite,
 * scaling by the sprite's alpha. createCameraWall builds a group of immovable tileblocks around a
 * camera's view. The fixture's helpers give each sprite its own graphic, either clear except for
 * the listed pixels or solid.
 */
#include "kestrel/util/KrCollision.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/tile/KrTileblock.hpp"
#include "kestrel/util/KrBitmapDataPool.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kit/BitmapData.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using kestrel::KrCollision;
using kestrel::KrG;
using kestrel::KrSprite;
using kestrel::make;
using SpritePtr = std::shared_ptr<KrSprite>;

constexpr std::uint32_t OPAQUE = 0xFF00FF00;
constexpr std::uint32_t CLEAR = 0x00000000;

class KrCollisionTest : public kittest::EngineTest {
protected:
    // A sprite of its own graphic, transparent but for the listed pixels.
    static SpritePtr sprite(double x, double y, int width, int height,
                            std::initializer_list<std::pair<int, int>> opaque, std::uint32_t color = OPAQUE) {
        auto s = make<KrSprite>(x, y);
        s->makeGraphic(width, height, CLEAR, true);
        for (const auto& [px, py] : opaque) {
            s->get_pixels()->setPixel32(px, py, color);
        }
        // The pixels were written straight into the bitmap, so the sprite is marked dirty to have
        // its frame rebuilt before the check reads it.
        s->dirty = true;
        return s;
    }
    static SpritePtr solid(double x, double y, int width, int height, std::uint32_t color = OPAQUE) {
        auto s = make<KrSprite>(x, y);
        s->makeGraphic(width, height, color, true);
        return s;
    }
};

TEST_F(KrCollisionTest, BoxesMeetingInLessThanAPixelNeverHit) {
    struct Case {
        const char* name;
        double bx, by;
        bool hit;
    };
    // The first sprite is 4 x 4 at the origin: at x 4 the boxes only touch, at 3.5 they share half
    // a pixel, and at 3 a whole column; a hit needs a whole pixel.
    const Case cases[] = {
        {"sharing the right edge", 4, 0, false}, {"half a pixel across", 3.5, 0, false},
        {"one column across", 3, 0, true},       {"one pixel diagonally", 3, 3, true},
        {"half a pixel down", 0, 3.5, false},    {"apart", 10, 10, false},
    };
    for (const Case& c : cases) {
        SpritePtr a = solid(0, 0, 4, 4);
        SpritePtr b = solid(c.bx, c.by, 4, 4);
        EXPECT_EQ(KrCollision::pixelPerfectCheck(a, b), c.hit) << c.name;
        // The arguments are also swapped, so the result must not depend on their order.
        EXPECT_EQ(KrCollision::pixelPerfectCheck(b, a), c.hit) << c.name;
    }
}

TEST_F(KrCollisionTest, OnlyPixelsOpaqueInBothSpritesHit) {
    // One opaque pixel at (3, 3) of a 4 x 4 sprite.
    struct Case {
        const char* name;
        double bx, by;
        bool hit;
    };
    const Case cases[] = {
        {"over the pixel", 3, 3, true},
        {"over the pixel and the one above", 3, 2, true},
        {"over the pixel's left neighbour only", 2, 3, true},
        {"over its neighbours only", 1, 1, false},
        {"over transparent pixels only", -2, -2, false},
        {"over the top row only", 0, -3, false},
    };
    for (const Case& c : cases) {
        SpritePtr a = sprite(0, 0, 4, 4, {{3, 3}});
        // This 2 x 1 probe's opaque pixel is at (1, 0), so at (2, 3) it lands on (3, 3) and hits
        // while its left pixel sits over the neighbour.
        SpritePtr b = c.name == std::string("over the pixel's left neighbour only")
                          ? sprite(c.bx, c.by, 2, 1, {{1, 0}})
                          : solid(c.bx, c.by, 2, 2);
        EXPECT_EQ(KrCollision::pixelPerfectCheck(a, b), c.hit) << c.name;
    }
}

TEST_F(KrCollisionTest, TheToleranceIsTheLeastAlphaInBothSprites) {
    // faint has alpha 0x80 at (0,0) and (1,1); full at (1,1) covers faint's (1,1). The default
    // tolerance lets 0x80 count, 0x80 just reaches it, and 0x81 does not.
    SpritePtr faint = sprite(0, 0, 2, 2, {{0, 0}, {1, 1}}, 0x80FF0000);
    SpritePtr full = solid(1, 1, 2, 2);
    EXPECT_TRUE(KrCollision::pixelPerfectCheck(faint, full));
    EXPECT_TRUE(KrCollision::pixelPerfectCheck(faint, full, 0x80));
    EXPECT_FALSE(KrCollision::pixelPerfectCheck(faint, full, 0x81));
    // The engine's front door asks for fully opaque pixels unless told otherwise.
    EXPECT_FALSE(KrG::pixelPerfectOverlap(faint, full));
    EXPECT_TRUE(KrG::pixelPerfectOverlap(faint, full, 1));
    EXPECT_TRUE(KrG::pixelPerfectOverlap(solid(0, 0, 2, 2), full));
}

TEST_F(KrCollisionTest, TheOffsetMovesWhereTheFrameIsTested) {
    SpritePtr a = solid(0, 0, 4, 4);
    SpritePtr b = solid(4, 0, 4, 4);
    EXPECT_FALSE(KrCollision::pixelPerfectCheck(a, b));
    // The offset moves b's tested frame one pixel left, onto a's last column, so the boxes now
    // share a whole column.
    b->offset->set(1, 0);
    EXPECT_TRUE(KrCollision::pixelPerfectCheck(a, b));
}

TEST_F(KrCollisionTest, TurnedSpritesAreTestedTurnedAboutTheirOrigin) {
    // The left column of a 4 x 4 sprite, turned a quarter clockwise about its centre, lies along
    // the top; a one-pixel probe finds it there and not where it was.
    struct Case {
        const char* name;
        double angle;
        double px, py;
        bool hit;
    };
    // The probe at (2, 1) finds the column only once it is turned, and (0, 2) only while it is
    // not; an infinite or NaN angle is treated like no turn at all.
    const Case cases[] = {
        {"unturned, on the column", 0, 0, 2, true},
        {"unturned, off the column", 0, 2, 1, false},
        {"turned, where the column was", 90, 0, 2, false},
        {"turned, where the column went", 90, 2, 1, true},
        // An angle without a direction is tested upright, as it is drawn.
        {"turned by infinity, on the column", std::numeric_limits<double>::infinity(), 0, 2, true},
        {"turned by minus infinity, off the column", -std::numeric_limits<double>::infinity(), 2, 1, false},
        {"turned by NaN, on the column", std::numeric_limits<double>::quiet_NaN(), 0, 1, true},
    };
    for (const Case& c : cases) {
        SpritePtr column = sprite(0, 0, 4, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}});
        column->set_angle(c.angle);
        SpritePtr probe = solid(c.px, c.py, 1, 1);
        EXPECT_EQ(KrCollision::pixelPerfectCheck(column, probe), c.hit) << c.name;
    }
    // The turned test borrows its canvases from the pool and gives them back.
    EXPECT_EQ(kestrel::KrBitmapDataPool::length, 2);

    // Against a turned sprite, one without a direction still takes part, upright.
    SpritePtr block = solid(0, 0, 4, 4);
    // The NaN-angled block counts as upright and still meets the probe turned by 90.
    block->set_angle(std::numeric_limits<double>::quiet_NaN());
    SpritePtr turnedProbe = solid(1, 1, 1, 1);
    turnedProbe->set_angle(90);
    EXPECT_TRUE(KrCollision::pixelPerfectCheck(block, turnedProbe));
}

TEST_F(KrCollisionTest, ATurnedSpriteTurnedAboutItsCornerHasNoBoundsAndNeverHits) {
    SpritePtr a = solid(0, 0, 4, 4);
    // Turning about the corner gives it no bounds, as the test name states, so it fails even
    // against a sprite on top of it.
    a->origin->set(0, 0);
    a->set_angle(45);
    EXPECT_FALSE(KrCollision::pixelPerfectCheck(a, solid(0, 0, 4, 4)));
}

TEST_F(KrCollisionTest, APointHitsAnOpaquePixelOfTheSpritesBox) {
    struct Case {
        const char* name;
        int px, py;
        double alpha;
        int tolerance;
        bool hit;
    };
    // The sprite sits at (10.5, 20), so (12, 21) reads its only opaque pixel, (9, 21) lies
    // outside, and half alpha yields 127, which falls short of 200.
    const Case cases[] = {
        {"on the opaque pixel", 12, 21, 1, 1, true},
        {"on a transparent pixel", 13, 22, 1, 1, false},
        {"outside the box", 9, 21, 1, 1, false},
        // At most 255 x 0.5, 127, reaches the tolerance.
        {"half alpha, tolerance 200", 12, 21, 0.5, 200, false},
        {"half alpha, tolerance 1", 12, 21, 0.5, 1, true},
    };
    for (const Case& c : cases) {
        // At (10.5, 20): the point (12, 21) reads the frame at (1, 1).
        SpritePtr s = sprite(10.5, 20, 4, 4, {{1, 1}});
        s->set_alpha(c.alpha);
        EXPECT_EQ(KrCollision::pixelPerfectPointCheck(c.px, c.py, s, c.tolerance), c.hit) << c.name;
    }
}

} // namespace

namespace {

using kestrel::KrCamera;
using kestrel::KrGroup;

// The rectangle expected of one wall block, compared field by field.
struct Wall {
    double x, y, width, height;
};

std::vector<Wall> wallsOf(const std::shared_ptr<KrGroup>& group) {
    std::vector<Wall> walls;
    for (std::int32_t i = 0; i < group->length; ++i) {
        // The cast assumes every slot of the wall group is a tileblock.
        auto block = std::dynamic_pointer_cast<kestrel::KrTileblock>(group->slot(i));
        walls.push_back({block->x, block->y, block->width, block->height});
    }
    return walls;
}

// Equality and printing let EXPECT_EQ compare and report whole vectors of walls.
bool operator==(const Wall& a, const Wall& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::ostream& operator<<(std::ostream& out, const Wall& w) {
    return out << "(" << w.x << ", " << w.y << ", " << w.width << ", " << w.height << ")";
}

} // namespace

TEST_F(KrCollisionTest, CameraWallsStandAroundTheViewLeftRightTopBottom) {
    auto camera = make<KrCamera>(0, 0, 640, 480, 1.0);
    // Walls 16 thick outside a 640 x 480 view: the sides run 448 high (480 - 2 x 16) starting at y
    // 16, and the top and bottom run 672 wide (640 + 2 x 16) from x -16.
    auto outside = KrCollision::createCameraWall(camera, KrCollision::CAMERA_WALL_OUTSIDE, 16);
    EXPECT_EQ(outside->maxSize, 4);
    EXPECT_EQ(wallsOf(outside),
              (std::vector<Wall>{
                  {-16, 16, 16, 448}, {640, 16, 16, 448}, {-16, -16, 672, 16}, {-16, 480, 672, 16}}));
    auto block = std::dynamic_pointer_cast<kestrel::KrTileblock>(outside->slot(0));
    EXPECT_TRUE(block->immovable);

    KrG::worldBounds->set(1, 2, 3, 4);
    camera->x = 10.5;
    camera->y = 20;
    // Inside, 8 thick, with the camera at (10.5, 20): the left wall is at x 10, the right at 642
    // (10 + 640 - 8), and the sides start at y 28 and run 464 high. The last argument sets
    // worldBounds to the view, keeping x at 10.5.
    auto inside = KrCollision::createCameraWall(camera, KrCollision::CAMERA_WALL_INSIDE, 8, true);
    EXPECT_EQ(wallsOf(inside),
              (std::vector<Wall>{{10, 28, 8, 464}, {642, 28, 8, 464}, {10, 20, 640, 8}, {10, 492, 640, 8}}));
    EXPECT_EQ(KrG::worldBounds->x, 10.5);
    EXPECT_EQ(KrG::worldBounds->width, 640);

    // A placement value other than the named constants yields an empty group.
    EXPECT_EQ(KrCollision::createCameraWall(camera, 7, 8, true)->length, 0);
}
