#include "kestrel/tile/KrTilemap.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/tile/GraphicAuto.hpp"
#include "kestrel/tile/GraphicAutoAlt.hpp"
#include "kestrel/tile/KrTile.hpp"
#include "kestrel/tile/KrTileblock.hpp"
#include "kestrel/tile/KrTilemapBuffer.hpp"
#include "kestrel/util/KrCallbackPoint.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrPoint;
using kestrel::KrTile;
using kestrel::KrTilemap;
using kestrel::make;

namespace {

// Tile k of the sheet is filled with COLORS[k].
constexpr std::uint32_t COLORS[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

std::shared_ptr<kit::BitmapData> sheet(int tiles = 4, int size = 16) {
    auto bitmap = std::make_shared<kit::BitmapData>(tiles * size, size, true, 0);
    for (int k = 0; k < tiles; ++k) {
        bitmap->fillRect(kit::Rectangle(k * size, 0, size, size), COLORS[k % 4]);
    }
    return bitmap;
}

class KrTilemapTest : public kittest::EngineTest {
protected:
    // A map of 16-pixel tiles from the rows, 0 empty, 1 to 4 the sheet's tiles (starting index 1).
    std::shared_ptr<KrTilemap> mapOf(const std::string& csv, double X = 0, double Y = 0) {
        auto map = make<KrTilemap>();
        map->setPosition(X, Y);
        map->loadMap(csv, sheet(), 16, 16, KrTilemap::OFF, 1);
        map->last->set(X, Y);
        return map;
    }

    static std::shared_ptr<KrObject> box(double X, double Y, double W, double H) {
        auto object = make<KrObject>(X, Y, W, H);
        object->last->set(X, Y);
        return object;
    }
};

// ---- loading ------------------------------------------------------------------------------------

TEST_F(KrTilemapTest, CommaSeparatedTextGivesTheGridItDescribes) {
    struct Case {
        const char* text;
        int width, height;
        std::vector<std::int32_t> cells;
    } cases[] = {
        {"1,2,3\n4,5,6", 3, 2, {1, 2, 3, 4, 5, 6}},
        {"1,2,3\n4,5,6\n", 3, 3, {1, 2, 3, 4, 5, 6, 0, 0, 0}},
        {"1,2\n3", 2, 2, {1, 2, 3, 0}},
        {"0x1F,abc, 7\r\n-2,+3,9,9", 3, 2, {31, 0, 7, -2, 3, 9}},
        {"", 1, 1, {0}},
    };
    for (const Case& c : cases) {
        auto map = make<KrTilemap>();
        map->loadMap(c.text, sheet(), 16, 16);
        EXPECT_EQ(map->widthInTiles, c.width) << c.text;
        EXPECT_EQ(map->heightInTiles, c.height) << c.text;
        EXPECT_EQ(map->totalTiles, c.width * c.height) << c.text;
        EXPECT_EQ(*map->getData(), c.cells) << c.text;
        EXPECT_EQ(map->width, c.width * 16.0) << c.text;
    }
}

TEST_F(KrTilemapTest, AnArrayIsCopiedAndLeavesTheSizesToTheCaller) {
    auto map = make<KrTilemap>();
    map->widthInTiles = 2;
    map->heightInTiles = 2;
    std::vector<std::int32_t> cells{1, 0, 0, 2};
    map->loadMap(cells, sheet(), 16, 16);
    cells[0] = 4;
    EXPECT_EQ(map->getTileByIndex(0), 1);
    EXPECT_EQ(map->widthInTiles, 2);
    EXPECT_EQ(map->totalTiles, 4);
    EXPECT_EQ(map->height, 32);

    map->loadMap(kit::Value(std::make_shared<kit::ValueList>(kit::ValueList{kit::Value(3), kit::Value(4)})),
                 sheet(), 16, 16);
    EXPECT_EQ(*map->getData(), (std::vector<std::int32_t>{3, 4}));
}

TEST_F(KrTilemapTest, MapDataOfAnotherKindIsRefusedWithItsMessage) {
    auto map = make<KrTilemap>();
    try {
        map->loadMap(kit::Value(true), sheet(), 16, 16, KrTilemap::AUTO);
        FAIL() << "no error";
    } catch (const kit::Error& error) {
        EXPECT_STREQ(error.what(),
                     "Unexpected MapData format 'Bool' passed into loadMap. Map data must be CSV "
                     "string or Array<Int>.");
    }
    EXPECT_EQ(map->auto_, KrTilemap::AUTO) << "the first step's values stay";
}

TEST_F(KrTilemapTest, RandomIndicesWithoutChoicesAreRefusedButStored) {
    auto map = make<KrTilemap>();
    auto indices = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{1});
    EXPECT_THROW(map->setCustomTileMappings(nullptr, indices), kit::Error);
    EXPECT_EQ(map->_randomIndices, indices);

    auto choices = std::make_shared<std::vector<std::vector<std::int32_t>>>(
        std::vector<std::vector<std::int32_t>>{{2, 3}});
    auto remap = std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{0, 1, 4});
    double draw = 0.75;
    map->setCustomTileMappings(remap,
                               std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{4}),
                               choices, [&] { return draw; });
    map->loadMap("2,1,-1,9", sheet(), 16, 16);
    // 2 -> 4 -> replaced by choice 1 (3); 1 stays; -1 -> 0; 9 is past the table.
    EXPECT_EQ(*map->getData(), (std::vector<std::int32_t>{3, 1, 0, 9}));
}

TEST_F(KrTilemapTest, TheTileSizeDefaultsToTheSheetHeightAndARegionsTileSizeWins) {
    auto map = make<KrTilemap>();
    map->loadMap("1", sheet(4, 8));
    EXPECT_EQ(map->_tileWidth, 8);
    EXPECT_EQ(map->_tileHeight, 8);
    EXPECT_EQ(map->_tileObjects.size(), 4u);

    auto entry = KrG::bitmap->add(std::make_shared<kit::BitmapData>(64, 64, true, 0xFFFFFFFF));
    auto region = make<kestrel::TextureRegion>(entry, 0, 0, 16, 32);
    map->loadMap("1", region, 8, 8);
    EXPECT_EQ(map->_tileWidth, 16);
    EXPECT_EQ(map->_tileHeight, 32);
}

TEST_F(KrTilemapTest, AutoTilingGivesEachCellItsNeighbourMask) {
    struct Case {
        std::int32_t mode;
        const char* text;
        std::int32_t position;
        std::int32_t expected;
    } cases[] = {
        {KrTilemap::AUTO, "0,0,0\n0,1,0\n0,0,0", 4, 1},  // alone: mask 0
        {KrTilemap::AUTO, "1,0,0\n0,0,0\n0,0,0", 0, 10}, // top-left corner: edges up and left
        {KrTilemap::AUTO, "1,1,1\n1,1,1\n1,1,1", 4, 16}, // surrounded
        {KrTilemap::ALT, "1,1,1\n1,1,1\n0,1,1", 4, 2},   // only the lower-left diagonal open
        {KrTilemap::ALT, "0,1,0\n1,1,1\n0,1,0", 4, 9},   // every diagonal open: lower-right wins
    };
    for (const Case& c : cases) {
        auto map = make<KrTilemap>();
        map->loadMap(c.text, sheet(), 16, 16, c.mode);
        EXPECT_EQ(map->getTileByIndex(c.position), c.expected) << c.text;
        EXPECT_EQ(map->_startingIndex, 1);
    }
}

TEST_F(KrTilemapTest, AutoTiledMapsDrawTheAutoTilePictureOfEachMask) {
    auto map = make<KrTilemap>();
    map->loadMap("1,1\n0,1", kestrel::GraphicAutoAlt::staticClass(), 0, 0, KrTilemap::ALT);
    EXPECT_EQ(map->_tileWidth, 8) << "square tiles of the strip's height";
    EXPECT_EQ(map->_tileObjects.size(), 17u);
    // Top-left: solid right, edges up and left: mask 11; top-right: 15 with the lower-left
    // diagonal open, which ALT turns into 1.
    EXPECT_EQ(*map->getData(), (std::vector<std::int32_t>{12, 2, 0, 8}));
    const kit::BitmapData& sheet = *map->cachedGraphics->bitmap;
    EXPECT_EQ(sheet.width(), 128);
    EXPECT_EQ(sheet.height(), 8);
    // Mask 11 has only its lower side open: a rim along its bottom row, none on top.
    EXPECT_EQ(sheet.getPixel32(11 * 8 + 3, 7), kestrel::GraphicAuto::pixelOf(11, 3, 7, true));
    EXPECT_NE(sheet.getPixel32(11 * 8 + 3, 7), sheet.getPixel32(11 * 8 + 3, 0));
    EXPECT_NE(kestrel::GraphicAuto::pixelOf(1, 0, 7, true), kestrel::GraphicAuto::pixelOf(1, 0, 7, false))
        << "the alternative picture differs where the diagonal is open";
    auto plain = make<KrTilemap>();
    plain->loadMap("1", kestrel::GraphicAuto::staticClass(), 0, 0, KrTilemap::AUTO);
    EXPECT_EQ(plain->cachedGraphics->bitmap->getPixel32(15 * 8 + 4, 4),
              kestrel::GraphicAuto::pixelOf(15, 4, 4, false));
}

