/*
 * Checks the built-in button picture, an 80 by 60 bitmap with three 20-pixel-high frames stacked
 * from top to bottom. Each frame has transparent corners, a one-pixel black outline, an opaque
 * face in that frame's FACES colour and a bevel just inside the outline. The second test shows
 * that the size, transparency and fill given to the constructor are set aside and the same picture
 * comes out.
 */
#include "kestrel/ui/GraphicButton.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

using kestrel::GraphicButton;

namespace {

TEST(GraphicButtonTest, ThreeOutlinedFramesWithTransparentCornersAndTheirFaces) {
    GraphicButton picture;
    ASSERT_EQ(picture.width(), 80);
    ASSERT_EQ(picture.height(), 60);
    for (int frame = 0; frame < 3; ++frame) {
        // Frame f covers rows 20·f to 20·f + 19, so the pressed frame, f = 2, starts at row 40.
        const int top = frame * 20;
        SCOPED_TRACE(frame);
        // Transparent corners.
        EXPECT_EQ(picture.getPixel32(0, top), 0u);
        EXPECT_EQ(picture.getPixel32(79, top), 0u);
        EXPECT_EQ(picture.getPixel32(0, top + 19), 0u);
        EXPECT_EQ(picture.getPixel32(79, top + 19), 0u);
        // A black outline between them.
        for (int x = 1; x < 79; ++x) {
            // The outline runs from x = 1 to 78 on the frame's top and bottom rows; the corner
            // pixels are left out of it.
            ASSERT_EQ(picture.getPixel32(x, top), 0xFF000000u) << x;
            ASSERT_EQ(picture.getPixel32(x, top + 19), 0xFF000000u) << x;
        }
        for (int y = top + 1; y < top + 19; ++y) {
            ASSERT_EQ(picture.getPixel32(0, y), 0xFF000000u) << y;
            ASSERT_EQ(picture.getPixel32(79, y), 0xFF000000u) << y;
        }
        // The face, opaque, in the frame's colour.
        EXPECT_EQ(picture.getPixel32(40, top + 10), 0xFF000000u | GraphicButton::FACES[frame]);
        // A bevel: the edges inside the outline differ from the face.
        EXPECT_NE(picture.getPixel32(40, top + 1), picture.getPixel32(40, top + 10));
        EXPECT_NE(picture.getPixel32(40, top + 18), picture.getPixel32(40, top + 10));
    }
    // FACES hold RGB without alpha; the pixels carry them with 0xFF000000 added.
    EXPECT_EQ(GraphicButton::FACES[0], 0xC0C0C0u);
    EXPECT_EQ(GraphicButton::FACES[1], 0xD3D3D3u);
    EXPECT_EQ(GraphicButton::FACES[2], 0xA1A1A1u);
    // The pressed frame's bevel is sunk: dark above, light below.
    const std::uint32_t upTop = picture.getPixel32(40, 1) & 0xFF;
    // Row 1 is the top bevel row of the normal frame and row 41 that of the pressed frame; the
    // mask keeps the low byte for comparison with the grey faces 0xC0 and 0xA1.
    const std::uint32_t downTop = picture.getPixel32(40, 41) & 0xFF;
    EXPECT_GT(upTop, 0xC0u);
    EXPECT_LT(downTop, 0xA1u);
}

TEST(GraphicButtonTest, TheBitmapArgumentsGiveThePictureWhole) {
    // Built with no arguments, this is the picture every case below must match.
    const GraphicButton reference;
    struct Case {
        int width, height;
        bool transparent;
        std::uint32_t fill;
    } cases[] = {{0, 0, true, 0xFFFFFFFF},
                 {80, 60, true, 0xFFFFFFFF},
                 {10, 5, false, 0xFF00FF00},
                 {200, 100, true, 0}};
    for (const Case& c : cases) {
        const GraphicButton picture(c.width, c.height, c.transparent, c.fill);
        SCOPED_TRACE(c.width);
        ASSERT_EQ(picture.width(), 80);
        ASSERT_EQ(picture.height(), 60);
        EXPECT_TRUE(picture.transparent());
        // Even for the opaque green-filled case, the corner reads as fully transparent.
        EXPECT_EQ(picture.getPixel32(0, 0), 0u) << "the picture's own transparent corner";
        // Compares all 80·60 = 4800 pixels against the reference.
        EXPECT_TRUE(std::equal(picture.pixels(), picture.pixels() + 80 * 60, reference.pixels()));
    }
}

} // namespace
