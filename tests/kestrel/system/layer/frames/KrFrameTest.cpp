/*
 * Checks the pictures that KrFrame objects give when a TileSheetData over a 40 by 30 patterned
 * atlas makes them, either from a grid rectangle with addSpriteSheetFrame or from atlas data with
 * addTexturePackerFrame. Each expected picture is built pixel by pixel from the same pattern, so
 * any pixel taken from the wrong place, blended or left over fails EXPECT_PIXELS_EQ. paintOnBitmap
 * reuses a passed bitmap of the frame's size and otherwise disposes it and returns a new one.
 * Cached pictures last until the sheet's destroyFrameBitmapDatas, and destroy hands the frame's
 * points back to the KrPoint pool.
 */
#include "kestrel/system/layer/frames/KrFrame.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/frames/KrRotatedFrame.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/TextureAtlasFrame.hpp"
#include "kit/BitmapData.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrel;

namespace {

// Every pixel distinct, alpha varying too, so any misplaced or blended pixel shows.
std::uint32_t pattern(int x, int y) {
    // Alpha is 0x40 + 9x + 5y and wraps past 255 (x 39 and y 29 give 560, kept as 0x30). Red is x
    // and green is y, so those two bytes alone keep every atlas pixel distinct.
    return std::uint32_t(0x40 + 9 * x + 5 * y) << 24 | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | 0x5A;
}

std::shared_ptr<kit::BitmapData> patterned(int width, int height) {
    auto bitmap = std::make_shared<kit::BitmapData>(width, height, true, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap->setPixel32(x, y, pattern(x, y));
        }
    }
    return bitmap;
}

// The expected picture: `source(x, y)` for each pixel, 0 where it gives nothing.
std::shared_ptr<kit::BitmapData> expected(int width, int height,
                                          const std::function<std::uint32_t(int, int)>& source) {
    auto bitmap = std::make_shared<kit::BitmapData>(width, height, true, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bitmap->setPixel32(x, y, source(x, y));
        }
    }
    return bitmap;
}

class KrFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from reset statics and a fresh atlas and sheet.
        KrStatics::reset();
        atlas = patterned(40, 30);
        sheet = make<TileSheetData>(atlas);
    }

    // A frame as an atlas describes it.
    std::shared_ptr<KrFrame> atlasFrame(const std::string& name, kit::Rectangle stored, bool rotated,
                                        double sourceW, double sourceH, double offsetX = 0,
                                        double offsetY = 0) {
        TextureAtlasFrame data;
        data.name = name;
        data.frame = stored;
        data.rotated = rotated;
        // A frame counts as trimmed only when its offset is nonzero; sourceSize is the full,
        // untrimmed picture size.
        data.trimmed = offsetX != 0 || offsetY != 0;
        data.sourceSize = KrPoint::get(sourceW, sourceH);
        data.offset = KrPoint::get(offsetX, offsetY);
        // Rotated entries carry -90. ARotatedFrameIsTurnedBackAQuarterTurn asserts that such a
        // frame comes back as FrameType::ROTATED.
        data.additionalAngle = rotated ? -90 : 0;
        return sheet->addTexturePackerFrame(data);
    }

    std::shared_ptr<kit::BitmapData> atlas;
    std::shared_ptr<TileSheetData> sheet;
};

TEST_F(KrFrameTest, AGridFramePaintsExactlyItsRectangle) {
    auto frame = sheet->addSpriteSheetFrame(kit::Rectangle(8, 4, 6, 5), kit::Point(3, 2.5));
    auto reused = std::make_shared<kit::BitmapData>(6, 5, true, 0xFFFFFFFF);
    // A reused bitmap of the right size comes back as the same object, with its white fill fully
    // overwritten.
    auto painted = frame->paintOnBitmap(reused);
    EXPECT_EQ(painted, reused);
    EXPECT_PIXELS_EQ(*painted, *expected(6, 5, [](int x, int y) { return pattern(x + 8, y + 4); }));
}

TEST_F(KrFrameTest, ATrimmedFrameClearsAReusedBitmapAndSitsAtItsOffset) {
    auto frame = atlasFrame("trimmed", kit::Rectangle(10, 10, 4, 3), false, 8, 6, 3, 2);
    auto reused = std::make_shared<kit::BitmapData>(8, 6, true, 0xFF112233);
    // The stored 4 by 3 pixels land at x 3 to 6 and y 2 to 4 of the 8 by 6 picture. Every other
    // pixel must read 0, so the reused bitmap's fill is cleared first.
    auto painted = frame->paintOnBitmap(reused);
    EXPECT_EQ(painted, reused);
    EXPECT_PIXELS_EQ(*painted, *expected(8, 6, [](int x, int y) {
        const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
        return inside ? pattern(x - 3 + 10, y - 2 + 10) : 0u;
    }));
}