TEST_F(KrTilemapTest, SetTilePropertiesCoversItsRangeAndOnlyTilesThatExist) {
    auto map = mapOf("1,2");
    map->setTileProperties(2, KrObject::UP, {}, nullptr, 0);
    EXPECT_EQ(map->getTileCollisions(2), KrObject::UP);
    EXPECT_EQ(map->getTileCollisions(3), KrObject::ANY);
    map->setTileProperties(3, KrObject::NONE, {}, nullptr, 100);
    EXPECT_EQ(map->getTileCollisions(4), KrObject::NONE);
    EXPECT_EQ(map->getTileCollisions(5), KrObject::NONE) << "no tile object";
    map->setTileProperties(-3, KrObject::LEFT, {}, nullptr, 2);
}

// ---- collision ----------------------------------------------------------------------------------

TEST_F(KrTilemapTest, OverlapAtCellEdgesIsStrict) {
    // One solid cell at column 1, row 1: the box from (16, 16) to (32, 32).
    auto map = mapOf("0,0,0\n0,1,0\n0,0,0");
    struct Case {
        double x, y, w, h;
        bool overlaps;
    } cases[] = {
        {0, 16, 16, 16, false},   // touches the left edge
        {0.5, 16, 16, 16, true},  // reaches into it
        {32, 16, 8, 8, false},    // touches the right edge
        {31.9, 31.9, 8, 8, true}, // the corner
        {16, 32, 16, 16, false},  // below, sharing the bottom edge
        {20, 20, 0, 0, true},     // an empty box strictly inside still overlaps
        {40, 40, 8, 8, false},    {-100, -100, 400, 400, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map->overlapsWithCallback(box(c.x, c.y, c.w, c.h)), c.overlaps) << c.x << "," << c.y;
        EXPECT_EQ(map->overlaps(box(c.x, c.y, c.w, c.h)), c.overlaps) << c.x << "," << c.y;
    }
    // As if the map stood 100 pixels further right.
    KrPoint* at = KrPoint::get(100, 0);
    EXPECT_TRUE(map->overlapsWithCallback(box(120, 20, 4, 4), {}, false, at));
    EXPECT_FALSE(map->overlapsWithCallback(box(20, 20, 4, 4), {}, false, at));
    at->put();
    EXPECT_TRUE(map->overlapsAt(100, 0, box(120, 20, 4, 4)));
}

TEST_F(KrTilemapTest, AnObjectLeftOfTheMapMeetsTheCellsAtTheEndOfTheRowAbove) {
    // Cell (2, 0) is solid; an object just left of row 1 reads position 1 * 3 - 1 = 2.
    auto map = mapOf("0,0,1\n0,0,0");
    EXPECT_TRUE(map->overlapsWithCallback(box(-12, 20, 8, 8)));
    EXPECT_FALSE(map->overlapsWithCallback(box(-1e12, 20, 8, 8))) << "far away, and quickly";
}

TEST_F(KrTilemapTest, SeparationIsCalledWithTheTileInTheMapsPlace) {
    auto map = mapOf("1,0\n0,2", 10, 20);
    map->setPosition(14, 20); // moved 4 pixels right since the last step
    auto hero = box(14, 20, 32, 32);
    std::vector<std::pair<KrObject*, KrObject*>> calls;
    std::vector<std::pair<double, double>> lastOfTile;
    auto callback = [&](const std::shared_ptr<KrObject>& a, const std::shared_ptr<KrObject>& b) {
        calls.emplace_back(a.get(), b.get());
        KrObject* tile = dynamic_cast<KrTile*>(a.get()) != nullptr ? a.get() : b.get();
        lastOfTile.emplace_back(tile->x - tile->last->x, tile->y);
        return true;
    };
    EXPECT_TRUE(map->overlapsWithCallback(hero, callback));
    ASSERT_EQ(calls.size(), 2u) << "only the solid cells";
    EXPECT_EQ(calls[0].second, hero.get());
    EXPECT_EQ(dynamic_cast<KrTile*>(calls[0].first)->index, 1);
    EXPECT_EQ(lastOfTile[0], std::make_pair(4.0, 20.0)) << "the tile moved with the map";
    EXPECT_EQ(lastOfTile[1], std::make_pair(4.0, 36.0));

    calls.clear();
    EXPECT_TRUE(map->overlapsWithCallback(hero, callback, true));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, hero.get()) << "flipped: the object first";

    auto refuse = [](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&) { return false; };
    EXPECT_FALSE(map->overlapsWithCallback(hero, refuse));
}

TEST_F(KrTilemapTest, SeparationPushesObjectsOutOfSolidCellsAtTheirEdges) {
    // A floor along the bottom row (y 32 to 48) and a wall cell at column 2 of the top row.
    struct Case {
        const char* name;
        double lastX, lastY, x, y;
        bool flip;
        double endX, endY;
        std::int32_t touching;
    } cases[] = {
        {"lands on the floor", 4, 20, 4, 26, false, 4, 24, KrObject::DOWN},
        {"lands, map second", 4, 20, 4, 26, true, 4, 24, KrObject::DOWN},
        {"rests on the edge: no overlap", 4, 24, 4, 24, false, 4, 24, KrObject::NONE},
        {"sinks within the bias", 4, 27, 4, 28, false, 4, 24, KrObject::DOWN},
        {"too deep to resolve", 4, 30, 4, 31, false, 4, 31, KrObject::NONE},
        {"walks into the wall", 19, 4, 25, 4, false, 24, 4, KrObject::RIGHT},
        {"touches the wall's edge only", 24, 4, 24, 4, false, 24, 4, KrObject::NONE},
    };
    for (const Case& c : cases) {
        auto map = mapOf("0,0,1\n0,0,0\n1,1,1");
        auto hero = make<KrObject>(c.x, c.y, 8.0, 8.0);
        hero->last->set(c.lastX, c.lastY);
        hero->velocity->set(0, 100);
        map->overlapsWithCallback(hero, &KrObject::separateX, c.flip);
        map->overlapsWithCallback(hero, &KrObject::separateY, c.flip);
        EXPECT_DOUBLE_EQ(hero->x, c.endX) << c.name;
        EXPECT_DOUBLE_EQ(hero->y, c.endY) << c.name;
        EXPECT_EQ(hero->touching, c.touching) << c.name;
        if (c.touching == KrObject::DOWN) {
            EXPECT_EQ(hero->velocity->y, 0) << c.name;
        }
    }
}

TEST_F(KrTilemapTest, CollidingWithTheMapLandsAnObjectOnTheFloorThroughTheQuadTree) {
    // Four rows of 16-pixel cells, the bottom row solid; the hero falls 6 pixels into it.
    auto map = mapOf("0,0,0,0\n0,0,0,0\n0,0,0,0\n1,1,1,1");
    auto hero = make<KrObject>(20.0, 40.0, 8.0, 10.0);
    hero->last->set(20, 34);
    hero->velocity->set(0, 200);
    KrG::worldBounds->set(-10, -10, 100, 100);
    EXPECT_TRUE(KrG::collide(hero, map));
    EXPECT_DOUBLE_EQ(hero->y, 38) << "on the floor's top edge";
    EXPECT_EQ(hero->touching, KrObject::DOWN);
    EXPECT_EQ(hero->velocity->y, 0);
    // Standing there, with no movement, it touches nothing more.
    hero->last->set(20, 38);
    hero->touching = KrObject::NONE;
    EXPECT_FALSE(KrG::collide(map, hero));
    EXPECT_EQ(hero->touching, KrObject::NONE);
}

class Hero : public KrObject {
    KIT_CLASS(Hero, KrObject)
};
KIT_DEFINE_CLASS(Hero, "test.TilemapHero")

