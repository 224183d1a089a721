/*
 * Tests text layout and drawing: glyph placement inside the gutter, blending and matrix transforms
 * when drawn into bitmaps, measuring and auto-size, word wrap, alignment, leading, per-range
 * formats, UTF-8 decoding, pixel-font crispness and font-file errors. Before each test the fixture
 * registers the built-in font and makes it the default. field() then builds an auto-sized 16-pixel
 * field, and render() draws it into a fully transparent bitmap. Expectations compare pixel
 * positions against glyph metrics from defaultSized(), which is the same face the fields draw
 * with. inkOf reduces a drawing to its bounding box so that drawings can be compared without
 * depending on exact glyph shapes.
 */
#include "kit/TextField.hpp"

#include "kit/BitmapData.hpp"
#include "kit/DefaultFont.hpp"
#include "kit/Error.hpp"
#include "kit/Font.hpp"
#include "kit/FontFace.hpp"
#include "kit/Matrix.hpp"
#include "kit/TextFieldAutoSize.hpp"
#include "kit/TextFormatAlign.hpp"
#include "kit/Utf8.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// The bytes of the font built into the program, as a file would hold them.
std::string builtInFont() {
    // Copied into a std::string so tests can write it to a file or cut it into truncated cases.
    const auto bytes = kit::DefaultFont::bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::shared_ptr<kit::FontFace> builtInFace() {
    // Used where a test needs the face object itself rather than a registered font name.
    return kit::FontFace::fromBytes("built-in", kit::DefaultFont::bytes());
}
// The game's own font, from the repository (tests run from its root).
const char* const GAME_FONT = "assets/fonts/arcade.ttf";

// The ink of a bitmap: the box around every pixel that is not fully transparent.
struct Ink {
    // The start values make an untouched box empty (x1 of -1 is below x0 of 2^30); the first inked
    // pixel replaces all four through min and max.
    int x0 = 1 << 30;
    int y0 = 1 << 30;
    int x1 = -1;
    int y1 = -1;
    bool empty() const { return x1 < x0; }
};

// Scans every pixel and widens a half-open box; one inked pixel at (3, 5) gives x0 3, x1 4, y0 5,
// y1 6.
Ink inkOf(const kit::BitmapData& bitmap) {
    Ink ink;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            // The top byte of the ARGB value from getPixel32 is alpha.
            if ((bitmap.getPixel32(x, y) >> 24) != 0) {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x + 1);
                ink.y1 = std::max(ink.y1, y + 1);
            }
        }
    }
    return ink;
}

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before every test so that field() draws with the built-in font without naming it in
        // each format.
        kit::Font::registerFont("Atari Small", kit::DefaultFont::bytes(), kit::DefaultFont::LABEL);
        kit::Font::setDefaultFont("Atari Small");
    }

    // A field of the default font at 16 pixels, where every font pixel is 2 x 2 screen pixels
    // at full coverage, sized to its text.
    static std::unique_ptr<kit::TextField> field(const std::string& text, std::uint32_t color = 0xFF0000) {
        auto tf = std::make_unique<kit::TextField>();
        kit::TextFormat format;
        format.size = 16;
        format.color = color;
        tf->setDefaultTextFormat(format);
        // LEFT auto-size makes width and height follow the text plus the gutter on each side,
        // which later tests check as text size plus 4.
        tf->setAutoSize(kit::TextFieldAutoSize::LEFT);
        tf->setText(text);
        return tf;
    }

    static std::unique_ptr<kit::BitmapData> render(const kit::TextField& tf, int width = 0, int height = 0) {
        // A width or height of 0 means the field's own size; the bitmap starts fully transparent,
        // so any non-zero alpha is ink.
        auto bitmap = std::make_unique<kit::BitmapData>(width > 0 ? width : int(tf.width()),
                                                        height > 0 ? height : int(tf.height()), true, 0);
        bitmap->draw(tf);
        return bitmap;
    }

    static kit::FontFace::Sized& defaultSized(double size = 16) {
        // Looks the face up through the registry by the same name the fixture registered, so
        // metrics match what the fields draw.
        return kit::Font::resolve("Atari Small")->sized(size, false, false);
    }
};

