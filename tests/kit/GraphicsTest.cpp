/*
 * Tests Graphics vector drawing rendered through the Compositor onto a black background. It covers
 * filled shapes, even-odd fills, fill alpha, line widths and hairlines, clear, and object and
 * colour transforms. It also checks area coverage on edges off the pixel grid. Canvas pairs a
 * Shape with its Graphics and paints to a square target; probes check single pixels.
 */
#include "kit/Graphics.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/Shape.hpp"

#include <gtest/gtest.h>

using kit::BitmapData;
using kit::Shape;

namespace {

constexpr std::uint32_t BG = 0xFF000000;

struct Canvas {
    Shape shape;
    // Bound through shape.graphics(), so it must be declared after shape, which is initialised
    // first.
    kit::Graphics& g = *shape.graphics();

    std::shared_ptr<BitmapData> paint(int size = 40) {
        auto target = std::make_shared<BitmapData>(size, size, true, BG);
        kit::Compositor::composeFrame(shape, *target);
        return target;
    }
};

struct Probe {
    int x;
    int y;
    std::uint32_t expected;
};

// Streams the coordinates with each failure so the failing probe is identifiable.
void expectPixels(const BitmapData& bmp, std::initializer_list<Probe> probes) {
    for (const auto& p : probes) {
        EXPECT_EQ(bmp.getPixel32(p.x, p.y), p.expected) << "at (" << p.x << ", " << p.y << ")";
    }
}

} // namespace

