/*
 * Loads a TexturePacker-style JSON description through make<TexturePackerData>(description, image)
 * against temporary assets, then checks the frames it builds, how loose or out-of-range values are
 * read, and when loading fails. Each test starts from KrStatics::reset() and a 100 x 100 opaque
 * black atlas.png, so the bitmap cache is fresh and frame rectangles are clipped against a known
 * size. The description file must be written before make or parseData reads it. Rewriting it
 * afterwards shows whether parsing again changes frames already read. Failures arrive as
 * kit::Error, and the message names the description in quotes.
 */
#include "kestrel/util/loaders/TexturePackerData.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TextureAtlasFrame.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

namespace {

// Four frames, each testing one rule: walk0 is rotated and has a trimmed offset, walk1 has a
// fractional source size, the third has values of the wrong JSON types, and edge hangs over the
// image's right and top borders.
const char* const GOOD = R"({
  "frames": [
    {"filename": "walk0", "frame": {"x": 10, "y": 20, "w": 30, "h": 40}, "rotated": true, "trimmed": false,
     "sourceSize": {"w": 64, "h": 64}, "spriteSourceSize": {"x": 5, "y": 7, "w": 50, "h": 50}},
    {"filename": "walk1", "frame": {"x": 10, "y": 20, "w": 30, "h": 40}, "rotated": false, "trimmed": true,
     "sourceSize": {"w": 30.5, "h": 40}, "spriteSourceSize": {"x": 0, "y": 0}},
    {"filename": 7, "frame": {"x": 1, "y": 2}, "rotated": 0.5, "trimmed": 2,
     "sourceSize": {}, "spriteSourceSize": {"x": "3"}},
    {"filename": "edge", "frame": {"x": 90, "y": -10, "w": 30, "h": 20}, "rotated": false, "trimmed": false,
     "sourceSize": {"w": 30, "h": 20}, "spriteSourceSize": {"x": 0, "y": 0}}
  ],
  "meta": {"image": "atlas.png"}
})";

class TexturePackerDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the shared bitmap cache so entries and use counts left by earlier tests cannot
        // affect the checks made through KrG::bitmap.
        KrStatics::reset();
        assets.addImage("atlas.png", kit::BitmapData(100, 100, true, 0xFF000000));
    }

    kittest::TempAssets assets;
};

TEST_F(TexturePackerDataTest, FramesAreReadInOrderWithRotationTrimmingAndSizes) {
    assets.addFile("atlas.json", GOOD);
    auto data = make<TexturePackerData>("atlas.json", "atlas.png");
    ASSERT_EQ(data->frames.size(), 4u);
    EXPECT_EQ(data->asset, KrG::bitmap->get("atlas.png")->bitmap);
    // The loader holds the bitmap without raising the cache entry's use count, which stays at 0.
    EXPECT_EQ(KrG::bitmap->get("atlas.png")->useCount, 0);

    const auto& rotated = *data->frames[0];
    EXPECT_EQ(rotated.name, "walk0");
    // A rotated frame swaps the packed width and height: w 30 and h 40 in the file become a 40 x
    // 30 rectangle at (10, 20), and additionalAngle is -90.
    EXPECT_EQ(rotated.frame, kit::Rectangle(10, 20, 40, 30));
    EXPECT_TRUE(rotated.rotated);
    EXPECT_FALSE(rotated.trimmed);
    EXPECT_EQ(rotated.additionalAngle, -90);
    EXPECT_EQ(rotated.sourceSize->x, 64);
    EXPECT_EQ(rotated.offset->x, 5);
    EXPECT_EQ(rotated.offset->y, 7);

    const auto& upright = *data->frames[1];
    EXPECT_EQ(upright.frame, kit::Rectangle(10, 20, 30, 40));
    EXPECT_EQ(upright.additionalAngle, 0);
    EXPECT_TRUE(upright.trimmed);
    EXPECT_EQ(upright.sourceSize->x, 30.5) << "numbers are kept unrounded";

    // Numbers for booleans count by their integer part; missing or non-numeric numbers are 0.
    const auto& loose = *data->frames[2];
    EXPECT_EQ(loose.name, "7");
    EXPECT_FALSE(loose.rotated);
    EXPECT_TRUE(loose.trimmed);
    EXPECT_EQ(loose.frame, kit::Rectangle(1, 2, 0, 0));
    EXPECT_EQ(loose.sourceSize->x, 0);
    EXPECT_EQ(loose.offset->x, 0);

    // The 100 x 100 image clips x 90 to 120 down to 90 to 100 (width 10), and y -10 to 10 down to
    // 0 to 10 (height 10).
    EXPECT_EQ(data->frames[3]->frame, kit::Rectangle(90, 0, 10, 10)) << "cut to the image";
}

TEST_F(TexturePackerDataTest, SourceSizesUpToTheBitmapLimitAreKept) {
    assets.addFile("atlas.json", R"({"frames": [
        {"frame": {}, "sourceSize": {"w": 16384, "h": 4096}, "spriteSourceSize": {}},
        {"frame": {}, "sourceSize": {"w": 4096.9, "h": 16384}, "spriteSourceSize": {}}]})");
    auto data = make<TexturePackerData>("atlas.json", "atlas.png");
    ASSERT_EQ(data->frames.size(), 2u);
    EXPECT_EQ(data->frames[0]->sourceSize->x, 16384);
    // Both sizes pass the limit: 4096.9 counts as 4096, so 4096 x 16384 has the same area as 16384
    // x 4096. By contrast, 16384 x 4097 and 16385 x 1 are refused in the broken-description test.
    EXPECT_EQ(data->frames[1]->sourceSize->x, 4096.9) << "a fraction is cut off where a bitmap is made";
}

