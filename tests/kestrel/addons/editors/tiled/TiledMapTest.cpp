/*
 * Tests reading Tiled TMX maps through TiledMap. Each test builds map XML in memory, writing cell
 * data as little-endian 32-bit values with the base64 and zlib helpers here, and parses it with
 * kit::XmlDocument under the name "test.tmx". It then checks the tile sets, layers, object groups
 * and objects built from that XML. Some failures come only from decoding the cells with
 * get_tileArray or get_csvData, not from reading the map. failure() turns any kit error into its
 * message and checks that errors with a source name the file. Later tests cover size bounds,
 * decimals read the same in any locale, loading into a KrTilemap, and maps read only as asset ids
 * from the manifest.
 */
#include "kestrel/addons/editors/tiled/TiledMap.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/addons/editors/tiled/TiledLayer.hpp"
#include "kestrel/addons/editors/tiled/TiledObject.hpp"
#include "kestrel/addons/editors/tiled/TiledObjectGroup.hpp"
#include "kestrel/addons/editors/tiled/TiledTileSet.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"
#include "kit/ByteArray.hpp"
#include "kit/SourceError.hpp"
#include "kit/XmlDocument.hpp"
#include "support/EngineTest.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kestrel;

namespace {

// ---- fixtures built here: cells as little-endian bytes, base64, zlib ------------------------------

std::string bytesOf(const std::vector<std::uint32_t>& cells) {
    // Writes each cell as four bytes, lowest first: 0x80000002 becomes 02 00 00 80.
    std::string bytes;
    for (std::uint32_t cell : cells) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((cell >> shift) & 0xFF);
        }
    }
    return bytes;
}

std::string base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Each group of three bytes becomes one 24-bit value, split into four 6-bit alphabet indexes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                                std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    // One byte left gives two characters and "=="; two left give three characters and "=". Two
    // cells (8 bytes) thus give two full groups plus a padded one, 12 characters in all.
    if (i + 1 == bytes.size()) {
        const std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t n =
            std::uint32_t(std::uint8_t(bytes[i])) << 16 | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        out += alphabet[n >> 18];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string zlib(const std::string& bytes) {
    // compressBound gives the worst-case size. compress2 at level 9 writes the real length back
    // into `size`, and the string is cut to that length.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 9);
    out.resize(size);
    return out;
}

// A 64 x 32 image of 16 x 16 tiles starting at gid 1, so gids 1 to 8 belong to it and 9 belongs to
// no set.
const char* TILESET = R"(<tileset firstgid="1" name="tiles" tilewidth="16" tileheight="16">
  <image source="../art/tiles.png" width="64" height="32"/>
</tileset>)";

// Wraps `body` in a map element of 16 x 16 tiles; the attributes default to 2 x 2 cells.
std::string mapText(const std::string& body, const std::string& attributes = R"(width="2" height="2")") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" )" +
           attributes + R"( tilewidth="16" tileheight="16">
)" + body + "\n</map>\n";
}

// Every layer built here is named "ground"; its attributes default to 2 x 2 to match mapText.
std::string layerText(const std::string& data, const std::string& attributes = R"(width="2" height="2")") {
    return R"(<layer name="ground" )" + attributes + ">\n" + data + "\n</layer>";
}

std::string base64Data(const std::string& bytes, const std::string& compression = "") {
    // The compression attribute is written only when one is named.
    return R"(<data encoding="base64")" +
           (compression.empty() ? "" : R"( compression=")" + compression + "\"") + ">\n   " + base64(bytes) +
           "\n  </data>";
}

class TiledMapTest : public kittest::EngineTest {
protected:
    static std::shared_ptr<TiledMap> read(const std::string& text) {
        // Every map parsed here carries the source name "test.tmx", which failure() expects in
        // errors that name a file.
        return make<TiledMap>(kit::XmlDocument::parse(text, "test.tmx"));
    }

    // The message of the error reading (and decoding) the map raises, with the file it names.
    template <class F>
    static std::string failure(F&& action) {
        try {
            action();
        } catch (const kit::SourceError& error) {
            EXPECT_EQ(error.source(), "test.tmx");
            EXPECT_NE(std::string(error.what()).find("test.tmx"), std::string::npos);
            return error.message();
        } catch (const kit::Error& error) {
            return std::string("(no file) ") + error.what();
        }
        return "(no error)";
    }

    // Reads the map and then decodes the first layer's cells, for failures that only decoding
    // raises.
    static std::string decodeFailure(const std::string& text) {
        return failure([&] {
            auto map = read(text);
            map->layers.at(0)->get_tileArray();
        });
    }
};

// ---- reading ------------------------------------------------------------------------------------

