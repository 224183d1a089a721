/*
 * Checks that the logo bitmap is a 100 x 100 square with five opaque coloured shapes on a
 * transparent ground, by sampling fixed points, and that the class registry can build it by its
 * registered name as a BitmapData.
 */
#include "kestrel/system/GraphicLogo.hpp"

#include "kestrel/KrStatics.hpp"
#include "kit/Class.hpp"

#include <gtest/gtest.h>

using namespace kestrel;

TEST(GraphicLogoTest, FivePolygonsOnATransparentSquare) {
    KrStatics::reset();
    GraphicLogo logo;
    ASSERT_EQ(logo.width(), 100);
    ASSERT_EQ(logo.height(), 100);
    // Each probe pairs a point with its expected ARGB value; the all-zero ones lie at corners or
    // between shapes.
    struct Probe {
        int x, y;
        std::uint32_t color;
    } probes[] = {
        {50, 40, 0xFF3FA34D}, {18, 40, 0xFFE9B949}, {81, 40, 0xFFD64550},
        {50, 80, 0xFF2F4B9C}, {50, 65, 0xFF5BC0EB}, {0, 0, 0x00000000},
        {99, 99, 0x00000000}, {50, 95, 0x00000000}, {5, 80, 0x00000000},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(logo.getPixel32(p.x, p.y), p.color) << p.x << "," << p.y;
    }
}

TEST(GraphicLogoTest, TheClassMakesLogosByName) {
    KrStatics::reset();
    const kit::Class* type = kit::ClassRegistry::find("kestrel.system.GraphicLogo");
    ASSERT_NE(type, nullptr);
    // create hands back a base pointer; the cast gives null unless the object made is a
    // BitmapData, which the next assertion catches.
    auto bitmap = std::dynamic_pointer_cast<kit::BitmapData>(type->create());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getPixel32(50, 80), 0xFF2F4B9Cu);
}
