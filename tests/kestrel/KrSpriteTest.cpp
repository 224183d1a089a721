/*
 * Exercises KrSprite from its setters up to a running game: colour and facing state, graphic
 * loading and the shared graphics cache, the float records a draw appends to camera batches, the
 * pixels those records paint, pixel tests and stamping, allocation-free frames, and destroy. Every
 * fixture test starts from reset statics and a 64 x 48 game; a test adds cameras with addCamera
 * before drawing, since a sprite without cameras of its own draws to the global list. record and
 * render each clear the camera's draw stack first, so they see only the draw they trigger. A final
 * test drives a whole headless game loop and reads the shown frame.
 */
#include "kestrel/KrSprite.hpp"

#include "kestrel/GraphicDefault.hpp"
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/animation/KrPrerotatedAnimation.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/Application.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"
#include "kit/Compositor.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Sprite.hpp"
#include "kit/Tilesheet.hpp"
#include "support/PixelAssert.hpp"
#include "support/TempAssets.hpp"

#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrPoint;
using kestrel::KrSprite;
using kestrel::make;

namespace {

// Background of rendered and expected pictures: fully transparent, so any pixel a sprite did not
// paint compares equal to it.
constexpr std::uint32_t CLEAR = 0x00000000;

class KrSpriteTest : public ::testing::Test {
protected:
    // Reset comes first so the size, zoom and step set below are not undone by it; cameras, caches
    // and pools left by an earlier test are cleared.
    void SetUp() override {
        kestrel::KrStatics::reset();
        KrG::width = 64;
        KrG::height = 48;
        // Zoom 1 keeps one world pixel equal to one camera pixel, which every expected coordinate
        // in the tests relies on.
        KrCamera::defaultZoom = 1;
        // A 16 ms step for update(): motion, angular velocity and animation timing in these tests
        // advance by this much per call.
        KrG::elapsed = 0.016;
    }
    // The non-fixture engine test resets statics itself; this reset leaves nothing from a fixture
    // test for it or the next test.
    void TearDown() override { kestrel::KrStatics::reset(); }

    // A camera that every sprite without cameras of its own draws to.
    std::shared_ptr<KrCamera> addCamera(int width, int height) {
        // Origin (0, 0) and zoom 1, so camera pixels and world pixels coincide until a test sets a
        // scroll.
        auto camera = make<KrCamera>(0, 0, width, height, 1.0);
        KrG::cameras->list->push_back(camera);
        // Only the first camera added becomes the default one; later cameras are only appended to
        // the list, and a draw visits each of them.
        if (!KrG::camera) {
            KrG::camera = camera;
        }
        return camera;
    }

    // One draw pass of the sprites on the camera, without background: the camera's picture.
    static std::shared_ptr<kit::BitmapData> render(KrCamera& camera,
                                                   const std::vector<std::shared_ptr<KrSprite>>& sprites) {
        // Clearing both the batches and the canvas drawing makes the result depend on this pass
        // alone, even when one camera renders several times in a test.
        camera.clearDrawStack();
        camera.canvas->graphics()->clear();
        for (const auto& sprite : sprites) {
            sprite->draw();
        }
        // Turns the batched tile records into drawing on the camera canvas; without it the canvas
        // stays empty.
        camera.render();
        // The canvas is drawn onto a transparent bitmap of the camera's size, so the picture
        // includes only what the sprites painted.
        auto picture = std::make_shared<kit::BitmapData>(camera.width, camera.height, true, CLEAR);
        picture->draw(*camera.canvas);
        return picture;
    }

    // The floats the sprite's draw appended to the camera's first batch.
    static std::vector<double> record(KrCamera& camera, KrSprite& sprite) {
        // Each record is the frame centre (x, y), the tile id, four matrix entries, then red,
        // green and blue multipliers only when tinted, then alpha: 8 floats plain, 11 tinted.
        camera.clearDrawStack();
        sprite.draw();
        const auto& head = *camera._headOfDrawStack;
        // Only the first batch is read, and only up to its write position: floats past position
        // are left over from earlier use.
        return std::vector<double>(head.drawData.begin(), head.drawData.begin() + head.position);
    }