TEST_F(TiledMapTest, AbsentAttributesTakeTheirDefaults) {
    auto map = read(R"(<map width="3" height="2" tilewidth="8" tileheight="4">
  <tileset name="plain"><image source="a.png" width="8" height="8"/></tileset>
  <layer name="l" width="3" height="2"><data encoding="csv">0,0,0,0,0,0</data></layer>
  <objectgroup name="things"><object x="12.75" y="-3"/></objectgroup>
</map>)");
    EXPECT_EQ(map->version, "unknown");
    EXPECT_EQ(map->orientation, "orthogonal");
    // fullWidth is width times tilewidth: 3 x 8 = 24. fullHeight is 2 x 4 = 8.
    EXPECT_EQ(map->fullWidth, 24);
    EXPECT_EQ(map->fullHeight, 8);
    const TiledTileSet& set = *map->getTileSet("plain");
    EXPECT_EQ(set.firstGID, 1);
    EXPECT_EQ(set.tileWidth, 0);
    // Without a tile size the count stays at 0xFFFFFF.
    EXPECT_EQ(set.numTiles, 0xFFFFFF) << "no tile size: not computed";
    const TiledLayer& layer = *map->layers.at(0);
    EXPECT_EQ(layer.x, 0);
    EXPECT_TRUE(layer.visible);
    EXPECT_EQ(layer.opacity, 1);
    const TiledObjectGroup& group = *map->objectGroups.at(0);
    EXPECT_TRUE(group.visible);
    EXPECT_EQ(group.opacity, 1);
    EXPECT_EQ(group.color, 0);
    const TiledObject& object = *group.objects.at(0);
    EXPECT_EQ(object.name, "[object]");
    // An object with no type takes its group's name.
    EXPECT_EQ(object.type, "things");
    // An x of 12.75 is read as 12.
    EXPECT_EQ(object.x, 12);
    EXPECT_EQ(object.y, -3);
    EXPECT_EQ(object.width, 0);
    // No gid gives -1, and the object stays a rectangle with no shared properties.
    EXPECT_EQ(object.gid, -1);
    EXPECT_EQ(object.objectType, TiledObject::RECTANGLE);
    EXPECT_EQ(object.shared, nullptr);
}