TEST_F(TextFieldTest, AGlyphIsSolidInsideItsBoxAndAbsentOutsideIt) {
    auto tf = field("l");
    auto bitmap = render(*tf, 40, 40);
    kit::FontFace::Sized& sized = defaultSized();
    const kit::FontFace::Glyph& bar = sized.glyph(U'l');
    ASSERT_GT(bar.width, 0);
    ASSERT_GT(bar.height, 4);
    // The glyph box starts at the gutter plus the left bearing; its top is the baseline (gutter
    // plus ascent) less the glyph's top bearing.
    const int left = kit::TextField::GUTTER + bar.left;
    const int top = kit::TextField::GUTTER + sized.ascent - bar.top;
    // The bar's middle column, well inside its box, is the text colour at full strength.
    for (int y = top + 1; y < top + bar.height - 1; ++y) {
        // Full alpha with the field's red: there is no partial coverage inside the bar.
        EXPECT_EQ(bitmap->getPixel32(left + bar.width / 2, y), 0xFFFF0000u) << "row " << y;
    }
    // Well outside the box nothing is drawn.
    EXPECT_EQ(bitmap->getPixel32(left - 3, top + bar.height / 2), 0u);
    EXPECT_EQ(bitmap->getPixel32(left + bar.width + 3, top + bar.height / 2), 0u);
    EXPECT_EQ(bitmap->getPixel32(left, top + bar.height + 3), 0u);
    EXPECT_EQ(bitmap->getPixel32(30, 30), 0u);
    // The ink box must lie within the glyph box, so nothing bleeds past its edges.
    const Ink ink = inkOf(*bitmap);
    EXPECT_GE(ink.x0, left);
    EXPECT_LE(ink.x1, left + bar.width);
    EXPECT_GE(ink.y0, top);
    EXPECT_LE(ink.y1, top + bar.height);
}

TEST_F(TextFieldTest, GlyphsBlendOverWhatIsThereAndTakeTheColourTransform) {
    auto tf = field("l", 0x00FF00);
    // The target starts as opaque blue, and the colour transform halves the glyph's alpha.
    kit::BitmapData bitmap(20, 20, true, 0xFF0000FF);
    kit::ColorTransform half(1, 1, 1, 0.5);
    bitmap.draw(*tf, nullptr, &half);
    kit::FontFace::Sized& sized = defaultSized();
    const kit::FontFace::Glyph& bar = sized.glyph(U'l');
    const int x = kit::TextField::GUTTER + bar.left + bar.width / 2;
    const int y = kit::TextField::GUTTER + sized.ascent - bar.top + bar.height / 2;
    // Half green over opaque blue.
    const std::uint32_t p = bitmap.getPixel32(x, y);
    EXPECT_EQ(p >> 24, 0xFFu);
    // Green comes out near 128 (half of 255) and blue near 127 (the other half); alpha stays full
    // because the destination was opaque.
    EXPECT_NEAR(int((p >> 8) & 0xFF), 128, 1);
    EXPECT_NEAR(int(p & 0xFF), 127, 1);
    // A pixel away from the glyph keeps the background untouched.
    EXPECT_EQ(bitmap.getPixel32(0, 0), 0xFF0000FFu);
}

TEST_F(TextFieldTest, AMovedFieldDrawsTheSameGlyphsFurtherOn) {
    auto tf = field("Hl");
    auto still = render(*tf, 60, 40);
    kit::BitmapData moved(60, 40, true, 0);
    kit::Matrix m;
    m.translate(7, 5);
    moved.draw(*tf, &m);
    // The window stops at 50 by 30 so that x + 7 and y + 5 stay inside the 60 by 40 target; a
    // whole-pixel shift must reproduce each pixel exactly.
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            ASSERT_EQ(moved.getPixel32(x + 7, y + 5), still->getPixel32(x, y)) << x << "," << y;
        }
    }
}

TEST_F(TextFieldTest, AScaledFieldCoversTwiceTheInk) {
    auto tf = field("l");
    auto plain = render(*tf, 40, 40);
    kit::BitmapData scaled(80, 80, true, 0);
    kit::Matrix m;
    m.scale(2, 2);
    scaled.draw(*tf, &m);
    const Ink a = inkOf(*plain);
    const Ink b = inkOf(scaled);
    ASSERT_FALSE(a.empty());
    // Scaling by 2 maps every ink edge to twice its coordinate; for example, a bar inked from x 3
    // to 5 becomes 6 to 10.
    EXPECT_EQ(b.x0, a.x0 * 2);
    EXPECT_EQ(b.y0, a.y0 * 2);
    EXPECT_EQ(b.x1, a.x1 * 2);
    EXPECT_EQ(b.y1, a.y1 * 2);
}