TEST_F(TexturePackerDataTest, ParsingAgainChangesNothingUntilFramesAreFound) {
    assets.addFile("atlas.json", GOOD);
    auto data = make<TexturePackerData>("atlas.json", "atlas.png");
    // The first frame pointer is kept to show that a second parseData neither replaces nor clears
    // frames that already exist.
    auto first = data->frames[0];
    assets.addFile("atlas.json", R"({"frames": []})");
    data->parseData();
    ASSERT_EQ(data->frames.size(), 4u);
    EXPECT_EQ(data->frames[0], first);

    // This loader is built while the file holds an empty frames array, so it starts with nothing
    // and its parseData reads the restored description.
    auto empty = make<TexturePackerData>("atlas.json", "atlas.png");
    EXPECT_TRUE(empty->frames.empty());
    assets.addFile("atlas.json", GOOD);
    empty->parseData();
    EXPECT_EQ(empty->frames.size(), 4u);

    // An empty description name loads no frames and leaves the asset null, without raising an
    // error.
    auto nothing = make<TexturePackerData>("", "atlas.png");
    EXPECT_TRUE(nothing->frames.empty());
    EXPECT_EQ(nothing->asset, nullptr);
}

TEST_F(TexturePackerDataTest, BrokenDescriptionsAreErrorsNamingThem) {
    struct Case {
        const char* json;
        const char* problem;
    } cases[] = {
        {R"({"frames": [ {"filename": "a", )", "not valid JSON"},
        {"", "not valid JSON"},
        {"1e999", "not valid JSON"},
        {R"({"frames": [{"frame": {"x": 1e999}}]})", "not valid JSON"},
        {R"({"meta": {}})", "no \"frames\" array"},
        {R"([1, 2])", "no \"frames\" array"},
        {R"({"frames": {"a": 1}})", "no \"frames\" array"},
        {R"({"frames": [3]})", "frame 0 is not an object"},
        {R"({"frames": [{"filename": "a", "sourceSize": {}, "spriteSourceSize": {}}]})",
         "frame 0 has no \"frame\" object"},
        {R"({"frames": [{"frame": {}, "sourceSize": {}, "spriteSourceSize": {}},
                        {"frame": {}, "spriteSourceSize": {}}]})",
         "frame 1 has no \"sourceSize\" object"},
        {R"({"frames": [{"frame": {}, "sourceSize": {}, "spriteSourceSize": 4}]})",
         "frame 0 has no \"spriteSourceSize\" object"},
        // Past 32 bits a sprite's size would wrap to -1294967296; past the bitmap limit it would
        // cost gigabytes.
        {R"({"frames": [{"frame": {}, "sourceSize": {"w": 3000000000, "h": 2}, "spriteSourceSize": {}}]})",
         "frame 0 has a source size of 3000000000 x 2, beyond the bitmap limit"},
        {R"({"frames": [{"frame": {}, "sourceSize": {}, "spriteSourceSize": {}},
                        {"frame": {}, "sourceSize": {"w": 16384, "h": 4097}, "spriteSourceSize": {}}]})",
         "frame 1 has a source size of 16384 x 4097"},
        {R"({"frames": [{"frame": {}, "sourceSize": {"w": 16385, "h": 1}, "spriteSourceSize": {}}]})",
         "source size of 16385 x 1"},
        {R"({"frames": [{"frame": {}, "sourceSize": {"w": 4, "h": -1}, "spriteSourceSize": {}}]})",
         "source size of 4 x -1"},
    };
    for (const Case& c : cases) {
        assets.addFile("broken.json", c.json);
        // The loader is built empty and its names are set by hand, so the error comes from
        // parseData and not from make.
        auto data = make<TexturePackerData>();
        data->assetName = "atlas.png";
        data->description = "broken.json";
        try {
            data->parseData();
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const kit::Error& error) {
            const std::string message = error.what();
            // The description name appears in quotes in every message, even where the problem text
            // is generic.
            EXPECT_NE(message.find("\"broken.json\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
        EXPECT_TRUE(data->frames.empty()) << "nothing kept from a broken description";
    }

    try {
        // A missing description fails at construction, and the message names the file.
        make<TexturePackerData>("missing.json", "atlas.png");
        ADD_FAILURE() << "no error for a missing description";
    } catch (const kit::Error& error) {
        EXPECT_NE(std::string(error.what()).find("\"missing.json\""), std::string::npos) << error.what();
    }
}

TEST_F(TexturePackerDataTest, DestroyDropsTheFramesButNotTheImage) {
    assets.addFile("atlas.json", GOOD);
    auto data = make<TexturePackerData>("atlas.json", "atlas.png");
    auto frame = data->frames[0];
    // destroy also tears down the frames the loader held: a frame pointer kept from before loses
    // its name and its source size.
    data->destroy();
    EXPECT_TRUE(data->frames.empty());
    EXPECT_TRUE(data->assetName.empty());
    EXPECT_EQ(data->asset, nullptr);
    EXPECT_TRUE(frame->name.empty());
    EXPECT_EQ(frame->sourceSize, nullptr);
    // The cached atlas image stays in the bitmap cache.
    EXPECT_TRUE(KrG::bitmap->checkCache("atlas.png"));
    // With the names cleared, parsing again yields no frames.
    data->parseData();
    EXPECT_TRUE(data->frames.empty());
}

} // namespace