TEST_F(TiledMapTest, VisibilityOpacityAndColourReadAsTheFormatSays) {
    auto map = read(mapText(R"(
<layer name="a" width="0" height="0" visible="0" opacity="0.5"><data encoding="csv">0</data></layer>
<layer name="b" width="0" height="0" visible="false"><data encoding="csv">0</data></layer>
<objectgroup name="g" visible="0" color="#ff8000"/>
<objectgroup name="h" visible="true"/>)"));
    EXPECT_FALSE(map->layers[0]->visible);
    EXPECT_EQ(map->layers[0]->opacity, 0.5);
    // "false" is not exactly "0", so layer b stays visible.
    EXPECT_TRUE(map->layers[1]->visible) << "hidden only by exactly 0";
    EXPECT_FALSE(map->objectGroups[0]->visible);
    // The "#ff8000" colour reads as 0xFF8000.
    EXPECT_EQ(map->objectGroups[0]->color, 0xFF8000);
    // "true" is not exactly "1", so group h is hidden.
    EXPECT_FALSE(map->objectGroups[1]->visible) << "visible only when absent or exactly 1";
}

TEST_F(TiledMapTest, TileSetsCountTheirTilesAndNameTheirPlaces) {
    auto map = read(mapText(R"(
<tileset firstgid="5" name="big" tilewidth="32" tileheight="32" spacing="2" margin="1">
  <image source="big.png" width="128" height="64"/>
  <properties><property name="kind" value="rock"/></properties>
  <tile id="3"><properties><property name="solid" value="yes"/></properties></tile>
  <tile id="100000000"><properties><property name="far" value="1"/></properties></tile>
  <tile><properties><property name="lost" value="1"/></properties></tile>
</tileset>
<tileset firstgid="100" source="other.tsx" name="external"/>)"));
    const TiledTileSet& set = *map->getTileSet("big");
    EXPECT_EQ(set.numRows, 4) << "across";
    EXPECT_EQ(set.numCols, 2) << "down";
    // Four tiles across and two down make 8 tiles, which gives gids 5 to 12 from firstgid 5.
    EXPECT_EQ(set.numTiles, 8);
    EXPECT_EQ(set.spacing, 2);
    EXPECT_EQ(set.imageSource, "big.png");
    // Tile 5, in a row of four, is in column 1 and row 1, so its rect starts at 32, 32 with
    // 32-pixel tiles.
    EXPECT_EQ(set.getRect(5).x, 32);
    EXPECT_EQ(set.getRect(5).y, 32);
    EXPECT_EQ(set.fromGid(5), 1);
    EXPECT_EQ(set.toGid(0), 5);
    EXPECT_EQ(*set.properties->get("kind"), "rock");
    // Gid 8 is tile id 3 of a set starting at 5, so it gets the "solid" property.
    EXPECT_EQ(*set.getPropertiesByGid(8)->get("solid"), "yes");
    EXPECT_EQ(*set.getProperties(100000000)->get("far"), "1") << "an id in the millions sizes nothing";
    EXPECT_EQ(set.getProperties(4), nullptr);
    EXPECT_EQ(set.getProperties(-1), nullptr);

    const TiledTileSet& external = *map->getTileSet("external");
    EXPECT_EQ(external.firstGID, 100);
    // A set loaded from a source file keeps an empty name and the unset tile count, so any gid
    // from 100 upward falls in it.
    EXPECT_EQ(external.numTiles, 16777215);
    EXPECT_EQ(external.name, "");
    EXPECT_TRUE(external.hasGid(5000000));
    EXPECT_EQ(map->getGidOwner(7), map->getTileSet("big"));
    // Gid 4 is below the first set's firstgid of 5.
    EXPECT_EQ(map->getGidOwner(4), nullptr);
    // Gid 200 lies past big's gids 5 to 12 and inside the external set.
    EXPECT_EQ(map->getGidOwner(200), map->getTileSet("external"));
}

TEST_F(TiledMapTest, NoLoadIsCutOnceAtTheFirstSeparator) {
    const std::string layers = R"(
<layer name="a" width="0" height="0"><data/></layer>
<layer name="b" width="0" height="0"><data/></layer>
<layer name="c" width="0" height="0"><data/></layer>
<layer name="b,c" width="0" height="0"><data/></layer>)";
    struct Case {
        const char* value;
        std::vector<std::string> kept;
    } cases[] = {
        {"a; b", {"c", "b,c"}},
        {"a,b,c", {"b", "c"}},
        {" c |\ta ", {"b", "b,c"}},
    };
    for (const Case& c : cases) {
        auto map = read(mapText(R"(<properties><property name="noload" value=")" + std::string(c.value) +
                                R"("/></properties>)" + layers));
        std::vector<std::string> kept;
        for (const auto& layer : map->layers) {
            kept.push_back(layer->name);
        }
        EXPECT_EQ(kept, c.kept) << c.value;
    }
}

TEST_F(TiledMapTest, TheLaterOfTwoNamesWinsAndSetsComeBeforeLayersBeforeGroups) {
    auto map = read(mapText(R"(
<objectgroup name="first"/>
<layer name="twin" width="1" height="1"><data encoding="csv">1</data></layer>
<tileset name="t"><image source="x.png" width="16" height="16"/></tileset>
<layer name="twin" width="1" height="1"><data encoding="csv">2</data></layer>)"));
    // Both layers named twin are kept; getLayer returns the later one.
    EXPECT_EQ(map->layers.size(), 2u);
    EXPECT_EQ(map->getLayer("twin"), map->layers[1]);
    EXPECT_EQ(map->getLayer("none"), nullptr);
    EXPECT_EQ(map->getObjectGroup("first"), map->objectGroups[0]);
    EXPECT_EQ(map->tilesets.size(), 1u);
}

// ---- cells --------------------------------------------------------------------------------------

TEST_F(TiledMapTest, EveryEncodingGivesTheSameCells) {
    // Gid 9 lies past TILESET's 8 tiles. The top bits of the last two cells are flags, and
    // resolving clears them.
    const std::vector<std::uint32_t> raw{1, 0, 8, 9, 0x80000002u, 0x20000003u};
    const std::vector<std::int32_t> resolved{1, 0, 8, 0, 2, 3};
    const std::string attributes = R"(width="3" height="2")";
    // The same six cells in CSV, base64 and zlib-compressed base64; the CSV writes the flagged
    // values as decimals.
    const std::string datas[] = {
        R"(<data encoding="csv">
1,0,8,
9,2147483650,536870915
</data>)",
        base64Data(bytesOf(raw)),
        base64Data(zlib(bytesOf(raw)), "zlib"),
    };
    for (const std::string& data : datas) {
        auto map = read(mapText(TILESET + layerText(data, attributes), attributes));
        TiledLayer& layer = *map->layers[0];
        const bool csv = data.find("csv") != std::string::npos;
        std::vector<std::int32_t> cells;
        if (csv) {
            const std::string text = layer.resolveCsvTiles(layer.get_csvData());
            // The CSV path resolves values in the text rather than building a tile array.
            EXPECT_EQ(text, "\n1,0,8,\n0,2,3,\n\n");
        } else {
            cells = layer.get_tileArray();
            EXPECT_EQ(cells, resolved) << data;
            // Two calls return the same address, so the decoded array is kept and not rebuilt.
            EXPECT_EQ(&layer.get_tileArray(), &layer.get_tileArray()) << "kept";
        }
        // The tiles list is filled whichever path decoded the layer.
        ASSERT_EQ(layer.tiles.size(), 6u) << data;
        EXPECT_FALSE(layer.tiles[3].has_value()) << "9 lies in no tile set";
        EXPECT_FALSE(layer.tiles[1].has_value()) << "0 is the empty cell";
        ASSERT_TRUE(layer.tiles[4].has_value());
        EXPECT_TRUE(layer.tiles[4]->isFlipHorizontally);
        EXPECT_EQ(layer.tiles[5]->rotate, TiledTile::ROTATE_270) << "the diagonal bit alone";
        EXPECT_TRUE(layer.tiles[5]->isFlipVertically);
    }
}

TEST_F(TiledMapTest, ManyTileSetsResolveEveryCellByTheSetsRanges) {
    // 2,000 sets of two tiles each, ten ids apart, named against their id order, and one set
    // overlapping another: the cells of a layer of 2^20 cells resolve against all of them.
    constexpr int SETS = 2000;
    std::string sets;
    for (int i = 0; i < SETS; ++i) {
        sets +=
            R"(<tileset firstgid=")" + std::to_string(1 + 10 * i) + R"(" name="s)" +
            std::to_string(SETS - i) +
            R"(" tilewidth="16" tileheight="16"><image source="t.png" width="32" height="16"/></tileset>)";
    }
    sets +=
        R"(<tileset firstgid="22" name="overlap" tilewidth="16" tileheight="16"><image source="t.png" width="64" height="16"/></tileset>)";
    sets +=
        R"(<tileset firstgid="50" name="empty" tilewidth="16" tileheight="16"><image source="t.png" width="8" height="8"/></tileset>)";
    // Clears the top three bits and keeps an id only if it lies in a two-tile set (1+10i or 2+10i
    // for i below 2000) or in overlap's four tiles, 22 to 25. For example, 19991 is 1 + 10 x 1999
    // and held, while 19993 is the third id of its range and gives 0.
    const auto expected = [](std::uint32_t raw) {
        const auto id = static_cast<std::int32_t>(raw & 0x1FFFFFFFu);
        const bool held = (id >= 1 && id < 1 + 10 * SETS && (id - 1) % 10 < 2) || (id >= 22 && id < 26);
        return held ? id : 0;
    };
    struct Case {
        std::uint32_t raw;
        std::int32_t cell;
    } cases[] = {
        {0, 0},          {1, 1},     {2, 2},   {3, 0},   {11, 11}, {19990, 0}, {19991, 19991},
        {19992, 19992},  {19993, 0}, {24, 24}, {25, 25}, {26, 0},  {50, 0},    {0x80000000u | 12, 12},
        {0xFFFFFFFFu, 0}};
    // Checks the expectation against the hand-written table before it is used on the full layer.
    for (const Case& c : cases) {
        EXPECT_EQ(expected(c.raw), c.cell) << c.raw;
    }

    constexpr int SIDE = 1024;
    std::vector<std::uint32_t> raw(SIDE * SIDE);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Ids from i x 7 % 20011 range from 0 to 20010, past the last set, and every fifth cell
        // also gets 0x40000000, which expected() clears.
        raw[i] = static_cast<std::uint32_t>(i * 7 % 20011) | (i % 5 == 0 ? 0x40000000u : 0u);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The first cells are overwritten with the table's values, so their results can be checked
        // one by one below.
        raw[i] = cases[i].raw;
    }
    const std::string side =
        R"(width=")" + std::to_string(SIDE) + R"(" height=")" + std::to_string(SIDE) + R"(")";
    // A 1024 x 1024 layer, 2^20 cells, compressed with zlib so the text stays small.
    auto map = read(mapText(sets + layerText(base64Data(zlib(bytesOf(raw)), "zlib"), side), side));
    TiledLayer& layer = *map->layers.at(0);
    const std::vector<std::int32_t>& cells = layer.get_tileArray();
    ASSERT_EQ(cells.size(), raw.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        wrong += cells[i] != expected(raw[i]) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cells[i], cases[i].cell) << cases[i].raw;
        EXPECT_EQ(layer.tiles[i].has_value(), cases[i].cell != 0) << cases[i].raw;
    }

    // The CSV path and the one-cell call read the same ranges.
    std::string csv;
    std::string resolved;
    for (const Case& c : cases) {
        csv += std::to_string(c.raw) + ",";
        resolved += std::to_string(c.cell) + ",";
    }
    // Drops the trailing comma so the row holds exactly one value per case.
    csv.pop_back();
    const std::string row = R"(width=")" + std::to_string(std::size(cases)) + R"(" height="1")";
    auto csvMap = read(mapText(sets + layerText(R"(<data encoding="csv">)" + csv + "</data>", row), row));
    TiledLayer& csvLayer = *csvMap->layers.at(0);
    // A single row of resolved values ends in one line break.
    EXPECT_EQ(csvLayer.resolveCsvTiles(csvLayer.get_csvData()), resolved + "\n");
    EXPECT_EQ(csvLayer.resolveTile(19992), 19992);
    EXPECT_EQ(csvLayer.resolveTile(19993), 0);
}