TEST_F(KrTilemapTest, TileCallbacksRunOnOverlapForTheFilteredClassOnly) {
    auto map = mapOf("2,1");
    std::vector<std::int32_t> seen;
    map->setTileProperties(2, KrObject::NONE,
                           [&](const std::shared_ptr<KrObject>& tile, const std::shared_ptr<KrObject>&) {
                               seen.push_back(static_cast<KrTile&>(*tile).mapIndex);
                           });
    EXPECT_FALSE(map->overlapsWithCallback(box(4, 4, 4, 4))) << "a tile that does not collide";
    EXPECT_EQ(seen, std::vector<std::int32_t>{0});
    EXPECT_TRUE(map->overlapsWithCallback(box(16, 4, 4, 4))) << "the solid cell next to it";
    EXPECT_EQ(seen.size(), 1u) << "sharing the edge only: no callback";

    map->setTileProperties(
        1, KrObject::ANY,
        [&](const std::shared_ptr<KrObject>& tile, const std::shared_ptr<KrObject>&) {
            seen.push_back(static_cast<KrTile&>(*tile).mapIndex + 100);
        },
        &Hero::staticClass());
    EXPECT_TRUE(map->overlapsWithCallback(box(20, 4, 4, 4)));
    EXPECT_EQ(seen.size(), 1u) << "not a hero";
    auto hero = make<Hero>(20.0, 4.0, 4.0, 4.0);
    EXPECT_TRUE(map->overlapsWithCallback(hero));
    EXPECT_EQ(seen.back(), 101);
}

// An exit tile whose callback destroys its map, loads the next room into it, or gives the tile
// another callback, in the middle of the map's walk over the cells under the object. After a
// destroy or a load the old walk stops: the cells it had left belong to a map that is gone.
// Another callback for the tile takes over from the next cell on.
TEST_F(KrTilemapTest, ATileCallbackMayDestroyOrReloadItsOwnMap) {
    enum Action { DESTROY, LOAD, RECALL, DESTROY_TILE };
    using Via =
        std::function<void(const std::shared_ptr<KrTilemap>&, const std::shared_ptr<kestrel::KrGroup>&)>;
    const Via collide = [](const std::shared_ptr<KrTilemap>& map,
                           const std::shared_ptr<kestrel::KrGroup>& heroes) { KrG::collide(heroes, map); };
    const Via at = [](const std::shared_ptr<KrTilemap>& map,
                      const std::shared_ptr<kestrel::KrGroup>& heroes) { map->overlapsAt(0, 0, heroes); };
    const Via direct = [](const std::shared_ptr<KrTilemap>& map,
                          const std::shared_ptr<kestrel::KrGroup>& heroes) { map->overlaps(heroes); };
    struct Case {
        const char* name;
        Action action;
        const Via& via;
        // Calls of the first callback and of the one that replaced it.
        int first;
        int second;
    } cases[] = {
        {"collide, destroy", DESTROY, collide, 1, 0},
        {"collide, load", LOAD, collide, 1, 0},
        {"collide, new callback", RECALL, collide, 1, 3},
        {"map overlaps at, destroy", DESTROY, at, 1, 0},
        {"map overlaps at, load", LOAD, at, 1, 0},
        {"map overlaps at, new callback", RECALL, at, 1, 1},
        {"map overlaps, destroy", DESTROY, direct, 1, 0},
        {"map overlaps, load", LOAD, direct, 1, 0},
        {"map overlaps, new callback", RECALL, direct, 1, 1},
        // The tile object itself, handed to the callback: the map's other cells of it are open.
        {"collide, destroy the tile", DESTROY_TILE, collide, 1, 0},
        {"map overlaps, destroy the tile", DESTROY_TILE, direct, 1, 0},
    };
    // One node: the quad tree tests the hero against the map once.
    KrG::worldBounds->set(-10, -10, 100, 100);
    KrG::worldDivisions = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two exit cells (2, not solid) over a solid floor; the hero stands on both exits.
        auto map = mapOf("2,2\n1,1");
        auto heroes = make<kestrel::KrGroup>();
        heroes->add(box(4, 4, 20, 8));
        int first = 0;
        int second = 0;
        std::vector<std::string> read;
        KrTilemap* raw = map.get();
        auto replacement = [&second](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&) {
            ++second;
        };
        // Long enough to live outside the closure object, so a freed closure shows.
        const std::string room(64, 'r');
        map->setTileProperties(2, KrObject::NONE,
                               [&, raw, room, action = c.action](const std::shared_ptr<KrObject>& tile,
                                                                 const std::shared_ptr<KrObject>&) {
                                   ++first;
                                   switch (action) {
                                   case DESTROY:
                                       raw->destroy();
                                       break;
                                   case LOAD:
                                       raw->loadMap("0,0,0\n0,0,0", sheet(), 16, 16, KrTilemap::OFF, 1);
                                       break;
                                   case RECALL:
                                       raw->setTileProperties(2, KrObject::NONE, replacement);
                                       break;
                                   case DESTROY_TILE:
                                       tile->destroy();
                                       break;
                                   }
                                   read.push_back(room);
                                   EXPECT_EQ(static_cast<KrTile&>(*tile).index, 2);
                               });
        c.via(map, heroes);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        EXPECT_EQ(read, std::vector<std::string>({room}));
        if (c.action == LOAD) {
            EXPECT_EQ(map->widthInTiles, 3) << "the next room is in place";
            EXPECT_FALSE(map->overlaps(heroes));
        }
    }
}

