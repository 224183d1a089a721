/*
 * Checks a bitmap text sprite: the size of the bitmap it draws into, its border passes, alignment,
 * coloured ranges, the dirty flag that defers redrawing to calcFrame, destroy, the bitmap cache
 * and font loading. Most tests build a text, call calcFrame where a change must be drawn, and read
 * the cached bitmap through pixelsOf, either pixel by pixel or as an ink box from inkOf. The
 * border tests compare against offsets built by ring, rings and diagonals, or against
 * referenceBorder, which draws the text's own field pass by pass into a new bitmap. The last test
 * runs the engine headlessly with the text in a state and checks the camera's frame after each
 * step.
 */
#include "kestrel/text/KrText.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/text/KrTextFormat.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/DefaultFont.hpp"
#include "kit/Font.hpp"
#include "kit/FontFace.hpp"
#include "kit/Matrix.hpp"
#include "kit/TextField.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/PixelAssert.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kestrel::KrG;
using kestrel::KrText;
using kestrel::KrTextFormat;
using kestrel::make;

namespace {

// Opaque colours written as 0xAARRGGBB, the form getPixel32 returns.
constexpr std::uint32_t WHITE = 0xFFFFFFFF;
constexpr std::uint32_t BLUE = 0xFF0000FF;

// A half-open bounding box of drawn pixels: x1 and y1 are one past the last column and row. It
// starts inverted, so a box that no pixel was added to reports empty().
struct Ink {
    int x0 = 1 << 30;
    int y0 = 1 << 30;
    int x1 = -1;
    int y1 = -1;
    bool empty() const { return x1 < x0; }
};

// Scans every pixel and widens the box over each one whose alpha byte is non-zero. With a non-zero
// only, just pixels equal to it count, so only = 0 means any colour.
Ink inkOf(const kit::BitmapData& bitmap, std::uint32_t only = 0) {
    Ink ink;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint32_t p = bitmap.getPixel32(x, y);
            if ((p >> 24) != 0 && (only == 0 || p == only)) {
                ink.x0 = std::min(ink.x0, x);
                ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x + 1);
                ink.y1 = std::max(ink.y1, y + 1);
            }
        }
    }
    return ink;
}

// The default font's glyph metrics at a size, with both flags false, used to predict the layout
// the text should produce.
kit::FontFace::Sized& defaultSized(double size) {
    return kit::Font::resolve(kestrel::KrAssets::FONT_DEFAULT)->sized(size, false, false);
}

class KrTextTest : public kittest::EngineTest {
protected:
    static const kit::BitmapData& pixelsOf(const KrText& text) { return *text.cachedGraphics->bitmap; }
};

TEST_F(KrTextTest, AnEmptyTextWithoutWidthIsOneTransparentPixel) {
    auto text = make<KrText>(0.0, 0.0, 0.0, std::string(""));
    const kit::BitmapData& bitmap = pixelsOf(*text);
    EXPECT_EQ(bitmap.width(), 1);
    EXPECT_EQ(bitmap.height(), 1);
    EXPECT_EQ(bitmap.getPixel32(0, 0), 0u);
    EXPECT_FALSE(text->get_wordWrap());
    EXPECT_TRUE(text->get_autoSize());
    EXPECT_EQ(text->get_text(), "");
    EXPECT_EQ(text->get_font(), "Atari Small");
    EXPECT_EQ(text->get_size(), 8);
    EXPECT_EQ(text->allowCollisions, kestrel::KrObject::NONE);
    EXPECT_FALSE(text->moves);
    EXPECT_EQ(text->shadowOffset->x, 1);
    EXPECT_EQ(text->shadowOffset->y, 1);
    EXPECT_EQ(text->cachedGraphics->key.rfind("text", 0), 0u);
    EXPECT_EQ(make<KrText>()->get_text(), "");
}

// A fieldWidth of 0 makes the text size itself; lines is the line count expected after wrapping.
struct FrameCase {
    double fieldWidth;
    std::string text;
    double size;
    int lines;
};

class KrTextFrameTest : public KrTextTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(KrTextFrameTest, TheBitmapIsTheFieldWidthByTheMeasuredTextPlusFour) {
    const FrameCase& c = GetParam();
    auto text = make<KrText>(5.0, 6.0, c.fieldWidth, c.text, c.size);
    const kit::FontFace::Sized& sized = defaultSized(c.size);
    // One line's height in pixels; the bitmap's height is the lines' total plus 4.
    const int lineHeight = sized.ascent + sized.descent;
    const kit::BitmapData& bitmap = pixelsOf(*text);
    EXPECT_EQ(text->get_textField()->numLines(), c.lines);
    EXPECT_EQ(bitmap.height(), c.lines * lineHeight + 4);
    if (c.fieldWidth > 0) {
        EXPECT_EQ(bitmap.width(), int(c.fieldWidth));
        EXPECT_TRUE(text->get_wordWrap());
        EXPECT_FALSE(text->get_autoSize());
    } else {
        // Predicts the widest line. Advances are summed per line in 64ths of a pixel, restarting
        // after each newline, then rounded up to whole pixels, with 4 added. For example, a line
        // of 130 sixty-fourths gives (130 + 63) / 64 = 3, so a width of 7.
        std::int64_t advance = 0;
        std::int64_t line = 0;
        for (char ch : c.text) {
            line = ch == '\n' ? 0 : line + defaultSized(c.size).glyph(char32_t(ch)).advance;
            advance = std::max(advance, line);
        }
        EXPECT_EQ(bitmap.width(), int((advance + 63) / 64) + 4);
        EXPECT_FALSE(text->get_wordWrap());
    }
    EXPECT_EQ(text->width, bitmap.width());
    EXPECT_EQ(text->height, bitmap.height());
    EXPECT_EQ(text->frameHeight, bitmap.height());
    EXPECT_FALSE(text->dirty);
    EXPECT_FALSE(inkOf(bitmap).empty());
}

