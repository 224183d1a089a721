/*
 * Checks the bitmap cache reached through KrG::bitmap. It covers when an entry leaves once its use
 * count falls to zero and what clearing keeps. It also covers how dumping and a regained context
 * reload a bitmap while tile sheets keep their tiles, which entries can be dumped, and how frame
 * regions are cut to whole pixels. Image and atlas files come from temporary assets the tests
 * write themselves, and the statics are reset before each test.
 */
#include "kestrel/util/loaders/CachedGraphics.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/GraphicLogo.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/TextureAtlasFrame.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

class CachedGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KrStatics::reset();
        // Held as a raw pointer to the front end that the reset statics provide.
        cache = KrG::bitmap.get();
    }

    BitmapFrontEnd* cache = nullptr;
    kittest::TempAssets assets;
};

TEST_F(CachedGraphicsTest, TheLastUserLettingGoRemovesTheEntryUnlessKept) {
    struct Case {
        bool persist;
        bool destroyOnNoUse;
        bool leaves;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
    // Each case creates a bitmap in a new colour, so each entry gets its own key.
    std::uint32_t colour = 1;
    for (const Case& c : cases) {
        auto entry = cache->create(4, 4, colour++);
        const std::string key = entry->key;
        auto bitmap = entry->bitmap;
        // Only the entry that is neither persistent nor kept when unused leaves as its count goes
        // from 1 to 0.
        entry->persist = c.persist;
        entry->set_destroyOnNoUse(c.destroyOnNoUse);
        EXPECT_EQ(entry->set_useCount(1), 1);
        EXPECT_EQ(entry->set_useCount(entry->useCount - 1), 0);
        EXPECT_EQ(cache->checkCache(key), !c.leaves) << key;
        // A removed entry's bitmap is disposed, which shows here as a width of 0.
        EXPECT_EQ(bitmap->width() == 0, c.leaves) << key << ": disposed exactly when it left";
        EXPECT_EQ(entry->useCount, 0);
    }
    // clearCache keeps the two persistent entries and drops the other one that was still kept.
    cache->clearCache();
    EXPECT_EQ(cache->cacheSize(), 2u) << "only the persistent ones";
}

TEST_F(CachedGraphicsTest, AllowingRemovalOfAnUnusedEntryRemovesItAtOnce) {
    auto entry = cache->create(2, 2, 0xFF000000);
    entry->set_destroyOnNoUse(false);
    // The key joins the size and the colour read as a signed 32-bit number.
    EXPECT_TRUE(cache->checkCache("2x2:-16777216"));
    // With the count already at 0, allowing removal removes the entry at once and empties its key.
    entry->set_destroyOnNoUse(true);
    EXPECT_FALSE(cache->checkCache("2x2:-16777216"));
    EXPECT_TRUE(entry->key.empty());

    // Writes on a destroyed entry find no key and change nothing else.
    entry->set_useCount(-1);
    EXPECT_EQ(entry->useCount, -1);
}

TEST_F(CachedGraphicsTest, DestroyingAnEntryLeavesTheAtlasDescriptionToItsOwner) {
    assets.addImage("atlas.png", kit::BitmapData(32, 32, true, 0xFF00FF00));
    assets.addFile("atlas.json", R"({"frames": [{"filename": "a", "frame": {"x": 0, "y": 0, "w": 8, "h": 8},
        "sourceSize": {"w": 8, "h": 8}, "spriteSourceSize": {"x": 0, "y": 0}}]})");
    auto atlas = make<TexturePackerData>("atlas.json", "atlas.png");
    auto entry = cache->get("atlas.png");
    // The entry holds the atlas description, and its tile sheet makes frames from it.
    entry->data = atlas;
    entry->get_tilesheet()->getTexturePackerFrames(*atlas);

    // Clearing drops the entry's pointer to the atlas but leaves the atlas itself and its frames
    // untouched.
    cache->clearCache();
    EXPECT_EQ(entry->data, nullptr);
    ASSERT_EQ(atlas->frames.size(), 1u) << "the game still holds the atlas";
    EXPECT_EQ(atlas->frames[0]->name, "a");
    EXPECT_EQ(atlas->assetName, "atlas.png");

    // Another sprite may load it again afterwards: a fresh entry with fresh frames.
    auto again = cache->add(atlas->assetName);
    // The fresh entry builds its own frames from the same atlas.
    auto set = again->get_tilesheet()->getTexturePackerFrames(*atlas);
    EXPECT_EQ(set->frames.size(), 1u);
}