    // A 4 x 2 picture whose eight pixels all differ, so that every mirror and turn shows.
    static std::shared_ptr<kit::BitmapData> picture() {
        // Row 0 is red, green, blue, yellow and row 1 cyan, magenta, grey, white, so a mirror or
        // quarter turn moves a known colour to a known place.
        return kittest::bitmapFromRows({{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00},
                                        {0xFF00FFFF, 0xFFFF00FF, 0xFF808080, 0xFFFFFFFF}});
    }
};

// ---- state: colour, facing, sizes -------------------------------------------------------------

TEST_F(KrSpriteTest, AlphaIsClampedAndOnlyAChangeTouchesTheColourTransform) {
    // set_alpha returns the clamped value: 1.5 clamps to 1, which equals the starting alpha, so no
    // colour transform is created; -0.2 clamps to 0 and creates one with alpha multiplier 0.
    auto sprite = make<KrSprite>();
    EXPECT_EQ(sprite->set_alpha(1.5), 1);
    EXPECT_FALSE(sprite->colorTransform) << "1 is the alpha it had: nothing to update";
    EXPECT_EQ(sprite->set_alpha(-0.2), 0);
    ASSERT_TRUE(sprite->colorTransform);
    EXPECT_EQ(sprite->colorTransform->alphaMultiplier, 0);
    EXPECT_TRUE(sprite->useColorTransform);
    // With dirty cleared, setting the alpha the sprite already has must not mark the frame picture
    // stale.
    sprite->dirty = false;
    sprite->set_alpha(0);
    EXPECT_FALSE(sprite->dirty);
    // Back at alpha 1 with a white colour the transform is unused, so draws can skip it.
    EXPECT_EQ(sprite->set_alpha(1), 1);
    EXPECT_FALSE(sprite->useColorTransform);
}

TEST_F(KrSpriteTest, ColourKeepsTheLowBitsAndSetsTheChannels) {
    // The top byte 0xAB is dropped, leaving 0x336699, and each channel becomes its byte over 255:
    // 0x33 / 255 = 0.2 for red.
    auto sprite = make<KrSprite>();
    EXPECT_EQ(sprite->set_color(0xAB336699u), 0x336699u);
    EXPECT_TRUE(sprite->isColored);
    EXPECT_DOUBLE_EQ(sprite->_red, 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(sprite->_green, 0x66 / 255.0);
    EXPECT_DOUBLE_EQ(sprite->_blue, 0x99 / 255.0);
    EXPECT_TRUE(sprite->useColorTransform);
    // Given with its top byte, white still reduces to 0xFFFFFF, which counts as untinted and
    // leaves multipliers of 1.
    sprite->set_color(0xFFFFFFFFu);
    EXPECT_EQ(sprite->color, 0xFFFFFFu);
    EXPECT_FALSE(sprite->isColored);
    EXPECT_FALSE(sprite->useColorTransform);
    EXPECT_EQ(sprite->colorTransform->redMultiplier, 1);

    // By name a colour travels as a signed 32-bit pattern; the tint is its low 24 bits all the same.
    kit::setProperty(*sprite, "color", kit::Value(static_cast<std::int32_t>(0x80FF0000u)));
    EXPECT_EQ(sprite->color, 0xFF0000u);
    EXPECT_TRUE(sprite->isColored);
    EXPECT_EQ(kit::getProperty(*sprite, "color").asInt(), 0xFF0000);
}

TEST_F(KrSpriteTest, SetColorTransformDerivesColourAndAlphaAndKeepsTheOffsets) {
    // All four multipliers are 1, so colour and alpha come out white and opaque, yet the red
    // offset of 10 alone keeps the transform in use.
    auto sprite = make<KrSprite>();
    sprite->setColorTransform(1, 1, 1, 1, 10);
    EXPECT_EQ(sprite->color, 0xFFFFFFu);
    EXPECT_EQ(sprite->alpha, 1);
    ASSERT_TRUE(sprite->colorTransform);
    EXPECT_EQ(sprite->colorTransform->redOffset, 10);
    EXPECT_TRUE(sprite->useColorTransform);

    // Red multiplier 0.5 gives 0.5 * 255 = 127.5, which the colour keeps as 0x7F; the offsets from
    // the call before keep the transform in use.
    sprite->setColorTransform(0.5, 1, 1);
    EXPECT_EQ(sprite->color, 0x7FFFFFu);
    EXPECT_TRUE(sprite->useColorTransform);
}

// ADD, MULTIPLY and SCREEN each get their own flag; every other mode, and no mode at all, map to
// 0.
TEST_F(KrSpriteTest, BlendModesMapToTheTileBlendFlags) {
    auto sprite = make<KrSprite>();
    const struct {
        std::optional<kit::BlendMode> mode;
        std::int32_t flag;
    } cases[] = {{kit::BlendMode::ADD, 0x10000},    {kit::BlendMode::MULTIPLY, 0x20000},
                 {kit::BlendMode::SCREEN, 0x40000}, {kit::BlendMode::NORMAL, 0},
                 {kit::BlendMode::DARKEN, 0},       {std::nullopt, 0}};
    // Each case is set through set_blend, then copied by name onto a fresh sprite, which must
    // reach the same flag and mode.
    for (const auto& c : cases) {
        sprite->set_blend(c.mode);
        EXPECT_EQ(sprite->_blendInt, c.flag);
        EXPECT_EQ(sprite->blend, c.mode);

        // Written by name, as property tweens and `setAll` do, through the same setter.
        auto byName = make<KrSprite>();
        kit::setProperty(*byName, "blend", kit::getProperty(*sprite, "blend"));
        EXPECT_EQ(byName->_blendInt, c.flag);
        EXPECT_EQ(byName->blend, c.mode);
    }
}

TEST_F(KrSpriteTest, FlipsMarkTheFramePictureStaleOnlyWhenTheyChange) {
    // Setting flipX to the value it already has leaves dirty false; only a real change makes the
    // frame picture stale and flips the matching multiplier to -1.
    auto sprite = make<KrSprite>();
    sprite->dirty = false;
    sprite->set_flipX(false);
    EXPECT_FALSE(sprite->dirty);
    sprite->set_flipX(true);
    EXPECT_TRUE(sprite->dirty);
    EXPECT_EQ(sprite->_facingHorizontalMult, -1);
    sprite->set_flipY(true);
    EXPECT_EQ(sprite->_facingVerticalMult, -1);

    sprite->set_flipX(false);
    // The pair stored for LEFT (mirror horizontally, not vertically) is applied when facing
    // becomes LEFT, which also clears the vertical flip set above.
    sprite->setFacingFlip(KrObject::LEFT, true, false);
    sprite->set_facing(KrObject::LEFT);
    EXPECT_TRUE(sprite->flipX);
    EXPECT_FALSE(sprite->flipY);
    sprite->set_facing(KrObject::UP);
    EXPECT_TRUE(sprite->flipX) << "no pair stored for UP: the mirroring stays";
    EXPECT_EQ(sprite->facing, KrObject::UP);

    // A write by name must go through set_flipY so the multiplier follows, not just store the
    // flag.
    kit::setProperty(*sprite, "flipY", true);
    EXPECT_EQ(sprite->_facingVerticalMult, -1) << "written by name through the setter";
}

TEST_F(KrSpriteTest, GraphicSizeHitboxAndOffsets) {
    // Height 0 keeps the aspect ratio: 32 / 16 gives scale 2 on both axes; the hitbox keeps 16
    // until updateHitbox.
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(16, 16);
    sprite->setGraphicSize(32, 0);
    EXPECT_EQ(sprite->scale->x, 2);
    EXPECT_EQ(sprite->scale->y, 2);
    EXPECT_EQ(sprite->width, 16) << "the hitbox waits for updateHitbox";
    // Both sizes 0 leave the scale unchanged at 2.
    sprite->setGraphicSize(0, 0);
    EXPECT_EQ(sprite->scale->x, 2);
    // updateHitbox gives width 16 * 2 = 32, offset -(32 - 16) / 2 = -8 so the hitbox stays centred
    // on the picture, and origin at half the frame, 8.
    sprite->updateHitbox();
    EXPECT_EQ(sprite->width, 32);
    EXPECT_EQ(sprite->height, 32);
    EXPECT_EQ(sprite->offset->x, -8);
    EXPECT_EQ(sprite->offset->y, -8);
    EXPECT_EQ(sprite->origin->x, 8);

    auto boxed = make<KrSprite>(100.0, 50.0);
    boxed->makeGraphic(16, 16);
    // A hitbox of 8 x 12 inside a 16 x 16 picture: centerOffsets gives offset ((16 - 8) / 2, (16 -
    // 12) / 2) = (4, 2) and, with true, shifts the position by it to (104, 52).
    boxed->set_width(8);
    boxed->set_height(12);
    boxed->centerOffsets(true);
    EXPECT_EQ(boxed->offset->x, 4);
    EXPECT_EQ(boxed->offset->y, 2);
    EXPECT_EQ(boxed->x, 104);
    EXPECT_EQ(boxed->y, 52);
    // The midpoint here is the position plus half the frame: 104 + 8 = 112 and 52 + 8 = 60; the
    // point comes from the pool and is given back with put.
    KrPoint* mid = boxed->getGraphicMidpoint();
    EXPECT_EQ(mid->x, 112);
    EXPECT_EQ(mid->y, 60);
    mid->put();
}

// ---- graphics loading -------------------------------------------------------------------------

TEST_F(KrSpriteTest, LoadGraphicCutsThePictureIntoFrames) {
    // A 64 x 16 sheet: every case cuts it differently and must report the frame size, frame count,
    // hitbox and centred origin that follow.
    auto sheet = std::make_shared<kit::BitmapData>(64, 16, true, 0xFF102030);
    const struct {
        bool animated;
        int width, height;
        int frameWidth, frameHeight, frames;
    } cases[] = {
        {true, 0, 0, 16, 16, 4}, {false, 0, 0, 64, 16, 1}, {false, 32, 8, 32, 8, 4}, {true, 0, 8, 16, 8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animated << " " << c.width << "x" << c.height);
        auto sprite = make<KrSprite>();
        sprite->loadGraphic(sheet, c.animated, c.width, c.height);
        EXPECT_EQ(sprite->frameWidth, c.frameWidth);
        EXPECT_EQ(sprite->frameHeight, c.frameHeight);
        EXPECT_EQ(sprite->frames, c.frames);
        EXPECT_EQ(sprite->width, c.frameWidth);
        EXPECT_EQ(sprite->origin->x, c.frameWidth / 2.0);
        ASSERT_TRUE(sprite->frame);
        // After a load the sprite shows frame 0 of its frame set and keeps the sheet as its
        // pixels.
        EXPECT_EQ(sprite->frame, sprite->framesData->frames[0]);
        EXPECT_EQ(sprite->get_pixels(), sheet);
    }
}

TEST_F(KrSpriteTest, APictureTooSmallForTheFrameGivesASpriteThatDrawsNothing) {
    auto camera = addCamera(64, 48);
    auto sprite = make<KrSprite>();
    // A 100-wide frame cannot fit a 64-wide picture, so the frame set is empty and no frame is
    // shown.
    sprite->loadGraphic(std::make_shared<kit::BitmapData>(64, 16, true, 0xFFFFFFFF), false, 100);
    EXPECT_EQ(sprite->frameWidth, 100) << "a given size is used as it is";
    EXPECT_EQ(sprite->frames, 0);
    EXPECT_EQ(sprite->frame, nullptr);
    // Adding and playing an animation, updating, and asking for an index past the end must all go
    // through without a frame to show.
    sprite->animation->add("a", std::vector<std::int32_t>{0, 1});
    sprite->animation->play("a");
    sprite->update();
    sprite->animation->set_frameIndex(3);
    // Every frame-reading path then does nothing: no draw record, no pixel hit, no frame picture.
    EXPECT_TRUE(record(*camera, *sprite).empty());
    EXPECT_FALSE(sprite->pixelsOverlapPoint(KrPoint::weak(5, 5)));
    EXPECT_EQ(sprite->getKrFrameBitmapData(), nullptr);

    auto target = make<KrSprite>();
    // A black 8 x 8 target: stamping a sprite without frame must leave its pixels as they were.
    target->makeGraphic(8, 8, 0xFF000000);
    target->stamp(sprite);
    EXPECT_EQ(target->get_pixels()->getPixel32(0, 0), 0xFF000000u)
        << "a brush without a frame stamps nothing";
}

TEST_F(KrSpriteTest, SolidRectanglesAreSharedUnlessUnique) {
    auto a = make<KrSprite>();
    auto b = make<KrSprite>();
    auto c = make<KrSprite>();
    // Same size and colour with unique false share one cache entry; unique true gets an entry of
    // its own.
    a->makeGraphic(16, 16);
    b->makeGraphic(16, 16);
    c->makeGraphic(16, 16, 0xFFFFFFFF, true);
    EXPECT_EQ(a->cachedGraphics, b->cachedGraphics);
    // The key joins the size with the colour as a signed 32-bit value, which for opaque white
    // 0xFFFFFFFF is -1.
    EXPECT_EQ(a->cachedGraphics->key, "16x16:-1");
    EXPECT_EQ(a->cachedGraphics->useCount, 2);
    EXPECT_NE(c->cachedGraphics, a->cachedGraphics);
    EXPECT_EQ(a->frameWidth, 16);
    EXPECT_EQ(a->region->tileWidth, 16);
    EXPECT_EQ(a->get_pixels()->getPixel32(15, 15), 0xFFFFFFFFu);

    auto entry = a->cachedGraphics;
    // Reassigning the entry a sprite already holds must neither add a user nor drop one.
    a->set_cachedGraphics(entry);
    EXPECT_EQ(entry->useCount, 2) << "assigning the graphic it has counts nothing";
    // Each destroy drops one user; at 0 the entry leaves the bitmap cache, and a second destroy of
    // the same sprite must not fail or count again.
    a->destroy();
    b->destroy();
    EXPECT_EQ(entry->useCount, 0);
    EXPECT_FALSE(KrG::bitmap->checkCache("16x16:-1")) << "the last user let go";
    a->destroy();
}

TEST_F(KrSpriteTest, PreRotatedSheetsAreBakedOnceAndShared) {
    auto ball = std::make_shared<kit::BitmapData>(32, 32, true, 0xFF00FF00);
    auto sprite = make<KrSprite>();
    // 16 rotations give 360 / 16 = 22.5 degrees per cell, with frames the size of the 32 x 32
    // picture.
    ASSERT_TRUE(sprite->loadRotatedGraphic(ball, 16, -1, false, false, std::string("ball")));
    EXPECT_EQ(sprite->bakedRotationAngle, 22.5);
    EXPECT_EQ(sprite->frameWidth, 32);
    EXPECT_EQ(sprite->frameHeight, 32);
    EXPECT_EQ(sprite->frames, 16);
    const auto sheet = sprite->get_pixels();
    // 16 cells lie in 4 columns and 4 rows with a one-pixel gap between them: 4 * 32 + 3 = 131 on
    // each side, so cell n starts 33 pixels further on.
    EXPECT_EQ(sheet->width(), 131);
    EXPECT_EQ(sheet->height(), 131);
    EXPECT_EQ(sheet->getPixel32(16, 16), 0xFF00FF00u) << "cell 0 holds the unturned picture";
    // Cell 5 sits in column 1, row 1, starting at (33, 33); its centre is filled whatever the
    // turn.
    EXPECT_EQ(sheet->getPixel32(33 + 16, 33 + 16), 0xFF00FF00u)
        << "cell 5 (112.5 degrees) filled at its centre";
    // Cell 2 starts at x 66; turned 45 degrees, the square no longer reaches that cell's corner.
    EXPECT_EQ(sheet->getPixel32(66, 0), CLEAR) << "cell 2 (45 degrees) leaves its corners empty";
    ASSERT_TRUE(sprite->animation->_prerotated);

    auto again = make<KrSprite>();
    // The same picture, key and count find the sheet already baked, so both sprites share one
    // entry.
    again->loadRotatedGraphic(ball, 16, -1, false, false, std::string("ball"));
    EXPECT_EQ(again->cachedGraphics, sprite->cachedGraphics);

    // The angle picks the baked cell once no named animation plays.
    sprite->set_angle(90);
    // 90 / 22.5 = 4, so update picks cell 4 when no named animation plays.
    sprite->update();
    EXPECT_EQ(sprite->animation->frameIndex, 4);

    auto ten = make<KrSprite>();
    // 10 cells need 4 columns and 3 rows; the frame count is the whole grid, 4 * 3 = 12, not 10.
    ten->loadRotatedGraphic(ball, 10, -1, false, false, std::string("ball"));
    EXPECT_EQ(ten->get_pixels()->width(), 4 * 32 + 3) << "4 columns";
    EXPECT_EQ(ten->get_pixels()->height(), 3 * 32 + 2) << "3 rows";
    EXPECT_EQ(ten->frames, 12);

    auto buffered = make<KrSprite>();
    // With the buffer flag the cells are larger than the picture, but the hitbox stays 32 x 32 and
    // the offset (48 - 32) / 2 = 8 keeps it centred in the cell.
    buffered->loadRotatedGraphic(ball, 4, -1, false, true, std::string("ball"));
    EXPECT_EQ(buffered->frameWidth, 48);
    EXPECT_EQ(buffered->width, 32);
    EXPECT_EQ(buffered->height, 32);
    EXPECT_EQ(buffered->offset->x, 8);
    EXPECT_EQ(buffered->offset->y, 8);

    // Without a key the picture yields no sheet key, so the load fails and returns nullptr.
    EXPECT_EQ(make<KrSprite>()->loadRotatedGraphic(ball), nullptr) << "a bitmap without key has no sheet key";
}

TEST_F(KrSpriteTest, RotationCountsBelowOneBakeOneUnturnedCell) {
    auto ball = std::make_shared<kit::BitmapData>(8, 8, true, 0xFFFF0000);
    // 0 and a negative count both bake one cell holding the picture unturned, one full turn per
    // cell.
    for (int rotations : {0, -3}) {
        SCOPED_TRACE(rotations);
        auto sprite = make<KrSprite>();
        ASSERT_TRUE(sprite->loadRotatedGraphic(ball, rotations, -1, false, false, std::string("r")));
        EXPECT_EQ(sprite->bakedRotationAngle, 360);
        EXPECT_EQ(sprite->frames, 1);
        EXPECT_EQ(sprite->get_pixels()->width(), 8);
        // With one cell any angle, here 123, maps to frame 0.
        sprite->set_angle(123);
        sprite->update();
        EXPECT_EQ(sprite->animation->frameIndex, 0);
    }
}

TEST_F(KrSpriteTest, FramesOfAStripAndRegionsCanBePreRotated) {
    // Three 4 x 4 frames side by side; frame 1 is blue.
    auto strip = std::make_shared<kit::BitmapData>(12, 4, true, 0xFFFF0000);
    strip->fillRect(kit::Rectangle(4, 0, 4, 4), 0xFF0000FF);
    auto sprite = make<KrSprite>();
    // Frame 1 of the strip, the blue one, is what gets baked; its frame width stays 4, and the
    // cache key names the source and the frame so other frames bake sheets of their own.
    sprite->loadRotatedGraphic(strip, 4, 1, false, false, std::string("strip"));
    EXPECT_EQ(sprite->frameWidth, 4);
    EXPECT_EQ(sprite->get_pixels()->getPixel32(1, 1), 0xFF0000FFu);
    EXPECT_EQ(sprite->cachedGraphics->key, "strip:1:8x8:4");

    // The strip cached under its key, then a 4 x 4 region starting at x 8, on the red third frame.
    auto entry = KrG::bitmap->add(strip, false, std::string("strip"));
    auto region = make<kestrel::TextureRegion>(entry, 8, 0, 0, 0, 0, 0, 4, 4);
    auto fromRegion = make<KrSprite>();
    fromRegion->loadRotatedGraphic(region, 4);
    // A region bakes under a key naming its source and area, and the baked cell shows the region's
    // red pixels.
    EXPECT_EQ(fromRegion->cachedGraphics->key, "strip:8:0:4:4:4");
    EXPECT_EQ(fromRegion->get_pixels()->getPixel32(1, 1), 0xFFFF0000u);
}

TEST_F(KrSpriteTest, AssigningPixelsCachesAnUnknownBitmapForItsUsersOnly) {
    auto bitmap = std::make_shared<kit::BitmapData>(10, 6, true, 0xFF0000FF);
    auto sprite = make<KrSprite>();
    // A bitmap the cache does not know is added under "pixels" and flagged to be removed once no
    // sprite uses it; it becomes a single frame of its own size.
    sprite->set_pixels(bitmap);
    ASSERT_TRUE(sprite->cachedGraphics);
    EXPECT_EQ(sprite->cachedGraphics->key, "pixels");
    EXPECT_TRUE(sprite->cachedGraphics->destroyOnNoUse);
    EXPECT_EQ(sprite->frameWidth, 10);
    EXPECT_EQ(sprite->frameHeight, 6);
    EXPECT_EQ(sprite->frames, 1);

    auto other = make<KrSprite>();
    // Assigning the same bitmap again finds its existing entry instead of adding a second one.
    other->set_pixels(bitmap);
    EXPECT_EQ(other->cachedGraphics, sprite->cachedGraphics) << "a cached bitmap finds its entry";

    // nullptr is ignored: the sprite keeps the graphic it already had.
    other->set_pixels(nullptr);
    EXPECT_EQ(other->get_pixels(), bitmap) << "no bitmap keeps the graphic";
}

TEST_F(KrSpriteTest, TextureRegionsAndOtherSpritesShareTheirGraphic) {
    // A 32 x 32 picture cut into 8 x 8 regions gives 4 x 4 = 16 frames.
    auto entry = KrG::bitmap->add(std::make_shared<kit::BitmapData>(32, 32, true, 0xFFFFFFFF), false,
                                  std::string("tiles"));
    auto region = make<kestrel::TextureRegion>(entry, 0, 0, 8, 8);
    auto sprite = make<KrSprite>();
    sprite->loadGraphic(region);
    EXPECT_EQ(sprite->frameWidth, 8);
    EXPECT_EQ(sprite->frames, 16);
    // The sprite keeps its own copy of the region, so changing it cannot alter the texture region
    // it came from.
    EXPECT_NE(sprite->region, region->region) << "a copy of the region";

    sprite->animation->add("walk", std::vector<std::int32_t>{1, 2, 3});
    sprite->animation->play("walk");
    sprite->antialiasing = true;
    // A clone shares the cache entry (two users now) and copies antialiasing and the animation
    // that plays, including its current frame index.
    auto copy = sprite->clone();
    EXPECT_EQ(copy->cachedGraphics, entry);
    EXPECT_EQ(entry->useCount, 2);
    EXPECT_EQ(copy->frames, 16);
    EXPECT_TRUE(copy->antialiasing);
    EXPECT_EQ(copy->animation->get_name(), "walk");
    EXPECT_EQ(copy->animation->frameIndex, 1);
}

// A loader that changes the frame shown runs the animation callback, which game code may use to
// destroy the sprite. The loader then stops: it touches none of the points and frames the destroy
// gave back, and the sprite keeps no graphic.
TEST_F(KrSpriteTest, ALoaderWhoseFrameCallbackDestroysTheSpriteStopsThere) {
    // A 16 x 4 strip loaded as animated gives four 4 x 4 frames; each case starts the sprite on
    // frame shownBefore.
    auto strip = std::make_shared<kit::BitmapData>(16, 4, true, 0xFFFFFFFF);
    kittest::TempAssets assets;
    assets.addImage("pair.png", kit::BitmapData(8, 4, true, 0xFF00FF00));
    assets.addFile("pair.json", R"({"frames": [
        {"filename": "a", "frame": {"x": 0, "y": 0, "w": 4, "h": 4}, "rotated": false, "trimmed": false,
         "sourceSize": {"w": 4, "h": 4}, "spriteSourceSize": {"x": 0, "y": 0}},
        {"filename": "b", "frame": {"x": 4, "y": 0, "w": 4, "h": 4}, "rotated": false, "trimmed": false,
         "sourceSize": {"w": 4, "h": 4}, "spriteSourceSize": {"x": 0, "y": 0}}]})");
    // A two-frame atlas, a and b, so a frame can be chosen by name.
    auto atlas = make<kestrel::TexturePackerData>("pair.json", "pair.png");
    auto other = make<KrSprite>();
    // A second sprite with a graphic, used as the source for loadGraphicFromSprite.
    other->loadGraphic(strip, true);