// In a 50-pixel field, "aaa bbb ccc" wraps to three lines, and "a\nb" breaks at its newline.
INSTANTIATE_TEST_SUITE_P(Cases, KrTextFrameTest,
                         ::testing::Values(FrameCase{0, "Hello", 16, 1}, FrameCase{0, "Hello", 8, 1},
                                           FrameCase{200, "Hi", 16, 1}, FrameCase{200, "Hi", 8, 1},
                                           FrameCase{50, "aaa bbb ccc", 16, 3}, FrameCase{0, "a\nb", 16, 2}));

TEST_F(KrTextTest, FiltersWidenAndHeightenTheBitmap) {
    auto text = make<KrText>(0.0, 0.0, 100.0, std::string("Hi"), 16.0);
    const int height = pixelsOf(*text).height();
    // The filter's increments of 6 and 8 are added to the bitmap, so the 100-pixel field becomes
    // 106 wide.
    text->addFilter(std::make_shared<kit::BitmapFilter>(), 6, 8);
    EXPECT_TRUE(text->dirty);
    text->calcFrame();
    EXPECT_EQ(pixelsOf(*text).width(), 106);
    EXPECT_EQ(pixelsOf(*text).height(), height + 8);
    text->clearFilters();
    EXPECT_TRUE(text->dirty);
}

// A border pass draws the plain text's ink at each offset in the border colour, and the text
// over it at its own offset; checked pixel by pixel against the plain text's ink.
struct BorderCase {
    const char* name;
    std::int32_t style;
    double size;
    double quality;
    // The offsets of the border copies from the plain text.
    std::vector<std::pair<int, int>> offsets;
    std::pair<double, double> shadowOffset;
    // Where the text itself lands relative to the plain text. A shadow moves it whenever
    // shadowOffset does not undo the passes.
    std::pair<int, int> textAt;
};

// The eight points around a square of half side d, clockwise on screen from its top-left corner,
// in the same order as an outline pass visits them.
std::vector<std::pair<int, int>> ring(int d) {
    return {{-d, -d}, {0, -d}, {d, -d}, {d, 0}, {d, d}, {0, d}, {-d, d}, {-d, 0}};
}

std::vector<std::pair<int, int>> rings(std::initializer_list<int> ds) {
    std::vector<std::pair<int, int>> all;
    for (int d : ds) {
        for (const auto& o : ring(d)) {
            all.push_back(o);
        }
    }
    return all;
}

// Only the four corners of each square, the points a fast outline draws.
std::vector<std::pair<int, int>> diagonals(std::initializer_list<int> ds) {
    std::vector<std::pair<int, int>> all;
    for (int d : ds) {
        for (const auto& o : std::vector<std::pair<int, int>>{{-d, -d}, {d, -d}, {d, d}, {-d, d}}) {
            all.push_back(o);
        }
    }
    return all;
}

class KrTextBorderTest : public KrTextTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(KrTextBorderTest, BorderPassesDrawTheTextAtTheirOffsetsInTheBorderColour) {
    const BorderCase& c = GetParam();
    auto plain = make<KrText>(0.0, 0.0, 60.0, std::string("lH"), 16.0);
    auto bordered = make<KrText>(0.0, 0.0, 60.0, std::string("lH"), 16.0);
    bordered->shadowOffset->set(c.shadowOffset.first, c.shadowOffset.second);
    bordered->setBorderStyle(c.style, 0x0000FF, c.size, c.quality);
    EXPECT_EQ(bordered->dirty, c.style != KrText::BORDER_NONE);
    bordered->calcFrame();
    const kit::BitmapData& p = pixelsOf(*plain);
    const kit::BitmapData& b = pixelsOf(*bordered);
    ASSERT_EQ(p.width(), b.width());
    ASSERT_EQ(p.height(), b.height());
    // The plain text's coverage at a point, read from its alpha byte.
    const auto alphaAt = [&p](int x, int y) { return p.getPixel32(x, y) >> 24; };
    int borderPixels = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            // A pixel fully covered by the text must be pure white, drawn over any border. Partly
            // covered ones are skipped, since only full and empty coverage have an exact expected
            // colour.
            const std::uint32_t textCover = alphaAt(x - c.textAt.first, y - c.textAt.second);
            const std::uint32_t actual = b.getPixel32(x, y);
            if (textCover == 255) {
                ASSERT_EQ(actual, WHITE) << c.name << " text at " << x << "," << y;
                continue;
            }
            if (textCover != 0) {
                continue;
            }
            // Outside the text, a pixel fully covered by any border copy must be pure blue, and
            // one that no copy reaches at all must stay transparent. Partial cover is not checked.
            bool full = false;
            bool any = false;
            for (const auto& [ox, oy] : c.offsets) {
                const std::uint32_t cover = alphaAt(x - ox, y - oy);
                full = full || cover == 255;
                any = any || cover != 0;
            }
            if (full) {
                ASSERT_EQ(actual, BLUE) << c.name << " border at " << x << "," << y;
                ++borderPixels;
            } else if (!any) {
                ASSERT_EQ(actual, 0u) << c.name << " nothing at " << x << "," << y;
            }
        }
    }
    // A case with no offsets, such as none or the unknown style 7, must draw no border pixel at
    // all.
    EXPECT_EQ(borderPixels > 0, !c.offsets.empty()) << c.name;
}

