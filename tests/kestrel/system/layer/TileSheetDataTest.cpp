/*
 * Checks TileSheetData, which cuts one bitmap into frames and tiles. Grid regions and texture
 * atlas entries become frames with centres, and whole cuts are cached by name and returned again.
 * Tiles with the same rectangle and centre are shared. A new bitmap given through onContext keeps
 * every id, and destroy releases everything. The fixture gives each test a fresh 64 by 32 grey
 * bitmap and its sheet, and `atlasFrame` builds a trimmed atlas entry, with an extra angle of -90
 * for rotated ones.
 */
#include "kestrel/system/layer/TileSheetData.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/TextureAtlasFrame.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kit/BitmapData.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

class TileSheetDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        KrStatics::reset();
        bitmap = std::make_shared<kit::BitmapData>(64, 32, true, 0xFF808080);
        sheet = make<TileSheetData>(bitmap);
    }

    std::shared_ptr<TextureAtlasFrame> atlasFrame(const std::string& name, kit::Rectangle stored,
                                                  bool rotated, double sourceW, double sourceH,
                                                  double offsetX, double offsetY) {
        auto data = make<TextureAtlasFrame>();
        data->name = name;
        data->frame = stored;
        data->rotated = rotated;
        data->trimmed = true;
        data->sourceSize = KrPoint::get(sourceW, sourceH);
        data->offset = KrPoint::get(offsetX, offsetY);
        data->additionalAngle = rotated ? -90 : 0;
        return data;
    }

    std::shared_ptr<kit::BitmapData> bitmap;
    std::shared_ptr<TileSheetData> sheet;
};

TEST_F(TileSheetDataTest, AGridIsCutRowByRowWithCentredTiles) {
    auto region = make<Region>(0, 0, 16, 16, 0, 0, 64, 32);
    auto set = sheet->getSpriteSheetFrames(*region);
    // The last two numbers in a set's name are the tile centre; the top-left cut below ends in
    // 0_0.
    EXPECT_EQ(set->name, "16_16_0_0_64_32_0_0_8_8");
    // 64 / 16 gives 4 columns and 32 / 16 gives 2 rows.
    ASSERT_EQ(set->frames.size(), 8u);
    const auto& sixth = set->frames[5];
    // Frames go row by row, so index 5 is row 1, column 1, at (16, 16).
    EXPECT_EQ(sixth->frame, kit::Rectangle(16, 16, 16, 16)) << "row 1, column 1";
    EXPECT_EQ(sixth->name, "16_16_16_16_8_8");
    EXPECT_EQ(sixth->tileID, 5);
    EXPECT_EQ(sixth->type, FrameType::REGULAR);
    EXPECT_FALSE(sixth->trimmed);
    EXPECT_EQ(sixth->sourceSize->x, 16);
    EXPECT_EQ(sixth->offset->x, 0);
    EXPECT_EQ(sixth->center->x, 8);
    EXPECT_EQ(sixth->center->y, 8);
    EXPECT_EQ(sheet->tileSheet->getTileCenter(5), kit::Point(8, 8));
    EXPECT_EQ(sheet->frameNames.size(), 8u);
    EXPECT_EQ(sheet->framesArr[5], sixth);
    EXPECT_TRUE(sheet->containsFrame("16_16_16_16_8_8"));
    EXPECT_TRUE(sheet->containsSpriteSheetFrames(16, 16, 0, 0, 64, 32, 0, 0, 8, 8));
    // The same cut with another centre is a different set.
    EXPECT_FALSE(sheet->containsSpriteSheetFrames(16, 16, 0, 0, 64, 32, 0, 0, 0, 0));
}

