/*
 * Checks the tile keys TileSheetExt builds from a rectangle and an optional centre, the ids that
 * addTileRectID hands out for those keys, and rebuildFromOld, which moves every registered tile
 * and its id onto a sheet over another bitmap. A key is the rectangle's x, y, width and height,
 * then the centre's x and y, all joined by underscores. tileIDs maps each key to its entry and
 * tileOrder lists the keys in id order, so the tests read both beside the numTiles counts.
 */
#include "kestrel/system/layer/TileSheetExt.hpp"

#include "kestrel/KrMake.hpp"
#include "kit/BitmapData.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

TEST(TileSheetExtTest, KeysWriteNumbersShortestAndEndWithoutAPointInAnUnderscore) {
    auto bitmap = std::make_shared<kit::BitmapData>(4, 4, true, 0);
    auto sheet = make<TileSheetExt>(bitmap);
    const kit::Point centre(8.5, 8);
    const kit::Point tiny(1e-7, 123456789012.0);
    // Without a centre the key keeps the underscore after the height and ends there, so it never
    // equals a key that has a centre.
    EXPECT_EQ(sheet->getKey(kit::Rectangle(0, 16, 16, 16)), "0_16_16_16_");
    EXPECT_EQ(sheet->getKey(kit::Rectangle(0, 16, 16, 16), &centre), "0_16_16_16_8.5_8");
    // The expectations show at most nine significant digits: 123456789012 is written
    // 1.23456789e+11, and 1e-7 takes the exponent form 1e-07.
    EXPECT_EQ(sheet->getKey(kit::Rectangle(-1.25, 0.1, 3, 3), &tiny), "-1.25_0.1_3_3_1e-07_1.23456789e+11");
}

TEST(TileSheetExtTest, EachRectangleAndCentreIsRegisteredOnceInOrder) {
    auto bitmap = std::make_shared<kit::BitmapData>(32, 32, true, 0);
    auto sheet = make<TileSheetExt>(bitmap);
    const kit::Point centre(8, 8);
    const kit::Point corner(0, 0);
    EXPECT_EQ(sheet->addTileRectID(kit::Rectangle(0, 0, 16, 16), &centre), 0);
    EXPECT_EQ(sheet->addTileRectID(kit::Rectangle(16, 0, 16, 16), &centre), 1);
    // The same rectangle and centre give the same key, so the first id comes back and nothing is
    // added.
    EXPECT_EQ(sheet->addTileRectID(kit::Rectangle(0, 0, 16, 16), &centre), 0);
    EXPECT_EQ(sheet->addTileRectID(kit::Rectangle(0, 0, 16, 16)), 2) << "no centre is another tile";
    // A centre of (0, 0) still writes "_0_0", which makes a key distinct from the centreless one,
    // so it gets id 3.
    EXPECT_EQ(sheet->addTileRectID(kit::Rectangle(0, 0, 16, 16), &corner), 3);
    // The repeat on the third call made nothing, so five calls gave four tiles; the field and the
    // base Tilesheet count agree.
    EXPECT_EQ(sheet->numTiles, 4);
    EXPECT_EQ(sheet->kit::Tilesheet::numTiles(), 4);
    ASSERT_EQ(sheet->tileOrder.size(), 4u);
    EXPECT_EQ(sheet->tileOrder[2], "0_0_16_16_");
    EXPECT_EQ(sheet->tileIDs.at("16_0_16_16_8_8")->id, 1);
    EXPECT_EQ(sheet->getTileRect(1), kit::Rectangle(16, 0, 16, 16));
    EXPECT_EQ(sheet->getTileCenter(1), kit::Point(8, 8));
}

TEST(TileSheetExtTest, RebuildingKeepsEveryIdOverTheNewBitmap) {
    auto oldBitmap = std::make_shared<kit::BitmapData>(32, 32, true, 0);
    auto old = make<TileSheetExt>(oldBitmap);
    const kit::Point centre(4, 2);
    old->addTileRectID(kit::Rectangle(8, 0, 8, 4), &centre);
    old->addTileRectID(kit::Rectangle(0, 0, 32, 32));
    old->addTileRectID(kit::Rectangle(0, 4, 8, 4), &centre);

    auto newBitmap = std::make_shared<kit::BitmapData>(32, 32, true, 0);
    auto rebuilt = make<TileSheetExt>(newBitmap);
    rebuilt->rebuildFromOld(*old);
    EXPECT_EQ(rebuilt->bitmap(), newBitmap);
    EXPECT_EQ(rebuilt->numTiles, 3);
    EXPECT_EQ(rebuilt->kit::Tilesheet::numTiles(), 3);
    EXPECT_EQ(rebuilt->getTileRect(0), kit::Rectangle(8, 0, 8, 4));
    EXPECT_EQ(rebuilt->getTileCenter(0), centre);
    EXPECT_EQ(rebuilt->getTileRect(1), kit::Rectangle(0, 0, 32, 32));
    // The tile registered without a centre reads back a centre of (0, 0).
    EXPECT_EQ(rebuilt->getTileCenter(1), kit::Point(0, 0));
    // Ids 0 to 2 came across from the old sheet, so a repeat of its third key returns 2 and the
    // first new key takes 3.
    EXPECT_EQ(rebuilt->addTileRectID(kit::Rectangle(0, 4, 8, 4), &centre), 2);
    EXPECT_EQ(rebuilt->addTileRectID(kit::Rectangle(1, 1, 1, 1)), 3);

    // After the rebuild the old sheet's map and order list are empty.
    EXPECT_TRUE(old->tileIDs.empty());
    EXPECT_TRUE(old->tileOrder.empty());
    EXPECT_EQ(old->numTiles, 3) << "the count survives destroy";
}