// In outline2half, size 2 at quality 0.5 gives one pass of step 2, so only ring 2 appears, while
// outline3zero's quality 0 still gives one pass, of step 3. In shadow3far, one pass lands at (1,
// 1), and the text is then moved back by the shadow offset times the size, (3, 0), landing at (-2,
// 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, KrTextBorderTest,
    ::testing::Values(
        BorderCase{"none", KrText::BORDER_NONE, 1, 1, {}, {1, 1}, {0, 0}},
        BorderCase{"outline1", KrText::BORDER_OUTLINE, 1, 1, rings({1}), {1, 1}, {0, 0}},
        BorderCase{"outline3", KrText::BORDER_OUTLINE, 3, 1, rings({1, 2, 3}), {1, 1}, {0, 0}},
        BorderCase{"outline2half", KrText::BORDER_OUTLINE, 2, 0.5, rings({2}), {1, 1}, {0, 0}},
        BorderCase{"outline3zero", KrText::BORDER_OUTLINE, 3, 0, rings({3}), {1, 1}, {0, 0}},
        BorderCase{"fast2", KrText::BORDER_OUTLINE_FAST, 2, 1, diagonals({1, 2}), {1, 1}, {0, 0}},
        BorderCase{"shadow2", KrText::BORDER_SHADOW, 2, 1, {{1, 1}, {2, 2}}, {1, 1}, {0, 0}},
        BorderCase{"shadow2still", KrText::BORDER_SHADOW, 2, 1, {{1, 1}, {2, 2}}, {0, 0}, {2, 2}},
        BorderCase{"shadow3far", KrText::BORDER_SHADOW, 1, 1, {{1, 1}}, {3, 0}, {-2, 1}},
        BorderCase{"unknown", 7, 2, 1, {}, {1, 1}, {0, 0}}),
    [](const ::testing::TestParamInfo<BorderCase>& param) { return std::string(param.param.name); });

// The border passes drawn one by one, every pass however far its copies land, into a bitmap of
// the text's size: the reference for the text's own drawing, which leaves out the passes that
// cannot reach its bitmap. An outline may start at a later pass (FirstPass) when the ones before
// are known to draw nothing: each outline pass ends where it started.
std::shared_ptr<kit::BitmapData> referenceBorder(KrText& text, int FirstPass = 0) {
    kit::TextField& field = *text.get_textField();
    const kit::BitmapData& drawn = *text.cachedGraphics->bitmap;
    // A new bitmap the size of the drawn one, which all the passes below draw into.
    auto out = std::make_shared<kit::BitmapData>(drawn.width(), drawn.height(), true, 0);
    kit::Matrix m;
    // The text sits at half the filter increments, cut to whole pixels. A one-line centred text is
    // also moved by floor((sprite width - text width) / 2), the shift AlignCase centerOne expects.
    m.translate(int(text._widthInc * 0.5), int(text._heightInc * 0.5));
    if (text.get_alignment() == "center" && field.numLines() == 1) {
        m.translate(std::floor((text.width - field.textWidth()) * 0.5), 0);
    }
    // Every draw first moves the matrix, so offsets add up and each pass is a walk of relative
    // steps.
    const auto draw = [&](double dx, double dy) {
        m.translate(dx, dy);
        out->draw(field, &m);
    };
    using Steps = std::vector<std::pair<double, double>>;
    // The pass count is size times quality as an integer, at least 1, and each pass lies delta =
    // size / count further out. For size 3 at quality 1 that is 3 passes, at 1, 2 and 3 pixels.
    const int iterations = std::max(1, kestrel::KrNumber::toInt(text.borderSize * text.borderQuality));
    const double delta = text.borderSize / iterations;
    // The formats are applied with this flag set for the border passes, and reapplied with it
    // cleared before the text's own draw at the end.
    text.applyFormats(*text._formatAdjusted, true);
    // d is the distance of pass i, delta * (i + 1); starting at FirstPass skips the earlier
    // distances and leaves the matrix unchanged, since each outline pass ends where it began.
    double d = delta * (FirstPass + 1);
    for (int i = FirstPass; i < iterations; ++i, d += delta) {
        switch (text.borderStyle) {
        case KrText::BORDER_SHADOW:
            // Shadow passes only move onward, so after n passes the copy stands n * delta from the
            // start.
            draw(delta, delta);
            break;
        case KrText::BORDER_OUTLINE:
            // These relative steps visit ring(d)'s eight points in ring's order and end at (-d,
            // 0); the move after them returns to the pass's start.
            for (const auto& [x, y] :
                 Steps{{-d, -d}, {d, 0}, {d, 0}, {0, d}, {0, d}, {-d, 0}, {-d, 0}, {0, -d}}) {
                draw(x, y);
            }
            m.translate(d, 0);
            break;
        case KrText::BORDER_OUTLINE_FAST:
            // These steps reach the four corners of diagonals' square and end at (-d, d), which
            // the move by (d, -d) undoes.
            for (const auto& [x, y] : Steps{{-d, -d}, {2 * d, 0}, {0, 2 * d}, {-2 * d, 0}}) {
                draw(x, y);
            }
            m.translate(d, -d);
            break;
        default:
            break;
        }
    }
    // After all shadow passes the matrix stands borderSize from the start. Moving back by
    // shadowOffset times borderSize puts the text at the start for an offset of (1, 1), and leaves
    // it on the last copy for (0, 0). For shadowPastMoved, (1 - 3/150) times 150 moves it back 147
    // pixels, leaving it 3 pixels along.
    if (text.borderStyle == KrText::BORDER_SHADOW) {
        m.translate(-text.shadowOffset->x * text.borderSize, -text.shadowOffset->y * text.borderSize);
    }
    text.applyFormats(*text._formatAdjusted, false);
    // The text itself, drawn over every border copy.
    draw(0, 0);
    return out;
}

