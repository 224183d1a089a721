#include "kestrel/system/layer/Region.hpp"

#include "kestrel/KrMake.hpp"

#include <gtest/gtest.h>

#include <climits>

using namespace kestrel;

TEST(RegionTest, GridCountsNeedNoGapAfterTheLastTile) {
    struct Case {
        int width, height, tileWidth, tileHeight, spacingX, spacingY;
        int cols, rows;
    } cases[] = {
        {16, 16, 7, 7, 2, 2, 2, 2},   // (16 + 2) / (7 + 2) = 2
        {64, 16, 16, 16, 0, 0, 4, 1}, // a strip
        {33, 16, 16, 0, 1, 0, 2, 1},  // no tile height: one row of the whole height
        {40, 30, 0, 0, 5, 5, 1, 1},   // no tile size: one tile
        {8, 8, 16, 16, 0, 0, 0, 0},   // area smaller than a tile
        {16, 16, 4, 4, -4, -4, 0, 0}, // no step between tiles: no grid
        {-16, 16, 4, 4, 0, 0, 0, 4},  // negative extent: no columns
        {INT_MAX, 1, 1, 1, 0, 0, INT_MAX, 1},
    };
    for (const Case& c : cases) {
        auto region =
            make<Region>(0, 0, c.tileWidth, c.tileHeight, c.spacingX, c.spacingY, c.width, c.height);
        EXPECT_EQ(region->get_numCols(), c.cols) << c.width << " / " << c.tileWidth << " + " << c.spacingX;
        EXPECT_EQ(region->get_numRows(), c.rows) << c.height << " / " << c.tileHeight << " + " << c.spacingY;
        EXPECT_EQ(region->get_numTiles(), c.cols * c.rows);
    }
}

TEST(RegionTest, CloneCopiesAllEightValues) {
    auto region = make<Region>(1, 2, 3, 4, 5, 6, 7, 8);
    auto copy = region->clone();
    EXPECT_NE(copy, region);
    EXPECT_EQ(copy->startX, 1);
    EXPECT_EQ(copy->startY, 2);
    EXPECT_EQ(copy->tileWidth, 3);
    EXPECT_EQ(copy->tileHeight, 4);
    EXPECT_EQ(copy->spacingX, 5);
    EXPECT_EQ(copy->spacingY, 6);
    EXPECT_EQ(copy->width, 7);
    EXPECT_EQ(copy->height, 8);
}