TEST_F(TextFieldTest, AHugeTurnedBoxDrawsOnlyItsInk) {
    auto tf = field("l");
    tf->setAutoSize(kit::TextFieldAutoSize::NONE);
    // The scaled box is far larger than the 40 by 40 target, yet the glyph's ink must still be
    // drawn.
    tf->setWidth(1e9);
    tf->setHeight(1e9);
    kit::BitmapData bitmap(40, 40, true, 0);
    kit::Matrix m;
    m.scale(2, 2);
    bitmap.draw(*tf, &m);
    EXPECT_FALSE(inkOf(bitmap).empty());
}

TEST_F(TextFieldTest, MeasuresAreTheSameEveryTimeAndAutoSizeAddsTheGutters) {
    auto tf = field("Hello  world");
    const double w = tf->textWidth();
    const double h = tf->textHeight();
    kit::FontFace::Sized& sized = defaultSized();
    // One line's height is ascent plus descent; the doubled space in the text shows that runs of
    // spaces are kept in the width.
    EXPECT_EQ(h, sized.ascent + sized.descent);
    // Auto-size adds a 2-pixel gutter on each side.
    EXPECT_EQ(tf->width(), w + 4);
    EXPECT_EQ(tf->height(), h + 4);
    EXPECT_EQ(tf->numLines(), 1);
    // Setting the same text again must give identical measures, so nothing accumulates between
    // layouts.
    for (int i = 0; i < 3; ++i) {
        tf->setText("Hello  world");
        EXPECT_EQ(tf->textWidth(), w);
        EXPECT_EQ(tf->textHeight(), h);
    }
    // The advance of every glyph adds up to the width.
    std::int64_t advance = 0;
    for (char c : std::string("Hello  world")) {
        // Advances are in 64ths of a pixel; the width is their sum rounded up, so a sum of 700
        // gives (700 + 63) / 64 = 11.
        advance += sized.glyph(char32_t(c)).advance;
    }
    EXPECT_EQ(w, double((advance + 63) / 64));
    // Two renders are identical: the glyph cache gives the same masks.
    auto first = render(*tf);
    auto second = render(*tf);
    for (int y = 0; y < first->height(); ++y) {
        for (int x = 0; x < first->width(); ++x) {
            ASSERT_EQ(first->getPixel32(x, y), second->getPixel32(x, y));
        }
    }
}

TEST_F(TextFieldTest, EmptyTextMeasuresNothing) {
    // Empty text has no extent but still counts as one line, and auto-size leaves only the 4
    // gutter pixels.
    auto tf = field("");
    EXPECT_EQ(tf->textWidth(), 0);
    EXPECT_EQ(tf->textHeight(), 0);
    EXPECT_EQ(tf->numLines(), 1);
    EXPECT_EQ(tf->width(), 4);
    EXPECT_EQ(tf->height(), 4);
}

// Holds the text, the box width counted in advances of 'a', and the expected number of lines.
struct WrapCase {
    std::string text;
    int widthInChars;
    int lines;
};

class TextFieldWrapTest : public TextFieldTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(TextFieldWrapTest, WordsWrapWithinTheWidth) {
    const WrapCase& c = GetParam();
    auto tf = field(c.text);
    // Converts the advance of 'a' from 64ths to pixels to serve as the width unit of the cases.
    const double charWidth = defaultSized().glyph(U'a').advance / 64.0;
    tf->setAutoSize(kit::TextFieldAutoSize::NONE);
    tf->setWordWrap(true);
    // Adds 4 for the gutters so the text area is exactly widthInChars wide.
    tf->setWidth(c.widthInChars * charWidth + 4);
    EXPECT_EQ(tf->numLines(), c.lines);
    EXPECT_LE(tf->textWidth(), c.widthInChars * charWidth);
    kit::FontFace::Sized& sized = defaultSized();
    EXPECT_EQ(tf->textHeight(), c.lines * (sized.ascent + sized.descent));
}