struct ExactBorderCase {
    const char* name;
    std::int32_t style;
    double size;
    double quality;
    const char* alignment;
    std::pair<double, double> shadowOffset;
    // Used as both filter increments; 0 adds no filter.
    std::int32_t filterWidth;
};

class KrTextExactBorderTest : public KrTextTest, public ::testing::WithParamInterface<ExactBorderCase> {};

TEST_P(KrTextExactBorderTest, EveryBorderDrawsWhatAllItsPassesDraw) {
    const ExactBorderCase& c = GetParam();
    auto text = make<KrText>(0.0, 0.0, 60.0, std::string("lH"), 16.0);
    text->set_alignment(c.alignment);
    text->shadowOffset->set(c.shadowOffset.first, c.shadowOffset.second);
    if (c.filterWidth != 0) {
        text->addFilter(std::make_shared<kit::BitmapFilter>(), c.filterWidth, c.filterWidth);
    }
    text->setBorderStyle(c.style, 0x0000FF, c.size, c.quality);
    text->calcFrame();
    // Without this, a text and a reference that both drew no border would match.
    ASSERT_FALSE(inkOf(pixelsOf(*text), BLUE).empty()) << "a border is drawn";
    EXPECT_PIXELS_EQ(pixelsOf(*text), *referenceBorder(*text));
}

// The bitmap is 60 pixels wide and about 20 high: borders of 150 pixels have passes beyond it.
INSTANTIATE_TEST_SUITE_P(
    Cases, KrTextExactBorderTest,
    ::testing::Values(
        ExactBorderCase{"outline1", KrText::BORDER_OUTLINE, 1, 1, "left", {1, 1}, 0},
        ExactBorderCase{"outline2", KrText::BORDER_OUTLINE, 2, 1, "left", {1, 1}, 0},
        ExactBorderCase{"outline3", KrText::BORDER_OUTLINE, 3, 1, "left", {1, 1}, 0},
        ExactBorderCase{"outlineQuarters", KrText::BORDER_OUTLINE, 2.5, 1, "left", {1, 1}, 0},
        ExactBorderCase{"outlineThirds", KrText::BORDER_OUTLINE, 7, 0.5, "center", {1, 1}, 0},
        ExactBorderCase{"outlineFiltered", KrText::BORDER_OUTLINE, 3, 1, "left", {1, 1}, 6},
        ExactBorderCase{"fast1", KrText::BORDER_OUTLINE_FAST, 1, 1, "left", {1, 1}, 0},
        ExactBorderCase{"fast3", KrText::BORDER_OUTLINE_FAST, 3, 1, "center", {1, 1}, 0},
        ExactBorderCase{"fastSevenths", KrText::BORDER_OUTLINE_FAST, 5, 0.7, "left", {1, 1}, 0},
        ExactBorderCase{"shadow1", KrText::BORDER_SHADOW, 1, 1, "left", {1, 1}, 0},
        ExactBorderCase{"shadow3", KrText::BORDER_SHADOW, 3, 1, "center", {1, 1}, 0},
        ExactBorderCase{"shadowStill", KrText::BORDER_SHADOW, 2, 1, "left", {0, 0}, 0},
        ExactBorderCase{"shadowThirds", KrText::BORDER_SHADOW, 5, 0.6, "left", {1, 1}, 4},
        ExactBorderCase{"outlinePast", KrText::BORDER_OUTLINE, 150, 1, "left", {1, 1}, 0},
        ExactBorderCase{"outlinePastCentred", KrText::BORDER_OUTLINE, 150, 1, "center", {1, 1}, 0},
        ExactBorderCase{"outlinePastFractions", KrText::BORDER_OUTLINE, 150, 0.37, "center", {1, 1}, 6},
        ExactBorderCase{"fastPast", KrText::BORDER_OUTLINE_FAST, 150, 1, "left", {1, 1}, 0},
        ExactBorderCase{"fastPastFractions", KrText::BORDER_OUTLINE_FAST, 151, 0.3, "center", {1, 1}, 0},
        ExactBorderCase{"shadowPast", KrText::BORDER_SHADOW, 150, 1, "left", {1, 1}, 0},
        ExactBorderCase{"shadowPastMoved", KrText::BORDER_SHADOW, 150, 1, "left", {1.0 - 3.0 / 150, 1}, 0},
        ExactBorderCase{"shadowPastFractions", KrText::BORDER_SHADOW, 150, 0.7, "center", {1, 1}, 4}),
    [](const ::testing::TestParamInfo<ExactBorderCase>& param) { return std::string(param.param.name); });