// The game keeps its level and its hero in fields and asks the map itself. An exit tile puts the
// next level in the field, which lets go of the last reference to the map being walked; a lava
// tile clears the hero's field, which the caller handed over by reference. Neither changes the
// map, so its walk goes on over the cells under the hero (two of them, for each hero asked about),
// and the old level goes once the call returns. The hero, held by its field alone, may ask too,
// about a group that holds the level and a crate: the lava lets go of the hero, whose walk still
// has the crate to test.
TEST_F(KrTilemapTest, ATileCallbackMayLetGoOfTheMapOrTheObjectItIsAskedAbout) {
    struct Game {
        std::shared_ptr<KrTilemap> level;
        std::shared_ptr<KrObject> hero;
        std::shared_ptr<kestrel::KrGroup> heroes;
    };
    using Ask = std::function<void(Game&)>;
    const auto scenery = [&](const std::shared_ptr<KrTilemap>& level) {
        auto group = make<kestrel::KrGroup>();
        group->add(level);
        group->add(box(100, 100, 8, 8));
        return group;
    };
    const KrTilemap::ProcessCallback separate = [](const std::shared_ptr<KrObject>&,
                                                   const std::shared_ptr<KrObject>&) { return true; };
    struct Case {
        const char* name;
        Ask ask;
        // The callback replaces the level (else it clears the hero).
        bool exit;
        // Solid tiles, which run the separation callback first (else tiles that only call back).
        bool solid;
        int calls;
    };
    const std::vector<Case> cases = {
        {"overlaps, exit", [](Game& g) { g.level->overlaps(g.hero); }, true, false, 2},
        {"overlaps a group, exit", [](Game& g) { g.level->overlaps(g.heroes); }, true, false, 4},
        {"overlaps at, exit", [](Game& g) { g.level->overlapsAt(0, 0, g.hero); }, true, false, 2},
        {"overlaps a group at, exit", [](Game& g) { g.level->overlapsAt(0, 0, g.heroes); }, true, false, 4},
        {"with callback, exit", [](Game& g) { g.level->overlapsWithCallback(g.hero); }, true, false, 2},
        {"separation, exit", [&](Game& g) { g.level->overlapsWithCallback(g.hero, separate); }, true, true,
         2},
        {"with callback, lava", [](Game& g) { g.level->overlapsWithCallback(g.hero); }, false, false, 2},
        {"separation, lava", [&](Game& g) { g.level->overlapsWithCallback(g.hero, separate, true); }, false,
         true, 2},
        {"the hero asks about a group, lava",
         [&](Game& g) {
             g.heroes = nullptr;
             g.hero->overlaps(scenery(g.level));
         },
         false, false, 2},
        {"the hero asks about a group at, lava",
         [&](Game& g) {
             g.heroes = nullptr;
             g.hero->overlapsAt(4, 4, scenery(g.level));
         },
         false, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        game.level = mapOf("2,2\n0,0");
        game.hero = box(4, 4, 20, 8);
        game.heroes = make<kestrel::KrGroup>();
        game.heroes->add(game.hero);
        game.heroes->add(box(4, 4, 20, 8));
        const std::weak_ptr<KrTilemap> first = game.level;
        int calls = 0;
        // Long enough to live outside the closure object, so a freed closure shows.
        const std::string room(64, 'r');
        std::vector<std::string> read;
        game.level->setTileProperties(2, c.solid ? KrObject::ANY : KrObject::NONE,
                                      [&, exit = c.exit, room](const std::shared_ptr<KrObject>&,
                                                               const std::shared_ptr<KrObject>& object) {
                                          ++calls;
                                          EXPECT_NE(object, nullptr);
                                          if (exit) {
                                              game.level = mapOf("0,0,0");
                                          } else {
                                              game.hero = nullptr;
                                          }
                                          read.push_back(room);
                                      });
        c.ask(game);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(read, std::vector<std::string>(static_cast<std::size_t>(c.calls), room));
        EXPECT_EQ(first.expired(), c.exit);
    }
}

TEST_F(KrTilemapTest, GroupsOverlapThroughTheirMembers) {
    auto map = mapOf("0,1");
    auto group = make<kestrel::KrGroup>();
    group->add(box(0, 0, 4, 4));
    EXPECT_FALSE(map->overlaps(group));
    group->add(box(20, 0, 4, 4));
    EXPECT_TRUE(map->overlaps(group));
    EXPECT_FALSE(map->overlaps(make<kestrel::KrGroup>()));
}

TEST_F(KrTilemapTest, PointsHitSolidCellsInWorldAndScreenSpace) {
    auto map = mapOf("0,1\n1,0", 10, 0);
    EXPECT_FALSE(map->overlapsPoint(KrPoint::weak(12, 4)));
    EXPECT_TRUE(map->overlapsPoint(KrPoint::weak(30, 4)));
    EXPECT_TRUE(map->overlapsPoint(KrPoint::weak(12, 20)));
    EXPECT_FALSE(map->overlapsPoint(KrPoint::weak(-100, 4)));
    EXPECT_FALSE(map->overlapsPoint(KrPoint::weak(12, 1e300)));
    auto camera = make<KrCamera>(0, 0, 64, 48);
    camera->scroll->set(10, 0);
    EXPECT_TRUE(map->overlapsPoint(KrPoint::weak(30, 4), true, camera));

    // In screen space the caller's own point is moved by the camera's scroll; in world space it
    // is left alone.
    KrPoint* point = KrPoint::get(30, 4);
    camera->scroll->set(10, -6);
    EXPECT_TRUE(map->overlapsPoint(point, true, camera));
    EXPECT_EQ(point->x, 20);
    EXPECT_EQ(point->y, 10);
    EXPECT_FALSE(map->overlapsPoint(point)) << "world (20, 10) is the open cell";
    EXPECT_EQ(point->x, 20);
    EXPECT_EQ(point->y, 10);
    point->put();
}

// ---- cells --------------------------------------------------------------------------------------

TEST_F(KrTilemapTest, CellAccessOutsideTheMapReadsZeroAndWritesNothing) {
    auto map = mapOf("1,2,3\n4,0,0");
    EXPECT_EQ(map->getTile(3, 0), 4) << "a column past the last reads the next row";
    EXPECT_EQ(map->getTile(0, 2), 0);
    EXPECT_EQ(map->getTile(-1, 0), 0);
    EXPECT_EQ(map->getTile(INT32_MAX, INT32_MAX), 0);
    EXPECT_EQ(map->getTileByIndex(-1), 0);
    EXPECT_FALSE(map->setTile(3, 0, 1));
    EXPECT_FALSE(map->setTile(0, 2, 1));
    EXPECT_FALSE(map->setTile(0, -1, 1));
    EXPECT_FALSE(map->setTile(INT32_MIN, 1, 1));
    EXPECT_FALSE(map->setTileByIndex(6, 1));
    EXPECT_FALSE(map->setTileByIndex(-1, 1));
    EXPECT_TRUE(map->setTile(1, 1, 2));
    EXPECT_EQ(map->getTile(1, 1), 2);
    EXPECT_EQ(*map->getData(true), (std::vector<std::int32_t>{1, 1, 1, 1, 1, 0}));
    (*map->getData(false))[5] = 3;
    EXPECT_EQ(map->getTileByIndex(5), 3) << "the live array";
    const auto live = map->getData(false);
    EXPECT_EQ(live.get(), map->getData().get());
    EXPECT_EQ(*map->getData(true), (std::vector<std::int32_t>{1, 1, 1, 1, 1, 1}));
    const auto simple = map->getData(true);
    (*simple)[0] = 7;
    EXPECT_NE(simple.get(), map->getData(true).get()) << "a new array each time";
    EXPECT_EQ(map->getTileByIndex(0), 1) << "and not the map's";
    map.reset();
    EXPECT_EQ(live->size(), 6u) << "the cells keep the map alive";
}

TEST_F(KrTilemapTest, CellsWithoutATileObjectAndEmptyMapsAreOpenAndSafe) {
    // Values below 0 and past the sheet have no tile object.
    auto map = mapOf("-5,99,2147483647,1");
    EXPECT_EQ(*map->getData(true), (std::vector<std::int32_t>{0, 0, 0, 1}));
    EXPECT_FALSE(map->overlapsWithCallback(box(0, 0, 47, 8)));
    EXPECT_EQ(map->_rectIDs[1], -1);
    EXPECT_TRUE(map->ray(KrPoint::weak(1, 1), KrPoint::weak(47, 1)));
    EXPECT_EQ(map->getTileCollisions(99), KrObject::NONE);

    // Zero sizes: no map, no tile size.
    auto empty = make<KrTilemap>();
    empty->widthInTiles = 0;
    empty->heightInTiles = 0;
    empty->loadMap(std::vector<std::int32_t>{}, sheet(), 16, 16);
    auto flat = make<KrTilemap>();
    flat->loadMap("1,1\n1,1", kestrel::KrGraphic(), 0, 0);
    auto wrong = make<KrTilemap>();
    wrong->widthInTiles = 0;
    wrong->heightInTiles = 5;
    wrong->loadMap(std::vector<std::int32_t>{1, 1, 1}, sheet(), 16, 16, KrTilemap::AUTO);
    for (const auto& m : {empty, flat, wrong}) {
        EXPECT_FALSE(m->overlapsWithCallback(box(0, 0, 32, 32)));
        EXPECT_FALSE(m->overlapsPoint(KrPoint::weak(1, 1)));
        EXPECT_TRUE(m->ray(KrPoint::weak(0, 0), KrPoint::weak(30, 30)));
        EXPECT_EQ(m->findPath(KrPoint::weak(0, 0), KrPoint::weak(1, 1)), nullptr);
        m->setTileByIndex(0, 2);
        m->tileToKrSprite(0, 0);
        auto camera = make<KrCamera>(0, 0, 64, 48);
        m->drawTilemap(*m->createBuffer(camera), camera);
    }
}

TEST_F(KrTilemapTest, TextThatWouldMakeAHugeMapIsRefused) {
    // A first line of 100,000 fields over 1,000 lines: 100 million cells from 100 kilobytes.
    std::string text(100000, ',');
    text += std::string(1000, '\n');
    auto map = make<KrTilemap>();
    EXPECT_THROW(map->loadMap(text, sheet(), 16, 16), kit::Error);
}

TEST_F(KrTilemapTest, AMapDroppedWithoutDestroyLeavesTheResizeSignal) {
    auto map = make<KrTilemap>();
    map->loadMap("1,1", sheet(), 16, 16);
    auto camera = make<KrCamera>(0, 0, 64, 48);
    map->set_cameras(std::make_shared<kestrel::KrCameraList>(kestrel::KrCameraList{camera}));
    KrG::signals->gameResized->dispatch(64, 48);
    ASSERT_EQ(map->_buffers.size(), 1u) << "a resize measures the buffers";
    EXPECT_EQ(map->_buffers[0]->columns, 2);
    map.reset();
    KrG::signals->gameResized->dispatch(64, 48);
}

TEST_F(KrTilemapTest, ChangingACellInAutoModeRetilesItsNeighbours) {
    auto map = make<KrTilemap>();
    map->loadMap("0,0,0\n0,1,0\n0,0,0", sheet(16, 16), 16, 16, KrTilemap::AUTO);
    EXPECT_EQ(map->getTileByIndex(4), 1);
    map->setTileByIndex(5, 1);
    EXPECT_EQ(map->getTileByIndex(4), 2 + 1) << "the right side is now solid";
    EXPECT_EQ(map->getTileByIndex(5), 1 + 2 + 8) << "at the right edge, a solid cell on its left";
}

// ---- queries ------------------------------------------------------------------------------------

TEST_F(KrTilemapTest, RaysStopAtTheFirstSolidCellTheyEnter) {
    struct Case {
        const char* map;
        double x0, y0, x1, y1;
        bool clear;
        double hitX, hitY;
    } cases[] = {
        {"0,1,0", 4, 4, 44, 4, false, 16, 4}, // three steps; the second sample is in the solid cell
        {"0,0,0", 4, 4, 44, 4, true, 0, 0},
        {"0,0,1", 4, 4, 4, 4, true, 0, 0},    // start equals end: nothing is tested
        {"0,1,0", 44, 4, 4, 4, false, 32, 4}, // from the right, the cell's right edge
        {"0,0\n1,0", 4, 4, 4, 28, false, 4, 16},
        // Along the map's right edge: no sample may read the first cell of the next row.
        {"0,0\n1,0", 32, 1, 32, 31, true, 0, 0},
        // The first sample is the start itself, entered across the cell's left edge.
        {"1,0,0", 4, 4, 44, 4, false, 0, 4},
        // Through the solid cell's corner exactly: neither edge is crossed strictly inside, and
        // the line is still blocked, at the sample that met the cell.
        {"0,0\n0,1", 0, 0, 32, 32, false, 64.0 / 3, 64.0 / 3},
    };
    for (const Case& c : cases) {
        auto map = mapOf(c.map);
        KrPoint* hit = KrPoint::get(-1, -1);
        EXPECT_EQ(map->ray(KrPoint::weak(c.x0, c.y0), KrPoint::weak(c.x1, c.y1), hit), c.clear) << c.map;
        if (!c.clear) {
            EXPECT_NEAR(hit->x, c.hitX, 1e-9) << c.map;
            EXPECT_NEAR(hit->y, c.hitY, 1e-9) << c.map;
        }
        hit->put();
    }
}

// The walk as it was first written: every sample in turn, each one the previous plus the step.
// The map's own walk skips samples that cannot matter and must give exactly these answers.
struct RayAnswer {
    bool clear;
    double x, y;
};

RayAnswer sampleBySample(const KrTilemap& map, double x0, double y0, double x1, double y1,
                         double resolution) {
    const double sw = map._scaledTileWidth;
    const double sh = map._scaledTileHeight;
    const double step = std::min(sw, sh) / resolution;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double steps = std::ceil(std::sqrt(dx * dx + dy * dy) / step);
    if (!(steps >= 1) || !std::isfinite(steps) || !(step > 0)) {
        return {true, 0, 0};
    }
    const double stepX = dx / steps;
    const double stepY = dy / steps;
    double curX = x0 - stepX - map.x;
    double curY = y0 - stepY - map.y;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(steps); ++i) {
        curX += stepX;
        curY += stepY;
        if (curX < 0 || curX >= map.width || curY < 0 || curY >= map.height) {
            continue;
        }
        const auto column = static_cast<std::int64_t>(std::floor(curX / sw));
        const auto row = static_cast<std::int64_t>(std::floor(curY / sh));
        if (column >= map.widthInTiles || row >= map.heightInTiles) {
            continue;
        }
        const std::int64_t p = row * map.widthInTiles + column;
        const KrTile* tile =
            map.tileObjectFor(p < static_cast<std::int64_t>(map._data.size()) ? map._data[p] : 0);
        if (tile == nullptr || tile->allowCollisions == KrObject::NONE) {
            continue;
        }
        const double tileX = static_cast<double>(column) * std::trunc(sw);
        const double tileY = static_cast<double>(row) * std::trunc(sh);
        const double lastX = curX - stepX;
        const double lastY = curY - stepY;
        double edgeX = tileX;
        if (dx < 0) {
            edgeX += sw;
        }
        const double crossY = lastY + stepY * ((edgeX - lastX) / stepX);
        if (crossY > tileY && crossY < tileY + sh) {
            return {false, edgeX, crossY};
        }
        double edgeY = tileY;
        if (dy < 0) {
            edgeY += sh;
        }
        const double crossX = lastX + stepX * ((edgeY - lastY) / stepY);
        if (crossX > tileX && crossX < tileX + sw) {
            return {false, crossX, edgeY};
        }
        return {false, curX, curY};
    }
    return {true, 0, 0};
}

