/*
 * Tests the two ways PxBitmapFont loads glyphs, and how it measures and renders text.
 * loadPixelizer cuts a picture into one tile rectangle per ink box and gives the boxes to the
 * letters of a string in order. loadAngelCode reads `char` elements from a parsed XML description
 * instead. Each test checks the glyph table, the font height, text widths, render records, the
 * life of the cached graphic and the named storage, and the errors thrown for bad input, whose
 * messages must name the source file.
 */
#include "kestrel/text/pxText/PxBitmapFont.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "kit/XmlDocument.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrG;
using kestrel::PxBitmapFont;

namespace {

// Fill colour of every test picture; after loadPixelizer, the background area joined to the corner
// is expected to read 0 while INK boxes keep their colour.
constexpr std::uint32_t BG = 0xFFFF00FF;
constexpr std::uint32_t INK = 0xFFFFFFFF;

// Builds a width x height picture in BG and paints each {x, y, w, h} box in INK, in list order, so
// a later box overwrites an earlier one where they overlap.
std::shared_ptr<kit::BitmapData> picture(int width, int height,
                                         std::initializer_list<std::array<int, 4>> boxes) {
    auto bitmap = std::make_shared<kit::BitmapData>(width, height, true, BG);
    for (const auto& box : boxes) {
        bitmap->fillRect(kit::Rectangle(box[0], box[1], box[2], box[3]), INK);
    }
    return bitmap;
}

// The file name is passed with the XML because error messages must contain it; the
// broken-description tests pass "fonts/broken.fnt" and look for it.
std::shared_ptr<kit::XmlDocument> description(const std::string& xml,
                                              const std::string& file = "fonts/test.fnt") {
    return kit::XmlDocument::parse(xml, file);
}

class PxBitmapFontTest : public kittest::EngineTest {};

// Boxes 5, 4 and 3 pixels wide give advances 5, 4 and 3 with zero offsets; the first band's boxes
// are 7 rows tall, so the font height is 7 and not the picture's 9.
TEST_F(PxBitmapFontTest, APixelizerPictureGivesOneGlyphPerBoxInPictureOrder) {
    auto image = picture(14, 9, {{1, 0, 5, 7}, {8, 0, 4, 7}, {2, 8, 3, 1}});
    PxBitmapFont font;
    font.loadPixelizer(image, "ABC");
    ASSERT_TRUE(font._tileRects);
    ASSERT_EQ(font._tileRects->size(), 3u);
    EXPECT_EQ((*font._tileRects)[0], kit::Rectangle(1, 0, 5, 7));
    EXPECT_EQ((*font._tileRects)[1], kit::Rectangle(8, 0, 4, 7));
    // The second band starts one row below the first band's tallest box.
    EXPECT_EQ((*font._tileRects)[2], kit::Rectangle(2, 8, 3, 1));
    EXPECT_EQ(font._glyphs.at('A').xadvance, 5);
    EXPECT_EQ(font._glyphs.at('B').xadvance, 4);
    EXPECT_EQ(font._glyphs.at('C').xadvance, 3);
    EXPECT_EQ(font._glyphs.at('A').xoffset, 0);
    EXPECT_EQ(font._glyphs.at('A').yoffset, 0);
    EXPECT_NE(font._glyphs.at('A').tileID, font._glyphs.at('B').tileID);
    EXPECT_EQ(font.getFontHeight(), 7);
    EXPECT_EQ(font.get_numLetters(), 3);
    EXPECT_EQ(font.get_bgTileID(), -1);
    // The background joined to the corner is transparent now; the boxes keep their ink.
    ASSERT_EQ(font.get_pixels(), image);
    EXPECT_EQ(image->getPixel32(0, 0), 0u);
    EXPECT_EQ(image->getPixel32(13, 8), 0u);
    EXPECT_EQ(image->getPixel32(3, 3), INK);
    // The picture is registered once as a cached graphic whose key starts with "font".
    EXPECT_EQ(font.cachedGraphics->useCount, 1);
    EXPECT_EQ(font.cachedGraphics->key.rfind("font", 0), 0u);
}

// A box whose right column is the picture's last column (3 + 3 = 6) keeps its full width of 3.
TEST_F(PxBitmapFontTest, BoxesReachingThePicturesEdgeEndThere) {
    auto image = picture(6, 4, {{3, 1, 3, 3}});
    PxBitmapFont font;
    font.loadPixelizer(image, "x");
    ASSERT_EQ(font._tileRects->size(), 1u);
    EXPECT_EQ((*font._tileRects)[0], kit::Rectangle(3, 1, 3, 3));
    EXPECT_EQ(font._glyphs.at('x').xadvance, 3);
}

// With three boxes and one letter, 'a' takes the first box and both surplus boxes map to code 0,
// so the later one (width 3) wins and the table holds two entries. With two letters and one box,
// 'b' gets nothing and adds nothing to the width of 2.
TEST_F(PxBitmapFontTest, SurplusBoxesTakeCodeZeroAndSurplusLettersHaveNoGlyph) {
    PxBitmapFont many;
    many.loadPixelizer(picture(12, 4, {{1, 0, 2, 3}, {4, 0, 2, 3}, {7, 0, 3, 3}}), "a");
    EXPECT_EQ(many._glyphs.size(), 2u);
    EXPECT_EQ(many._glyphs.at(0).xadvance, 3);
    EXPECT_EQ(many.get_numLetters(), 3);
    PxBitmapFont few;
    few.loadPixelizer(picture(12, 4, {{1, 0, 2, 3}}), "ab");
    EXPECT_EQ(few._glyphs.count('b'), 0u);
    EXPECT_EQ(few.getTextWidth("ab"), 2);
}

// 'A' is 9 wide with advance 7, so its advance becomes 9 and its x offset 0. The font height is
// the largest height plus y offset: 8 + 3 = 11 for 'A', against 6 + 2 = 8 for 'B'.
TEST_F(PxBitmapFontTest, AngelCodeCharsGiveRectanglesOffsetsAndAdvances) {
    auto doc = description(R"(<font><info face="x"/><chars count="3">
        <char id="65" x="0" y="0" width="9" height="8" xoffset="2" yoffset="3" xadvance="7"/>
        <char id="66" x="10" y="0" width="5" height="6" xoffset="1" yoffset="2" xadvance="6"/>
        <char id="32" x="0" y="9" width="0" height="0" xoffset="0" yoffset="5" xadvance="4"/>
        </chars></font>)");
    PxBitmapFont font;
    font.loadAngelCode(std::make_shared<kit::BitmapData>(16, 10, true, 0), doc.get());
    ASSERT_EQ(font._glyphs.size(), 3u);
    EXPECT_EQ(font._glyphString, "AB ");
    // Wider than its advance: advances by its width, with no x offset.
    EXPECT_EQ(font._glyphs.at('A').xadvance, 9);
    EXPECT_EQ(font._glyphs.at('A').xoffset, 0);
    EXPECT_EQ(font._glyphs.at('A').yoffset, 3);
    EXPECT_EQ(font._glyphs.at('B').xadvance, 6);
    EXPECT_EQ(font._glyphs.at('B').xoffset, 1);
    // The space's y offset of 5 is replaced by 1.
    EXPECT_EQ(font._glyphs.at(' ').yoffset, 1) << "a space sits one pixel down";
    EXPECT_EQ(font._glyphs.at(' ').xadvance, 4);
    EXPECT_EQ(font.getFontHeight(), 11);
}

// "ABA" sums 5 + 4 + 5 = 14. With scale 1 and spacing 1 that gives 14 + 2 = 16; with scale 1.5 it
// gives 14 x 1.5 + 2 = 23. The spacing is added once between each pair of characters and is not
// scaled.
TEST_F(PxBitmapFontTest, WidthsAddAdvancesScaledThenTheSpacing) {
    PxBitmapFont font;
    font.loadPixelizer(picture(14, 9, {{1, 0, 5, 7}, {8, 0, 4, 7}}), "AB");
    EXPECT_EQ(font.getTextWidth("ABA", 1, 1), 16);
    EXPECT_EQ(font.getTextWidth("ABA", 1, 1.5), 23);
    // 'z' has no glyph but still takes part in the spacing: 5 + 4 + 2 x 2 = 13.
    EXPECT_EQ(font.getTextWidth("AzB", 2), 9 + 4) << "a character without glyph counts for the spacing";
    EXPECT_EQ(font.getTextWidth("A"), 5);
    EXPECT_EQ(font.getTextWidth(""), 0);
}

// Each glyph appends six doubles: tile id, x, y, then three colour factors.
TEST_F(PxBitmapFontTest, RenderAppendsOneRecordPerGlyphInTheColour) {
    PxBitmapFont font;
    font.loadPixelizer(picture(14, 9, {{1, 0, 5, 7}, {8, 0, 4, 7}}), "AB");
    std::vector<double> data;
    // An alpha byte in the colour must not reach the red factor.
    font.render(data, std::string("A\xFFz") + "B", 0xFF808040u, 0xFFFFFFu, 1, 10, 20, 3, 2);
    ASSERT_EQ(data.size(), 12u);
    EXPECT_EQ(data[0], font._glyphs.at('A').tileID);
    EXPECT_EQ(data[1], 10);
    EXPECT_EQ(data[2], 20);
    EXPECT_DOUBLE_EQ(data[3], 128);
    EXPECT_DOUBLE_EQ(data[4], 128);
    EXPECT_DOUBLE_EQ(data[5], 64);
    EXPECT_EQ(data[6], font._glyphs.at('B').tileID);
    // 'B' lands after A's advance scaled by 2 plus one spacing of 3. The two glyphless characters
    // between them move nothing here, unlike in getTextWidth.
    EXPECT_EQ(data[7], 10 + 5 * 2 + 3) << "characters without glyph leave no gap";
    EXPECT_EQ(data[8], 20);
    std::vector<double> plain;
    // With the last argument false, the factors come from the other colour's bytes divided by 255.
    font.render(plain, "B", 0xFF0000, 0x336699, 1, 0, 0, 0, 1, false);
    ASSERT_EQ(plain.size(), 6u);
    EXPECT_DOUBLE_EQ(plain[3], 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(plain[5], 0x99 / 255.0);
}

// A second load must release the first cached graphic, destroying its bitmap and removing it from
// the cache, and must drop the old letters. clearStorage empties the named storage and disposes
// the fonts it held, so their graphics leave the cache too.
TEST_F(PxBitmapFontTest, LoadingAgainReleasesTheOldGraphicAndClearStorageDisposes) {
    auto font = std::make_shared<PxBitmapFont>();
    font->loadPixelizer(picture(8, 8, {{1, 1, 2, 2}}), "a");
    const std::shared_ptr<kestrel::CachedGraphics> first = font->cachedGraphics;
    font->loadPixelizer(picture(8, 8, {{1, 1, 3, 2}}), "b");
    EXPECT_NE(KrG::bitmap->get(first->key), first);
    EXPECT_EQ(first->bitmap, nullptr) << "released and destroyed";
    EXPECT_EQ(font->_glyphs.count('a'), 0u);
    const std::string second = font->cachedGraphics->key;
    PxBitmapFont::store("small", font);
    EXPECT_EQ(PxBitmapFont::fetch("small"), font);
    PxBitmapFont::clearStorage();
    EXPECT_EQ(PxBitmapFont::fetch("small"), nullptr);
    EXPECT_EQ(font->cachedGraphics, nullptr);
    EXPECT_TRUE(font->_glyphs.empty());
    EXPECT_EQ(KrG::bitmap->get(second), nullptr);
    // Runs again on already empty storage.
    PxBitmapFont::clearStorage();
}

// Offsets and advances of exactly ±16384 are accepted; the font height becomes 3 + 16384.
TEST_F(PxBitmapFontTest, OffsetsAndAdvancesUpToTheLimitLoad) {
    auto doc = description(R"(<font><chars>
        <char id="65" x="0" y="0" width="2" height="3" xoffset="-16384" yoffset="16384" xadvance="16384"/>
        </chars></font>)");
    PxBitmapFont font;
    font.loadAngelCode(std::make_shared<kit::BitmapData>(4, 4, true, 0), doc.get());
    EXPECT_EQ(font._glyphs.at('A').xoffset, -16384);
    EXPECT_EQ(font._glyphs.at('A').xadvance, 16384);
    EXPECT_EQ(font.getFontHeight(), 3 + 16384);
}

// Without an image, either loader returns quietly: the glyph string is kept, but there are no
// glyphs and no cached graphic.
TEST_F(PxBitmapFontTest, WithoutImageALoaderLeavesTheFontEmpty) {
    PxBitmapFont font;
    font.loadPixelizer(nullptr, "abc");
    EXPECT_EQ(font._glyphString, "abc");
    EXPECT_TRUE(font._glyphs.empty());
    font.loadAngelCode(nullptr, nullptr);
    EXPECT_TRUE(font._glyphs.empty());
    EXPECT_EQ(font.cachedGraphics, nullptr);
}

// `name` becomes the test suffix; `problem` is text the error message must contain.
struct BrokenCase {
    const char* name;
    std::string xml;
    const char* problem;
};

class PxBitmapFontBrokenTest : public PxBitmapFontTest, public ::testing::WithParamInterface<BrokenCase> {};

// A bad description must throw before any glyph is kept.
TEST_P(PxBitmapFontBrokenTest, AnIncompleteDescriptionIsAnErrorNamingIt) {
    auto doc = description(GetParam().xml, "fonts/broken.fnt");
    PxBitmapFont font;
    try {
        font.loadAngelCode(std::make_shared<kit::BitmapData>(16, 16, true, 0), doc.get());
        FAIL() << "no error";
    } catch (const kit::Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("fonts/broken.fnt"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
    }
    EXPECT_TRUE(font._glyphs.empty());
}

// "outside" ends at x 10 + 7 = 17, past the 16-pixel image, and a negative width is reported the
// same way. Offsets and advances are checked against the limit of 16384, so 16385, -16385 and
// 99999 are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PxBitmapFontBrokenTest,
    ::testing::Values(
        BrokenCase{"nothing", "<info/>", "\"chars\""},
        BrokenCase{"noChars", "<font><common/></font>", "\"chars\""},
        BrokenCase{"noX", R"(<font><chars><char id="65" y="0" width="2" height="2"/></chars></font>)",
                   "missing attribute x"},
        BrokenCase{"noId", R"(<font><chars><char x="0" y="0" width="2" height="2"/></chars></font>)",
                   "missing attribute id"},
        BrokenCase{"wordWidth",
                   R"(<font><chars><char id="65" x="0" y="0" width="wide" height="2"/></chars></font>)",
                   "no number in attribute width"},
        BrokenCase{"outside",
                   R"(<font><chars><char id="65" x="10" y="0" width="7" height="2"/></chars></font>)",
                   "outside the image"},
        BrokenCase{"negative",
                   R"(<font><chars><char id="65" x="1" y="1" width="-3" height="2"/></chars></font>)",
                   "outside the image"},
        BrokenCase{
            "yOffsetOfIntMax",
            R"(<font><chars><char id="65" x="0" y="0" width="2" height="2" yoffset="2147483647"/></chars></font>)",
            "has yoffset 2147483647, more than 16384 pixels"},
        BrokenCase{
            "yOffsetPastTheLimit",
            R"(<font><chars><char id="65" x="0" y="0" width="2" height="2" yoffset="16385"/></chars></font>)",
            "yoffset 16385"},
        BrokenCase{
            "xOffsetBelowTheLimit",
            R"(<font><chars><char id="65" x="0" y="0" width="2" height="2" xoffset="-16385"/></chars></font>)",
            "xoffset -16385"},
        BrokenCase{
            "xAdvancePastTheLimit",
            R"(<font><chars><char id="65" x="0" y="0" width="2" height="2" xadvance="99999"/></chars></font>)",
            "xadvance 99999"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) { return std::string(param.param.name); });

// A picture with no boxes is an error naming the path given as the third argument, and it leaves
// neither glyphs nor a cached graphic.
TEST_F(PxBitmapFontTest, APixelizerPictureWithoutBoxesIsAnErrorNamingIt) {
    PxBitmapFont font;
    try {
        font.loadPixelizer(picture(8, 8, {}), "ab", "fonts/blank.png");
        FAIL();
    } catch (const kit::Error& e) {
        EXPECT_NE(std::string(e.what()).find("fonts/blank.png"), std::string::npos);
    }
    EXPECT_TRUE(font._glyphs.empty());
    EXPECT_EQ(font.cachedGraphics, nullptr);
}

} // namespace