// Passes past the bitmap draw nothing, so a border of a billion pixels draws what one of 150 does
// (steps of one pixel, whose sums are exact), and as quickly.
TEST_F(KrTextTest, AHugeBorderDrawsWhatItsPassesOverTheBitmapDraw) {
    // Each style and alignment is drawn with a border of 150 pixels and with far larger ones, all
    // in one-pixel steps, and the bitmaps must match pixel for pixel.
    for (const std::int32_t style :
         {KrText::BORDER_OUTLINE, KrText::BORDER_OUTLINE_FAST, KrText::BORDER_SHADOW}) {
        for (const char* alignment : {"left", "center"}) {
            const auto drawn = [&](double size, double quality) {
                auto text = make<KrText>(0.0, 0.0, 60.0, std::string("lH"), 16.0);
                text->set_alignment(alignment);
                text->setBorderStyle(style, 0x0000FF, size, quality);
                text->calcFrame();
                return text->cachedGraphics->bitmap;
            };
            // A negative size with a negative quality steps the other way, as many times (and
            // moves the text out of its narrowed bitmap).
            for (const double quality : {1.0, -1.0}) {
                // For quality -1 the size is -150, so size * quality gives 150 passes with delta =
                // -150 / 150 = -1.
                const auto near = drawn(150 * quality, quality);
                // With 2147483647, size * quality reaches the largest 32-bit int value.
                for (const double size : {1e9, 2147483647.0}) {
                    EXPECT_PIXELS_EQ(*drawn(size * quality, quality), *near)
                        << style << " " << alignment << " " << size * quality;
                }
            }
        }
    }
    // A field too wide for any bitmap makes an empty one, where no pass can draw.
    auto wide = make<KrText>(0.0, 0.0, 1e30, std::string("lH"), 16.0);
    wide->setBorderStyle(KrText::BORDER_OUTLINE, 0x0000FF, 1e9, 1);
    wide->calcFrame();
    EXPECT_EQ(pixelsOf(*wide).width(), 0);
}

// A text placed far from its bitmap (a sprite width far past the field's, centred) has its
// outline's near passes nowhere near the bitmap: they are skipped as the far ones are, and the
// passes that come back over the bitmap still draw.
TEST_F(KrTextTest, AnOutlineFarFromItsTextDrawsOnlyThePassesThatComeBack) {
    for (const std::int32_t style : {KrText::BORDER_OUTLINE, KrText::BORDER_OUTLINE_FAST}) {
        auto text = make<KrText>(0.0, 0.0, 60.0, std::string("lH"), 16.0);
        text->set_alignment("center");
        // Centring moves the one-line text by floor((4294966000 - text width) / 2), about
        // 2147483000 pixels right of the 60-pixel bitmap.
        text->width = 4294966000.0;
        // This is 2147483647 passes of one pixel each.
        text->setBorderStyle(style, 0x0000FF, 2147483647.0, 1);
        text->calcFrame();
        ASSERT_EQ(pixelsOf(*text).width(), 60);
        // The text sits about 2147483000 pixels right of its bitmap; the outline's copies moved
        // left by about that much come back over it, while the fast outline's diagonal copies
        // pass above and below it.
        const int firstPass = 2147483000 - 1000;
        // The fast outline's copies at (±d, ±d) come back over the bitmap's columns only when they
        // are about 2147483000 rows above or below it, so no blue appears.
        EXPECT_EQ(inkOf(pixelsOf(*text), BLUE).empty(), style == KrText::BORDER_OUTLINE_FAST) << style;
        // The reference starts 1000 passes before the copies come back and draws 2147483647 -
        // 2147482000 = 1647 passes instead of all of them.
        EXPECT_PIXELS_EQ(pixelsOf(*text), *referenceBorder(*text, firstPass)) << style;
    }
}

struct AlignCase {
    const char* name;
    const char* alignment;
    const char* text;
    // Expected shift of the ink against the left-aligned text, from the room on the line.
    int (*shift)(int textWidth);
};

class KrTextAlignTest : public KrTextTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(KrTextAlignTest, AlignmentMovesTheInkByWholePixels) {
    const AlignCase& c = GetParam();
    auto left = make<KrText>(0.0, 0.0, 200.0, std::string(c.text), 16.0);
    auto aligned = make<KrText>(0.0, 0.0, 200.0, std::string(c.text), 16.0);
    aligned->set_alignment(c.alignment);
    // The stored alignment is whatever the string converts to, so "Right" is compared after
    // conversion rather than as written.
    EXPECT_EQ(aligned->get_alignment(), aligned->convertTextAlignmentFromString(std::string(c.alignment)));
    aligned->calcFrame();
    // The laid-out text's width, taken from the left-aligned copy.
    const int textWidth = int(left->get_textField()->textWidth());
    const Ink a = inkOf(pixelsOf(*left));
    const Ink b = inkOf(pixelsOf(*aligned));
    // Only the horizontal start of the ink may move; its top row must stay.
    EXPECT_EQ(b.x0, a.x0 + c.shift(textWidth)) << c.name;
    EXPECT_EQ(b.y0, a.y0) << c.name;
}