TEST_F(CachedGraphicsTest, ALostContextReloadsTheBitmapAndKeepsTheTiles) {
    assets.addImage("tiles.png", kit::BitmapData(32, 16, true, 0xFFFF0000));
    auto entry = cache->add("tiles.png");
    // A 16 by 16 tile grid over the 32 by 16 image gives two tiles, the second starting at x 16.
    auto set = entry->get_tilesheet()->getSpriteSheetFrames(*make<Region>(0, 0, 16, 16, 0, 0, 32, 16));
    const int tile = set->frames[1]->tileID;
    auto oldBitmap = entry->bitmap;

    EXPECT_TRUE(entry->get_canBeDumped());
    cache->dumpCache();
    EXPECT_TRUE(entry->isDumped);

    // The file now holds a blue image, so a reload shows in the pixels.
    assets.addImage("tiles.png", kit::BitmapData(32, 16, true, 0xFF0000FF));
    // Regaining the context reloads the dumped bitmap, points both tile sheet views at it, then
    // dumps it again.
    cache->onContext();
    EXPECT_TRUE(entry->isDumped) << "released again after the reload";
    EXPECT_NE(entry->bitmap, oldBitmap);
    EXPECT_EQ(entry->get_tilesheet()->bitmap, entry->bitmap);
    EXPECT_EQ(entry->get_tilesheet()->tileSheet->bitmap(), entry->bitmap);
    EXPECT_EQ(set->frames[1]->tileID, tile);
    EXPECT_EQ(entry->get_tilesheet()->tileSheet->getTileRect(tile), kit::Rectangle(16, 0, 16, 16));
    // The frame still maps to the same tile but now paints from the reloaded image.
    EXPECT_EQ(set->frames[1]->paintOnBitmap()->getPixel32(3, 3), 0xFF0000FFu);

    entry->undump();
    EXPECT_FALSE(entry->isDumped);
}

TEST_F(CachedGraphicsTest, OnlyReloadableEntriesAreDumped) {
    // A created solid colour has no source to reload, and one with added spacing would lose that
    // spacing, so neither can be dumped; a plain class-built image can.
    auto solid = cache->create(2, 2, 0xFF000000);
    auto cut = cache->addWithSpaces(GraphicLogo::staticClass(), 50, 50);
    auto logo = cache->add(GraphicLogo::staticClass());
    EXPECT_FALSE(solid->get_canBeDumped());
    EXPECT_FALSE(cut->get_canBeDumped()) << "a reload would lose the spacing";
    EXPECT_TRUE(logo->get_canBeDumped());
    cache->dumpCache();
    EXPECT_FALSE(solid->isDumped);
    EXPECT_TRUE(logo->isDumped);
    auto before = logo->bitmap;
    // Reloading the dumped logo makes a new bitmap, 100 wide.
    logo->onContext();
    EXPECT_NE(logo->bitmap, before);
    EXPECT_EQ(logo->bitmap->width(), 100);
    // An entry with no source yields no bitmap from the system.
    EXPECT_EQ(solid->getBitmapFromSystem(), nullptr);
}

TEST_F(CachedGraphicsTest, ARegionForAFrameTakesItsWholePixels) {
    auto entry = cache->create(64, 64, 0xFF000000);
    TextureAtlasFrame data;
    data.name = "part";
    // A fractional frame rectangle; its region drops the fractions, so 10.7 becomes 10 and 15.9
    // becomes 15.
    data.frame = kit::Rectangle(10.7, 20.2, 15.9, 8);
    data.sourceSize = KrPoint::get(15.9, 8);
    data.offset = KrPoint::get();
    entry->get_tilesheet()->addTexturePackerFrame(data);

    auto region = entry->getRegionForFrame("part");
    EXPECT_EQ(region->data, entry);
    EXPECT_EQ(region->region->startX, 10);
    EXPECT_EQ(region->region->startY, 20);
    EXPECT_EQ(region->region->width, 15);
    EXPECT_EQ(region->region->height, 8);
    EXPECT_EQ(region->region->tileWidth, 0);

    // An unknown frame name falls back to the whole 64 by 64 bitmap.
    auto whole = entry->getRegionForFrame("unknown");
    EXPECT_EQ(whole->region->startX, 0);
    EXPECT_EQ(whole->region->width, 64);
    EXPECT_EQ(whole->region->height, 64);
}

} // namespace