TEST_F(KrFrameTest, ABitmapOfAnotherSizeIsDisposedAndReplaced) {
    // A source of 10.7 by 3.2 paints 10 by 3, yet a passed 10 by 3 bitmap is still replaced. A 0
    // by 0 bitmap is replaced by a 4 by 4 one.
    struct Case {
        double sourceW, sourceH;
        int passedW, passedH;
        int resultW, resultH;
    } cases[] = {
        {6, 5, 7, 5, 6, 5},
        {10.7, 3.2, 10, 3, 10, 3},
        {4, 4, 0, 0, 4, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto frame = atlasFrame("sized" + std::to_string(n++), kit::Rectangle(0, 0, 4, 3), false, c.sourceW,
                                c.sourceH);
        auto passed = std::make_shared<kit::BitmapData>(c.passedW, c.passedH, true, 0xFFFFFFFF);
        auto painted = frame->paintOnBitmap(passed);
        EXPECT_NE(painted, passed);
        // A disposed bitmap reports width 0.
        EXPECT_EQ(passed->width(), 0) << "disposed";
        EXPECT_EQ(painted->width(), c.resultW);
        EXPECT_EQ(painted->height(), c.resultH);
    }
}

TEST_F(KrFrameTest, MirroredPicturesAreExactPermutations) {
    auto frame = sheet->addSpriteSheetFrame(kit::Rectangle(2, 3, 7, 5), kit::Point(0, 0));
    auto plain = [](int x, int y) { return pattern(x + 2, y + 3); };
    EXPECT_PIXELS_EQ(*frame->getBitmap(), *expected(7, 5, plain));
    // Mirroring maps x to 6 - x across the width of 7 and y to 4 - y across the height of 5, so
    // each mirrored picture holds the plain pixels rearranged and none changed.
    EXPECT_PIXELS_EQ(*frame->getHReversedBitmap(),
                     *expected(7, 5, [&](int x, int y) { return plain(6 - x, y); }));
    EXPECT_PIXELS_EQ(*frame->getVReversedBitmap(),
                     *expected(7, 5, [&](int x, int y) { return plain(x, 4 - y); }));
    EXPECT_PIXELS_EQ(*frame->getHVReversedBitmap(),
                     *expected(7, 5, [&](int x, int y) { return plain(6 - x, 4 - y); }));
}

TEST_F(KrFrameTest, PicturesAreCachedUntilReleased) {
    auto frame = sheet->addSpriteSheetFrame(kit::Rectangle(0, 0, 16, 16), kit::Point(8, 8));
    auto first = frame->getBitmap();
    auto mirrored = frame->getHReversedBitmap();
    EXPECT_EQ(frame->getBitmap(), first);
    EXPECT_EQ(frame->getHReversedBitmap(), mirrored);
    // In this 16 wide frame, pixel 15 of a mirrored row holds pixel 0 of the plain row.
    EXPECT_EQ(mirrored->getPixel32(15, 4), first->getPixel32(0, 4));

    // Disposes the cached pictures, so the next getBitmap rebuilds from the atlas. The frame
    // starts at the atlas origin, so the expected picture is the pattern itself.
    sheet->destroyFrameBitmapDatas();
    EXPECT_EQ(first->width(), 0) << "disposed";
    auto second = frame->getBitmap();
    EXPECT_NE(second, first);
    EXPECT_PIXELS_EQ(*second, *expected(16, 16, pattern));
}

TEST_F(KrFrameTest, ARotatedFrameIsTurnedBackAQuarterTurn) {
    // Stored 8 wide and 16 high, shown 16 wide and 8 high: the stored pixel (x, y) shows at
    // (y, 7 - x).
    auto frame = atlasFrame("turned", kit::Rectangle(20, 5, 8, 16), true, 16, 8);
    ASSERT_EQ(frame->type, FrameType::ROTATED);
    auto picture = frame->getBitmap();
    // Shown pixel (x, y) comes from atlas pixel (20 + 7 - y, 5 + x); for example, shown (0, 0)
    // comes from (27, 5).
    EXPECT_PIXELS_EQ(*picture, *expected(16, 8, [](int x, int y) { return pattern(20 + (7 - y), 5 + x); }));

    // Trimmed as well: the turned pixels start at the offset.
    auto trimmed = atlasFrame("turned-trimmed", kit::Rectangle(1, 1, 3, 5), true, 9, 6, 2, 1);
    // The stored 3 by 5 block turns into 5 by 3 at x 2 to 6 and y 1 to 3 of the 9 by 6 picture;
    // shown (2, 1) comes from atlas (3, 1).
    EXPECT_PIXELS_EQ(*trimmed->getBitmap(), *expected(9, 6, [](int x, int y) {
        const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
        return inside ? pattern(1 + (2 - (y - 1)), 1 + (x - 2)) : 0u;
    }));

    auto reused = std::make_shared<kit::BitmapData>(16, 8, true, 0xFFFFFFFF);
    // paintOnBitmap on the rotated frame, over a reused white bitmap, must give what getBitmap
    // gave.
    EXPECT_PIXELS_EQ(*frame->paintOnBitmap(reused), *picture);
}

TEST_F(KrFrameTest, DestroyReturnsThePointsToTheirPool) {
    auto frame = sheet->addSpriteSheetFrame(kit::Rectangle(0, 0, 4, 4), kit::Point(2, 2));
    // The centre pointer is kept so it can be compared with what the pool hands out after destroy.
    KrPoint* centre = frame->center;
    frame->getBitmap();
    frame->destroy();
    EXPECT_EQ(frame->sourceSize, nullptr);
    EXPECT_EQ(frame->center, nullptr);
    EXPECT_EQ(frame->cachedBitmap(), nullptr);
    EXPECT_TRUE(frame->name.empty());
    // A second destroy on an already destroyed frame is allowed, and the pool check after it still
    // expects the centre first.
    frame->destroy();
    EXPECT_EQ(KrPoint::get(), centre) << "the last point put back is handed out first";
    EXPECT_EQ(frame->paintOnBitmap()->width(), 0) << "a destroyed frame paints nothing, and does not crash";
}

} // namespace