// "Right" with a capital leaves the ink where left alignment puts it. Right alignment sets the
// line against the 196 inner pixels, which are 200 less the 2-pixel margin on each side.
INSTANTIATE_TEST_SUITE_P(
    Cases, KrTextAlignTest,
    ::testing::Values(AlignCase{"left", "left", "Hi", [](int) { return 0; }},
                      AlignCase{"other", "Right", "Hi", [](int) { return 0; }},
                      // One centred line: laid out left and moved by floor((200 - width) / 2).
                      AlignCase{"centerOne", "center", "Hi", [](int w) { return (200 - w) / 2; }},
                      AlignCase{"centerOneOdd", "center", "Hil", [](int w) { return (200 - w) / 2; }},
                      // Two lines: the field centres each line within its 196 inner pixels.
                      AlignCase{"centerTwo", "center", "Hi\nHi", [](int w) { return (196 - w) / 2; }},
                      AlignCase{"right", "right", "Hi", [](int w) { return 196 - w; }}),
    [](const ::testing::TestParamInfo<AlignCase>& param) { return std::string(param.param.name); });

TEST_F(KrTextTest, RangesColourTheirCharactersAndTheWalkStopsPastTheText) {
    auto text = make<KrText>(0.0, 0.0, 0.0, std::string("llll"), 16.0);
    // A colour with an alpha byte, no font or size, and border colour 0x00FF00, covering character
    // 1 only (start 1, end 2).
    auto blue = make<KrTextFormat>(0xFF0000FFu, std::nullopt, std::nullopt, 0x00FF00u, 1, 2);
    EXPECT_EQ(*blue->format->color, 0x0000FFu);
    auto past = make<KrTextFormat>(0xFF0000u);
    text->addFormat(blue);
    // Given 5 to 9, which lies past the four characters of "llll".
    text->addFormat(past, 5, 9);
    auto early = make<KrTextFormat>(0xFFFF00u, std::nullopt, std::nullopt, std::nullopt, 0, 6);
    // Starts at 0 and sorts first; its end lies past the text and is cut there. It colours the
    // whole text yellow, then the blue range colours character 1.
    text->addFormat(early);
    // Formats are kept sorted by start: 0, 1, 5.
    ASSERT_EQ(text->formats().size(), 3u);
    EXPECT_EQ(text->formats()[0], early);
    EXPECT_EQ(text->formats()[1], blue);
    EXPECT_EQ(text->formats()[2], past);
    text->calcFrame();
    const kit::FontFace::Sized& sized = defaultSized(16);
    const kit::FontFace::Glyph& l = const_cast<kit::FontFace::Sized&>(sized).glyph(U'l');
    // The sample point is the middle of the first glyph's ink: the 2-pixel margin, plus ascent
    // less the glyph's top, plus half its height, with x found likewise from its left and width.
    // step is one advance in whole pixels, converted from 64ths.
    const int y = 2 + sized.ascent - l.top + l.height / 2;
    const int x = 2 + l.left + l.width / 2;
    const int step = l.advance / 64;
    const kit::BitmapData& bitmap = pixelsOf(*text);
    EXPECT_EQ(bitmap.getPixel32(x, y), 0xFFFFFF00u);
    EXPECT_EQ(bitmap.getPixel32(x + step, y), BLUE);
    EXPECT_EQ(bitmap.getPixel32(x + 2 * step, y), 0xFFFFFF00u);

    // The border pass takes each range's border colour.
    text->setBorderStyle(KrText::BORDER_SHADOW, 0x123456, 1, 1);
    text->calcFrame();
    // At character 1's right edge, one row down, the (1, 1) shadow shows the blue range's border
    // colour; the same spot on character 2 is expected to be opaque black.
    EXPECT_EQ(bitmap.getPixel32(x + step + l.width / 2, y + 1), 0xFF00FF00u);
    EXPECT_EQ(pixelsOf(*text).getPixel32(x + 2 * step + l.width / 2, y + 1), 0xFF000000u);

    // Removing the first range puts the last in its place; starting past the text, it stops the
    // walk before the blue one.
    text->removeFormat(early);
    // Removal moves the last range into the removed one's slot, leaving [past, blue]. The walk
    // meets past first, and since past starts beyond the text the walk stops there, so character 1
    // is drawn white.
    EXPECT_EQ(text->formats()[0], past);
    text->setBorderStyle(KrText::BORDER_NONE);
    text->calcFrame();
    EXPECT_EQ(pixelsOf(*text).getPixel32(x + step, y), WHITE);
    text->clearFormats();
    EXPECT_TRUE(text->formats().empty());
    // Clearing unlinks every range, whose format then reads null.
    EXPECT_EQ(blue->format, nullptr);
}