    struct Case {
        const char* what;
        std::int32_t shownBefore; // 0: the frame changes only when a frame is picked by name
        std::function<void(KrSprite&)> load;
    };
    // Loaders that show frame 0 must start on frame 2 to change the frame; loaders that pick frame
    // b by name change it from frame 0.
    const Case cases[] = {
        {"loadGraphic", 2, [&](KrSprite& s) { s.loadGraphic(strip, true, 8, 4); }},
        {"makeGraphic", 2, [](KrSprite& s) { s.makeGraphic(4, 4); }},
        {"pixels", 2, [](KrSprite& s) { s.set_pixels(std::make_shared<kit::BitmapData>(4, 4, true, 0)); }},
        {"loadRotatedGraphic, buffered", 2,
         [](KrSprite& s) {
             auto ball = std::make_shared<kit::BitmapData>(8, 8, true, 0xFFFF0000);
             s.loadRotatedGraphic(ball, 4, -1, false, true, std::string("ball"));
         }},
        {"loadGraphicFromTexture", 2,
         [&](KrSprite& s) { s.loadGraphicFromTexture(atlas, false, std::string("a")); }},
        {"loadGraphicFromTexture, frame by name", 0,
         [&](KrSprite& s) { s.loadGraphicFromTexture(atlas, false, std::string("b")); }},
        {"loadRotatedGraphicFromTexture", 0,
         [&](KrSprite& s) { s.loadRotatedGraphicFromTexture(atlas, "b", 16, true); }},
        {"loadGraphicFromSprite", 2, [&](KrSprite& s) { s.loadGraphicFromSprite(other); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sprite = make<KrSprite>();
        sprite->loadGraphic(strip, true);
        sprite->animation->set_frameIndex(c.shownBefore);
        bool fired = false;
        // The callback destroys the sprite from inside the loader; the raw pointer avoids keeping
        // the sprite alive through its own animation.
        sprite->animation->callback = [s = sprite.get(), &fired](std::optional<std::string_view>,
                                                                 std::int32_t, std::int32_t) {
            fired = true;
            s->destroy();
        };
        c.load(*sprite);
        EXPECT_TRUE(fired);
        // After the callback, the sprite holds no animation, graphic, origin or offset, showing
        // the loader wrote nothing back after the destroy.
        EXPECT_EQ(sprite->animation, nullptr);
        EXPECT_EQ(sprite->cachedGraphics, nullptr);
        EXPECT_EQ(sprite->origin, nullptr);
        EXPECT_EQ(sprite->offset, nullptr);
    }
}

// A reload shows the first frame and runs the callback, which may show a frame of its own: that
// frame stays shown, and the index names it.
TEST_F(KrSpriteTest, AFrameThatTheCallbackShowsDuringALoadStaysShown) {
    auto strip = std::make_shared<kit::BitmapData>(16, 4, true, 0xFFFFFFFF);
    auto sprite = make<KrSprite>();
    // Four 4 x 4 frames, starting on frame 2 so that the reload below changes the frame and fires
    // the callback.
    sprite->loadGraphic(strip, true);
    sprite->animation->set_frameIndex(2);
    bool done = false;
    sprite->animation->callback = [s = sprite.get(), &done](std::optional<std::string_view>, std::int32_t,
                                                            std::int32_t) {
        // set_frameIndex runs the callback again; the flag stops that second call from starting
        // over.
        if (!done) {
            done = true;
            s->animation->set_frameIndex(3);
        }
    };
    // The reload shows frame 0 and runs the callback, which moves to frame 3; the loader must not
    // overwrite that afterwards.
    sprite->loadGraphic(strip, true, 4, 4);
    EXPECT_EQ(sprite->animation->frameIndex, 3);
    EXPECT_EQ(sprite->animation->getFrameIndex(sprite->frame), 3) << "the frame the index names";
}

// ---- tile records -------------------------------------------------------------------------------

TEST_F(KrSpriteTest, TileRecordsCarryCentreMatrixTintAndOpacity) {
    // A 64 x 48 camera with no scroll: the records below are in world pixels.
    auto camera = addCamera(64, 48);
    struct Case {
        const char* what;
        std::function<void(KrSprite&)> setUp;
        // Each case sets up a 16 x 16 sprite at (10, 20) and compares every float of its record
        // against the expected list.
        std::vector<double> expected; // with tile id 0
    };
    // A 16 x 16 frame centred at (8, 8), sprite at (10, 20): the centre lands on (18, 28).
    const Case cases[] = {
        {"plain", [](KrSprite&) {}, {18, 28, 0, 1, 0, 0, 1, 1}},
        {"mirrored", [](KrSprite& s) { s.set_flipX(true); }, {18, 28, 0, -1, 0, 0, 1, 1}},
        {"mirrored vertically", [](KrSprite& s) { s.set_flipY(true); }, {18, 28, 0, 1, 0, 0, -1, 1}},
        {"pivot at the corner", [](KrSprite& s) { s.origin->set(0, 0); }, {18, 28, 0, 1, 0, 0, 1, 1}},
        {"pivot at the corner, mirrored",
         [](KrSprite& s) {
             s.origin->set(0, 0);
             s.set_flipX(true);
         },
         {18, 28, 0, -1, 0, 0, 1, 1}},
        {"tinted red", [](KrSprite& s) { s.set_color(0xFF0000); }, {18, 28, 0, 1, 0, 0, 1, 1, 0, 0, 1}},
        {"half transparent", [](KrSprite& s) { s.set_alpha(0.5); }, {18, 28, 0, 1, 0, 0, 1, 0.5}},
        {"scaled", [](KrSprite& s) { s.scale->set(2, 3); }, {18, 28, 0, 2, 0, 0, 3, 1}},
        {"scaled about the corner",
         [](KrSprite& s) {
             s.scale->set(2, 2);
             s.origin->set(0, 0);
         },
         {26, 36, 0, 2, 0, 0, 2, 1}},
        {"offset", [](KrSprite& s) { s.offset->set(3, -2); }, {15, 30, 0, 1, 0, 0, 1, 1}},
        {"scrolled", [&](KrSprite&) { camera->scroll->set(5, 2); }, {13, 26, 0, 1, 0, 0, 1, 1}},
        {"fixed on screen",
         [&](KrSprite& s) {
             camera->scroll->set(5, 2);
             s.scrollFactor->set(0, 0);
         },
         {18, 28, 0, 1, 0, 0, 1, 1}},
        {"snapped", [](KrSprite& s) { s.set_x(10.7); }, {18, 28, 0, 1, 0, 0, 1, 1}},
        {"snapped down", [](KrSprite& s) { s.set_x(-8.5); }, {-1, 28, 0, 1, 0, 0, 1, 1}},
        {"not snapped",
         [](KrSprite& s) {
             s.set_x(10.7);
             s.set_pixelPerfectRender(false);
         },
         {18.7, 28, 0, 1, 0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scroll is shared by all cases; it is reset before each one so only the scroll cases
        // see it.
        camera->scroll->set(0, 0);
        auto sprite = make<KrSprite>(10.0, 20.0);
        sprite->makeGraphic(16, 16);
        c.setUp(*sprite);
        const std::vector<double> actual = record(*camera, *sprite);
        ASSERT_EQ(actual.size(), c.expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i], c.expected[i], 1e-12) << "float " << i;
        }
        // The batch counts as coloured exactly when the record carries the three tint floats, that
        // is, 11 floats.
        EXPECT_EQ(camera->_headOfDrawStack->colored, c.expected.size() == 11);
    }
}

TEST_F(KrSpriteTest, TurnedSpritesRotateTheirMatrixAndKeepTheirPivot) {
    auto camera = addCamera(64, 48);
    auto sprite = make<KrSprite>(10.0, 20.0);
    // A 16 x 8 picture at (10, 20): its centre is (18, 24), and a 90-degree turn gives the matrix
    // cos 0, sin 1, -sin -1, cos 0.
    sprite->makeGraphic(16, 8);
    sprite->set_angle(90);
    std::vector<double> r = record(*camera, *sprite);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0], 18);
    EXPECT_EQ(r[1], 24);
    EXPECT_NEAR(r[3], 0, 1e-12);
    EXPECT_NEAR(r[4], 1, 1e-12);
    EXPECT_NEAR(r[5], -1, 1e-12);
    EXPECT_NEAR(r[6], 0, 1e-12);

