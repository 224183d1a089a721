// The level loader on small maps of its own: tile layers sorted by "nocollide", objects given to
// the mission by type, and maps that break the conventions refused with the map's name.
#include "TiledLevel.hpp"
#include "MapOneState.hpp"
#include "MapTwoState.hpp"
#include "TiledLevelTwo.hpp"

#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/TempAssets.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kestrel::KrG;

// Every map under test is written under this one id, so each load replaces the previous map's
// file, and every error message starts with it.
constexpr const char* MAP_ID = "assets/tiled/test.tmx";

// Holds the parts of the test map that can be swapped: the ground layer's properties, the layers
// inserted after it, and the objects group. The defaults make a valid map with one hero, one
// component, an exit typed in upper case and a kill zone.
struct MapParts {
    std::string groundProperties = R"(<property name="tileset" value="tiles"/>)";
    std::string extraLayers;
    std::string objects = R"(
    <object type="player_start" x="32" y="0" width="32" height="32"/>
    <object type="coin" gid="3" x="64" y="64"/>
    <object type="EXIT" x="96" y="0" width="32" height="32"/>
    <object type="floor" x="0" y="90" width="128" height="6"/>)";
};

// Builds a 4 x 3 map of 32-pixel tiles, which is 128 x 96 pixels. It has a 32-pixel ground tile
// set from gid 1 and a 16-pixel component tile set from gid 3.
std::string tmx(const MapParts& parts) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="4" height="3" tilewidth="32" tileheight="32">
  <tileset firstgid="1" name="tiles" tilewidth="32" tileheight="32">
    <image source="../art/tiles.png" width="64" height="32"/>
  </tileset>
  <tileset firstgid="3" name="coin" tilewidth="16" tileheight="16">
    <image source="coin.png" width="16" height="16"/>
  </tileset>
  <layer name="ground" width="4" height="3">
    <properties>)" +
           parts.groundProperties + R"(</properties>
    <data encoding="base64">AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABAAAAAgAAAAEAAAACAAAA</data>
  </layer>)" +
           parts.extraLayers + R"(
  <objectgroup name="objects">)" +
           parts.objects + R"(
  </objectgroup>
</map>
)";
}

class TiledLevelTest : public kittest::HeadlessSceneTest<kittest::EngineTest> {
protected:
    // Boots a 640 x 480 scene and registers single-colour images for the two tile sets, the hero
    // and the exit, which are the pictures the default map and its sprites use.
    void SetUp() override {
        kittest::EngineTest::SetUp();
        bootScene<kestrel::KrState>(640, 480);
        assets.addImage("assets/tiled/tiles.png", kit::BitmapData(64, 32, true, 0xFF3366CC));
        assets.addImage("assets/tiled/coin.png", kit::BitmapData(16, 16, true, 0xFFFFCC00));
        assets.addImage("assets/images/player.png", kit::BitmapData(192, 32, true, 0xFF00FF00));
        assets.addImage("assets/images/exit.png", kit::BitmapData(32, 32, true, 0xFFFF00FF));
    }

    // Writes the map from parts, loads it into a Level and hands its objects to a new Mission.
    // coins gets a group first, because the loaded components are counted in it. levelOut receives
    // the level when a test needs it.
    template <class Level, class Mission>
    std::shared_ptr<Mission> load(const MapParts& parts, std::shared_ptr<Level>* levelOut = nullptr) {
        assets.addFile(MAP_ID, tmx(parts));
        auto level = kestrel::make<Level>(std::string(MAP_ID));
        auto mission = kestrel::make<Mission>();
        mission->coins = kestrel::make<kestrel::KrGroup>();
        level->loadObjects(*mission);
        if (levelOut != nullptr) {
            *levelOut = level;
        }
        return mission;
    }

    // Returns the text of the kit::Error thrown while loading, or "no error" when the load
    // succeeds, so a valid map fails the prefix check below.
    std::string errorOf(const MapParts& parts) {
        try {
            load<TiledLevel, MapOneState>(parts);
        } catch (const kit::Error& error) {
            return error.what();
        }
        return "no error";
    }

    kittest::TempAssets assets;
};

TEST_F(TiledLevelTest, ObjectsBecomeTheMissionsHeroComponentsExitAndKillZone) {
    std::shared_ptr<TiledLevel> level;
    auto mission = load<TiledLevel, MapOneState>(MapParts(), &level);
    ASSERT_NE(mission->player, nullptr);
    EXPECT_EQ(mission->player->x, 32);
    EXPECT_EQ(mission->player->y, 0) << "an object without a tile keeps its y";
    EXPECT_EQ(mission->player->maxVelocity->x, 160);
    EXPECT_EQ(mission->player->maxVelocity->y, 400);
    EXPECT_EQ(mission->player->acceleration->y, 400);
    EXPECT_EQ(mission->player->drag->x, 640);
    EXPECT_EQ(mission->player->width, 32);
    ASSERT_EQ(mission->coins->countLiving(), 1);
    // The component object has gid 3 at y 64, and the coin set's 16-pixel tile height raises it to
    // 48.
    auto coin = std::dynamic_pointer_cast<kestrel::KrSprite>((*mission->coins->members)[0]);
    EXPECT_EQ(coin->y, 48) << "a tile object stands on its y: raised by its tile set's tile height";
    EXPECT_EQ(coin->width, 16) << "the whole image of the component's tile set";
    ASSERT_NE(mission->exit, nullptr) << "types are matched in lower case";
    EXPECT_FALSE(mission->exit->exists);
    ASSERT_NE(mission->floor, nullptr);
    EXPECT_EQ(mission->floor->width, 128);
    EXPECT_EQ(mission->floor->height, 6);
    // The hero and the exit are members of the state, the kill zone is not.
    EXPECT_EQ(mission->length, 2);
    // The camera and the collision world are the map's pixel rectangle.
    EXPECT_EQ(KrG::worldBounds->width, 128);
    EXPECT_EQ(KrG::worldBounds->height, 96);
    ASSERT_NE(level->collidableTileLayers, nullptr);
    // The one ground layer without nocollide is the only colliding layer, and it is drawn in the
    // foreground.
    EXPECT_EQ(level->collidableTileLayers->size(), 1u);
    EXPECT_EQ(level->foregroundTiles->length, 1);
    EXPECT_EQ(level->backgroundTiles->length, 0);
}