TEST_F(KrTilemapTest, RaysGiveExactlyTheAnswersOfTheSampleBySampleWalk) {
    // Maps of 9 x 7 cells, about a quarter solid, some holding a value without a tile object,
    // at whole and fractional places and scales (a scaled tile of 11.2 pixels has a corner at a
    // multiple of 11).
    struct Layout {
        double x, y, scaleX, scaleY;
    } layouts[] = {{0, 0, 1, 1}, {10.6, -7.25, 1, 1}, {-3, 5, 1.5, 0.7}, {0.5, 0.25, 0.3, 2}};
    std::mt19937_64 random(20250117);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    const double resolutions[] = {1, 1, 1, 2, 0.5, 3.7, 0.01, 16};
    int hits = 0;
    int clears = 0;
    for (const Layout& layout : layouts) {
        std::string rows;
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 9; ++c) {
                const int roll = pick(20);
                rows += std::to_string(roll < 5 ? 1 + roll % 4 : roll == 5 ? 9 : 0);
                rows += c < 8 ? "," : r < 6 ? "\n" : "";
            }
        }
        auto map = mapOf(rows, layout.x, layout.y);
        map->scale->set(layout.scaleX, layout.scaleY);
        const double w = map->width;
        const double h = map->height;
        const double sw = map->_scaledTileWidth;
        const double sh = map->_scaledTileHeight;
        for (int i = 0; i < 4000; ++i) {
            double x0 = layout.x + uniform(-0.5 * w, 1.5 * w);
            double y0 = layout.y + uniform(-0.5 * h, 1.5 * h);
            double x1 = layout.x + uniform(-0.5 * w, 1.5 * w);
            double y1 = layout.y + uniform(-0.5 * h, 1.5 * h);
            double resolution = resolutions[pick(8)];
            switch (i % 6) {
            case 1: // ends on cell edges and corners, and the map's own edges
                x0 = layout.x + pick(11) * sw;
                y0 = layout.y + pick(9) * sh;
                x1 = layout.x + pick(11) * sw;
                y1 = layout.y + (i % 4 == 1 ? pick(9) * sh : y1 - layout.y);
                break;
            case 2: // along a row or a column, whole pixels
                x0 = std::round(x0);
                y0 = std::round(y0);
                (i % 4 == 2 ? x1 : y1) = i % 4 == 2 ? x0 : y0;
                break;
            case 3: { // from far away, up to a million pixels
                const double angle = uniform(0, 2 * std::numbers::pi);
                const double distance = std::pow(10.0, uniform(2, 6));
                x0 = x1 + distance * std::cos(angle);
                y0 = y1 + distance * std::sin(angle);
                resolution = 1;
                break;
            }
            case 4: // finely sampled, up to three thousand samples per tile
                resolution = std::pow(10.0, uniform(1, 3.5));
                x1 = x0 + uniform(-3, 3) * sw;
                y1 = y0 + uniform(-3, 3) * sh;
                break;
            case 5: // start and end in the same place, or a step of zero on one axis
                if (i % 4 == 1) {
                    x1 = x0;
                    y1 = y0;
                } else {
                    x1 = x0;
                }
                break;
            default:
                break;
            }
            const RayAnswer want = sampleBySample(*map, x0, y0, x1, y1, resolution);
            KrPoint* hit = KrPoint::get(-1, -1);
            const bool clear = map->ray(KrPoint::weak(x0, y0), KrPoint::weak(x1, y1), hit, resolution);
            const std::string ray =
                testing::PrintToString(std::vector<double>{layout.x, x0, y0, x1, y1, resolution});
            ASSERT_EQ(clear, want.clear) << ray;
            if (clear) {
                ++clears;
                EXPECT_EQ(hit->x, -1) << ray;
            } else {
                ++hits;
                // Bit for bit: the same sums in the same order.
                ASSERT_EQ(std::bit_cast<std::uint64_t>(hit->x), std::bit_cast<std::uint64_t>(want.x))
                    << ray << " " << hit->x << " " << want.x;
                ASSERT_EQ(std::bit_cast<std::uint64_t>(hit->y), std::bit_cast<std::uint64_t>(want.y))
                    << ray << " " << hit->y << " " << want.y;
            }
            hit->put();
        }
    }
    EXPECT_GT(hits, 4000) << "the rays must meet solid cells often";
    EXPECT_GT(clears, 4000) << "and miss them often";
}