    // Turned about the top-left corner: the centre swings from (+8, +4) to (-4, +8).
    sprite->origin->set(0, 0);
    // The pivot now sits at (10, 20); (8, 4) turned 90 degrees becomes (-4, 8), so the centre
    // lands on (6, 28).
    r = record(*camera, *sprite);
    EXPECT_EQ(r[0], 6);
    EXPECT_EQ(r[1], 28);

    // A pre-rotated sprite draws its baked frame upright whatever its angle.
    auto baked = make<KrSprite>(10.0, 20.0);
    // 8 rotations bake cells 45 degrees apart; angle 90 selects cell 2 once update runs.
    baked->loadRotatedGraphic(std::make_shared<kit::BitmapData>(16, 16, true, 0xFFFFFFFF), 8, -1, false,
                              false, std::string("baked"));
    baked->set_angle(90);
    baked->update();
    r = record(*camera, *baked);
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[2], baked->frame->tileID);
    EXPECT_EQ(baked->animation->frameIndex, 2);
    // The turn is already in the baked cell, so the matrix is the identity and the alpha 1.
    EXPECT_EQ(std::vector<double>(r.begin() + 3, r.end()), (std::vector<double>{1, 0, 0, 1, 1}));
}

TEST_F(KrSpriteTest, EachCameraThatSeesTheSpriteGetsItsOwnRecord) {
    auto first = addCamera(64, 48);
    auto second = addCamera(64, 48);
    second->scroll->set(4, 0);
    // The second camera scrolls 4 and fades to half; the hidden one must get no record.
    second->set_alpha(0.5);
    auto hidden = addCamera(64, 48);
    hidden->visible = false;
    auto sprite = make<KrSprite>(10.0, 20.0);
    sprite->makeGraphic(16, 16);
    // Every camera's stack is cleared, since the draw visits each one.
    for (auto& c : *KrG::cameras->list) {
        c->clearDrawStack();
    }
    sprite->draw();
    EXPECT_EQ(first->_headOfDrawStack->position, 8);
    EXPECT_EQ(second->_headOfDrawStack->position, 8);
    EXPECT_EQ(hidden->_headOfDrawStack->position, 0);
    // The second camera sees the centre at 18 - 4 = 14.
    EXPECT_EQ(second->_headOfDrawStack->drawData[0], 14);
    EXPECT_EQ(second->_headOfDrawStack->drawData[7], 1) << "the camera applies its own alpha";

    // At alpha 0 the draw adds no record to any camera.
    sprite->set_alpha(0);
    for (auto& c : *KrG::cameras->list) {
        c->clearDrawStack();
    }
    sprite->draw();
    EXPECT_EQ(first->_headOfDrawStack->position, 0) << "a transparent sprite draws nothing";
}