TEST_F(TiledMapTest, TheLayersOfAMapAreBoundedTogether) {
    // 4096 x 4096 is the most one layer may declare; four of them are the most a map may hold.
    const std::string side = R"(width="4096" height="4096")";
    const auto layers = [&](int count, const std::string& extra = "") {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += R"(<layer name="l)" + std::to_string(i) + R"(" )" + side +
                    R"(><data encoding="base64">AAAA</data></layer>)";
        }
        return mapText(extra + text, side);
    };
    EXPECT_EQ(read(layers(4))->layers.size(), 4u);
    const std::string skipped = R"(<properties><property name="noload" value="l4"/></properties>)";
    // Layer l4 is skipped by noload, so the four layers that load stay within the bound.
    EXPECT_EQ(read(layers(5, skipped))->layers.size(), 4u) << "a layer not loaded counts for nothing";
    for (int count : {5, 8}) {
        const std::string message = failure([&] { read(layers(count)); });
        // 4 x 4096 x 4096 = 67108864 cells; a fifth layer goes past this, and the message names
        // l4, the first layer over.
        EXPECT_NE(message.find("more than 67108864 cells in all"), std::string::npos) << message;
        EXPECT_NE(message.find("layer l4"), std::string::npos) << message;
    }
}

TEST_F(TiledMapTest, FlipBitsGiveTheOrientationTable) {
    struct Case {
        std::uint32_t bits;
        bool h, v;
        std::int32_t rotate;
    } cases[] = {
        {0, false, false, TiledTile::ROTATE_0},
        {0x80000000u, true, false, TiledTile::ROTATE_0},
        {0x40000000u, false, true, TiledTile::ROTATE_0},
        {0xC0000000u, true, true, TiledTile::ROTATE_0},
        {0xE0000000u, true, false, TiledTile::ROTATE_270},
        {0xA0000000u, false, false, TiledTile::ROTATE_90},
        {0x60000000u, false, false, TiledTile::ROTATE_270},
        {0x20000000u, false, true, TiledTile::ROTATE_270},
    };
    for (const Case& c : cases) {
        // The flag bits are cleared from the id, so both tilesetID and resolveTilesetID give 5.
        TiledTile tile(5 | c.bits);
        EXPECT_EQ(tile.tilesetID, 5);
        EXPECT_EQ(tile.resolveTilesetID(), 5);
        EXPECT_EQ(tile.isFlipHorizontally, c.h) << std::hex << c.bits;
        EXPECT_EQ(tile.isFlipVertically, c.v) << std::hex << c.bits;
        EXPECT_EQ(tile.rotate, c.rotate) << std::hex << c.bits;
    }
}

