/*
 * Exercises the bitmap cache reached through KrG::bitmap: keys for solid bitmaps made by create,
 * unique keys, images loaded by asset id, spaced frame copies, entries keyed by a bitmap, entry,
 * region or class, inputs that give no entry, and the rules for what clearing keeps. SetUp resets
 * every static before each test, so key counters start over and the expected "pixels", "pixels0"
 * keys hold. Entries are shared pointers compared by identity, so an equality check means a second
 * request hit the cache instead of building a new bitmap.
 */
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/GraphicLogo.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/PixelAssert.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace kestrel;

namespace {

class BitmapFrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        KrStatics::reset();
        // Re-read after every reset; the fixture does not own the cache it points at.
        cache = KrG::bitmap.get();
    }

    // A bitmap whose every pixel tells its position: 0xFF00XXYY.
    static std::shared_ptr<kit::BitmapData> numbered(int width, int height) {
        auto bitmap = std::make_shared<kit::BitmapData>(width, height, true, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The colour packs x into the green byte and y into the blue byte, so (17, 3)
                // reads 0xFF001103. Positions stay distinct only below 256 in each direction.
                bitmap->setPixel32(x, y, 0xFF000000u | std::uint32_t(x) << 8 | std::uint32_t(y));
            }
        }
        return bitmap;
    }

    BitmapFrontEnd* cache = nullptr;
    // Registers image files under asset ids for the test, so add(id) can load them without a real
    // asset folder.
    kittest::TempAssets assets;
};

// A generated key is "WxH:" followed by the colour read as a signed 32-bit number. 0xFFFF0000
// reads -65536, while 0x7F00FF00 has its top bit clear and stays 2130771712.
TEST_F(BitmapFrontEndTest, CreateKeysWriteTheColourAsASignedNumberAndShareEqualRequests) {
    struct Case {
        int width, height;
        std::uint32_t color;
        const char* key;
    } cases[] = {
        {16, 16, 0xFFFFFFFF, "16x16:-1"},
        {16, 16, 0xFFFF0000, "16x16:-65536"},
        {1, 16, 0x00000000, "1x16:0"},
        {8, 4, 0x7F00FF00, "8x4:2130771712"},
    };
    for (const Case& c : cases) {
        auto entry = cache->create(c.width, c.height, c.color);
        EXPECT_EQ(entry->key, c.key);
        // An equal request returns the existing entry rather than a new one.
        EXPECT_EQ(cache->create(c.width, c.height, c.color), entry) << c.key;
        EXPECT_EQ(entry->bitmap->width(), c.width);
        EXPECT_EQ(entry->bitmap->getPixel32(0, 0), c.color) << c.key;
    }
    // An explicit key replaces the generated one, and get finds the entry by it.
    auto keyed = cache->create(4, 4, 0xFF123456, false, std::string("mine"));
    EXPECT_EQ(keyed->key, "mine");
    EXPECT_EQ(cache->get("mine"), keyed);
}

TEST_F(BitmapFrontEndTest, UniqueKeysNeverReadAsThePlainKeyOfAnotherColour) {
    auto white = cache->create(16, 16, 0xFFFFFFFF);
    auto second = cache->create(16, 16, 0xFFFFFFFF, true);
    auto third = cache->create(16, 16, 0xFFFFFFFF, true);
    EXPECT_NE(second, white);
    EXPECT_NE(third, second);
    // The '#' keeps the counter apart from the colour digits. Without it, white with counter 0
    // would read "16x16:-10", the plain key of 0xFFFFFFF6 created below.
    EXPECT_EQ(second->key, "16x16:-1#0");
    EXPECT_EQ(third->key, "16x16:-1#1");

    // 0xFFFFFFF6 is -10: its plain key must find its own colour, not the unique white entry.
    auto other = cache->create(16, 16, 0xFFFFFFF6);
    EXPECT_EQ(other->key, "16x16:-10");
    EXPECT_NE(other, second);
    EXPECT_EQ(other->bitmap->getPixel32(3, 3), 0xFFFFFFF6u);
    EXPECT_EQ(second->bitmap->getPixel32(3, 3), 0xFFFFFFFFu);
}

// getUniqueKey returns the base itself when it is free, otherwise the base followed by the lowest
// free counter from 0. With "pixels" and "pixels0" both taken, it answers "pixels1".
TEST_F(BitmapFrontEndTest, UniqueKeyCountsUpFromZero) {
    EXPECT_EQ(cache->getUniqueKey(), "pixels");
    cache->create(1, 1, 0, false, std::string("pixels"));
    EXPECT_EQ(cache->getUniqueKey(), "pixels0");
    cache->create(1, 1, 0, false, std::string("pixels0"));
    EXPECT_EQ(cache->getUniqueKey(std::string("pixels")), "pixels1");
    EXPECT_EQ(cache->getUniqueKey(std::string("free")), "free");
}