TEST_F(KrTextTest, SetFormatDropsTheAlphaByteAndAppliesToTheWholeText) {
    auto text = make<KrText>(0.0, 0.0, 100.0, std::string("l"), 8.0);
    // The arguments are no font, size 16, colour 0xFF000000 (whose alpha byte is dropped, leaving
    // black) and centre alignment.
    auto same = text->setFormat(std::nullopt, 16, 0xFF000000u, std::string("center"));
    EXPECT_EQ(same, text);
    EXPECT_EQ(text->get_font(), "Atari Small");
    EXPECT_EQ(text->get_size(), 16);
    EXPECT_EQ(text->get_alignment(), "center");
    EXPECT_EQ(text->color, 0xFFFFFFu) << "the sprite's own colour does not change";
    EXPECT_TRUE(text->dirty);
    text->calcFrame();
    // The glyphs are drawn opaque black, and no white pixel remains.
    EXPECT_EQ(inkOf(pixelsOf(*text), 0xFF000000u).empty(), false);
    EXPECT_TRUE(inkOf(pixelsOf(*text), WHITE).empty());

    text->setFormat(std::nullopt, 16, 0xFFFFFF, std::nullopt, KrText::BORDER_NONE, 0, false);
    EXPECT_EQ(text->get_font(), "Atari Small") << "without a font a system font keeps the name";
    EXPECT_FALSE(text->get_embedded());
    text->set_systemFont("Some System Font");
    EXPECT_EQ(text->get_systemFont(), "Some System Font");
}

TEST_F(KrTextTest, ChangesOnlyMarkTheTextDirty) {
    auto text = make<KrText>(0.0, 0.0, 100.0, std::string("l"), 16.0);
    ASSERT_FALSE(text->dirty);
    text->set_text("l");
    EXPECT_FALSE(text->dirty) << "the same text";
    text->set_borderColor(0x00FF00);
    EXPECT_FALSE(text->dirty) << "a border colour without a border";
    EXPECT_EQ(text->borderColor, 0x00FF00u);
    // With the border style still none, neither value changes what is drawn, so the text stays
    // clean.
    text->set_borderSize(3);
    text->set_borderQuality(0.5);
    EXPECT_FALSE(text->dirty);
    // A quality above 1 is clamped to 1.
    text->set_borderQuality(7);
    EXPECT_EQ(text->borderQuality, 1);
    // The field width of 100 already turned word wrap on, so this changes nothing.
    text->set_wordWrap(true);
    EXPECT_FALSE(text->dirty);
    text->set_bold(false);
    EXPECT_TRUE(text->dirty) << "an unset flag is set";
    text->calcFrame();
    // Alpha is carried by the colour transform, whose other multipliers stay at 1.
    text->set_alpha(0.5);
    EXPECT_TRUE(text->dirty);
    EXPECT_TRUE(text->useColorTransform);
    EXPECT_EQ(text->colorTransform->alphaMultiplier, 0.5);
    EXPECT_EQ(text->colorTransform->redMultiplier, 1);
    text->calcFrame();
    text->set_color(0xFFFFFF);
    EXPECT_FALSE(text->dirty) << "the colour it already has";
    // The alpha byte is dropped, so 0xFF00FF00 is stored as 0x00FF00.
    text->set_color(0xFF00FF00);
    EXPECT_TRUE(text->dirty);
    EXPECT_EQ(text->color, 0x00FF00u);

    // Pixels stay as they are until the next calcFrame.
    const kit::BitmapData& bitmap = pixelsOf(*text);
    text->calcFrame();
    const Ink before = inkOf(bitmap);
    text->set_text("");
    EXPECT_TRUE(text->dirty);
    EXPECT_EQ(inkOf(bitmap).x0, before.x0);
    text->calcFrame();
    EXPECT_FALSE(text->dirty);
    EXPECT_TRUE(inkOf(pixelsOf(*text)).empty());
    EXPECT_EQ(pixelsOf(*text).height(), bitmap.height()) << "an emptied text keeps its height";
}

TEST_F(KrTextTest, ADestroyedTextIgnoresChanges) {
    auto text = make<KrText>(0.0, 0.0, 100.0, std::string("Hi"), 16.0);
    auto range = make<KrTextFormat>(0x0000FFu);
    text->addFormat(range);
    text->destroy();
    EXPECT_EQ(text->get_textField(), nullptr);
    EXPECT_EQ(text->shadowOffset, nullptr);
    EXPECT_EQ(range->format, nullptr);
    // After destroy, every setter must do nothing and must not fail, and so must calcFrame(true),
    // draw and a second destroy.
    text->set_text("more");
    text->set_size(20);
    text->set_font("anything");
    text->set_fieldWidth(50);
    text->set_autoSize(true);
    text->set_color(0x123456);
    text->set_alignment("center");
    text->set_bold(true);
    text->setFormat(std::string("x"), 12);
    text->addFormat(make<KrTextFormat>());
    text->calcFrame(true);
    text->draw();
    text->destroy();
    // The getters then return empty or zero values.
    EXPECT_EQ(text->get_text(), "");
    EXPECT_EQ(text->get_fieldWidth(), 0);
    EXPECT_FALSE(text->get_autoSize());
}

TEST_F(KrTextTest, ABitmapIsReplacedUnderItsKeyAndLeavesTheCacheWithItsText) {
    auto text = make<KrText>(0.0, 0.0, 0.0, std::string("Hi"), 16.0);
    // The key is made once, and each redraw stores its new bitmap under that same key.
    const std::string key = text->cachedGraphics->key;
    text->set_text("Hello there");
    text->calcFrame();
    EXPECT_EQ(text->cachedGraphics->key, key);
    EXPECT_EQ(KrG::bitmap->get(key), text->cachedGraphics);
    // The text is auto-sized, so the bitmap is the text width plus the 4-pixel margin.
    EXPECT_EQ(KrG::bitmap->get(key)->bitmap->width(), int(text->get_textField()->textWidth()) + 4);
    text->destroy();
    EXPECT_EQ(KrG::bitmap->get(key), nullptr);
}