TEST_F(TiledLevelTest, NoCollideLayersAreDrawnOverAndStopNothing) {
    MapParts parts;
    // Even with the value "false", the property takes the ground out of collision and puts it into
    // backgroundTiles.
    parts.groundProperties += R"(<property name="nocollide" value="false"/>)";
    std::shared_ptr<TiledLevel> level;
    auto mission = load<TiledLevel, MapOneState>(parts, &level);
    EXPECT_EQ(level->collidableTileLayers, nullptr);
    EXPECT_EQ(level->backgroundTiles->length, 1);
    EXPECT_FALSE(level->collideWithLevel(mission->player));
}

TEST_F(TiledLevelTest, TheFirstCollidingLayerStopsTheHero) {
    std::shared_ptr<TiledLevel> level;
    auto mission = load<TiledLevel, MapOneState>(MapParts(), &level);
    mission->player->setPosition(32, 40); // overlapping the ground row at y 64 by 8 pixels
    // last is set above the new position, so the move reads as downward. The hero is pushed up to
    // y 32 (32 + 32 = 64), resting on the row, and is marked as touching FLOOR.
    mission->player->last->set(32, 30);
    EXPECT_TRUE(level->collideWithLevel(mission->player));
    EXPECT_EQ(mission->player->y, 32);
    EXPECT_NE(mission->player->touching & kestrel::KrObject::FLOOR, 0);
}

TEST_F(TiledLevelTest, TeleportObjectsCountFromMissionTwoOn) {
    MapParts parts;
    parts.objects += R"(<object type="teleport" x="0" y="0" width="16" height="16"/>)";
    // The same map loads with the mission-two loader, which takes the teleport object; mission
    // one's loader leaves it out and keeps two state members.
    auto two = load<TiledLevelTwo, MapTwoState>(parts);
    ASSERT_NE(two->teleport, nullptr);
    EXPECT_EQ(two->teleport->width, 16);
    auto one = load<TiledLevel, MapOneState>(parts);
    EXPECT_EQ(one->length, 2) << "mission one ignores the teleporter";
}

TEST_F(TiledLevelTest, MapsThatBreakTheConventionsAreRefusedWithTheirName) {
    struct Case {
        const char* what;
        MapParts parts;
        const char* message;
    };
    // Each variant breaks one rule of the default map.
    MapParts noTileset;
    noTileset.groundProperties = "";
    MapParts unknownTileset;
    unknownTileset.groundProperties = R"(<property name="tileset" value="rocks"/>)";
    MapParts noHero;
    noHero.objects = R"(<object type="exit" x="96" y="0" width="32" height="32"/>)";
    MapParts noExit;
    noExit.objects = R"(<object type="player_start" x="32" y="0"/>)";
    MapParts coinWithoutTile;
    // A component given a size but no gid has no tile to draw.
    coinWithoutTile.objects += R"(<object type="coin" x="0" y="0" width="16" height="16"/>)";
    MapParts tileOfNoSet;
    // gid 99 lies beyond the ground tiles 1 and 2 and the coin tile 3.
    tileOfNoSet.objects += R"(<object type="coin" gid="99" x="0" y="16"/>)";
    MapParts pictureNotListed;
    // Adds a sky tile set and layer whose image, sky.png, the fixture never registers.
    pictureNotListed.extraLayers = R"(
  <tileset firstgid="4" name="sky" tilewidth="32" tileheight="32"><image source="sky.png" width="32" height="32"/></tileset>
  <layer name="sky" width="4" height="3"><properties><property name="tileset" value="sky"/></properties>
    <data encoding="base64">AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA</data></layer>)";
    const Case cases[] = {
        {"a layer without \"tileset\"", noTileset,
         "assets/tiled/test.tmx: 'tileset' property not defined for the 'ground' layer. Please add the "
         "property "
         "to the layer."},
        {"an unknown tile set", unknownTileset,
         "assets/tiled/test.tmx: Tileset 'rocks not found. Did you mispell the 'tilesheet' property in "
         "ground' "
         "layer?"},
        {"no hero", noHero, "assets/tiled/test.tmx: the map has no \"player_start\" object"},
        {"no exit", noExit, "assets/tiled/test.tmx: the map has no \"exit\" object"},
        {"a component without a tile", coinWithoutTile, "assets/tiled/test.tmx: the \"coin\" object"},
        {"a tile of no tile set", tileOfNoSet, "assets/tiled/test.tmx: the tile of object"},
        {"a picture the manifest does not list", pictureNotListed, "assets/tiled/test.tmx: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = errorOf(c.parts);
        // rfind at position 0 is a prefix test, so only the start of each message is fixed and the
        // rest may vary.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    }
}

} // namespace