// A sprite of the game's own whose on-screen test, asked once per camera while the sprite draws,
// changes the cameras or the sprite itself. The draw reads nothing that the test let go; what it
// did not reach waits for the next frame.
class MeddlingSprite : public KrSprite {
public:
    // Runs once, on the first on-screen test, then is cleared.
    std::function<void(MeddlingSprite&)> meddle;
    // Answers first: the camera it is given is the list's entry, which the meddling may change.
    bool isOnScreen(const std::shared_ptr<KrCamera>& Camera = nullptr) override {
        const bool onScreen = KrSprite::isOnScreen(Camera);
        if (meddle) {
            // Moved out and cleared before it runs, so a second camera's test, or one started from
            // inside the meddling, does not run it again.
            auto once = std::move(meddle);
            meddle = nullptr;
            once(*this);
        }
        return onScreen;
    }
};

TEST_F(KrSpriteTest, AnOnScreenTestThatChangesCamerasOrTheSpriteEndsItsDrawSafely) {
    struct Case {
        const char* what;
        std::function<void(MeddlingSprite&)> meddle;
        // Records in the first batch of each camera still listed after the draw.
        std::vector<int> records;
    };
    // Each list gives the record count in the first batch of each camera still listed after the
    // draw, in list order; -1 would mean a camera without a batch.
    const std::vector<Case> cases = {
        {"removes the first camera",
         [](MeddlingSprite&) { KrG::cameras->remove((*KrG::cameras->list)[0]); },
         {0}},
        {"removes the second camera",
         [](MeddlingSprite&) { KrG::cameras->remove((*KrG::cameras->list)[1]); },
         {1}},
        {"resets the cameras", [](MeddlingSprite&) { KrG::cameras->reset(); }, {0}},
        {"gives the sprite cameras of its own",
         [](MeddlingSprite& self) { self.set_cameras(std::make_shared<kestrel::KrCameraList>()); },
         {1, 1}},
        {"destroys the sprite", [](MeddlingSprite& self) { self.destroy(); }, {0, 0}},
        {"loads another graphic", [](MeddlingSprite& self) { self.makeGraphic(8, 8, 0xFF00FF00); }, {0, 0}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh pair of global cameras, so the statics are reset per case.
        kestrel::KrStatics::reset();
        KrG::width = 64;
        KrG::height = 48;
        addCamera(64, 48);
        addCamera(64, 48);
        auto sprite = make<MeddlingSprite>(10.0, 20.0);
        sprite->makeGraphic(16, 16);
        sprite->meddle = c.meddle;
        for (auto& camera : *KrG::cameras->list) {
            camera->clearDrawStack();
        }
        sprite->draw();
        std::vector<int> records;
        for (auto& camera : *KrG::cameras->list) {
            // A record is 8 floats here, since the sprite is untinted, so position / 8 counts
            // records.
            records.push_back(camera->_headOfDrawStack ? camera->_headOfDrawStack->position / 8 : -1);
        }
        EXPECT_EQ(records, c.records) << c.what;
    }
}

TEST_F(KrSpriteTest, OnScreenTestCountsTheEdgesAndBoundsTurnedSprites) {
    auto camera = addCamera(64, 48);
    // A 16-wide sprite at x -16 ends exactly on the left edge at 0: touching counts as on screen.
    auto sprite = make<KrSprite>(-16.0, 0.0);
    sprite->makeGraphic(16, 16);
    EXPECT_TRUE(sprite->isOnScreen(camera)) << "touching the left edge";
    sprite->set_x(-16.5);
    EXPECT_FALSE(sprite->isOnScreen(camera));
    // x 64 starts exactly on the right edge of the 64-wide view: still counted; half a pixel more
    // is not.
    sprite->set_x(64);
    EXPECT_TRUE(sprite->isOnScreen(camera));
    sprite->set_x(64.5);
    EXPECT_FALSE(sprite->isOnScreen(camera));
    // Turned, the bound is a square of half-diagonal 8 * sqrt 2 around the centre.
    sprite->set_angle(45);
    // Turned 45 degrees, the bound extends 8 * sqrt 2, about 11.31, from the centre at x + 8: at
    // -19 it reaches -11 + 11.31 = 0.31 and is visible; at -20 it reaches -0.69 and is not.
    sprite->set_x(-19);
    EXPECT_TRUE(sprite->isOnScreen(camera));
    sprite->set_x(-20);
    EXPECT_FALSE(sprite->isOnScreen(camera));
    sprite->set_x(-19);
    // The draw uses the same test: a visible sprite appends one 8-float record, a culled one
    // nothing.
    EXPECT_TRUE(record(*camera, *sprite).size() == 8);
    sprite->set_x(-20);
    EXPECT_TRUE(record(*camera, *sprite).empty()) << "culled before a batch is fetched";
}

TEST_F(KrSpriteTest, ASpriteWithoutGraphicTakesTheDefaultPictureWhenDrawn) {
    auto camera = addCamera(64, 48);
    auto hidden = make<KrSprite>();
    // An invisible sprite without graphic is skipped before it loads anything.
    hidden->set_alpha(0);
    hidden->draw();
    EXPECT_EQ(hidden->cachedGraphics, nullptr) << "nothing drawn, nothing loaded";

    auto sprite = make<KrSprite>(4.0, 4.0);
    // Drawn visible, the sprite loads the default picture, 16 pixels wide, and paints it from its
    // position (4, 4).
    auto picture = render(*camera, {sprite});
    ASSERT_TRUE(sprite->cachedGraphics);
    EXPECT_EQ(sprite->cachedGraphics->key, "kestrel.GraphicDefault");
    EXPECT_EQ(sprite->frameWidth, 16);
    kestrel::GraphicDefault expected;
    EXPECT_EQ(picture->getPixel32(4, 4), expected.getPixel32(0, 0));
    // The picture's corners land at (4, 4) and (4 + 15, 4 + 15) = (19, 19).
    EXPECT_EQ(picture->getPixel32(19, 19), expected.getPixel32(15, 15));
}

// ---- pixels through the renderer --------------------------------------------------------------

TEST_F(KrSpriteTest, MirroredTurnedAndScaledSpritesPaintTheExpectedPixels) {
    // A 12 x 10 camera; each case renders the sprite and compares every pixel against what the
    // case's function says should be there.
    auto camera = addCamera(12, 10);
    const auto source = picture();
    auto at = [&](int u, int v) { return source->getPixel32(u, v); };
    struct Case {
        const char* what;
        std::function<void(KrSprite&)> setUp;
        // The source pixel shown at (x, y), or none.
        std::function<std::optional<std::uint32_t>(int, int)> expected;
    };
    // The 4 x 2 picture at (2, 3), pivot at its centre (2, 1): the centre lands on (4, 4).
    auto inside = [](int x, int y, int left, int top, int w, int h) {
        return x >= left && x < left + w && y >= top && y < top + h;
    };
    const auto upright = [&](int x, int y) -> std::optional<std::uint32_t> {
        if (!inside(x, y, 2, 3, 4, 2)) {
            return std::nullopt;
        }
        // Upright, the picture sits at (2, 3) to (5, 4), each pixel from its own place.
        return at(x - 2, y - 3);
    };
    constexpr double INF = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"plain", [](KrSprite&) {}, upright},
        // An angle without a direction draws upright, as the kit draws such a rotation.
        {"turned by infinity", [](KrSprite& s) { s.set_angle(INF); }, upright},
        {"turned by minus infinity", [](KrSprite& s) { s.set_angle(-INF); }, upright},
        {"turned by NaN", [](KrSprite& s) { s.set_angle(std::numeric_limits<double>::quiet_NaN()); },
         upright},
        {"mirrored", [](KrSprite& s) { s.set_flipX(true); },
         [&](int x, int y) -> std::optional<std::uint32_t> {
             if (!inside(x, y, 2, 3, 4, 2)) {
                 return std::nullopt;
             }
             // Mirrored, column x shows source column 3 - (x - 2) = 5 - x.
             return at(5 - x, y - 3);
         }},
        {"mirrored both ways",
         [](KrSprite& s) {
             s.set_flipX(true);
             s.set_flipY(true);
         },
         [&](int x, int y) -> std::optional<std::uint32_t> {
             if (!inside(x, y, 2, 3, 4, 2)) {
                 return std::nullopt;
             }
             // Mirrored vertically too, row y shows source row 1 - (y - 3) = 4 - y.
             return at(5 - x, 4 - y);
         }},
        {"turned a quarter clockwise", [](KrSprite& s) { s.set_angle(90); },
         [&](int x, int y) -> std::optional<std::uint32_t> {
             // Two columns (3, 4) by four rows (2..5); the top row of the picture is the right column.
             if (!inside(x, y, 3, 2, 2, 4)) {
                 return std::nullopt;
             }
             // Row y shows source column y - 2 and column x source row 4 - x: at x 4 the top row,
             // at x 3 the bottom row.
             return at(y - 2, 4 - x);
         }},
        {"doubled", [](KrSprite& s) { s.scale->set(2, 2); },
         [&](int x, int y) -> std::optional<std::uint32_t> {
             // Doubled about the centre (4, 4), the 8 x 4 picture spans x 0 to 7 and y 2 to 5,
             // each source pixel covering 2 x 2.
             if (!inside(x, y, 0, 2, 8, 4)) {
                 return std::nullopt;
             }
             return at(x / 2, (y - 2) / 2);
         }},
        {"tinted cyan", [](KrSprite& s) { s.set_color(0x00FFFF); },
         [&](int x, int y) -> std::optional<std::uint32_t> {
             if (!inside(x, y, 2, 3, 4, 2)) {
                 return std::nullopt;
             }
             // A cyan tint has red multiplier 0, so the red byte is cleared while alpha, green and
             // blue stay.
             return at(x - 2, y - 3) & 0xFF00FFFF;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto sprite = make<KrSprite>(2.0, 3.0);
        // Not animated, so the whole 4 x 2 picture is the single frame.
        sprite->loadGraphic(source, false, 0, 0, false, std::string("picture"));
        c.setUp(*sprite);
        auto actual = render(*camera, {sprite});
        auto expected = std::make_shared<kit::BitmapData>(12, 10, true, CLEAR);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                if (auto pixel = c.expected(x, y)) {
                    expected->setPixel32(x, y, *pixel);
                }
            }
        }
        EXPECT_PIXELS_EQ(*actual, *expected);
    }
}