TEST_F(TiledMapTest, Base64SkipsBreaksAndBlanksBetweenGroups) {
    // Line breaks and blanks before, after and between groups are skipped, and "=" pads the last
    // group.
    EXPECT_EQ(TiledLayer::base64ToByteArray("\nAQAAAAIAAAA=  \n")->bytes(),
              (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
    EXPECT_EQ(TiledLayer::base64ToByteArray("AQID BA==")->bytes(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // Empty text decodes to zero bytes rather than raising.
    EXPECT_EQ(TiledLayer::base64ToByteArray("")->length(), 0u);
}

TEST_F(TiledMapTest, ATiledMapLoadsIntoATileMapCellForCell) {
    const std::vector<std::uint32_t> raw{1, 0, 3, 2};
    auto map = read(mapText(TILESET + layerText(base64Data(zlib(bytesOf(raw)), "zlib")) + R"(
<layer name="top" width="2" height="2"><data encoding="csv">0,0,0,4</data></layer>)"));
    auto tilemap = make<KrTilemap>();
    tilemap->widthInTiles = map->width;
    tilemap->heightInTiles = map->height;
    tilemap->loadMap(map->layers[0]->get_tileArray(),
                     std::make_shared<kit::BitmapData>(64, 32, true, 0xFFFFFFFF), 16, 16, KrTilemap::OFF, 1,
                     1, 1);
    // The tile map takes the layer's cells unchanged.
    EXPECT_EQ(*tilemap->getData(), (std::vector<std::int32_t>{1, 0, 3, 2}));
    // 2 tiles of 16 pixels give a width of 32.
    EXPECT_EQ(tilemap->width, 32);
    // Cell 1 is empty (0) and gets no rect, while cell 2 (gid 3) gets one.
    EXPECT_EQ(tilemap->_rectIDs[1], -1);
    EXPECT_NE(tilemap->_rectIDs[2], -1);
}

// A locale whose decimal mark is a comma, for LC_NUMERIC: one the machine has, else one of
// the test's own, built with localedef from a definition of that category alone; none when
// neither can be had. The C locale comes back at the end.
class CommaLocale {
public:
    CommaLocale() {
        // Locales the machine may already have are tried first.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            if (use(name)) {
                return;
            }
        }
        // The folder is named by process id, so test processes running at the same time do not
        // share one.
        _folder = std::filesystem::temp_directory_path() / ("kr-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_folder);
        std::ofstream(_folder / "comma.def")
            << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
               "grouping 3\nEND LC_NUMERIC\n";
        // Warnings for the categories left undefined make its status non-zero: the locale says
        // whether it was built.
        const std::string command = "localedef -c -i '" + (_folder / "comma.def").string() +
                                    "' -f ANSI_X3.4-1968 '" + (_folder / "comma").string() +
                                    "' >/dev/null 2>&1";
        // system returns -1 only when no command could be run; whether the locale was built is
        // decided by use() below.
        if (std::system(command.c_str()) != -1) {
            ::setenv("LOCPATH", _folder.c_str(), 1);
            use("comma");
        }
    }
    ~CommaLocale() {
        // LC_NUMERIC goes back to "C" whether or not a comma locale was used, and any built locale
        // is removed with its folder.
        std::setlocale(LC_NUMERIC, "C");
        if (!_folder.empty()) {
            ::unsetenv("LOCPATH");
            std::error_code ignored;
            std::filesystem::remove_all(_folder, ignored);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return _active; }

private:
    bool use(const char* name) {
        // Active only when setlocale succeeds and the decimal point really is a comma.
        _active = std::setlocale(LC_NUMERIC, name) != nullptr &&
                  std::string(std::localeconv()->decimal_point) == ",";
        return _active;
    }

    std::filesystem::path _folder;
    bool _active = false;
};

TEST_F(TiledMapTest, DecimalsReadTheSameWhateverTheLocale) {
    CommaLocale locale;
    if (!locale.active()) {
        GTEST_SKIP() << "no locale with a decimal comma here, and none could be built";
    }
    // Confirms the locale is in force: strtod stops at the point and reads only 1.
    ASSERT_EQ(std::strtod("1.5", nullptr), 1.0) << "the locale reads a point as the end of the number";
    auto map = read(mapText(R"(
<layer name="a" width="0" height="0" opacity="0.25"><data encoding="csv">0</data></layer>
<objectgroup name="g" opacity="0.5">
  <object x="1" y="2" rotation="1.5"><polygon points="0.5,1.25 -2.75,3e-1"/></object>
</objectgroup>)"));
    EXPECT_EQ(map->layers.at(0)->opacity, 0.25);
    EXPECT_EQ(map->objectGroups.at(0)->opacity, 0.5);
    const TiledObject& object = *map->objectGroups[0]->objects.at(0);
    EXPECT_EQ(object.angle, 1.5);
    ASSERT_EQ(object.points.size(), 2u);
    EXPECT_EQ(object.points[0]->x, 0.5);
    EXPECT_EQ(object.points[0]->y, 1.25);
    EXPECT_EQ(object.points[1]->x, -2.75);
    // "3e-1" is read with its exponent as 0.3.
    EXPECT_EQ(object.points[1]->y, 0.3);
}

// ---- objects ------------------------------------------------------------------------------------

TEST_F(TiledMapTest, ObjectsReadTheirShapesAndProperties) {
    auto map = read(mapText(std::string(TILESET) + R"(
<tileset firstgid="20" name="props" tilewidth="8" tileheight="8">
  <image source="p.png" width="16" height="8"/>
  <tile id="1"><properties><property name="kind" value="coin"/></properties></tile>
</tileset>
<objectgroup name="stuff">
  <properties><property name="layer" value="1"/></properties>
  <object name="start" type="player_start" x="4" y="8" width="16" height="32" rotation="90">
    <properties><property name="hp" value="3"/><property name="hp" value="5"/></properties>
  </object>
  <object x="0" y="0"><ellipse/></object>
  <object x="1" y="2"><polygon points="0,0 10,0 5.5,-8"/></object>
  <object x="1" y="2"><polyline points="1,2 3"/></object>
  <object x="5" y="6" gid="21"/>
  <object x="5" y="6" gid="2147483669"/>
  <object x="5" y="6" gid="21"><polygon points="0,0"/></object>
  <object x="5" y="6" gid=""/>
</objectgroup>)"));
    const auto& objects = map->objectGroups.at(0)->objects;
    ASSERT_EQ(objects.size(), 8u);
    EXPECT_EQ(*map->objectGroups[0]->properties->get("layer"), "1");
    EXPECT_EQ(objects[0]->name, "start");
    EXPECT_EQ(objects[0]->type, "player_start");
    EXPECT_EQ(objects[0]->angle, 90);
    // Two properties named hp: the later one, 5, is kept.
    EXPECT_EQ(*objects[0]->custom->get("hp"), "5") << "the later property of a name wins";
    EXPECT_EQ(objects[1]->objectType, TiledObject::ELLIPSE);
    EXPECT_EQ(objects[2]->objectType, TiledObject::POLYGON);
    ASSERT_EQ(objects[2]->points.size(), 3u);
    EXPECT_EQ(objects[2]->points[2]->x, 5.5);
    EXPECT_EQ(objects[2]->points[2]->y, -8);
    EXPECT_EQ(objects[3]->objectType, TiledObject::POLYLINE);
    ASSERT_EQ(objects[3]->points.size(), 2u);
    // "3" has no comma, so the second point's y is NaN.
    EXPECT_TRUE(std::isnan(objects[3]->points[1]->y)) << "a pair without a comma";
    EXPECT_EQ(objects[4]->objectType, TiledObject::TILE);
    EXPECT_EQ(objects[4]->gid, 21);
    ASSERT_TRUE(objects[4]->shared);
    // Gid 21 is tile id 1 of props (firstgid 20), whose properties the object shares.
    EXPECT_EQ(*objects[4]->shared->get("kind"), "coin");
    EXPECT_TRUE(objects[5]->get_flippedHorizontally());
    EXPECT_FALSE(objects[5]->get_flippedVertically());
    // The flag bits stay in the gid, so no set's properties are shared.
    EXPECT_EQ(objects[5]->shared, nullptr) << "the flag bits stay in the gid";
    EXPECT_EQ(objects[6]->objectType, TiledObject::POLYGON) << "a shape overrides the tile";
    EXPECT_EQ(objects[7]->objectType, TiledObject::RECTANGLE) << "an empty gid makes no tile";
}

// ---- failures -----------------------------------------------------------------------------------

TEST_F(TiledMapTest, TheFormatsOwnFailuresRaiseTheirExactMessages) {
    struct Case {
        std::string text;
        const char* message;
        bool decode;
    } cases[] = {
        {"<nomap/>", "Document is missing element map", false},
        {R"(<map height="1" tilewidth="1" tileheight="1"/>)", "map is missing attribute width", false},
        {mapText(R"(<tileset name="t"/>)"), "tileset is missing element image", false},
        {mapText(R"(<tileset><image source="a" width="1" height="1"/></tileset>)"),
         "tileset is missing attribute name", false},
        {mapText(R"(<tileset source="a.tsx"/>)"), "tileset is missing attribute name", false},
        {mapText(R"(<layer name="l" width="1" height="1"/>)"), "Error loading TiledLayer level data", false},
        {mapText(R"(<layer name="l" height="1"><data/></layer>)"), "layer is missing attribute width", false},
        {mapText(R"(<objectgroup><object x="1" y="1"/></objectgroup>)"),
         "objectgroup is missing attribute name", false},
        {mapText(R"(<objectgroup name="g"><object x="1"/></objectgroup>)"), "object is missing attribute y",
         false},
        {mapText(R"(<objectgroup name="g"><object x="1" y="1"><polygon/></object></objectgroup>)"),
         "polygon is missing attribute points", false},
        {mapText(R"(<properties><property name="a"/></properties>)"), "property is missing attribute value",
         false},
        {mapText(layerText(R"(<data encoding="base64" compression="gzip">AAAA</data>)")),
         "TiledLayer - data compression type not supported!", true},
        {mapText(layerText(R"(<data encoding="csv">1,2,3,4</data>)")),
         "Must use Base64 encoding (with or without zlip compression) in order to get 1D Array.", true},
        {mapText(layerText(R"(<data><tile gid="1"/></data>)")), "data is missing attribute encoding", true},
        {mapText(layerText(R"(<data encoding="base64"></data>)")), "data does not have data", true},
        {mapText(layerText(R"(<data encoding="base64">AAAA<x/>AAAA</data>)")), "data does not only have data",
         true},
    };
    for (const Case& c : cases) {
        // Cases marked `decode` also decode the first layer, because their failure comes only from
        // decoding.
        EXPECT_EQ(c.decode ? decodeFailure(c.text) : failure([&] { read(c.text); }), c.message) << c.text;
    }
    EXPECT_EQ(failure([] {
                  auto map = read(mapText(layerText(base64Data(bytesOf({1, 2, 3, 4})))));
                  map->layers[0]->get_csvData();
              }),
              "Must use CSV encoding in order to get CSV data.");
    // An argument that is not a document raises an error with no source file.
    EXPECT_EQ(failure([] { make<TiledMap>(kit::Value(3)); }), "(no file) Unknown TMX map format");
    EXPECT_EQ(failure([] { make<TiledTileSet>(kit::Value(3)); }), "(no file) Unknown TMX tileset format");
}

TEST_F(TiledMapTest, BrokenFilesEndInAnErrorNamingTheFileAndTheProblem) {
    const std::string four = bytesOf({1, 2, 3, 4});
    // More than width x height x 4 bytes once inflated: 4 x 4 cells of zeros and then some.
    const std::string bomb = zlib(std::string(1 << 20, '\0'));
    // A valid header, then a block of the reserved type 3.
    const std::string corrupt = std::string("\x78\x9c\xff\xff\xff\xff", 6);
    std::string deep;
    for (int i = 0; i < 5000; ++i) {
        deep += "<a>";
    }
    for (int i = 0; i < 5000; ++i) {
        deep += "</a>";
    }
    struct Case {
        std::string text;
        const char* problem;
    } cases[] = {
        {mapText(layerText(R"(<data encoding="base64">AQAA*AAA</data>)")), "outside the base64 alphabet"},
        {mapText(layerText(R"(<data encoding="base64">AQAA	AAA</data>)")),
         "outside the base64 alphabet"},
        {mapText(layerText(R"(<data encoding="base64">AQAAAA</data>)")), "fewer than four characters"},
        {mapText(layerText(R"(<data encoding="base64">A===AAAA</data>)")), "padding"},
        {mapText(layerText(R"(<data encoding="base64">AQ==AAAA</data>)")), "padding"},
        {mapText(layerText(base64Data(four.substr(0, 13)))), "not a whole number of 32-bit cells"},
        {mapText(layerText(base64Data(four.substr(0, 12)))), "holds 3 cells, not 2 x 2"},
        {mapText(layerText(base64Data(bytesOf({1, 2, 3, 4, 5})))), "holds 5 cells, not 2 x 2"},
        {mapText(layerText(R"(<data encoding="csv">1,2,3</data>)")), "holds 3 cells, not 2 x 2"},
        {mapText(layerText(base64Data(corrupt, "zlib"))), "corrupt zlib data"},
        {mapText(layerText(base64Data(zlib(four).substr(0, 6), "zlib"))), "cut short"},
        {mapText(layerText(base64Data(bomb, "zlib"))), "inflates to more than 16 bytes"},
        {mapText(layerText(base64Data(four), R"(width="1000000" height="1000000")")), "not a usable size"},
        {mapText(layerText(base64Data(four), R"(width="-2" height="-2")")), "not a usable size"},
        {R"(<map width="1000" height="2" tilewidth="5000000" tileheight="16"/>)", "not a usable size"},
        {mapText(
             R"(<tileset name="t" tilewidth="1" tileheight="1"><image source="a.png" width="2000000000" height="2000000000"/></tileset>)"),
         "too many"},
        {mapText(deep), "nested more than 64 deep"},
        {mapText("<layer"), "not well-formed XML"},
    };
    for (const Case& c : cases) {
        const std::string message = failure([&] {
            auto map = read(c.text);
            for (const auto& layer : map->layers) {
                // Each layer is decoded in the only way its encoding allows, so every decoding
                // failure is reached.
                if (layer->_xmlData.att("encoding") == "csv") {
                    layer->get_csvData();
                } else {
                    layer->get_tileArray();
                }
            }
        });
        EXPECT_NE(message.find(c.problem), std::string::npos) << message << "\n" << c.text.substr(0, 300);
    }
}

TEST_F(TiledMapTest, ATileSetCannotMakeTheMapLargerThanAUsableSize) {
    // The tile maps of a map's layers cut their tiles at the tile set's size, and the camera and
    // the world follow them: a map of 32768 x 3 tiles of 1 x 32 pixels whose set declares tiles a
    // megapixel wide would make a world 3.4e10 pixels wide.
    struct Case {
        std::int32_t width, height;
        const char* tileSet;
        // Empty when the map loads.
        const char* problem;
    };
    // 32768 x 65536 = 2147483648 pixels is refused, while 32768 x 65535 = 2147450880 loads. 32768
    // x 1048576 = 34359738368.
    const Case cases[] = {
        {32768, 3, R"(tilewidth="1048576" tileheight="32")",
         "tile set tiles of 1048576 x 32 pixel tiles makes the map of 32768 x 3 tiles 34359738368 x 96 "
         "pixels: not a usable size"},
        {32768, 3, R"(tilewidth="65536" tileheight="32")", "32768 x 3 tiles 2147483648 x 96 pixels"},
        {32768, 3, R"(tilewidth="65535" tileheight="32")", ""},
        {3, 32768, R"(tilewidth="32" tileheight="1048576")", "3 x 32768 tiles 96 x 34359738368 pixels"},
        // A tile map takes the width for a height of 0.
        {3, 32768, R"(tilewidth="1048576")", "3 x 32768 tiles 3145728 x 34359738368 pixels"},
        {3, 32768, R"(tilewidth="65535")", ""},
    };
    for (const Case& c : cases) {
        const std::string size =
            "width=\"" + std::to_string(c.width) + "\" height=\"" + std::to_string(c.height) + "\"";
        const std::string cells =
            base64Data(zlib(bytesOf(std::vector<std::uint32_t>(std::size_t(c.width) * c.height, 1))), "zlib");
        const std::string text = "<map " + size + R"( tilewidth="1" tileheight="32">)" + "\n" +
                                 R"(<tileset firstgid="1" name="tiles" )" + c.tileSet +
                                 R"(><image source="tiles.png" width="64" height="32"/></tileset>)" + "\n" +
                                 layerText(cells, size) + "\n</map>\n";
        // Its cells compress to almost nothing.
        ASSERT_LT(text.size(), 4096u);
        const std::string message = failure([&] { read(text)->layers.at(0)->get_tileArray(); });
        if (*c.problem == '\0') {
            EXPECT_EQ(message, "(no error)") << c.tileSet;
        } else {
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}

TEST_F(TiledMapTest, TheGamesMapsReadThroughTheManifestAndDecodeWhole) {
    for (const char* id : {"assets/tiled/mapone.tmx", "assets/tiled/maptwo.tmx", "assets/tiled/mapthree.tmx",
                           "assets/tiled/mapfour.tmx", "assets/tiled/mapfive.tmx"}) {
        auto map = make<TiledMap>(std::string(id));
        ASSERT_FALSE(map->layers.empty()) << id;
        ASSERT_TRUE(map->getTileSet("tiles")) << id;
        for (const auto& layer : map->layers) {
            const std::vector<std::int32_t>& cells = layer->get_tileArray();
            EXPECT_EQ(cells.size(), static_cast<std::size_t>(layer->width) * layer->height) << id;
            for (std::int32_t cell : cells) {
                // Every decoded cell is empty or owned by a tile set of its map.
                ASSERT_TRUE(cell == 0 || map->getGidOwner(cell)) << id << " cell " << cell;
            }
        }
    }
}

TEST_F(TiledMapTest, DocumentTypesAndTheirEntitiesAreNeverInterpreted) {
    auto map = read(R"(<!DOCTYPE map [<!ENTITY e SYSTEM "file:///etc/hostname"><!ENTITY n "7">]>
<map width="&n;" height="1" tilewidth="1" tileheight="1"><properties><property name="p" value="&e;"/></properties></map>)");
    // The entity in width is left as text, which reads as 0.
    EXPECT_EQ(map->width, 0) << "the entity is not expanded";
    // The property keeps the entity reference literally.
    EXPECT_EQ(*map->properties->get("p"), "&e;");
}

TEST_F(TiledMapTest, MapsAndImagesAreAssetIdsOfTheManifestOnly) {
    kittest::TempAssets assets;
    const std::string text = mapText(TILESET + layerText(base64Data(bytesOf({1, 2, 3, 4}))));
    // The map is added to the temporary manifest under this id.
    assets.addFile("maps/level.tmx", text);
    auto map = make<TiledMap>(std::string("maps/level.tmx"));
    EXPECT_EQ(map->layers[0]->get_tileArray().size(), 4u);

    try {
        make<TiledMap>(std::string("maps/missing.tmx"));
        FAIL() << "no error";
    } catch (const kit::SourceError& error) {
        // A missing id raises a SourceError naming that id.
        EXPECT_EQ(error.source(), "maps/missing.tmx");
    }
    // A file that exists beside the listed one is still no asset, whatever its path says.
    std::ofstream(assets.folder() / "maps" / "secret.tmx") << text;
    EXPECT_THROW(make<TiledMap>((assets.folder() / "maps" / "secret.tmx").string()), kit::Error);
    // A path that passes through ".." to the same folder is not accepted as an id either.
    EXPECT_THROW(make<TiledMap>(std::string("maps/../maps/secret.tmx")), kit::Error);
    // The tile set names its image "../art/tiles.png": as an image it is looked up as an id.
    assets.addImage("art/tiles.png", kit::BitmapData(64, 32, true, 0xFFFFFFFF));
    // The tile set's image source is not resolved against the map's folder, so as an id it is
    // unknown.
    EXPECT_THROW(KrG::bitmap->add(map->getTileSet("tiles")->imageSource), kit::Error);
    EXPECT_TRUE(KrG::bitmap->add(std::string("art/tiles.png")));
}

} // namespace
