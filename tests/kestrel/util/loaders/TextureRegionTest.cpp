/*
 * Checks that a TextureRegion over a cached bitmap takes the bitmap's 48 x 24 size for its unset
 * width and height and keeps the start, tile and spacing values it is given. It also checks that
 * clone copies the region object while sharing the cache entry. After destroy, both pointers are
 * null but the entry stays in the cache, and cloning then yields a region with no data.
 */
#include "kestrel/util/loaders/TextureRegion.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

TEST(TextureRegionTest, MissingExtentsTakeTheBitmapsAndClonesShareTheEntry) {
    KrStatics::reset();
    auto entry = KrG::bitmap->create(48, 24, 0xFF000000);
    auto region = make<TextureRegion>(entry, 4, 2, 8, 8, 1, 1);
    EXPECT_EQ(region->region->width, 48);
    EXPECT_EQ(region->region->height, 24);
    EXPECT_EQ(region->region->startX, 4);
    EXPECT_EQ(region->region->spacingY, 1);

    auto copy = region->clone();
    EXPECT_EQ(copy->data, entry);
    EXPECT_NE(copy->region, region->region);
    EXPECT_EQ(copy->region->tileWidth, 8);
    EXPECT_EQ(copy->region->width, 48);

    region->destroy();
    EXPECT_EQ(region->data, nullptr);
    EXPECT_EQ(region->region, nullptr);
    EXPECT_TRUE(KrG::bitmap->checkCache(entry->key)) << "the entry itself is left alone";
    EXPECT_EQ(region->clone()->data, nullptr);
}