TEST_F(TileSheetDataTest, EqualCutsShareFramesAndCoincidingTilesShareIds) {
    auto region = make<Region>(0, 0, 16, 16, 0, 0, 64, 32);
    auto first = sheet->getSpriteSheetFrames(*region);
    // An equal region, even as a separate object, gives back the cached set.
    EXPECT_EQ(sheet->getSpriteSheetFrames(*region->clone()), first);

    // 32 x 16 frames centred at (16, 8): new rectangles, so new tiles and frames.
    auto wide = sheet->getSpriteSheetFrames(*make<Region>(0, 0, 32, 16, 0, 0, 64, 32));
    EXPECT_NE(wide, first);
    // The 2 by 2 frames of 32 by 16 are new rectangles, taking ids 8 to 11 after the first grid's
    // 0 to 7.
    EXPECT_EQ(wide->frames[0]->tileID, 8);
    EXPECT_EQ(sheet->tileSheet->numTiles, 12);

    // A 16 x 16 grid over the right half centred the same way meets the first grid's tiles.
    auto half = sheet->getSpriteSheetFrames(*make<Region>(32, 0, 16, 16, 0, 0, 32, 32));
    EXPECT_NE(half, first);
    // Its rectangles at (32, 0), (48, 0), (32, 16) and (48, 16) are the first grid's frames 2, 3,
    // 6 and 7. Frames and tiles are therefore reused and no tile is added.
    EXPECT_EQ(half->frames[0], first->frames[2]);
    EXPECT_EQ(half->frames[3]->tileID, first->frames[7]->tileID);
    EXPECT_EQ(sheet->tileSheet->numTiles, 12);
}

TEST_F(TileSheetDataTest, TopLeftOriginsAreOtherTilesThanCentredOnes) {
    auto region = make<Region>(0, 0, 16, 16, 0, 0, 64, 32);
    auto sprites = sheet->getSpriteSheetFrames(*region);
    const kit::Point corner(0, 0);
    auto tiles = sheet->getSpriteSheetFrames(*region, &corner);
    EXPECT_EQ(tiles->name, "16_16_0_0_64_32_0_0_0_0");
    // The same rectangles with a top-left centre make new frames and tiles.
    EXPECT_NE(tiles->frames[0], sprites->frames[0]);
    EXPECT_NE(tiles->frames[0]->tileID, sprites->frames[0]->tileID);
    EXPECT_EQ(sheet->tileSheet->getTileCenter(tiles->frames[0]->tileID), corner);
    EXPECT_EQ(tiles->frames[0]->center->x, 8) << "the frame centre is the middle whatever the tile's";

    // After 8 centred and 8 top-left tiles, ids 0 to 15 are taken, and a rectangle without a
    // centre matches neither kind.
    EXPECT_EQ(sheet->addTileRect(kit::Rectangle(0, 0, 16, 16)), 16) << "no centre: yet another tile";
    EXPECT_EQ(sheet->addTileRect(kit::Rectangle(0, 0, 16, 16), &corner), tiles->frames[0]->tileID);
}

TEST_F(TileSheetDataTest, ARegionWithoutTileSizeIsOneCentredFrame) {
    auto set = sheet->getSpriteSheetFrames(*make<Region>(4, 2, 0, 0, 0, 0, 20, 10));
    ASSERT_EQ(set->frames.size(), 1u);
    EXPECT_EQ(set->frames[0]->frame, kit::Rectangle(4, 2, 20, 10));
    // With no tile size the whole area is one frame, centred at half its 20 by 10 size.
    EXPECT_EQ(sheet->tileSheet->getTileCenter(set->frames[0]->tileID), kit::Point(10, 5));

    auto none = sheet->getSpriteSheetFrames(*make<Region>(0, 0, 100, 100, 0, 0, 64, 32));
    EXPECT_TRUE(none->frames.empty()) << "a tile larger than the area gives no frame";
}