TEST(GraphicsTest, FilledShapesCoverTheirInsideOnly) {
    struct Case {
        const char* name;
        void (*draw)(kit::Graphics&);
        std::initializer_list<Probe> probes;
    };
    const std::uint32_t F = 0xFF3366CC;
    const Case cases[] = {
        {"rectangle",
         [](kit::Graphics& g) { g.drawRect(10, 10, 20, 10); },
         {{10, 10, F}, {29, 19, F}, {9, 15, BG}, {30, 15, BG}, {15, 20, BG}}},
        {"fractional rectangle",
         [](kit::Graphics& g) { g.drawRect(10.5, 10.5, 20, 10); },
         {{15, 15, F}, {29, 19, F}, {5, 5, BG}, {35, 15, BG}}},
        {"circle",
         [](kit::Graphics& g) { g.drawCircle(20, 20, 10); },
         {{20, 20, F}, {20, 12, F}, {27, 20, F}, {10, 10, BG}, {29, 29, BG}, {20, 32, BG}}},
        {"ellipse",
         [](kit::Graphics& g) { g.drawEllipse(5, 15, 30, 10); },
         {{20, 20, F}, {8, 20, F}, {20, 13, BG}, {7, 16, BG}}},
        {"rounded rectangle",
         [](kit::Graphics& g) { g.drawRoundRect(10, 10, 20, 20, 10); },
         {{20, 20, F}, {11, 20, F}, {10, 10, BG}, {29, 29, BG}}},
        {"polygon from lines",
         [](kit::Graphics& g) {
             g.moveTo(20, 5);
             g.lineTo(35, 35);
             g.lineTo(5, 35);
             g.lineTo(20, 5);
         },
         {{20, 25, F}, {20, 8, F}, {8, 10, BG}, {32, 10, BG}}},
        {"overlapping subpaths cancel (even-odd)",
         [](kit::Graphics& g) {
             // The inner rectangle lies inside the outer; the even-odd rule leaves it unfilled, so
             // (15,15) stays background.
             g.drawRect(0, 0, 30, 30);
             g.drawRect(10, 10, 10, 10);
         },
         {{5, 5, F}, {15, 15, BG}, {25, 25, F}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        // beginFill takes RGB without alpha, and painted pixels come out as opaque 0xFF3366CC.
        canvas.g.beginFill(0x3366CC);
        c.draw(canvas.g);
        canvas.g.endFill();
        expectPixels(*canvas.paint(), c.probes);
    }
}

TEST(GraphicsTest, FillAlphaAndLines) {
    Canvas c;
    c.g.beginFill(0xFFFFFF, 0.5);
    c.g.drawRect(0, 0, 10, 10);
    c.g.endFill();
    c.g.lineStyle(4, 0xFF0000);
    c.g.moveTo(20, 5);
    c.g.lineTo(38, 5);
    c.g.lineStyle(0, 0x00FF00); // hairline
    c.g.moveTo(20, 30.5);
    c.g.lineTo(38, 30.5);
    // Half-alpha white over black gives grey 0x80. The 4-wide red line at y 5 reaches row 4 but
    // not 9. The hairline at y 30.5 covers row 30 alone.
    expectPixels(*c.paint(), {{5, 5, 0xFF808080},
                              {30, 4, 0xFFFF0000},
                              {30, 9, BG},
                              {30, 30, 0xFF00FF00},
                              {30, 28, BG},
                              {30, 32, BG}});
}

TEST(GraphicsTest, ClearForgetsDrawingLineStyleAndFill) {
    Canvas c;
    c.g.lineStyle(3, 0xFF0000);
    c.g.beginFill(0x00FF00);
    c.g.drawRect(0, 0, 40, 40);
    c.g.clear();
    EXPECT_TRUE(c.g.empty());
    c.g.moveTo(0, 20);
    // After clear no line style or fill remain, so neither this line nor the rectangle below
    // draws.
    c.g.lineTo(40, 20); // no line style and no fill any more
    c.g.drawRect(5, 5, 10, 10);
    expectPixels(*c.paint(), {{10, 20, BG}, {10, 10, BG}});
}

TEST(GraphicsTest, ShapesFollowTheObjectTransformAndColourTransform) {
    Canvas c;
    c.g.beginFill(0xFFFFFF);
    c.g.drawRect(0, 0, 5, 5);
    c.g.endFill();
    c.shape.x = 10;
    c.shape.y = 20;
    c.shape.scaleX = 2;
    c.shape.transform.colorTransform = kit::ColorTransform(1, 0, 0, 1);
    // scaleX 2 makes the 5-wide rectangle cover x 10 to 19 at y 20 to 24; x 20 and x 9 stay
    // background.
    expectPixels(*c.paint(), {{10, 20, 0xFFFF0000}, {19, 24, 0xFFFF0000}, {20, 22, BG}, {9, 22, BG}});
}

// A lone rectangle off the pixel grid is filled by area: whole pixels take the colour, edge pixels
// its alpha scaled by the part covered (a quarter at the corners, a half along the edges).
TEST(GraphicsTest, AnOffGridRectangleCoversItsEdgePixelsByArea) {
    Canvas c;
    c.g.beginFill(0xFFFFFF, 1);
    c.g.drawRect(2.5, 2.5, 3, 2);
    c.g.endFill();
    auto bmp = c.paint(10);
    const std::uint32_t W = 0xFFFFFFFF;
    const std::uint32_t HALF = 0xFF808080;
    const std::uint32_t QUARTER = 0xFF404040;
    // The rectangle spans 2.5 to 5.5 by 2.5 to 4.5. Pixel (2,2) is covered a quarter, giving 0x40;
    // (3,2) is covered half, giving 0x80. Row 4 is only half covered from above, so it repeats row
    // 2's pattern.
    expectPixels(*bmp, {{2, 2, QUARTER},
                        {3, 2, HALF},
                        {4, 2, HALF},
                        {5, 2, QUARTER},
                        {2, 3, HALF},
                        {3, 3, W},
                        {4, 3, W},
                        {5, 3, HALF},
                        {2, 4, QUARTER},
                        {3, 4, HALF},
                        {5, 4, QUARTER},
                        {1, 3, BG},
                        {6, 3, BG},
                        {3, 5, BG}});
}