TEST_F(KrSpriteTest, AtlasFramesStoredTurnedAreShownUpright) {
    // The 4 x 2 picture twice in one atlas: upright at (0, 0), and turned a quarter clockwise,
    // as atlases store frames, at (4, 0), where it is 2 wide and 4 high.
    const auto upright = picture();
    // A 6 x 4 atlas: the upright copy on the left, and beside it the copy turned a quarter, where
    // source pixel (x, y) lands at (4 + 1 - y, x).
    kit::BitmapData atlas(6, 4, true, 0);
    atlas.copyPixels(*upright, upright->rect(), kit::Point(0, 0));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            atlas.setPixel32(4 + (1 - y), x, upright->getPixel32(x, y));
        }
    }
    kittest::TempAssets assets;
    assets.addImage("atlas.png", atlas);
    assets.addFile("atlas.json", R"({"frames": [
        {"filename": "up", "frame": {"x": 0, "y": 0, "w": 4, "h": 2}, "rotated": false, "trimmed": false,
         "sourceSize": {"w": 4, "h": 2}, "spriteSourceSize": {"x": 0, "y": 0}},
        {"filename": "turned", "frame": {"x": 4, "y": 0, "w": 4, "h": 2}, "rotated": true, "trimmed": false,
         "sourceSize": {"w": 4, "h": 2}, "spriteSourceSize": {"x": 0, "y": 0}}]})");
    // Both frames are listed at the same 4 x 2 source size; "turned" is flagged rotated, so its
    // stored area is 2 wide and 4 high.
    auto data = make<kestrel::TexturePackerData>("atlas.json", "atlas.png");

    auto camera = addCamera(12, 10);
    auto straight = make<KrSprite>(2.0, 3.0);
    ASSERT_TRUE(straight->loadGraphicFromTexture(data, false, std::string("up")));
    auto turned = make<KrSprite>(2.0, 3.0);
    ASSERT_TRUE(turned->loadGraphicFromTexture(data, false, std::string("turned")));
    // Both sprites share the atlas's cache entry; the frame reports its upright 4 x 2 size and
    // centres the origin on it.
    EXPECT_EQ(turned->cachedGraphics, straight->cachedGraphics);
    EXPECT_EQ(turned->frames, 2);
    EXPECT_EQ(turned->frameWidth, 4);
    EXPECT_EQ(turned->frameHeight, 2);
    EXPECT_EQ(turned->animation->get_frameName(), "turned");
    EXPECT_EQ(turned->origin->x, 2);

    auto expected = render(*camera, {straight});
    EXPECT_EQ(expected->getPixel32(2, 3), upright->getPixel32(0, 0));
    // Drawing the turned frame must paint exactly what the upright one paints, and its frame
    // picture must be the upright picture.
    EXPECT_PIXELS_EQ(*render(*camera, {turned}), *expected);
    EXPECT_PIXELS_EQ(*turned->getKrFrameBitmapData(), *upright);

    turned->set_flipX(true);
    straight->set_flipX(true);
    // A mirror must flip the frame as it is shown, not as it is stored.
    EXPECT_PIXELS_EQ(*render(*camera, {turned}), *render(*camera, {straight}));

    // An entry with no atlas description cannot load from texture, so the call returns nullptr.
    EXPECT_EQ(make<KrSprite>()->loadGraphicFromTexture(make<kestrel::CachedGraphics>("plain", upright)),
              nullptr)
        << "a cache entry without an atlas description";
    auto rotatedFromAtlas = make<KrSprite>();
    ASSERT_TRUE(rotatedFromAtlas->loadRotatedGraphicFromTexture(data, "turned", 16, true));
    EXPECT_EQ(rotatedFromAtlas->animation->get_frameName(), "turned");
    EXPECT_TRUE(rotatedFromAtlas->antialiasing);
    EXPECT_EQ(rotatedFromAtlas->bakedRotationAngle, 0) << "the drawing turns the atlas frame itself";
}