// For an asset id, the key is the id itself, and assetsKey records where the bitmap came from.
TEST_F(BitmapFrontEndTest, AssetIdsAreCachedOncePerFrameSize) {
    assets.addImage("assets/images/tiles.png", *numbered(32, 16));
    auto plain = cache->add(std::string("assets/images/tiles.png"));
    EXPECT_EQ(plain->key, "assets/images/tiles.png");
    ASSERT_TRUE(plain->assetsKey.has_value());
    EXPECT_EQ(*plain->assetsKey, "assets/images/tiles.png");
    EXPECT_EQ(cache->add("assets/images/tiles.png"), plain);

    // The arguments after the id are frame width and height, then spacing in x and y. The 32 x 16
    // image holds two 16 x 16 frames, each given one column and one row of spacing: 32 + 2 = 34
    // wide, 16 + 1 = 17 high. The key is the source key with the frame size and spacing appended.
    auto cut = cache->addWithSpaces("assets/images/tiles.png", 16, 16, 1, 1);
    EXPECT_NE(cut, plain);
    EXPECT_EQ(cut->key, "assets/images/tiles.pngFrameSize:16_16_Spacing:1_1");
    EXPECT_EQ(cut->bitmap->width(), 34);
    EXPECT_EQ(cut->bitmap->height(), 17);
    EXPECT_EQ(cache->addWithSpaces("assets/images/tiles.png", 16, 16, 1, 1), cut);
    // The spaced copy is a new bitmap; the loaded image keeps its own pixels.
    EXPECT_EQ(plain->bitmap->getPixel32(17, 3), 0xFF001103u);
}