// "aaa bbb" fits exactly in 7 and breaks at the space in 6; at 3 each word fills a line.
// "aaaaaaaa" at 3 splits 3 + 3 + 2. CR LF counts as one break, a trailing newline adds an empty
// line, and two spaces at width 2 still give two lines.
INSTANTIATE_TEST_SUITE_P(Cases, TextFieldWrapTest,
                         ::testing::Values(WrapCase{"aaa bbb", 7, 1}, WrapCase{"aaa bbb", 6, 2},
                                           WrapCase{"aaa bbb", 3, 2}, WrapCase{"aaa bbb ccc", 7, 2},
                                           // A word longer than the line breaks where it must.
                                           WrapCase{"aaaaaaaa", 3, 3}, WrapCase{"a\nb", 10, 2},
                                           WrapCase{"a\r\nb", 10, 2}, WrapCase{"a\n", 10, 2},
                                           WrapCase{"aa  bb", 2, 2}));

struct AlignCase {
    const char* align;
    int expectedShift; // in units of the room left on the line: 0 left, 1 half (floored), 2 all
};

class TextFieldAlignTest : public TextFieldTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextFieldAlignTest, LinesSitLeftCentredOrRight) {
    auto tf = field("Hi");
    tf->setAutoSize(kit::TextFieldAutoSize::NONE);
    // Room is 101 less 4 gutters less the text width; centring floors half of it, so a room of 37
    // shifts the text by 18.
    tf->setWidth(101);
    tf->setHeight(30);
    auto left = render(*tf);
    kit::TextFormat format;
    format.align = GetParam().align;
    // Without a range, the format applies to the whole text.
    tf->setTextFormat(format);
    auto aligned = render(*tf);
    const int room = 101 - 4 - int(tf->textWidth());
    const int shift = GetParam().expectedShift == 0 ? 0 : GetParam().expectedShift == 1 ? room / 2 : room;
    EXPECT_EQ(inkOf(*aligned).x0, inkOf(*left).x0 + shift);
    EXPECT_EQ(inkOf(*aligned).y0, inkOf(*left).y0);
}

// Names match by case: "Center" falls back to left, and justify leaves a single, and therefore
// last, line at the left.
INSTANTIATE_TEST_SUITE_P(Cases, TextFieldAlignTest,
                         ::testing::Values(AlignCase{"left", 0}, AlignCase{"center", 1},
                                           AlignCase{"right", 2}, AlignCase{"Center", 0},
                                           AlignCase{"justify", 0}));

struct HugeWidthCase {
    const char* align;
    bool drawnAtTheLeft; // else far to the right, past any bitmap
};

class TextFieldHugeWidthTest : public TextFieldTest, public ::testing::WithParamInterface<HugeWidthCase> {};