TEST_F(KrSpriteTest, CameraAlphaFadesTheViewOnce) {
    auto camera = addCamera(8, 8);
    auto sprite = make<KrSprite>();
    sprite->makeGraphic(8, 8, 0xFFFFFFFF);
    // The camera fades to half; the sprite's own alpha stays 1.
    camera->set_alpha(0.5);
    camera->clearDrawStack();
    camera->canvas->graphics()->clear();
    sprite->draw();
    camera->render();
    auto frame = std::make_shared<kit::BitmapData>(8, 8, true, 0xFF000000);
    // Composing the camera's display object over black applies the camera alpha once: white
    // becomes about 255 * 0.5 = 128.
    kit::Compositor::composeFrame(*camera->flashSprite, *frame);
    const std::uint32_t grey = frame->getPixel32(3, 3) & 0xFF;
    EXPECT_NEAR(grey, 128, 1) << "white at half opacity over black; applied twice it would be 64";
}

// ---- pixel tests and stamping -----------------------------------------------------------------

TEST_F(KrSpriteTest, PixelsOverlapPointReadsOnlyInsideTheFrame) {
    auto camera = addCamera(64, 48);
    auto sprite = make<KrSprite>(10.0, 20.0);
    // Opaque left half, transparent right half; the column just right of the frame would be
    // opaque again in a wider graphic.
    auto bitmap = std::make_shared<kit::BitmapData>(8, 4, true, 0);
    // Columns 0 and 1 are opaque red, 2 and 3 transparent, and 4 to 7 green; frame 0 covers only
    // columns 0 to 3.
    bitmap->fillRect(kit::Rectangle(0, 0, 2, 4), 0xFFFF0000);
    bitmap->fillRect(kit::Rectangle(4, 0, 4, 4), 0xFF00FF00);
    sprite->loadGraphic(bitmap, false, 4, 4, false, std::string("halves"));
    ASSERT_EQ(sprite->frameWidth, 4);
    const struct {
        double x, y;
        bool hit;
    } cases[] = {{10, 20, true},  {11.9, 23.9, true}, {12, 20, false}, {13.99, 21, false},
                 {14, 21, false}, {9.99, 21, false},  {10, 24, false}, {10, 19.5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(sprite->pixelsOverlapPoint(KrPoint::weak(c.x, c.y), 0xFF, camera), c.hit);
    }
    // Both the point and the sprite are in world coordinates, so scrolling the camera changes
    // nothing.
    camera->scroll->set(10, 0);
    EXPECT_TRUE(sprite->pixelsOverlapPoint(KrPoint::weak(10, 20), 0xFF, camera))
        << "world point, world sprite";

    // The frame picture carries the sprite's opacity through its colour transform; it counts
    // once, so an opaque pixel of a half-transparent sprite passes a mask of half.
    sprite->set_alpha(0.5);
    EXPECT_FALSE(sprite->pixelsOverlapPoint(KrPoint::weak(10, 20), 0xFF, camera));
    EXPECT_TRUE(sprite->pixelsOverlapPoint(KrPoint::weak(10, 20), 127, camera));
    EXPECT_FALSE(sprite->pixelsOverlapPoint(KrPoint::weak(10, 20), 129, camera));

    sprite->set_alpha(1);
    // Mirrored, the opaque columns are shown at 2 and 3, so x 13 hits and x 10 misses.
    sprite->set_flipX(true);
    EXPECT_FALSE(sprite->pixelsOverlapPoint(KrPoint::weak(10, 20), 0xFF, camera));
    EXPECT_TRUE(sprite->pixelsOverlapPoint(KrPoint::weak(13, 20), 0xFF, camera)) << "mirrored frame";
}

TEST_F(KrSpriteTest, FramePixelsShowMirroringAndTheColourTransform) {
    auto sprite = make<KrSprite>();
    sprite->loadGraphic(picture(), false, 0, 0, false, std::string("picture"));
    // Flipped vertically, frame row 0 shows source row 1: cyan, magenta, grey, white.
    sprite->set_flipY(true);
    sprite->set_color(0x00FF00);
    // Building the frame picture applies mirror and colour transform and clears dirty.
    auto pixels = sprite->getKrFrameBitmapData();
    ASSERT_TRUE(pixels);
    EXPECT_FALSE(sprite->dirty);
    // Cyan through a green tint keeps only green, which with full alpha is opaque green.
    EXPECT_EQ(pixels->getPixel32(0, 0), 0xFF00FF00u & 0xFF00FF00u) << "cyan through green";
    // (1, 1) now shows source (1, 0), green, which the green tint leaves as it is.
    EXPECT_EQ(pixels->getPixel32(1, 1), 0xFF00FF00u);
    // Magenta has no green, so the tint leaves only black at full alpha.
    EXPECT_EQ(pixels->getPixel32(1, 0), 0xFF000000u) << "magenta through green";
    // Not dirty, the next call returns the same picture instead of building a new one.
    EXPECT_EQ(sprite->getKrFrameBitmapData(), pixels) << "not dirty: the same picture";
}

TEST_F(KrSpriteTest, StampMergesTheBrushIntoTheSharedGraphic) {
    auto canvas = make<KrSprite>();
    canvas->makeGraphic(8, 8, 0xFF000000);
    auto sharer = make<KrSprite>();
    sharer->makeGraphic(8, 8, 0xFF000000);
    // Same size and colour, so both sprites share one bitmap: a stamp into one is seen by the
    // other.
    ASSERT_EQ(sharer->cachedGraphics, canvas->cachedGraphics);

    auto brush = make<KrSprite>();
    auto dot = std::make_shared<kit::BitmapData>(2, 2, true, 0);
    dot->setPixel32(0, 0, 0xFFFF0000);
    dot->setPixel32(1, 1, 0x80FFFFFF);
    // A 2 x 2 brush: opaque red at (0, 0), half-transparent white at (1, 1), the rest transparent.
    brush->loadGraphic(dot, false, 0, 0, false, std::string("dot"));
    brush->set_flipX(true);
    // Stamped mirrored at (3, 4): red moves to (4, 4) and the white to (3, 5).
    canvas->stamp(brush, 3, 4);
    const auto& bitmap = *sharer->get_pixels();
    EXPECT_EQ(bitmap.getPixel32(4, 4), 0xFFFF0000u) << "mirrored brush";
    EXPECT_EQ(bitmap.getPixel32(3, 4), 0xFF000000u) << "transparent brush pixels leave the target";
    const std::uint32_t merged = bitmap.getPixel32(3, 5);
    EXPECT_EQ(merged >> 24, 0xFFu);
    // Half-transparent white merged over opaque black gives about 128 per channel and keeps full
    // alpha.
    EXPECT_NEAR(merged & 0xFF, 128, 1) << "half-transparent white merged over black";
    // The stamp changes the bitmap, so the canvas frame picture is stale.
    EXPECT_TRUE(canvas->dirty);
    EXPECT_TRUE(canvas->pixelsOverlapPoint(KrPoint::weak(4, 4), 0xFF)) << "its own pixel tests see the stamp";

    // Scaled brushes are drawn through a transform about their pivot.
    auto big = make<KrSprite>();
    big->makeGraphic(2, 2, 0xFF00FF00);
    big->scale->set(2, 2);
    // A 2 x 2 brush scaled 2 about its centre (1, 1) at (0, 0) covers -1 to 2: pixels 0 to 2
    // green, pixel 3 left black.
    canvas->stamp(big, 0, 0);
    // 2 x 2 grown to 4 x 4 about its centre (1, 1): from -1 to 3, cut at the bitmap's edge.
    EXPECT_EQ(bitmap.getPixel32(0, 0), 0xFF00FF00u);
    EXPECT_EQ(bitmap.getPixel32(2, 2), 0xFF00FF00u);
    EXPECT_EQ(bitmap.getPixel32(3, 3), 0xFF000000u);

    // A brush turned by an angle without a direction stamps upright.
    auto turned = make<KrSprite>();
    turned->makeGraphic(2, 1, 0xFF0000FF);
    // Angle infinity has no direction, so the 2 x 1 brush covers only (5, 6) and (6, 6).
    turned->set_angle(std::numeric_limits<double>::infinity());
    canvas->stamp(turned, 5, 6);
    EXPECT_EQ(bitmap.getPixel32(5, 6), 0xFF0000FFu);
    EXPECT_EQ(bitmap.getPixel32(6, 6), 0xFF0000FFu);
    EXPECT_EQ(bitmap.getPixel32(5, 7), 0xFF000000u);
}

TEST_F(KrSpriteTest, ReplaceColorReportsPositionsInRowOrder) {
    auto sprite = make<KrSprite>();
    auto bitmap = std::make_shared<kit::BitmapData>(3, 3, true, 0xFF000000);
    // Three red pixels: one in row 0 and two in row 2, so the report order shows rows are scanned
    // first.
    bitmap->setPixel32(2, 0, 0xFFFF0000);
    bitmap->setPixel32(0, 2, 0xFFFF0000);
    bitmap->setPixel32(1, 2, 0xFFFF0000);
    sprite->loadGraphic(bitmap, false, 0, 0, false, std::string("dots"));
    // Building the frame picture clears dirty, so the calls below show when a replacement marks it
    // stale.
    sprite->getKrFrameBitmapData();
    ASSERT_FALSE(sprite->dirty);

    // No pixel has this colour: no positions, and the sprite is not marked dirty.
    auto none = sprite->replaceColor(0xFF123456, 0xFF00FF00, true);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(sprite->dirty) << "nothing replaced, nothing stale";

    auto positions = sprite->replaceColor(0xFFFF0000, 0xFF0000FF, true);
    ASSERT_EQ(positions.size(), 3u);
    const double expected[][2] = {{2, 0}, {0, 2}, {1, 2}};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i]->x, expected[i][0]);
        EXPECT_EQ(positions[i]->y, expected[i][1]);
        // Each reported point is pooled and given back after checking.
        positions[i]->put();
    }
    EXPECT_TRUE(sprite->dirty);
    EXPECT_EQ(bitmap->getPixel32(1, 2), 0xFF0000FFu);
    // The bitmap itself is changed, and the rebuilt frame picture shows the new colour.
    EXPECT_EQ(sprite->getKrFrameBitmapData()->getPixel32(1, 2), 0xFF0000FFu);
    // Without the positions flag an empty list comes back even when pixels are replaced.
    EXPECT_TRUE(sprite->replaceColor(0xFF0000FF, 0xFF000000).empty()) << "no positions unless asked";
}