// Frame height 0 with spacing 0 leaves the 5 rows as they are. Across, 33 columns hold two whole
// 16-pixel frames, so the output is 33 + 2 = 35 wide.
TEST_F(BitmapFrontEndTest, SpacingMovesWholeFramesApartAndDropsTheRest) {
    auto source = numbered(33, 5);
    auto cut = cache->addWithSpaces(source, 16, 0, 1, 0);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->bitmap->width(), 35);
    ASSERT_EQ(cut->bitmap->height(), 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 35; ++x) {
            std::uint32_t expected = 0;
            // Frame 0 keeps columns 0 to 15 and column 16 is the gap. Frame 1, source columns 16
            // to 31, lands at 17 to 32. Source column 32 holds no whole frame and is not copied,
            // so columns 33 and 34 stay 0.
            if (x < 16) {
                expected = source->getPixel32(x, y);
            } else if (x >= 17 && x < 33) {
                expected = source->getPixel32(x - 1, y);
            }
            ASSERT_EQ(cut->bitmap->getPixel32(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(BitmapFrontEndTest, BitmapsShareTheirEntryButNeverAnotherBitmapsEntry) {
    auto a = numbered(32, 16);
    auto b = std::make_shared<kit::BitmapData>(32, 16, true, 0xFFABCDEF);

    // A bitmap without an entry takes the next unique key and is held as is, not copied.
    auto plainA = cache->add(a);
    EXPECT_EQ(plainA->key, "pixels");
    EXPECT_EQ(plainA->bitmap, a);
    EXPECT_EQ(cache->add(a), plainA);
    auto plainB = cache->add(b);
    EXPECT_EQ(plainB->key, "pixels0");

    // A and B match in size and cut, so only the source bitmap tells their spaced copies apart.
    auto cutA = cache->addWithSpaces(a, 16, 16, 1, 1);
    auto cutB = cache->addWithSpaces(b, 16, 16, 1, 1);
    EXPECT_NE(cutA, cutB);
    EXPECT_EQ(cache->addWithSpaces(a, 16, 16, 1, 1), cutA);
    EXPECT_EQ(cache->addWithSpaces(b, 16, 16, 1, 1), cutB);
    EXPECT_EQ(cutB->bitmap->getPixel32(0, 0), 0xFFABCDEFu);
    EXPECT_EQ(cutA->bitmap->getPixel32(0, 0), a->getPixel32(0, 0));

    // Bitmaps that no entry holds, cut to one frame size: still one entry each.
    auto c = std::make_shared<kit::BitmapData>(16, 16, true, 0xFF000001);
    auto d = std::make_shared<kit::BitmapData>(16, 16, true, 0xFF000002);
    auto cutC = cache->addWithSpaces(c, 8, 8, 0, 0);
    auto cutD = cache->addWithSpaces(d, 8, 8, 0, 0);
    EXPECT_NE(cutC, cutD);
    EXPECT_EQ(cutD->bitmap->getPixel32(0, 0), 0xFF000002u);
    EXPECT_EQ(cache->addWithSpaces(c, 8, 8, 0, 0), cutC);
}

TEST_F(BitmapFrontEndTest, SpacedCopiesNeverMixUpTheirBitmaps) {
    // A is cut first; then B, the first bitmap with an entry of its own ("pixels"), is cut to the
    // same frame size by every route. Each key must name the bitmap it holds.
    auto a = std::make_shared<kit::BitmapData>(32, 16, true, 0xFF0000AA);
    auto b = std::make_shared<kit::BitmapData>(32, 16, true, 0xFF0000BB);
    auto cutA = cache->addWithSpaces(a, 16, 16, 1, 1);
    ASSERT_EQ(cutA->bitmap->getPixel32(0, 0), 0xFF0000AAu);

    // The three routes below name B through its entry, through a region of that entry, and
    // directly.
    auto entryB = cache->add(b);
    struct Route {
        const char* name;
        KrGraphic graphic;
    } routes[] = {
        {"B's entry", entryB},
        {"a region of B's entry", make<TextureRegion>(entryB, 0, 0, 16, 16)},
        {"B itself", b},
    };
    std::shared_ptr<CachedGraphics> first;
    for (const Route& route : routes) {
        auto cutB = cache->addWithSpaces(route.graphic, 16, 16, 1, 1);
        ASSERT_TRUE(cutB) << route.name;
        EXPECT_NE(cutB, cutA) << route.name;
        EXPECT_EQ(cutB->bitmap->getPixel32(0, 0), 0xFF0000BBu) << route.name;
        // The same bitmap cut the same way, by whatever route, is one entry.
        if (first) {
            EXPECT_EQ(cutB, first) << route.name;
        }
        first = cutB;
    }
    // Cutting B by any route must not replace or alter the copy already made for A.
    EXPECT_EQ(cache->addWithSpaces(a, 16, 16, 1, 1), cutA);

    // The other order: cut through the entry first, then directly.
    auto c = std::make_shared<kit::BitmapData>(8, 8, true, 0xFF0000CC);
    auto entryC = cache->add(c);
    auto viaEntry = cache->addWithSpaces(entryC, 4, 4, 0, 0);
    EXPECT_EQ(cache->addWithSpaces(c, 4, 4, 0, 0), viaEntry) << "no second spaced copy";
}

// With unique set, each call copies the pixels into a fresh bitmap under a new key, so the
// caller's bitmap is never the one cached.
TEST_F(BitmapFrontEndTest, UniqueCopiesTheBitmap) {
    auto a = numbered(4, 4);
    auto first = cache->add(a, true);
    auto second = cache->add(a, true);
    EXPECT_EQ(first->key, "pixels");
    EXPECT_EQ(second->key, "pixels0");
    EXPECT_NE(first->bitmap, a);
    EXPECT_NE(second->bitmap, first->bitmap);
    EXPECT_PIXELS_EQ(*first->bitmap, *a);
}

TEST_F(BitmapFrontEndTest, EntriesRegionsAndClassesKeyByTheirSource) {
    auto entry = cache->create(32, 32, 0xFF00FF00);
    // Adding an entry returns that entry. A later add leaves its useCount as it was.
    EXPECT_EQ(cache->add(entry), entry);
    entry->set_useCount(3);
    EXPECT_EQ(cache->add(entry), entry);
    EXPECT_EQ(entry->useCount, 3);

    // The key starts from the entry's own key. Width is 32 plus 2 pixels of spacing for each of
    // the two frames, giving 36.
    auto cut = cache->addWithSpaces(entry, 16, 16, 2, 2);
    EXPECT_EQ(cut->key, "32x32:-16711936FrameSize:16_16_Spacing:2_2");
    EXPECT_EQ(cut->bitmap->width(), 36);

    auto region = make<TextureRegion>(entry, 8, 8, 8, 8);
    // A region is cut from its entry's whole bitmap, not from the 8 x 8 area it covers, and the
    // key follows that entry.
    auto fromRegion = cache->addWithSpaces(region, 8, 8, 0, 0);
    EXPECT_EQ(fromRegion->key, "32x32:-16711936FrameSize:8_8_Spacing:0_0");
    EXPECT_EQ(fromRegion->bitmap->width(), 32) << "the whole bitmap of the region's entry";

    // A class is keyed by its registered name, and assetsClass points back at it.
    auto logo = cache->add(GraphicLogo::staticClass());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->key, "kestrel.system.GraphicLogo");
    EXPECT_EQ(logo->assetsClass, &GraphicLogo::staticClass());
    EXPECT_EQ(logo->bitmap->width(), 100);
    EXPECT_EQ(cache->add(GraphicLogo::staticClass()), logo);
}

TEST_F(BitmapFrontEndTest, NothingUsableGivesNoEntry) {
    // An empty graphic, a region whose entry was removed, and a plain number all give null. None
    // of them leaves an entry behind, so the size is 0 once the created entry is removed.
    EXPECT_EQ(cache->add(KrGraphic()), nullptr);
    auto entry = cache->create(4, 4, 0xFF000000);
    auto region = make<TextureRegion>(entry);
    cache->remove(entry->key);
    EXPECT_EQ(cache->addWithSpaces(region, 2, 2), nullptr) << "the region's graphic is gone";
    EXPECT_EQ(cache->add(KrGraphic::fromValue(kit::Value(3))), nullptr);
    EXPECT_EQ(cache->cacheSize(), 0u);
}

TEST_F(BitmapFrontEndTest, AMissingAssetIsAnErrorNamingTheId) {
    try {
        // A missing asset raises kit::Error naming the id. The same holds below for a file that
        // does not decode, and neither leaves a cache entry.
        cache->add("assets/images/nowhere.png");
        FAIL() << "expected an error";
    } catch (const kit::Error& error) {
        EXPECT_NE(std::string(error.what()).find("assets/images/nowhere.png"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(cache->checkCache("assets/images/nowhere.png"));

    assets.addFile("assets/images/broken.png", "not a png at all");
    try {
        cache->add("assets/images/broken.png");
        FAIL() << "expected an error";
    } catch (const kit::Error& error) {
        EXPECT_NE(std::string(error.what()).find("broken.png"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(cache->checkCache("assets/images/broken.png"));
}

TEST_F(BitmapFrontEndTest, ClearingKeepsOnlyPersistentEntriesAndTheWhitePixel) {
    auto white = cache->get_whitePixel();
    auto kept = cache->create(2, 2, 0xFF0000FF);
    kept->persist = true;
    kept->set_useCount(2);
    auto dropped = cache->create(2, 2, 0xFFFF0000);
    auto bitmap = dropped->bitmap;

    // clearCache keeps persistent entries with their useCount untouched. It disposes every other
    // entry's bitmap, which then reads width 0, and sets that entry's bitmap to null.
    cache->clearCache();
    EXPECT_TRUE(cache->checkCache(kept->key));
    EXPECT_EQ(kept->useCount, 2);
    EXPECT_FALSE(cache->checkCache("2x2:-65536"));
    EXPECT_EQ(dropped->bitmap, nullptr);
    EXPECT_EQ(bitmap->width(), 0) << "disposed";
    // The white pixel survives as the same entry, with one tile covering only its top-left pixel.
    EXPECT_EQ(cache->get_whitePixel(), white);
    EXPECT_EQ(white->get_tilesheet()->tileSheet->numTiles, 1);
    EXPECT_EQ(white->get_tilesheet()->tileSheet->getTileRect(0), kit::Rectangle(0, 0, 1, 1));
    EXPECT_EQ(white->bitmap->getPixel32(1, 1), 0xFFFFFFFFu);
}

TEST_F(BitmapFrontEndTest, ClearUnusedSkipsEntriesInUseOrToldToStay) {
    auto used = cache->create(1, 1, 1);
    used->set_useCount(1);
    auto stays = cache->create(1, 1, 2);
    stays->set_destroyOnNoUse(false);
    auto unused = cache->create(1, 1, 3);

    // clearUnused drops only entries with useCount 0 whose destroyOnNoUse is still set.
    cache->clearUnused();
    EXPECT_TRUE(cache->checkCache(used->key));
    EXPECT_TRUE(cache->checkCache(stays->key));
    EXPECT_FALSE(cache->checkCache("1x1:3"));
    // getCacheKeyFor finds the key from the bitmap pointer; null gives no key. Removing an unknown
    // key or no key is expected to pass without error.
    EXPECT_EQ(cache->getCacheKeyFor(used->bitmap.get()), std::optional<std::string>("1x1:1"));
    EXPECT_EQ(cache->getCacheKeyFor(nullptr), std::nullopt);
    cache->remove(std::string("not there"));
    cache->remove(std::nullopt);
}

TEST_F(BitmapFrontEndTest, AStateSwitchDropsEverythingButPersistentEntries) {
    auto kept = cache->create(2, 2, 0xFF0000FF);
    kept->persist = true;
    cache->create(2, 2, 0xFFFF0000);
    // KrG::reset clears the cache as a state switch does, so only the persistent entry stays.
    KrG::reset();
    EXPECT_TRUE(cache->checkCache(kept->key));
    EXPECT_EQ(cache->cacheSize(), 1u);
}

} // namespace