TEST_F(TileSheetDataTest, AtlasFramesAreCentredInTheirStoredRectangle) {
    // Unrotated, the centre is half the stored size plus the offset: 0.5 * 10 + 4 = 9 and 0.5 * 6
    // + 5 = 8.
    auto upright = atlasFrame("upright", kit::Rectangle(2, 3, 10, 6), false, 20, 12, 4, 5);
    // Rotated and stored 6 wide and 10 high, the frame centre swaps the two: 0.5 * 10 + 1 = 6 and
    // 0.5 * 6 + 2 = 5. The tile keeps the stored rectangle with its own centre (3, 5).
    auto turned = atlasFrame("turned", kit::Rectangle(20, 0, 6, 10), true, 14, 8, 1, 2);
    auto plain = sheet->addTexturePackerFrame(*upright);
    auto rotated = sheet->addTexturePackerFrame(*turned);

    EXPECT_EQ(plain->type, FrameType::REGULAR);
    EXPECT_EQ(plain->center->x, 0.5 * 10 + 4);
    EXPECT_EQ(plain->center->y, 0.5 * 6 + 5);
    EXPECT_EQ(plain->sourceSize->x, 20);
    EXPECT_NE(plain->sourceSize, upright->sourceSize) << "copied into the frame's own points";
    EXPECT_TRUE(plain->trimmed);
    EXPECT_EQ(plain->additionalAngle, 0);

    EXPECT_EQ(rotated->type, FrameType::ROTATED);
    EXPECT_EQ(rotated->center->x, 0.5 * 10 + 1) << "x from the stored height";
    EXPECT_EQ(rotated->center->y, 0.5 * 6 + 2) << "y from the stored width";
    EXPECT_EQ(rotated->additionalAngle, -90);
    EXPECT_EQ(sheet->tileSheet->getTileCenter(rotated->tileID), kit::Point(3, 5));
    EXPECT_EQ(sheet->tileSheet->getTileRect(rotated->tileID), kit::Rectangle(20, 0, 6, 10));

    // A frame name is one frame per graphic, whatever atlas asks again.
    auto again = atlasFrame("turned", kit::Rectangle(0, 0, 1, 1), false, 1, 1, 0, 0);
    // Looked up by name, so the new rectangle is ignored.
    EXPECT_EQ(sheet->addTexturePackerFrame(*again), rotated);
    EXPECT_EQ(sheet->getFrame("upright"), plain);
    EXPECT_EQ(sheet->getFrame("nothing"), nullptr);
}

TEST_F(TileSheetDataTest, AReloadedBitmapKeepsEveryIdFrameAndSet) {
    auto set = sheet->getSpriteSheetFrames(*make<Region>(0, 0, 16, 16, 0, 0, 64, 32));
    auto frame = set->frames[3];
    auto oldSheet = sheet->tileSheet;

    auto reloaded = std::make_shared<kit::BitmapData>(64, 32, true, 0xFF00FF00);
    // A new tile sheet is built on the reloaded bitmap with the same rectangles, so existing ids,
    // frames and cached sets stay valid.
    sheet->onContext(reloaded);
    EXPECT_NE(sheet->tileSheet, oldSheet);
    EXPECT_EQ(sheet->bitmap, reloaded);
    EXPECT_EQ(sheet->tileSheet->bitmap(), reloaded);
    EXPECT_EQ(sheet->tileSheet->getTileRect(frame->tileID), frame->frame);
    EXPECT_EQ(sheet->getSpriteSheetFrames(*make<Region>(0, 0, 16, 16, 0, 0, 64, 32)), set);
    EXPECT_EQ(frame->paintOnBitmap()->getPixel32(0, 0), 0xFF00FF00u) << "frames paint from the new bitmap";
}

TEST_F(TileSheetDataTest, DestroyReleasesFramesAndSets) {
    // 32 by 32 tiles over 64 by 32 give two frames.
    auto set = sheet->getSpriteSheetFrames(*make<Region>(0, 0, 32, 32, 0, 0, 64, 32));
    auto frame = set->frames[0];
    sheet->destroy();
    EXPECT_EQ(sheet->bitmap, nullptr);
    EXPECT_EQ(sheet->tileSheet, nullptr);
    EXPECT_TRUE(set->frames.empty());
    EXPECT_EQ(frame->center, nullptr);
    EXPECT_TRUE(sheet->krFrames.empty());
    // A second destroy on the released sheet must not fail.
    sheet->destroy();
}

TEST_F(TileSheetDataTest, AnAtlasIsCutOncePerAssetName) {
    auto data = make<TexturePackerData>();
    data->assetName = "atlas.png";
    data->frames.push_back(atlasFrame("a", kit::Rectangle(0, 0, 8, 8), false, 8, 8, 0, 0));
    data->frames.push_back(atlasFrame("b", kit::Rectangle(8, 0, 8, 4), true, 4, 8, 0, 0));
    auto set = sheet->getTexturePackerFrames(*data);
    EXPECT_EQ(set->name, "atlas.png");
    ASSERT_EQ(set->frames.size(), 2u);
    EXPECT_EQ(set->framesHash.at("b")->type, FrameType::ROTATED);
    // Keyed by asset name alone, so other arguments give back the same cached set.
    EXPECT_EQ(sheet->getTexturePackerFrames(*data, 5, 5), set);
}

} // namespace