TEST_F(KrTextTest, FontsComeFromFontAssetsAndUnknownOnesFallBack) {
    kittest::TempAssets assets;
    // The built-in font's bytes are registered as a font asset, so the loaded face has the same
    // metrics and the width measured below must not change.
    const auto font = kit::DefaultFont::bytes();
    assets.addFile("assets/fonts/game.ttf",
                   std::string(reinterpret_cast<const char*>(font.data()), font.size()), "FONT");
    auto text = make<KrText>(0.0, 0.0, 0.0, std::string("Hello"), 16.0);
    const double width = text->get_textField()->textWidth();
    text->set_font("assets/fonts/game.ttf");
    EXPECT_TRUE(kit::Font::isRegistered(text->get_font()));
    EXPECT_EQ(text->get_textField()->textWidth(), width);
    EXPECT_TRUE(text->get_embedded());
    ::testing::internal::CaptureStderr();
    // A missing font only warns on stderr, naming its path, and the text keeps its width and still
    // draws.
    text->set_font("assets/fonts/missing.ttf");
    text->calcFrame();
    const std::string warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("assets/fonts/missing.ttf"), std::string::npos);
    EXPECT_EQ(text->get_textField()->textWidth(), width);
    EXPECT_FALSE(inkOf(pixelsOf(*text)).empty());

    // A file that is not a font makes set_font throw kit::Error.
    assets.addFile("assets/fonts/broken.ttf", "not a font", "FONT");
    EXPECT_THROW(text->set_font("assets/fonts/broken.ttf"), kit::Error);
}

TEST_F(KrTextTest, TheGameFontDrawsFromItsAssetPath) {
    if (!std::filesystem::exists("assets/fonts/arcade.ttf")) {
        GTEST_SKIP() << "the game's font is not in this checkout";
    }
    auto text = make<KrText>(0.0, 0.0, 0.0, std::string("Hello"), 16.0);
    text->set_font("assets/fonts/arcade.ttf");
    EXPECT_NE(text->get_font(), "Atari Small");
    EXPECT_TRUE(kit::Font::isRegistered(text->get_font()));
    text->calcFrame();
    EXPECT_GT(text->get_textField()->textWidth(), 0);
    EXPECT_FALSE(inkOf(pixelsOf(*text)).empty());
}

// ---------------------------------------------------------------------------------------------
// The real engine, headless: a text sprite in a state, drawn through the camera.

class TextState : public kestrel::KrState {
    KIT_CLASS(TextState, kestrel::KrState)
};
KIT_DEFINE_CLASS(TextState, "test.TextSceneState")

class KrTextSceneTest : public kittest::HeadlessSceneTest<KrTextTest> {
protected:
    // The engine globals are set before the scene boots: a 120 x 60 game at zoom 1, so the frame's
    // pixels line up with world coordinates.
    void SetUp() override {
        KrTextTest::SetUp();
        KrG::width = 120;
        KrG::height = 60;
        kestrel::KrCamera::defaultZoom = 1;
        bootScene<TextState>(120, 60);
    }
};

TEST_F(KrTextSceneTest, ATextIsRedrawnAtTheNextDrawOnly) {
    auto text = make<KrText>(10.0, 10.0, 0.0, std::string("l"), 16.0);
    text->set_color(0x00FF00);
    game->state()->add(text);
    step();
    const kit::FontFace::Sized& sized = defaultSized(16);
    const kit::FontFace::Glyph& l = const_cast<kit::FontFace::Sized&>(sized).glyph(U'l');
    // The glyph's middle on screen: the sprite at 10, plus the 2-pixel margin and the glyph
    // metrics, as in the range test.
    const int x = 10 + 2 + l.left + l.width / 2;
    const int y = 10 + 2 + sized.ascent - l.top + l.height / 2;
    EXPECT_EQ(pixel(x, y), 0xFF00FF00u);
    // Six pixels right of the glyph is background, which reads opaque black.
    EXPECT_EQ(pixel(x + 6, y), 0xFF000000u);

    // Several changes in one step: the frame after shows all of them.
    text->set_text("ll");
    text->set_color(0xFF0000);
    // Moving to x = 30 puts the first glyph 20 pixels further right, and the second one advance
    // beyond it.
    text->set_x(30);
    EXPECT_TRUE(text->dirty);
    step();
    EXPECT_FALSE(text->dirty);
    EXPECT_EQ(pixel(x, y), 0xFF000000u);
    EXPECT_EQ(pixel(x + 20, y), 0xFFFF0000u);
    EXPECT_EQ(pixel(x + 20 + l.advance / 64, y), 0xFFFF0000u);

    text->set_alpha(0);
    step();
    // With alpha 0 the text is not drawn, so its pending change stays marked dirty, and the frame
    // shows only background where it was.
    EXPECT_TRUE(text->dirty) << "an invisible text is not redrawn";
    EXPECT_EQ(pixel(x + 20, y), 0xFF000000u);
}

} // namespace