TEST_F(KrTilemapTest, RaysCostTheCellsTheyCrossNotTheirLengthOrResolution) {
    // Cell (1, 0) solid. Trillions of samples each, most of them far from the map or within one
    // cell; the walk tests the first sample in each cell it crosses.
    auto map = mapOf("0,1,0\n0,0,0");
    struct Case {
        double x0, y0, x1, y1, resolution;
        bool clear;
        double hitX, hitY;
    } cases[] = {
        {-1e12, 8, 40, 8, 1, false, 16, 8},     {1e12, 8, 4, 8, 1, false, 32, 8},
        {24, -1e12, 24, 1e12, 1, false, 24, 0}, {4, 4, 44, 4, 1e12, false, 16, 4},
        {4, 4, 1e6, 4, 1e9, false, 16, 4},      {-1e12, 24, 1e12, 24, 1, true, 0, 0},
        {4, 24, 44, 24, 1e12, true, 0, 0},      {-1e12, -1e12, 1e12, 1e12 + 100, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        KrPoint* hit = KrPoint::get(-1, -1);
        EXPECT_EQ(map->ray(KrPoint::weak(c.x0, c.y0), KrPoint::weak(c.x1, c.y1), hit, c.resolution), c.clear)
            << c.x0 << "," << c.y0;
        if (!c.clear) {
            EXPECT_EQ(hit->x, c.hitX) << c.x0 << "," << c.y0;
            EXPECT_EQ(hit->y, c.hitY) << c.x0 << "," << c.y0;
        }
        hit->put();
    }
}

TEST_F(KrTilemapTest, AMapAtAPlaceThatIsNotANumberOrInfinitelyFarMeetsNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Place {
        double x, y;
    } places[] = {{nan, nan}, {nan, 0}, {0, nan}, {inf, 0}, {0, -inf}, {-inf, inf}};
    for (const Place& p : places) {
        auto map = mapOf("1,1\n1,1", p.x, p.y);
        KrPoint* hit = KrPoint::get(-1, -1);
        EXPECT_TRUE(map->ray(KrPoint::weak(0, 0), KrPoint::weak(30, 30), hit)) << p.x << "," << p.y;
        EXPECT_TRUE(map->ray(KrPoint::weak(-1e9, -1e9), KrPoint::weak(1e9, 1e9), hit)) << p.x << "," << p.y;
        EXPECT_EQ(hit->x, -1);
        hit->put();
        EXPECT_FALSE(map->overlapsWithCallback(box(0, 0, 32, 32))) << p.x << "," << p.y;
        EXPECT_FALSE(map->overlapsPoint(KrPoint::weak(8, 8))) << p.x << "," << p.y;
        EXPECT_EQ(map->findPath(KrPoint::weak(8, 8), KrPoint::weak(24, 24)), nullptr) << p.x << "," << p.y;
    }
    // A ray from a point that is not a number meets nothing either.
    auto map = mapOf("1,1\n1,1");
    EXPECT_TRUE(map->ray(KrPoint::weak(nan, 8), KrPoint::weak(30, 8)));
    EXPECT_TRUE(map->ray(KrPoint::weak(8, 8), KrPoint::weak(30, nan)));
}

std::vector<std::pair<double, double>> coords(const std::shared_ptr<std::vector<KrPoint*>>& path) {
    std::vector<std::pair<double, double>> out;
    if (path) {
        for (KrPoint* p : *path) {
            out.emplace_back(p->x, p->y);
        }
    }
    return out;
}

TEST_F(KrTilemapTest, PathsGoRoundSolidCellsAndRefuseImpossibleEnds) {
    auto open = mapOf("0,0,0\n0,0,0\n0,0,0");
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(coords(open->findPath(KrPoint::weak(1, 2), KrPoint::weak(47, 46), false)),
              (P{{1, 2}, {24, 24}, {47, 46}}))
        << "cell centres of 0, 4 and 8 with the exact ends";
    EXPECT_EQ(coords(open->findPath(KrPoint::weak(1, 2), KrPoint::weak(47, 46))), (P{{1, 2}, {47, 46}}))
        << "a straight line simplifies to its ends";

    // Two solid cells touching at a corner: only a path without wide diagonals slips between.
    auto corner = mapOf("0,1\n1,0");
    EXPECT_EQ(corner->findPath(KrPoint::weak(8, 8), KrPoint::weak(24, 24)), nullptr);
    EXPECT_EQ(coords(corner->findPath(KrPoint::weak(8, 8), KrPoint::weak(24, 24), true, false, false)),
              (P{{8, 8}, {24, 24}}));

    auto wall = mapOf("0,1,0\n0,1,0\n0,0,0");
    EXPECT_EQ(coords(wall->findPath(KrPoint::weak(8, 8), KrPoint::weak(40, 8))),
              (P{{8, 8}, {8, 40}, {40, 40}, {40, 8}}));
    EXPECT_EQ(wall->findPath(KrPoint::weak(24, 8), KrPoint::weak(40, 8)), nullptr)
        << "starts in a solid cell";
    auto closed = mapOf("0,1,0\n0,1,0");
    EXPECT_EQ(closed->findPath(KrPoint::weak(8, 8), KrPoint::weak(40, 8)), nullptr) << "cannot be reached";

    // Ends outside the map have no cell of the distance array.
    for (auto [x, y] : P{{-20, 8}, {8, -20}, {49, 8}, {8, 49}, {1e300, 8}, {std::nan(""), 8}}) {
        EXPECT_EQ(open->findPath(KrPoint::weak(8, 8), KrPoint::weak(x, y)), nullptr) << x << "," << y;
        EXPECT_EQ(open->findPath(KrPoint::weak(x, y), KrPoint::weak(8, 8)), nullptr) << x << "," << y;
    }
    EXPECT_EQ(open->computePathDistance(0, 9, true), nullptr);
    EXPECT_EQ(open->computePathDistance(-1, 0, true), nullptr);
}

TEST_F(KrTilemapTest, SizesDeclaredLargerThanTheCellsSearchAndDrawOnlyTheCellsThereAre) {
    // 65536 x 65536 declared over ten cells: all of them in row 0, the fifth solid.
    auto map = make<KrTilemap>();
    map->widthInTiles = 65536;
    map->heightInTiles = 65536;
    map->loadMap(std::vector<std::int32_t>{0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, sheet(), 16, 16, KrTilemap::OFF, 1);
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(coords(map->findPath(KrPoint::weak(8, 8), KrPoint::weak(56, 8), false)),
              (P{{8, 8}, {24, 8}, {40, 8}, {56, 8}}));
    EXPECT_EQ(map->findPath(KrPoint::weak(8, 8), KrPoint::weak(88, 8)), nullptr)
        << "the missing rows below do not lead round the solid cell";
    for (auto [x, y] : P{{8, 16 * 40000 + 8}, {16 * 200 + 8, 8}, {16 * 65535 + 8, 16 * 65535 + 8}}) {
        EXPECT_EQ(map->findPath(KrPoint::weak(8, 8), KrPoint::weak(x, y)), nullptr) << x << "," << y;
        EXPECT_EQ(map->findPath(KrPoint::weak(x, y), KrPoint::weak(8, 8)), nullptr) << x << "," << y;
    }
    ASSERT_NE(map->computePathDistance(0, 3, true), nullptr);
    EXPECT_EQ(map->computePathDistance(0, 3, true)->size(), 10u);
    EXPECT_EQ(map->computePathDistance(0, 10, true), nullptr);

    // A declared cell past the array blocks a wide diagonal as a solid cell does: on a 3 x 3 grid
    // holding five cells, the step from cell 4 up to cell 2 would pass the missing cell 5.
    auto partial = make<KrTilemap>();
    partial->widthInTiles = 3;
    partial->heightInTiles = 3;
    partial->loadMap(std::vector<std::int32_t>{0, 0, 0, 0, 0}, sheet(), 16, 16, KrTilemap::OFF, 1);
    EXPECT_EQ(*partial->computePathDistance(4, 0, true, false), (std::vector<std::int32_t>{1, 1, 2, 1, 0}));

    // A count of cells written past the array, or below zero, names no cells to draw; a smaller
    // count keeps its ids.
    struct Count {
        std::int32_t total;
        std::size_t ids;
    } counts[] = {{INT32_MAX, 10}, {-1, 0}, {4, 4}};
    for (const Count& c : counts) {
        map->totalTiles = c.total;
        map->updateFrameData();
        EXPECT_EQ(map->_rectIDs.size(), c.ids) << c.total;
    }
}

TEST_F(KrTilemapTest, SimplifyingDropsPointsOnALineOrSharingACoordinate) {
    auto map = mapOf("0");
    std::vector<KrPoint*> points{KrPoint::get(0, 0),   KrPoint::get(5, 3),   KrPoint::get(0, 10),
                                 KrPoint::get(10, 20), KrPoint::get(20, 30), KrPoint::get(30, 41)};
    KrPoint* offLine = points[1];
    map->simplifyPath(points);
    EXPECT_EQ(points[1], nullptr) << "neighbours share x: dropped though off their line";
    EXPECT_NE(points[2], nullptr);
    EXPECT_EQ(points[3], nullptr) << "equal slopes";
    EXPECT_NE(points[4], nullptr);
    EXPECT_NE(points[5], nullptr);
    offLine->put();

    auto wall = mapOf("0,0,0\n0,1,0\n0,0,0");
    std::vector<KrPoint*> route{KrPoint::get(8, 8), KrPoint::get(24, 8), KrPoint::get(40, 8),
                                KrPoint::get(40, 40)};
    wall->raySimplifyPath(route);
    EXPECT_EQ(route[1], nullptr) << "the next point is seen from the start";
    EXPECT_NE(route[2], nullptr) << "the last point seen before the wall is kept";
    EXPECT_NE(route[3], nullptr);
}

TEST_F(KrTilemapTest, TileListsAndCoordinates) {
    auto map = mapOf("1,0,1\n0,1,0", 100, 0);
    EXPECT_EQ(*map->getTileInstances(1), (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(map->getTileInstances(3), nullptr) << "none: null, not empty";
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(coords(map->getTileCoords(1)), (P{{108, 8}, {140, 8}, {124, 24}}));
    EXPECT_EQ(coords(map->getTileCoords(1, false)), (P{{100, 0}, {132, 0}, {116, 16}}));
    EXPECT_EQ(map->getTileCoords(2), nullptr);
}

TEST_F(KrTilemapTest, ACellBecomesASpriteOfItsTile) {
    auto map = mapOf("1,2,3\n4,3,2");
    auto sprite = map->tileToKrSprite(2, 1);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->x, 32);
    EXPECT_EQ(sprite->y, 16);
    EXPECT_EQ(map->getTile(2, 1), 0);
    EXPECT_EQ(map->_rectIDs[5], -1) << "the emptied cell draws nothing";
    EXPECT_EQ(sprite->get_pixels()->getPixel32(0, 0), COLORS[1]);
    EXPECT_EQ(sprite->get_pixels()->getPixel32(15, 15), COLORS[1]);

    auto kept = map->tileToKrSprite(0, 1, -1);
    EXPECT_EQ(kept->get_pixels()->getPixel32(3, 3), COLORS[3]);
    EXPECT_EQ(map->getTile(0, 1), 4);
    EXPECT_EQ(map->tileToKrSprite(-5, 99)->get_pixels()->getPixel32(0, 0), 0u) << "outside: a clear sprite";
}

TEST_F(KrTilemapTest, CellsFarOutsideTheMapGiveClearSpritesWhereTheyWouldLie) {
    auto map = mapOf("1,2,3\n4,3,2", 100, -50);
    const std::vector<std::int32_t> cells = *map->getData();
    struct Case {
        std::int32_t column, row;
    } cases[] = {{INT32_MIN, 0}, {0, INT32_MIN}, {INT32_MAX, 1}, {1, INT32_MAX}, {INT32_MIN, INT32_MAX}};
    for (const Case& c : cases) {
        auto sprite = map->tileToKrSprite(c.column, c.row);
        EXPECT_EQ(sprite->x, 16.0 * c.column + 100) << c.column << "," << c.row;
        EXPECT_EQ(sprite->y, 16.0 * c.row - 50) << c.column << "," << c.row;
        EXPECT_EQ(sprite->get_pixels()->getPixel32(8, 8), 0u) << c.column << "," << c.row;
    }
    EXPECT_EQ(*map->getData(), cells) << "no cell of the map was changed";
}

TEST_F(KrTilemapTest, TileBlocksGrowToWholeTilesAndFillEveryCellWithoutEmpties) {
    auto block = make<kestrel::KrTileblock>(0.0, 0.0, 50, 16);
    block->loadTiles(sheet(), 16, 16, 0);
    EXPECT_EQ(block->width, 64);
    EXPECT_EQ(block->get_pixels()->width(), 64);
    for (int column = 0; column < 4; ++column) {
        const std::uint32_t color = block->get_pixels()->getPixel32(column * 16 + 8, 8);
        EXPECT_NE(color & 0xFF000000u, 0u) << column;
    }
    EXPECT_FALSE(block->active);
    EXPECT_TRUE(block->immovable);
    // A brush without size lays nothing and divides by nothing.
    auto none = make<kestrel::KrTileblock>(0.0, 0.0, 16, 16);
    none->loadTiles(std::make_shared<kit::BitmapData>(0, 0, true, 0), 0, 0, 0);
    EXPECT_EQ(none->width, 16);
}

TEST_F(KrTilemapTest, TileBlocksTakeAnyCountOfEmpties) {
    // Empties beyond reason leave (all but surely) every cell empty; below zero, none.
    struct Case {
        std::int32_t empties;
        bool stamped;
    } cases[] = {{INT32_MAX, false}, {INT32_MIN, true}, {-1, true}};
    for (const Case& c : cases) {
        auto block = make<kestrel::KrTileblock>(0.0, 0.0, 64, 32);
        block->loadTiles(sheet(), 16, 16, c.empties);
        for (int cell = 0; cell < 8; ++cell) {
            const std::uint32_t color = block->get_pixels()->getPixel32(cell % 4 * 16 + 8, cell / 4 * 16 + 8);
            EXPECT_EQ(color != 0, c.stamped) << c.empties << " cell " << cell;
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------------

// A camera of the game's own that, asked for its batch while a map draws, changes the map or the
// map's cameras: the map draws nothing more this frame and reads nothing that was let go.
class MeddlingCamera : public KrCamera {
public:
    std::function<void()> meddle;
    kestrel::DrawStackItem* getDrawStackItem(const std::shared_ptr<kestrel::CachedGraphics>& ObjGraphics,
                                             bool Colored, std::int32_t Blend, bool Smooth = false) override {
        if (meddle) {
            auto once = std::move(meddle);
            meddle = nullptr;
            once();
        }
        return KrCamera::getDrawStackItem(ObjGraphics, Colored, Blend, Smooth);
    }
};

TEST_F(KrTilemapTest, ACameraThatChangesTheMapWhileItDrawsEndsThatDraw) {
    struct Case {
        const char* what;
        std::function<void(KrTilemap&, kestrel::KrCameraList&)> meddle;
        // Records on the meddling camera and on the camera after it.
        int meddlingRecords;
        int nextRecords;
    };
    const std::vector<Case> cases = {
        {"destroys the map", [](KrTilemap& map, kestrel::KrCameraList&) { map.destroy(); }, 0, 0},
        {"loads another room",
         [](KrTilemap& map, kestrel::KrCameraList&) { map.loadMap("1", sheet(), 16, 16, KrTilemap::OFF, 1); },
         0, 1},
        {"drops every camera of the map", [](KrTilemap&, kestrel::KrCameraList& list) { list.clear(); }, 3,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto meddling = make<MeddlingCamera>(0, 0, 48, 16);
        auto next = make<KrCamera>(0, 0, 48, 16);
        auto map = make<KrTilemap>();
        auto cameras = std::make_shared<kestrel::KrCameraList>(kestrel::KrCameraList{meddling, next});
        map->set_cameras(cameras);
        map->loadMap("1,1,1", sheet(), 16, 16, KrTilemap::OFF, 1);
        meddling->meddle = [&] { c.meddle(*map, *cameras); };
        map->draw();
        EXPECT_EQ(meddling->_headOfDrawStack->position / 8, c.meddlingRecords);
        EXPECT_EQ(next->_headOfDrawStack->position / 8, c.nextRecords);
        EXPECT_EQ(map->loadMap("1,1", sheet(), 16, 16, KrTilemap::OFF, 1), map.get());
    }
}

// A camera of the game's own that, asked for its batch, lets go of the last reference to the map
// drawing into it: the draw goes on, and the map goes once the draw returns.
TEST_F(KrTilemapTest, ACameraThatLetsGoOfTheMapWhileItDrawsLetsTheDrawFinish) {
    auto meddling = make<MeddlingCamera>(0, 0, 48, 16);
    auto next = make<KrCamera>(0, 0, 48, 16);
    auto map = make<KrTilemap>();
    map->set_cameras(std::make_shared<kestrel::KrCameraList>(kestrel::KrCameraList{meddling, next}));
    map->loadMap("1,1,1", sheet(), 16, 16, KrTilemap::OFF, 1);
    const std::weak_ptr<KrTilemap> weak = map;
    KrTilemap* raw = map.get();
    meddling->meddle = [&map] { map.reset(); };
    raw->draw();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(meddling->_headOfDrawStack->position / 8, 3) << "the batch asked for is filled";
    EXPECT_EQ(next->_headOfDrawStack->position / 8, 3) << "the camera after it still draws the map";
}

// Once destroyed, a map has let go of its cells and scale, and a load leaves it so.
TEST_F(KrTilemapTest, ADestroyedMapTakesALoadWithoutLoading) {
    auto map = mapOf("1,1");
    map->destroy();
    EXPECT_EQ(map->loadMap("1,1,1", sheet(), 16, 16, KrTilemap::OFF, 1), map.get());
    EXPECT_FALSE(map->overlaps(box(0, 0, 40, 40)));
    map->draw();
}

TEST_F(KrTilemapTest, DrawingAppendsOneRecordPerVisibleCellOfTheBuffer) {
    auto camera = make<KrCamera>(0, 0, 40, 24);
    auto hidden = make<KrCamera>(0, 0, 40, 24);
    hidden->set_visible(false);
    auto map = make<KrTilemap>();
    map->set_cameras(std::make_shared<kestrel::KrCameraList>(kestrel::KrCameraList{hidden, camera}));
    map->loadMap("1,0,2,3,4,1\n2,2,2,2,2,2\n3,3,3,3,3,3", sheet(), 16, 16, KrTilemap::OFF, 1, 2);
    map->setPosition(10.6, 0);
    camera->scroll->set(30, 0);
    map->draw();
    ASSERT_EQ(map->_buffers.size(), 2u);
    EXPECT_EQ(map->_buffers[0], nullptr) << "the hidden camera is skipped";
    const kestrel::KrTilemapBuffer& buffer = *map->_buffers[1];
    EXPECT_EQ(buffer.columns, 4) << "ceil(40 / 16) + 1";
    EXPECT_EQ(buffer.rows, 3) << "ceil(24 / 16) + 1 = 3, the map's height";

    const kestrel::DrawStackItem& item = *camera->_headOfDrawStack;
    // First column floor((30 - 10.6) / 16) = 1; draw index 2 hides tile 1.
    std::vector<std::pair<double, double>> places;
    for (int i = 0; i < item.position; i += 8) {
        places.emplace_back(item.drawData[i], item.drawData[i + 1]);
        EXPECT_DOUBLE_EQ(item.drawData[i + 3], 1.01);
        EXPECT_DOUBLE_EQ(item.drawData[i + 6], 1.01);
        EXPECT_DOUBLE_EQ(item.drawData[i + 7], 1.0);
    }
    // Row 0: columns 1..4 hold 0, 2, 3, 4; the empty one is skipped. Screen x = floor(10.6 - 30 + 16c).
    std::vector<std::pair<double, double>> want;
    for (int c : {2, 3, 4}) {
        want.emplace_back(std::floor(10.6 - 30 + 16 * c), 0);
    }
    for (int r : {1, 2}) {
        for (int c = 1; c <= 4; ++c) {
            want.emplace_back(std::floor(10.6 - 30 + 16 * c), 16 * r);
        }
    }
    EXPECT_EQ(places, want);
    EXPECT_DOUBLE_EQ(buffer.x, 16);

    // Scrolled past the right edge: the last four columns.
    camera->clearDrawStack();
    camera->scroll->set(500, 0);
    map->draw();
    EXPECT_DOUBLE_EQ(map->_buffers[1]->x, 32);
    // A scale change widens the tiles: a = d = 2.02 and fewer columns.
    camera->clearDrawStack();
    map->scale->set(2, 2);
    EXPECT_EQ(map->_buffers[1]->columns, 3) << "ceil(40 / 32) + 1";
    EXPECT_EQ(map->width, 6 * 32);
    map->draw();
    EXPECT_DOUBLE_EQ(camera->_headOfDrawStack->drawData[3], 2.02);
}

// The real engine, headless: a map of solid-colour tiles scrolled by sub-pixel amounts through the
// camera, every pixel compared with where its cell must land.
class TilemapState : public kestrel::KrState {
    KIT_CLASS(TilemapState, kestrel::KrState)
};
KIT_DEFINE_CLASS(TilemapState, "test.TilemapSceneState")

class TilemapSceneTest : public kittest::HeadlessSceneTest<KrTilemapTest> {};

TEST_F(TilemapSceneTest, ScrolledPixelsShowEveryCellWhereItLands) {
    constexpr std::uint32_t BACKGROUND = 0xFF202020;
    bootScene<TilemapState>(64, 48);
    KrG::camera->bgColor = BACKGROUND;
    const char* rows = "1,2,3,4,1,2\n0,1,0,3,0,4\n4,3,2,1,0,1\n2,0,2,0,2,0";
    auto map = make<KrTilemap>();
    map->loadMap(rows, sheet(), 16, 16, KrTilemap::OFF, 1);
    const std::vector<std::int32_t> cells = *map->getData();
    game->state()->add(map);

    struct Scroll {
        double x, y;
    } scrolls[] = {{0, 0}, {5.5, 3.25}, {17.75, 10.5}, {-7.25, -2.5}, {40.5, 30}};
    for (const Scroll& s : scrolls) {
        KrG::camera->scroll->set(s.x, s.y);
        step();
        auto expected = std::make_shared<kit::BitmapData>(64, 48, true, BACKGROUND);
        const double left = std::floor(-s.x);
        const double top = std::floor(-s.y);
        for (int py = 0; py < 48; ++py) {
            for (int px = 0; px < 64; ++px) {
                const double column = std::floor((px - left) / 16);
                const double row = std::floor((py - top) / 16);
                if (column < 0 || column >= 6 || row < 0 || row >= 4) {
                    continue;
                }
                const std::int32_t value = cells[static_cast<std::size_t>(row * 6 + column)];
                if (value > 0) {
                    expected->setPixel32(px, py, COLORS[value - 1]);
                }
            }
        }
        EXPECT_PIXELS_EQ(app->frame(), *expected) << s.x << "," << s.y;
    }
}

TEST_F(TilemapSceneTest, TilesWiderThanAnyViewDrawWithBuffersMeasuredInDoubles) {
    constexpr std::uint32_t BACKGROUND = 0xFF202020;
    bootScene<TilemapState>(64, 48);
    KrG::camera->bgColor = BACKGROUND;
    auto map = make<KrTilemap>();
    map->loadMap("1,1\n1,1", sheet(), INT32_MAX, INT32_MAX, KrTilemap::OFF, 1);
    game->state()->add(map);
    step();
    ASSERT_EQ(map->_buffers.size(), 1u);
    EXPECT_EQ(map->_buffers[0]->columns, 2);
    EXPECT_EQ(map->_buffers[0]->rows, 2);
    EXPECT_EQ(map->_buffers[0]->width, 2.0 * INT32_MAX);
    EXPECT_EQ(map->_buffers[0]->height, 2.0 * INT32_MAX);
    // The sheet holds no tile of that size: nothing but the background shows.
    EXPECT_PIXELS_EQ(app->frame(), kit::BitmapData(64, 48, true, BACKGROUND));

    map->scale->set(2, 0.5);
    EXPECT_EQ(map->_buffers[0]->width, 4.0 * INT32_MAX);
    EXPECT_EQ(map->_buffers[0]->height, static_cast<double>(INT32_MAX)) << "trunc(2 x 2147483647 x 0.5)";
    step();
    EXPECT_PIXELS_EQ(app->frame(), kit::BitmapData(64, 48, true, BACKGROUND));
}

// A tile's callback or the separation callback raises an error (once) in the middle of a walk
// over the map, which the game's caller catches. Later queries walk the map as usual, and the
// frames show it.
TEST_F(TilemapSceneTest, AnErrorFromATileCallbackLeavesLaterWalksAndFramesAsUsual) {
    constexpr std::uint32_t BACKGROUND = 0xFF202020;
    bootScene<TilemapState>(64, 48);
    KrG::camera->bgColor = BACKGROUND;
    KrG::worldBounds->set(-10, -10, 100, 100);
    enum Source { TILE, SEPARATION };
    for (Source source : {TILE, SEPARATION}) {
        SCOPED_TRACE(source == TILE ? "tile callback" : "separation callback");
        // A floor of exits (tile 2) under a hero standing on two of them.
        auto map = make<KrTilemap>();
        map->loadMap("0,0,0\n2,2,2", sheet(), 16, 16, KrTilemap::OFF, 1);
        game->state()->add(map);
        auto hero = box(4, 12, 20, 8);
        bool raised = false;
        int calls = 0;
        const auto count = [&] {
            ++calls;
            if (!std::exchange(raised, true)) {
                throw kit::Error("tile");
            }
        };
        map->setTileProperties(2, KrObject::ANY,
                               [&](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&) {
                                   if (source == TILE) {
                                       count();
                                   }
                               });
        const KrTilemap::ProcessCallback separate = [&](const std::shared_ptr<KrObject>&,
                                                        const std::shared_ptr<KrObject>&) {
            if (source == SEPARATION) {
                count();
            }
            return true;
        };
        EXPECT_THROW(map->overlapsWithCallback(hero, separate), kit::Error);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(map->overlapsWithCallback(hero, separate));
        EXPECT_EQ(calls, 4) << "the three cells of the row under the hero's span";
        step();
        auto expected = std::make_shared<kit::BitmapData>(64, 48, true, BACKGROUND);
        expected->fillRect(kit::Rectangle(0, 16, 48, 16), COLORS[1]);
        EXPECT_PIXELS_EQ(app->frame(), *expected);
        game->state()->remove(map, true);
    }
}

// Through the broad phase: the error leaves the query, and the next query runs.
TEST_F(KrTilemapTest, AnErrorFromATileCallbackInACollisionLeavesTheNextCollisionAsUsual) {
    // One node: the quad tree tests the hero against the map once.
    KrG::worldBounds->set(-10, -10, 100, 100);
    KrG::worldDivisions = 1;
    auto map = mapOf("0,0\n2,2");
    auto hero = box(4, 12, 20, 8);
    int calls = 0;
    // Exits that do not collide: their callbacks run wherever the hero overlaps them.
    map->setTileProperties(2, KrObject::NONE,
                           [&](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&) {
                               if (++calls == 1) {
                                   throw kit::Error("tile");
                               }
                           });
    EXPECT_THROW(KrG::collide(hero, map), kit::Error);
    EXPECT_EQ(calls, 1);
    KrG::collide(hero, map);
    EXPECT_EQ(calls, 5) << "both cells under the hero, once per axis of the separation";
}

} // namespace