// A box wider than any bitmap lays its lines out as the widest box the layout keeps: nothing
// wraps, and the room left on a line moves it far past the bitmap.
TEST_P(TextFieldHugeWidthTest, AHugeBoxWrapsNothingAndOverflowsNothing) {
    // This reference field is 200 wide, where "Hello world" fits on one line.
    auto narrow = field("Hello world");
    narrow->setAutoSize(kit::TextFieldAutoSize::NONE);
    narrow->setWordWrap(true);
    narrow->setWidth(200);
    narrow->setHeight(40);
    auto huge = field("Hello world");
    huge->setAutoSize(kit::TextFieldAutoSize::NONE);
    huge->setWordWrap(true);
    huge->setWidth(1e30);
    huge->setHeight(40);
    kit::TextFormat format;
    format.align = GetParam().align;
    huge->setTextFormat(format);
    // Even a width of 1e30 keeps the text on one line at its natural width.
    EXPECT_EQ(huge->numLines(), 1);
    EXPECT_EQ(huge->textWidth(), narrow->textWidth());
    auto drawn = render(*huge, 200, 40);
    if (GetParam().drawnAtTheLeft) {
        EXPECT_PIXELS_EQ(*drawn, *render(*narrow, 200, 40));
    } else {
        // Centre and right move the line by half or all of a vast room, so nothing lands in the
        // 200 by 40 target.
        EXPECT_TRUE(inkOf(*drawn).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFieldHugeWidthTest,
                         ::testing::Values(HugeWidthCase{"left", true}, HugeWidthCase{"justify", true},
                                           HugeWidthCase{"center", false}, HugeWidthCase{"right", false}));

TEST_F(TextFieldTest, LinesPushedPastAnyBitmapByTheirLeadingAreLeftOut) {
    // Four lines have three gaps, so leading of 1e9 adds 3e9 to the height.
    auto tf = field("l\nl\nl\nl");
    const double plain = tf->textHeight();
    kit::TextFormat format;
    format.leading = 1e9;
    tf->setTextFormat(format);
    EXPECT_EQ(tf->textHeight(), plain + 3e9);
    auto spaced = render(*tf, 20, 40);
    auto one = field("l");
    // Lines two to four fall past the bitmap, so the drawing must equal that of a single "l".
    EXPECT_PIXELS_EQ(*spaced, *render(*one, 20, 40));
}

TEST_F(TextFieldTest, ASizePastTheLargestDrawsAtTheLargest) {
    auto largest = field("l");
    kit::TextFormat format;
    // Size 4096 is the reference; every larger size, up to 1e300, must measure exactly like it.
    format.size = 4096;
    largest->setTextFormat(format);
    for (const double size : {1e18, 1e30, 1e300}) {
        auto tf = field("l");
        format.size = size;
        tf->setTextFormat(format);
        EXPECT_EQ(tf->textHeight(), largest->textHeight()) << size;
        EXPECT_EQ(tf->textWidth(), largest->textWidth()) << size;
    }
}

TEST_F(TextFieldTest, JustifiedLinesFillTheWidthButTheLastLineDoesNot) {
    auto tf = field("ab cd ef gh");
    const double charWidth = defaultSized().glyph(U'a').advance / 64.0;
    tf->setAutoSize(kit::TextFieldAutoSize::NONE);
    tf->setWordWrap(true);
    // Nine character widths: "ab cd ef" needs 8 and fits, while adding " gh" would need 11, so the
    // text takes two lines.
    tf->setWidth(9 * charWidth + 4);
    tf->setHeight(80);
    kit::TextFormat format;
    format.align = kit::TextFormatAlign::JUSTIFY;
    tf->setTextFormat(format);
    ASSERT_EQ(tf->numLines(), 2);
    auto bitmap = render(*tf);
    const int lineHeight = defaultSized().ascent + defaultSized().descent;
    // First line "ab cd ef" stretched to the full width, second "gh" left.
    kit::BitmapData firstLine(bitmap->width(), lineHeight, true, 0);
    // Each line is cut out from below the 2-pixel top gutter, one line height tall, so its ink can
    // be checked on its own.
    firstLine.copyPixels(*bitmap, kit::Rectangle(0, 2, bitmap->width(), lineHeight), kit::Point(0, 0));
    kit::BitmapData secondLine(bitmap->width(), lineHeight, true, 0);
    secondLine.copyPixels(*bitmap, kit::Rectangle(0, 2 + lineHeight, bitmap->width(), lineHeight),
                          kit::Point(0, 0));
    // The justified first line's ink reaches past its natural 8 characters plus gutter; the last
    // line ends within its 2 characters plus gutter.
    EXPECT_GT(inkOf(firstLine).x1, int(8 * charWidth) + 2);
    EXPECT_LE(inkOf(secondLine).x1, int(2 * charWidth) + 2);
}

TEST_F(TextFieldTest, RangesTakeTheirOwnColourSizeAndBoldness) {
    auto tf = field("llll");
    kit::TextFormat blue;
    blue.color = 0x0000FF;
    // The range is begin-inclusive and end-exclusive: only index 1 turns blue, and index 2 stays
    // red.
    tf->setTextFormat(blue, 1, 2);
    kit::TextFormat single;
    single.color = 0x00FF00;
    tf->setTextFormat(single, 3); // the one character at 3
    auto bitmap = render(*tf);
    kit::FontFace::Sized& sized = defaultSized();
    const kit::FontFace::Glyph& bar = sized.glyph(U'l');
    const int y = kit::TextField::GUTTER + sized.ascent - bar.top + bar.height / 2;
    const double step = bar.advance / 64.0;
    // x samples the middle of the first bar; adding whole advances reaches the middle of each
    // later bar.
    const int x = kit::TextField::GUTTER + bar.left + bar.width / 2;
    EXPECT_EQ(bitmap->getPixel32(x, y), 0xFFFF0000u);
    EXPECT_EQ(bitmap->getPixel32(x + int(step), y), 0xFF0000FFu);
    EXPECT_EQ(bitmap->getPixel32(x + int(2 * step), y), 0xFFFF0000u);
    EXPECT_EQ(bitmap->getPixel32(x + int(3 * step), y), 0xFF00FF00u);
    EXPECT_EQ(tf->getTextFormat(1, 2).color, 0x0000FFu);
    // Over [0, 2) the colours differ (red, then blue), so the returned colour has no value.
    EXPECT_FALSE(tf->getTextFormat(0, 2).color.has_value());

    const double plainWidth = tf->textWidth();
    kit::TextFormat bold;
    bold.bold = true;
    // Bold applied to every character widens the text.
    tf->setTextFormat(bold);
    EXPECT_GT(tf->textWidth(), plainWidth);
    kit::TextFormat big;
    big.size = 32;
    // Making only the first character 32 px sets the whole line's height to the 32 px ascent plus
    // descent.
    tf->setTextFormat(big, 0, 1);
    EXPECT_EQ(tf->textHeight(), defaultSized(32).ascent + defaultSized(32).descent);
}

TEST_F(TextFieldTest, LeadingGoesBetweenLines) {
    auto tf = field("a\nb\nc");
    const double plain = tf->textHeight();
    kit::TextFormat format;
    format.leading = 5;
    tf->setTextFormat(format);
    // Leading of 5 at each of the two breaks between three lines adds 10.
    EXPECT_EQ(tf->textHeight(), plain + 10);
    EXPECT_EQ(tf->numLines(), 3);
}

TEST_F(TextFieldTest, SettingTextResetsItsFormatsToTheDefault) {
    auto tf = field("ab");
    kit::TextFormat blue;
    blue.color = 0x0000FF;
    tf->setTextFormat(blue);
    tf->setText("cd");
    // setText drops range formats; the colour returns to the default red set by field().
    EXPECT_EQ(tf->getTextFormat().color, 0xFF0000u);
}

TEST_F(TextFieldTest, AnUnknownFontDrawsWithTheDefaultAndWarnsOnce) {
    auto tf = field("Hello");
    const double width = tf->textWidth();
    kit::TextFormat format;
    format.font = "No Such Font Anywhere";
    ::testing::internal::CaptureStderr();
    tf->setTextFormat(format);
    // The unknown font measures exactly like the default.
    EXPECT_EQ(tf->textWidth(), width);
    tf->setText("Hello");
    tf->setTextFormat(format);
    EXPECT_EQ(tf->textWidth(), width);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("No Such Font Anywhere"), std::string::npos);
    // Equal first and last positions mean the name appears exactly once, although the format was
    // applied twice.
    EXPECT_EQ(warnings.find("No Such Font Anywhere"), warnings.rfind("No Such Font Anywhere"));
}

struct Utf8Case {
    std::string bytes;
    std::u32string chars;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, BadSequencesBecomeOneReplacementPerBadByte) {
    EXPECT_EQ(kit::Utf8::decode(GetParam().bytes), GetParam().chars);
}

// Valid sequences decode to one character each; in every malformed case, including a sequence cut
// off at the end of the input, there is one replacement per byte.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Test,
                         ::testing::Values(Utf8Case{"abc", U"abc"}, Utf8Case{"\xC3\xA9", U"\u00E9"},
                                           Utf8Case{"\xE2\x82\xAC", U"\u20AC"},
                                           Utf8Case{"\xF0\x9F\x98\x80", U"\U0001F600"},
                                           Utf8Case{"a\x80z", U"a\uFFFDz"}, Utf8Case{"\xC3", U"\uFFFD"},
                                           Utf8Case{"\xE2\x82", U"\uFFFD\uFFFD"},
                                           Utf8Case{"\xC0\xAF", U"\uFFFD\uFFFD"},
                                           Utf8Case{"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                                           Utf8Case{"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                                           Utf8Case{"\xFF", U"\uFFFD"}));

TEST_F(TextFieldTest, BadUtf8DrawsAReplacementGlyphAndKeepsTheRest) {
    // The bad byte is last, so that a read past it would leave the string.
    const std::string text = std::string("A") + char(0xE2);
    auto tf = field(text);
    // Length counts decoded characters: 'A' plus one replacement.
    EXPECT_EQ(tf->length(), 2);
    // text() returns the replacement character encoded as UTF-8, not the original bad byte.
    EXPECT_EQ(tf->text(), "A\xEF\xBF\xBD");
    kit::FontFace::Sized& sized = defaultSized();
    const kit::FontFace::Glyph& replacement = sized.glyph(kit::Utf8::REPLACEMENT);
    EXPECT_GT(replacement.width, 0);
    // Both advances are summed in 64ths and then rounded up to whole pixels.
    EXPECT_EQ(tf->textWidth(), double((sized.glyph(U'A').advance + replacement.advance + 63) / 64));
    auto bitmap = render(*tf);
    const Ink ink = inkOf(*bitmap);
    // Ink past the advance of 'A' shows that the replacement glyph is drawn.
    EXPECT_GT(ink.x1, kit::TextField::GUTTER + int(sized.glyph(U'A').advance / 64));
}

// The game's pixel font, 24 font pixels to the em: at 16 it would have two thirds of a screen
// pixel per font pixel, so it is drawn at one, every edge on a whole pixel.
TEST_F(TextFieldTest, APixelFontGlyphAt16IsItsOwnPixelsExactly) {
    // The loaded font's fontName is the name the format uses to select it.
    const auto font = kit::Font::fromFile(GAME_FONT);
    auto tf = std::make_unique<kit::TextField>();
    kit::TextFormat format;
    format.font = font->fontName;
    format.size = 16;
    format.color = 0xFFFFFF;
    tf->setDefaultTextFormat(format);
    tf->setAutoSize(kit::TextFieldAutoSize::LEFT);
    tf->setText("m");
    // The glyph as the font draws it, font pixel by font pixel, its top 7 pixels under the
    // line's top (ascent 15, x-height 8).
    const char* const m[] = {
        "###.##.", "#######", "##.#.##", "##.#.##", "##.#.##", "##.#.##", "##...##", "##...##",
    };
    auto bitmap = render(*tf, 16, 24);
    const int left = kit::TextField::GUTTER;
    const int top = kit::TextField::GUTTER + 7;
    for (int y = 0; y < bitmap->height(); ++y) {
        for (int x = 0; x < bitmap->width(); ++x) {
            const int gx = x - left;
            const int gy = y - top;
            // Pixels marked '#' in the 7 by 8 pattern must be opaque white; every other pixel,
            // inside or outside the pattern, must be fully transparent, so no pixel has partial
            // coverage.
            const bool ink = gx >= 0 && gx < 7 && gy >= 0 && gy < 8 && m[gy][gx] == '#';
            EXPECT_EQ(bitmap->getPixel32(x, y), ink ? 0xFFFFFFFFu : 0u) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_EQ(tf->textWidth(), 8) << "one font pixel per screen pixel: an 8-pixel cell";
}

// Every size the game draws its two pixel fonts at: no glyph has a partly covered pixel.
TEST(PixelFontTest, EveryGlyphAtEverySizeTheGameUsesIsCrisp) {
    // Lists each font with the sizes it is drawn at; "built-in" is a marker that selects the
    // in-memory face.
    const std::pair<const char*, std::vector<double>> uses[] = {
        {GAME_FONT, {15, 16, 20, 25, 26, 30, 35, 40}},
        {"built-in", {12, 13, 48}},
    };
    for (const auto& [path, sizes] : uses) {
        const auto face = std::string(path) == "built-in" ? builtInFace() : kit::FontFace::open(path);
        // A positive grid size marks the face as a pixel font.
        ASSERT_GT(face->gridPixelsPerEm(), 0) << path << " is a pixel font";
        for (double size : sizes) {
            kit::FontFace::Sized& sized = face->sized(size, false, false);
            // Covers printable ASCII from 0x21 to 0x7E, with space excluded.
            for (char32_t c = 0x21; c < 0x7F; ++c) {
                for (std::uint8_t cover : sized.glyph(c).coverage) {
                    // Each coverage byte must be 0 or 255, never in between.
                    ASSERT_TRUE(cover == 0 || cover == 255)
                        << path << " at " << size << ": glyph " << char(c) << " has coverage " << int(cover);
                }
            }
        }
    }
}

TEST(PixelFontTest, TheGridIsFoundInTheOutlinesEvenWhereAPointIsOffByAUnit) {
    // The default font has a point at 376 and one at 424 on its grid of 125 units, whose
    // lines lie 50 units above the baseline.
    EXPECT_EQ(kit::FontFace::open(GAME_FONT)->gridPixelsPerEm(), 24);
    EXPECT_EQ(builtInFace()->gridPixelsPerEm(), 8);
}

// Holds the name used for the file and the test instance, the bytes written to the file, and text
// the error message must contain.
struct BrokenFontCase {
    const char* name;
    std::string bytes;
    const char* problem;
};

class BrokenFontTest : public ::testing::TestWithParam<BrokenFontCase> {};

TEST_P(BrokenFontTest, ABrokenFontFileIsAnErrorNamingIt) {
    const BrokenFontCase& c = GetParam();
    // The process id in the file name keeps parallel runs from writing the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        (std::string("kr-font-") + c.name + "-" + std::to_string(::getpid()) + ".ttf");
    {
        // The inner scope closes the stream so the bytes are written out before the font is read.
        std::ofstream out(path, std::ios::binary);
        out << c.bytes;
    }
    try {
        kit::Font::fromFile(path.string());
        FAIL() << "no error for " << c.name;
    } catch (const kit::Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
    std::filesystem::remove(path);
}

// Covers an empty file, plain text, another format's header, the first 12 bytes of a real font and
// a font cut in half; only the halved file gets the different message. The lambda names each
// instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFontTest,
    ::testing::Values(BrokenFontCase{"empty", "", "empty"},
                      BrokenFontCase{"text", "this is not a font at all, only some words", "not a font"},
                      BrokenFontCase{"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a font"},
                      BrokenFontCase{"header", builtInFont().substr(0, 12), "not a font"},
                      BrokenFontCase{"halved", builtInFont().substr(0, builtInFont().size() / 2),
                                     "Cannot use font file"}),
    [](const ::testing::TestParamInfo<BrokenFontCase>& param) { return std::string(param.param.name); });

TEST(FontTest, AMissingFontFileIsAnErrorNamingIt) {
    try {
        kit::Font::fromFile("/nowhere/at/all.ttf");
        FAIL();
    } catch (const kit::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nowhere/at/all.ttf"), std::string::npos);
    }
}

TEST(FontTest, AFontFileRegistersUnderItsFamilyAndStyleOnce) {
    // The file holds the built-in font's bytes under a fixed temporary name.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kr-font-atari.ttf";
    {
        std::ofstream out(path, std::ios::binary);
        out << builtInFont();
    }
    const auto first = kit::Font::fromFile(path.string());
    const auto again = kit::Font::fromFile(path.string());
    std::filesystem::remove(path);
    // Loading the same file twice yields the same registered name.
    EXPECT_EQ(first->fontName, again->fontName);
    EXPECT_TRUE(kit::Font::isRegistered(first->fontName));
    ASSERT_NE(kit::Font::resolve(first->fontName), nullptr);
    // The resolved face reports the full name stored inside the font, not the file name.
    EXPECT_EQ(kit::Font::resolve(first->fontName)->fullName(), "Atari Small");
}

TEST(FontTest, TheBuiltInFontOpensFromMemoryAndBrokenBytesNameTheirLabel) {
    kit::Font::registerFont("Built In", kit::DefaultFont::bytes(), kit::DefaultFont::LABEL);
    kit::FontFace* face = kit::Font::resolve("Built In");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->fullName(), "Atari Small");
    // A face registered from memory reports the registration label as its path.
    EXPECT_EQ(face->path(), kit::DefaultFont::LABEL);
    EXPECT_GT(face->sized(16, false, false).glyph('A').width, 0);

    const std::string half = builtInFont().substr(0, 12);
    // The registry keeps a view of the bytes: they must outlive it.
    static const std::vector<std::uint8_t> broken(half.begin(), half.end());
    // Registration does not parse the bytes; the error comes at resolve, and its message carries
    // the label given here.
    kit::Font::registerFont("Broken", broken, "broken bytes");
    try {
        kit::Font::resolve("Broken");
        FAIL() << "no error for bytes that are no font";
    } catch (const kit::Error& e) {
        EXPECT_NE(std::string(e.what()).find("broken bytes"), std::string::npos) << e.what();
    }
}

} // namespace
