// The game's asset files, read the way the game reads them: through the manifest in the game's
// folder and the engine's asset library. Sounds and the font are checked by their headers.

#include "kestrel/KrMake.hpp"
#include "kestrel/system/DefaultAssetLibrary.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kit/BitmapData.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrel::AssetType;
using kestrel::DefaultAssetLibrary;
using kestrel::KrAssets;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string because
// the stream fails and the iterator range is empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the value from the highest byte down, so bytes 01 02 03 04 at `at` give 0x04030201; it
// does no bounds check, so callers check the size first.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// Combines two bytes with the low byte first, so bytes 10 00 give 16.
std::uint16_t le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Requires whitespace before the name, so "width" never matches inside "tilewidth". Only a quoted
// integer, possibly negative, is accepted, and an absent attribute gives -1.
int attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    const std::regex re("\\s" + name + "=\"(-?[0-9]+)\"");
    if (!std::regex_search(element, m, re))
        return -1;
    return std::stoi(m[1]);
}

// Returns each opening tag `<name ...>` that has at least one attribute, up to its first '>'. The
// required whitespace keeps "layer" from matching a longer tag name; closing tags and tags without
// attributes are left out.
std::vector<std::string> elements(const std::string& text, const std::string& name) {
    std::vector<std::string> out;
    const std::regex re("<" + name + "\\s[^>]*>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    return out;
}

// Reads the real manifest of the game's folder (the tests run from the source tree's root).
class GameAssetsTest : public kittest::EngineTest {
protected:
    // The base SetUp runs first; the fresh library is then installed as the engine's global one,
    // so KrAssets lookups in each test read the same manifest as _library.
    void SetUp() override {
        EngineTest::SetUp();
        _library = kestrel::make<DefaultAssetLibrary>();
        KrAssets::library = _library;
    }

    // Kept so the tests can query the manifest directly through exists, getPath and list.
    std::shared_ptr<DefaultAssetLibrary> _library;
};

// Every file the game names, with the type it asks for it by.
const std::map<std::string, AssetType> GAME_ASSETS = {
    {"assets/images/player.png", AssetType::IMAGE},
    {"assets/images/exit.png", AssetType::IMAGE},
    {"assets/images/pcon.png", AssetType::IMAGE},
    {"assets/images/bg-night.png", AssetType::IMAGE},
    {"assets/images/bg-purple.png", AssetType::IMAGE},
    {"assets/images/bg-green.png", AssetType::IMAGE},
    {"assets/images/bg-yellow.png", AssetType::IMAGE},
    {"assets/images/bg-red.png", AssetType::IMAGE},
    {"assets/images/umapbg.png", AssetType::IMAGE},
    {"assets/images/glass.png", AssetType::IMAGE},
    {"assets/images/crossON.png", AssetType::IMAGE},
    {"assets/images/crossOFF.png", AssetType::IMAGE},
    {"assets/images/crossNA.png", AssetType::IMAGE},
    {"assets/images/label.png", AssetType::IMAGE},
    {"assets/images/bg-mainmenu.png", AssetType::IMAGE},
    {"assets/images/gamepadON.png", AssetType::IMAGE},
    {"assets/images/gamepadOFF.png", AssetType::IMAGE},
    {"assets/images/big-DrOmbrel.png", AssetType::IMAGE},
    {"assets/images/tarnwellPixel.png", AssetType::IMAGE},
    {"assets/images/clock.png", AssetType::IMAGE},
    {"assets/images/coil.png", AssetType::IMAGE},
    {"assets/images/bg-intro.png", AssetType::IMAGE},
    {"assets/tiled/coin.png", AssetType::IMAGE},
    {"assets/tiled/tiles.png", AssetType::IMAGE},
    {"assets/sounds/beam.wav", AssetType::SOUND},
    {"assets/sounds/coin.wav", AssetType::SOUND},
    {"assets/sounds/teleport.wav", AssetType::SOUND},
    {"assets/sounds/warp.wav", AssetType::SOUND},
    {"assets/sounds/siren.wav", AssetType::SOUND},
    {"assets/sounds/warp2.wav", AssetType::SOUND},
    {"assets/sounds/hit.wav", AssetType::SOUND},
    {"assets/music/Tordle_-_RIROVODE_parte1.wav", AssetType::MUSIC},
    {"assets/fonts/arcade.ttf", AssetType::FONT},
    {"assets/tiled/mapone.tmx", AssetType::TEXT},
    {"assets/tiled/maptwo.tmx", AssetType::TEXT},
    {"assets/tiled/mapthree.tmx", AssetType::TEXT},
    {"assets/tiled/mapfour.tmx", AssetType::TEXT},
    {"assets/tiled/mapfive.tmx", AssetType::TEXT},
};

// The map names in mission order; index 0 is the only mission expected to have no teleport.
const char* const MAPS[] = {"mapone", "maptwo", "mapthree", "mapfour", "mapfive"};

// Each named asset must exist with the type the game asks for and must be listed under its own
// path; after that, every listed id must point at a regular file.
TEST_F(GameAssetsTest, TheManifestListsEveryAssetTheGameNamesAndEveryListedFileExists) {
    for (const auto& [id, assetType] : GAME_ASSETS) {
        EXPECT_TRUE(_library->exists(id, assetType)) << id;
        EXPECT_EQ(_library->getPath(id), std::optional<std::string>(id)) << id;
    }
    for (const auto& id : _library->list())
        EXPECT_TRUE(fs::is_regular_file(*_library->getPath(id))) << id << " is listed but missing";
}

TEST_F(GameAssetsTest, EveryListedPictureDecodesThroughTheEngine) {
    const auto images = _library->list(AssetType::IMAGE);
    // GAME_ASSETS names 24 pictures: 22 under images and 2 under tiled.
    ASSERT_GE(images.size(), 24u);
    // Pictures drawn at a fixed place or size: the size they must have.
    const std::map<std::string, std::pair<int, int>> sizes = {
        {"assets/images/player.png", {192, 32}},       {"assets/tiled/coin.png", {32, 32}},
        {"assets/images/exit.png", {48, 64}},          {"assets/images/pcon.png", {48, 64}},
        {"assets/images/umapbg.png", {640, 480}},      {"assets/images/bg-mainmenu.png", {640, 480}},
        {"assets/images/bg-intro.png", {640, 480}},    {"assets/images/glass.png", {300, 112}},
        {"assets/images/crossON.png", {40, 40}},       {"assets/images/crossOFF.png", {40, 40}},
        {"assets/images/crossNA.png", {40, 40}},       {"assets/images/label.png", {60, 30}},
        {"assets/images/gamepadON.png", {45, 45}},     {"assets/images/gamepadOFF.png", {45, 45}},
        {"assets/images/tarnwellPixel.png", {45, 45}}, {"assets/images/big-DrOmbrel.png", {157, 180}},
    };
    // Every picture must decode with a nonzero width; only those in `sizes` also have exact
    // dimensions checked.
    for (const auto& id : images) {
        auto bitmap = KrAssets::getBitmapData(id);
        ASSERT_NE(bitmap, nullptr) << id;
        EXPECT_GT(bitmap->width(), 0) << id;
        auto expected = sizes.find(id);
        if (expected != sizes.end()) {
            EXPECT_EQ(bitmap->width(), expected->second.first) << id;
            EXPECT_EQ(bitmap->height(), expected->second.second) << id;
        }
    }
}

// The sheet is six 32x32 frames side by side; each frame needs more than 250 of its 1024 pixels
// fully opaque.
TEST_F(GameAssetsTest, TheHeroShowsInEverySheetFrameAndWalksLeftAsTheMirrorOfRight) {
    auto sheet = KrAssets::getBitmapData("assets/images/player.png");
    for (int frame = 0; frame < 6; ++frame) {
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += (sheet->getPixel32(frame * 32 + x, y) >> 24) == 0xFF;
        EXPECT_GT(opaque, 250) << "frame " << frame;
        // Its feet stand on the frame's bottom row, so the hero stands on the ground it collides with.
        bool feet = false;
        for (int x = 0; x < 32; ++x)
            feet = feet || (sheet->getPixel32(frame * 32 + x, 31) >> 24) != 0;
        EXPECT_TRUE(feet) << "frame " << frame;
    }
    // Frames 3 to 5 mirror frames 0 to 2: column x of frame f equals column 31-x of frame f+3, so
    // pixel (0,y) of frame 0 must equal pixel (127,y), since 3*32+31 = 127.
    for (int frame = 0; frame < 3; ++frame)
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(sheet->getPixel32(frame * 32 + x, y),
                          sheet->getPixel32((frame + 3) * 32 + 31 - x, y))
                    << "frame " << frame << " at " << x << ", " << y;
}

// Each mission's background must be at least the 640x480 screen and at least the map's pixel size.
// For example, a map 100 tiles wide with 32-pixel tiles needs a background 3200 wide.
TEST_F(GameAssetsTest, MissionBackgroundsCoverTheScreenAndTheirMap) {
    const std::pair<const char*, const char*> missions[] = {{"mapone", "bg-night"},
                                                            {"maptwo", "bg-purple"},
                                                            {"mapthree", "bg-green"},
                                                            {"mapfour", "bg-yellow"},
                                                            {"mapfive", "bg-red"}};
    for (const auto& [map, background] : missions) {
        const std::string text = readFile(std::string("assets/tiled/") + map + ".tmx");
        const std::string element = elements(text, "map").at(0);
        auto bitmap = KrAssets::getBitmapData(std::string("assets/images/") + background + ".png");
        EXPECT_GE(bitmap->width(),
                  std::max(640, attribute(element, "width") * attribute(element, "tilewidth")))
            << map;
        EXPECT_GE(bitmap->height(),
                  std::max(480, attribute(element, "height") * attribute(element, "tileheight")))
            << map;
    }
}

// Every sound must use the plain 44-byte WAV layout. The RIFF size at offset 4 is the file size
// minus 8, and the format code at 20 must be 1. Offset 22 holds the channel count, 24 the sample
// rate and 34 the bits per sample. The data size at 40 must cover the rest of the file.
TEST_F(GameAssetsTest, SoundsAreMonoPcmWaveFilesAndTheMusicLoopsWithoutAClick) {
    for (const auto& id : _library->list(AssetType::SOUND)) {
        // Only .wav sounds are checked; a listed sound with another extension is skipped.
        if (fs::path(id).extension() != ".wav")
            continue;
        const std::string bytes = readFile(*_library->getPath(id));
        ASSERT_GE(bytes.size(), 44u) << id;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << id;
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << id;
        EXPECT_EQ(le32(bytes, 4), bytes.size() - 8) << id;
        EXPECT_EQ(le16(bytes, 20), 1) << id << " is not PCM";
        EXPECT_EQ(le16(bytes, 22), 1) << id << " is not mono";
        EXPECT_EQ(le32(bytes, 24), 22050u) << id;
        EXPECT_EQ(le16(bytes, 34), 16) << id;
        EXPECT_EQ(bytes.substr(36, 4), "data") << id;
        EXPECT_EQ(le32(bytes, 40), bytes.size() - 44) << id;
    }
    // The music track is read by its fixed path; it must stay under 2 MiB and hold more than ten
    // seconds at 22050 samples per second.
    const std::string music = readFile("assets/music/Tordle_-_RIROVODE_parte1.wav");
    EXPECT_LT(music.size(), 2u * 1024 * 1024);
    // Each 16-bit mono sample takes 2 bytes after the header: a 441044-byte file gives
    // (441044-44)/2 = 220500 samples, exactly ten seconds, which fails the strict check.
    const std::size_t count = (music.size() - 44) / 2;
    ASSERT_GT(count, 22050u * 10);
    const auto sample = [&](std::size_t i) { return static_cast<std::int16_t>(le16(music, 44 + 2 * i)); };
    // The step from the last sample back to the first is no larger than the steps inside the track.
    int largest = 0;
    // The sample difference is taken in int, so even 32767 - (-32768) = 65535 fits without
    // overflow.
    for (std::size_t i = 1; i < count; ++i)
        largest = std::max(largest, std::abs(sample(i) - sample(i - 1)));
    // The seam from the last sample back to the first may be at most a quarter of the largest
    // neighbouring step: with a largest step of 8000, the seam must be 2000 or less.
    EXPECT_LE(std::abs(sample(0) - sample(count - 1)), largest / 4);
}

// The font must be in the manifest, its first four bytes must equal the tag given here, and the
// licence file beside it must name its licence identifier.
TEST_F(GameAssetsTest, TheFontIsATrueTypeFileWithItsLicenceBesideIt) {
    ASSERT_TRUE(_library->exists("assets/fonts/arcade.ttf", AssetType::FONT));
    const std::string bytes = readFile("assets/fonts/arcade.ttf");
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\0\1\0\0", 4));
    const std::string licence = readFile("assets/fonts/arcade-LICENSE.txt");
    EXPECT_NE(licence.find("CC-BY-SA-4.0"), std::string::npos);
}

TEST_F(GameAssetsTest, MapsFollowTheLevelConventions) {
    for (int index = 0; index < 5; ++index) {
        const std::string name = MAPS[index];
        // Tags every failure inside this iteration with the map's name.
        SCOPED_TRACE(name);
        const std::string text = readFile("assets/tiled/" + name + ".tmx");
        const std::string map = elements(text, "map").at(0);
        EXPECT_NE(map.find("version=\""), std::string::npos);
        EXPECT_NE(map.find("orientation=\"orthogonal\""), std::string::npos);

        // The layers' tile set first at 1, the component set right after it; both images listed.
        const auto tilesets = elements(text, "tileset");
        ASSERT_EQ(tilesets.size(), 2u);
        EXPECT_EQ(attribute(tilesets[0], "firstgid"), 1);
        // The second set must start right after the first: a first set of 64 tiles puts the
        // component set at gid 65, which is also the gid each coin object must use.
        EXPECT_EQ(attribute(tilesets[1], "firstgid"), 1 + attribute(tilesets[0], "tilecount"));
        const auto images = elements(text, "image");
        ASSERT_EQ(images.size(), 2u);
        for (const auto& image : images) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(image, m, std::regex("source=\"([^\"]+)\"")));
            // Image sources are relative to the tiled folder, so they are prefixed to form the
            // manifest id; the decoded size must equal the size the map declares.
            const std::string id = "assets/tiled/" + m[1].str();
            EXPECT_TRUE(_library->exists(id, AssetType::IMAGE)) << id;
            auto bitmap = KrAssets::getBitmapData(id);
            EXPECT_EQ(bitmap->width(), attribute(image, "width")) << id;
            EXPECT_EQ(bitmap->height(), attribute(image, "height")) << id;
        }
        // The second image must be coin.png, which matches the component set coming second.
        EXPECT_NE(images[1].find("source=\"coin.png\""), std::string::npos);

        // Every tile layer names its tile set; the decorative one does not collide.
        const std::regex layerRe("<layer[\\s\\S]*?</layer>");
        int layers = 0;
        int decorative = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), layerRe); it != std::sregex_iterator();
             ++it) {
            ++layers;
            EXPECT_NE(it->str().find("<property name=\"tileset\" value=\"tiles\"/>"), std::string::npos);
            // The bool from the comparison adds 0 or 1.
            decorative += it->str().find("name=\"nocollide\"") != std::string::npos;
            EXPECT_NE(it->str().find("encoding=\"base64\""), std::string::npos);
        }
        EXPECT_EQ(layers, 2);
        EXPECT_EQ(decorative, 1);

        std::map<std::string, int> types;
        for (const auto& object : elements(text, "object")) {
            std::smatch m;
            // Every object must carry a type attribute; types that never appear read as 0 through
            // operator[] below.
            ASSERT_TRUE(std::regex_search(object, m, std::regex("type=\"([^\"]+)\"")));
            ++types[m[1].str()];
            if (m[1].str() == "coin") {
                EXPECT_EQ(attribute(object, "gid"), attribute(tilesets[1], "firstgid"));
            }
        }
        EXPECT_EQ(types["player_start"], 1);
        EXPECT_EQ(types["exit"], 1);
        EXPECT_EQ(types["floor"], 1);
        EXPECT_GE(types["coin"], 1);
        // Only the first mission has no teleport; each other mission has exactly one.
        EXPECT_EQ(types["teleport"], index == 0 ? 0 : 1);
    }
    // Some maps store their layers compressed, some plain: both forms are in use.
    int compressed = 0;
    // The count of zlib-compressed maps must lie between 1 and 4, so both layer encodings are
    // exercised.
    for (const char* name : MAPS)
        compressed += readFile(std::string("assets/tiled/") + name + ".tmx").find("compression=\"zlib\"") !=
                      std::string::npos;
    EXPECT_GT(compressed, 0);
    EXPECT_LT(compressed, 5);
}

TEST_F(GameAssetsTest, MapFourIsWideEnoughForItsTeleportTarget) {
    const std::string map = elements(readFile("assets/tiled/mapfour.tmx"), "map").at(0);
    // Mission four's map must be at least 612 pixels wide.
    EXPECT_GE(attribute(map, "width") * attribute(map, "tilewidth"), 612);
}

} // namespace