TEST_F(KrSpriteTest, UpdatingAndDrawingAllocateNothingOnceWarm) {
    auto camera = addCamera(64, 48);
    std::vector<std::shared_ptr<KrSprite>> sprites;
    auto strip = std::make_shared<kit::BitmapData>(16, 4, true, 0xFFFFFFFF);
    int frameChanges = 0;
    for (int i = 0; i < 50; ++i) {
        // Well inside the view for the whole test, so that the batches needed stay the same.
        auto sprite = make<KrSprite>(16 + i % 28, 16 + i % 14);
        sprite->loadGraphic(strip, true, 4, 4, false, std::string("strip"));
        // Each sprite animates at its own rate, 20 + i frames per second, so frame changes fall on
        // different steps.
        sprite->animation->add("spin", std::vector<std::int32_t>{0, 1, 2, 3}, 20 + i);
        sprite->animation->play("spin");
        // Frame callbacks run with their controller and animation kept alive: that costs no allocation.
        sprite->animation->callback = [&frameChanges](std::optional<std::string_view>, std::int32_t,
                                                      std::int32_t) { ++frameChanges; };
        sprite->velocity->set(i - 25, 25 - i);
        sprite->set_angle(i * 7);
        sprite->angularVelocity = 30;
        sprite->set_color(i % 2 == 0 ? 0xFFFFFF : 0x80FF80);
        sprite->set_flipX(i % 3 == 0);
        sprites.push_back(sprite);
    }
    auto frame = [&] {
        for (auto& sprite : sprites) {
            sprite->update();
        }
        camera->clearDrawStack();
        for (auto& sprite : sprites) {
            sprite->draw();
        }
    };
    // Five warm-up frames let pools, batches and the frame pictures of tinted or mirrored sprites
    // reach their steady size before counting starts.
    for (int i = 0; i < 5; ++i) {
        frame();
    }
    if (!kittest::AllocationCounter::available()) {
        // Counting is only available in some builds; elsewhere the test stops after the warm-up.
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    kittest::AllocationCounter allocations;
    const int changesBefore = frameChanges;
    for (int i = 0; i < 30; ++i) {
        frame();
    }
    EXPECT_EQ(allocations.count(), 0);
    // The callbacks did run while counted, so the zero count covers frame changes too.
    EXPECT_GT(frameChanges, changesBefore);
}

TEST_F(KrSpriteTest, DestroyGivesBackEverythingAndMayRunTwice) {
    // A warm-up sprite fills the point pool, so the count taken after it is the steady one.
    auto warm = make<KrSprite>();
    warm->makeGraphic(4, 4);
    warm->destroy();
    const auto points = KrPoint::_pool->get_length();
    for (int i = 0; i < 3; ++i) {
        auto sprite = make<KrSprite>(1.0, 2.0);
        sprite->makeGraphic(4, 4);
        sprite->set_blend(kit::BlendMode::ADD);
        // Blend, graphic and frame picture are all set, so destroy has each of them to give back.
        sprite->getKrFrameBitmapData();
        sprite->destroy();
        // A second destroy must find nothing to release and not fail.
        sprite->destroy();
        EXPECT_EQ(sprite->origin, nullptr);
        EXPECT_EQ(sprite->animation, nullptr);
        EXPECT_EQ(sprite->cachedGraphics, nullptr);
        EXPECT_EQ(sprite->_blendInt, 0);
        EXPECT_EQ(sprite->framePixels, nullptr);
        // update and draw after destroy must do nothing rather than read the released fields.
        sprite->update();
        sprite->draw();
    }
    // Every point taken by the three sprites went back to the pool.
    EXPECT_EQ(KrPoint::_pool->get_length(), points);
}

// ---- the whole engine, headless ----------------------------------------------------------------

// A red and blue runner moving right at one pixel per 16 ms step, switching colour every step.
class RunnerState : public kestrel::KrState {
    KIT_CLASS(RunnerState, kestrel::KrState)
public:
    // Set by create so the test can inspect the runner; it outlives the state, so the test clears
    // it.
    static inline std::shared_ptr<KrSprite> runner;
    void create() override {
        auto strip = std::make_shared<kit::BitmapData>(8, 4, true, 0xFFFF0000);
        // Left half red, right half blue: frames 0 and 1 of the 4 x 4 cut.
        strip->fillRect(kit::Rectangle(4, 0, 4, 4), 0xFF0000FF);
        runner = make<KrSprite>(10.0, 8.0);
        runner->loadGraphic(strip, true, 4, 4, false, std::string("runner"));
        runner->animation->add("run", std::vector<std::int32_t>{0, 1}, 62);
        runner->animation->play("run");
        // 62.5 pixels per second over a 16 ms step is 62.5 * 0.016 = 1 pixel.
        runner->velocity->set(62.5, 0);
        add(runner);
    }
};
KIT_DEFINE_CLASS(RunnerState, "test.RunnerState")

TEST(KrSpriteEngineTest, AMovingAnimatedSpriteIsUpdatedAndDrawnByTheGameLoop) {
    kestrel::KrStatics::reset();
    // Registered before the game starts so the state can be created from its class.
    kestrel::registerClass<RunnerState>();
    auto app = kit::Application::startHeadless();
    std::vector<int> exitCodes;
    // Exit codes are collected so the test can check that the loop never asked to exit.
    app->setExitHandler([&](int code) { exitCodes.push_back(code); });
    std::shared_ptr<kestrel::KrGame> game;
    kit::Lib::create(
        [&] {
            game = make<kestrel::KrGame>(64, 48, &RunnerState::staticClass(), 1.0, 60, 60, true, false);
            kit::Lib::current()->addChild(game);
        },
        64, 48, 60.0, 0, 0, "Test");
    // The first step of the game created the state, so its runner is set.
    ASSERT_TRUE(RunnerState::runner);
    auto& runner = *RunnerState::runner;

    for (int frame = 0; frame < 6; ++frame) {
        // Each step advances the headless clock by 16 ms and runs one frame of update and draw.
        app->headless()->advanceTime(16);
        app->step();
        SCOPED_TRACE(testing::Message() << "frame " << frame << " at x " << runner.x);
        const int left = static_cast<int>(std::floor(runner.x));
        // The expected colour follows the frame the animation shows after this step: red for frame
        // 0, blue for frame 1.
        const std::uint32_t colour = runner.animation->frameIndex == 0 ? 0xFFFF0000 : 0xFF0000FF;
        const kit::BitmapData& shown = app->frame();
        // The runner's 4 x 4 square starts at the floored x and at y 8, so (left, 8) and (left +
        // 3, 11) are opposite corners inside it.
        EXPECT_EQ(shown.getPixel32(left, 8), colour);
        EXPECT_EQ(shown.getPixel32(left + 3, 11), colour);
        EXPECT_EQ(shown.getPixel32(left - 1, 8), 0xFF000000u) << "background left of the runner";
        EXPECT_EQ(shown.getPixel32(left + 4, 8), 0xFF000000u) << "background right of the runner";
    }
    // Six steps of about one pixel each from x 10 leave it past 12.
    EXPECT_GT(runner.x, 12) << "the loop moved it";
    // The static pointer is cleared first, then the game and the application, so no sprite
    // outlives the engine that drew it.
    RunnerState::runner = nullptr;
    game.reset();
    app.reset();
    kestrel::KrStatics::reset();
    EXPECT_TRUE(exitCodes.empty());
}

} // namespace
