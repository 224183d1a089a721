/*
 * Tests for the colour helpers on 32-bit ARGB values and for the named colours. They cover reading
 * channels, building colours from channels, HSV and HSB conversions in both directions, harmonies
 * formed by shifting hues, hex and web text, interpolation, darkening and brightening, a 360-entry
 * colour wheel, and random colours drawn from the shared KrRandom. Many expectations fix that
 * channels are truncated rather than rounded, and they fix what happens to hues, alphas and
 * channels outside their usual ranges.
 */
#include "kestrel/util/KrColorUtil.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kestrel/util/KrColor.hpp"
#include "kestrel/util/KrRandom.hpp"

using kestrel::KrColor;
using kestrel::KrColorUtil;
using kestrel::KrRandom;

namespace {

TEST(KrColorUtilTest, NamedColours) {
    EXPECT_EQ(KrColor::RED, 0xFFFF0000u);
    EXPECT_EQ(KrColor::GREEN, 0xFF008000u);
    EXPECT_EQ(KrColor::LIME, 0xFFBFFF00u);
    EXPECT_EQ(KrColor::TRANSPARENT, 0u);
    EXPECT_EQ(KrColor::MEDIUM_BLUE, 0xFF0000CDu);
    EXPECT_EQ(KrColor::AZURE, 0xFF007FFFu);
    EXPECT_EQ(KrColor::HOT_PINK, 0xFFFC0FC0u);
    EXPECT_EQ(KrColor::CRIMSON, 0xFFDC143Cu);
}

TEST(KrColorUtilTest, ChannelsReadUnsigned) {
    const std::uint32_t color = 0x80FF0000u;
    // The alpha byte here is 0x80, which reads as 128 and as 128 / 255 in float.
    EXPECT_EQ(KrColorUtil::getAlpha(color), 128);
    EXPECT_EQ(KrColorUtil::getAlphaFloat(color), 128 / 255.0);
    EXPECT_EQ(KrColorUtil::getRed(color), 255);
    EXPECT_EQ(KrColorUtil::getGreen(0x0012AB34u), 0xAB);
    EXPECT_EQ(KrColorUtil::getBlue(0xFFFFFFFEu), 0xFE);
    EXPECT_EQ(KrColorUtil::ARGBtoRGB(0x80FF7F00u), 0xFF7F00u);

    KrColorUtil::Channels given;
    // When a struct is passed, it is filled in with the same values that are returned.
    KrColorUtil::Channels channels = KrColorUtil::getARGB(0x80102030u, &given);
    EXPECT_EQ(channels.red, 0x10);
    EXPECT_EQ(channels.green, 0x20);
    EXPECT_EQ(channels.blue, 0x30);
    EXPECT_EQ(channels.alpha, 0.502); // 128 / 255 to 4 decimals
    EXPECT_EQ(given.alpha, channels.alpha);
    EXPECT_EQ(KrColorUtil::getARGB(0xFF000000u).alpha, 1.0);
}

TEST(KrColorUtilTest, MakeFromARGBAlphaRule) {
    struct Case {
        double alpha;
        std::uint32_t expected;
    };
    // An alpha up to 1 is scaled by 255 and truncated (0.5 gives 0x7F), while one above 1 is taken
    // as a byte (2 gives 0x02).
    for (const Case& c :
         std::vector<Case>{{1, 0xFFFF0000}, {0.5, 0x7FFF0000}, {2, 0x02FF0000}, {0, 0x00FF0000}}) {
        EXPECT_EQ(KrColorUtil::makeFromARGB(c.alpha, 255, 0, 0), c.expected) << c.alpha;
    }
    EXPECT_EQ(KrColorUtil::makeFromARGB(255, 0, 0), 0xFFFF0000u); // alpha omitted
    // makeFromARGB masks each channel; getColor32 lets it spill into the next.
    EXPECT_EQ(KrColorUtil::makeFromARGB(1, 300, 0, 0), 0xFF2C0000u);
    EXPECT_EQ(KrColorUtil::getColor32(255, 300, 0, 0), 0xFF2C0000u);
    EXPECT_EQ(KrColorUtil::getColor32(255, 0, 300, 0), 0xFF012C00u);
    EXPECT_EQ(KrColorUtil::getColor24(1, 2, 3), 0x010203u);
    EXPECT_EQ(KrColorUtil::getColor32(128, 1, 2, 3), 0x80010203u);
}

TEST(KrColorUtilTest, HSVtoARGBSectors) {
    struct Case {
        double hue;
        std::uint32_t expected;
    };
    // Each 60 degrees is a sector. At 359, blue is 255 x 1/60 truncated to 4. Any hue at 360 or
    // above, or below 0, gives 0.
    const std::vector<Case> cases = {
        {0, 0xFFFF0000},
        {60, 0xFFFFFF00},
        {120, 0xFF00FF00},
        {180, 0xFF00FFFF},
        {240, 0xFF0000FF},
        {300, 0xFFFF00FF},
        {359, 0xFFFF0004},
        {360, 0},
        {-60, 0},
        {720, 0},
        // Just below 0 lies in no sector either: transparent black, never a smeared colour.
        {-30, 0},
        {-0.5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrColorUtil::HSVtoARGB(c.hue, 1, 1), c.expected) << c.hue;
    }
    // Saturation 0 and value 0.5 give 127.5 per channel, truncated to 0x7F.
    EXPECT_EQ(KrColorUtil::HSVtoARGB(0, 0, 0.5), 0xFF7F7F7Fu); // truncated, not rounded
    EXPECT_EQ(KrColorUtil::HSVtoARGB(120, 1, 1, 0x40), 0x4000FF00u);
    // A saturation beyond 1 makes no channel negative.
    EXPECT_EQ(KrColorUtil::getAlpha(KrColorUtil::HSVtoARGB(30, 2, 1)), 255);
}

TEST(KrColorUtilTest, MakeFromHSBA) {
    // Unlike HSVtoARGB, hue 360 still gives red here; out-of-range hues give black, and an alpha
    // above 1 is kept as a byte.
    EXPECT_EQ(KrColorUtil::makeFromHSBA(360, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(KrColorUtil::makeFromHSBA(120, 1, 1, 0.5), 0x7F00FF00u);
    EXPECT_EQ(KrColorUtil::makeFromHSBA(400, 1, 1, 2), 0x02000000u); // black, alpha kept
    EXPECT_EQ(KrColorUtil::makeFromHSBA(-30, 1, 1), 0xFF000000u);
    EXPECT_EQ(KrColorUtil::makeFromHSBA(10, 0, 0.5), 0xFF7F7F7Fu);
}

TEST(KrColorUtilTest, GetHSBA) {
    KrColorUtil::HSBA green = KrColorUtil::getHSBA(0xFF00FF00u);
    EXPECT_EQ(green.hue, 120);
    EXPECT_EQ(green.brightness, 1);
    EXPECT_EQ(green.saturation, 1);
    EXPECT_EQ(green.alpha, 1);

    struct Case {
        std::uint32_t color;
        std::int32_t hue;
    };
    // 0xFFFF0080 gives 360 - 60 x 128/255, about 329.9, which is truncated to 329; a grey has no
    // hue and reads 0.
    for (const Case& c :
         std::vector<Case>{{0xFFFF0000, 0}, {0xFF0000FF, 240}, {0xFFFF0080, 329}, {0xFF808080, 0}}) {
        EXPECT_EQ(KrColorUtil::getHSBA(c.color).hue, c.hue) << std::hex << c.color;
    }
    KrColorUtil::HSBA black = KrColorUtil::getHSBA(0);
    EXPECT_EQ(black.saturation, 0);
    EXPECT_EQ(black.brightness, 0);
    // Here max is 128 and min is 32, and (128 - 32) / 128 = 0.75.
    EXPECT_EQ(KrColorUtil::getHSBA(0xFF804020u).saturation, 0.75);
}

TEST(KrColorUtilTest, RGBtoHSV) {
    KrColorUtil::HSV blue = KrColorUtil::RGBtoHSV(0xFF0000FFu);
    EXPECT_EQ(blue.hue, 240);
    EXPECT_EQ(blue.saturation, 1);
    // For pure blue, lightness is (max + min) / 2 = 0.5, and value reads the same.
    EXPECT_EQ(blue.lightness, 0.5);
    EXPECT_EQ(blue.value, 0.5);

    KrColorUtil::HSV grey = KrColorUtil::RGBtoHSV(0xFF808080u);
    EXPECT_EQ(grey.hue, 0);
    EXPECT_EQ(grey.saturation, 0);
    EXPECT_EQ(grey.lightness, 128 / 255.0);

    EXPECT_EQ(KrColorUtil::RGBtoHSV(0xFFFF0000u).hue, 0);
    EXPECT_EQ(KrColorUtil::RGBtoHSV(0xFF00FF00u).hue, 120);
    // Light colours use the other saturation formula.
    EXPECT_DOUBLE_EQ(KrColorUtil::RGBtoHSV(0xFFFF8080u).saturation, 1.0);
}

TEST(KrColorUtilTest, Harmonies) {
    EXPECT_EQ(KrColorUtil::getComplementHarmony(0xFFFF0000u), 0xFF00FFFFu);
    // The complement of hue 179 is hue 0, because hues move modulo 359.
    EXPECT_EQ(KrColorUtil::getComplementHarmony(KrColorUtil::HSVtoARGB(179, 1, 1)), 0xFFFF0000u);

    KrColorUtil::Triad triad = KrColorUtil::getTriadicHarmony(0xFFFF0000u);
    EXPECT_EQ(triad.color1, 0xFFFF0000u);
    EXPECT_EQ(triad.color2, 0xFF00FF00u);
    EXPECT_EQ(triad.color3, 0xFF0000FFu);

    KrColorUtil::Harmony analogous = KrColorUtil::getAnalogousHarmony(0xFF00FF00u);
    EXPECT_EQ(analogous.hue1, 120);
    // The analogous hues sit 30 either side of the colour's hue.
    EXPECT_EQ(analogous.hue2, 90);
    EXPECT_EQ(analogous.hue3, 150);
    EXPECT_EQ(analogous.color1, 0xFF00FF00u);
    EXPECT_EQ(analogous.color2, KrColorUtil::HSVtoARGB(90, 1, 1));
    EXPECT_EQ(analogous.color3, KrColorUtil::HSVtoARGB(150, 1, 1));
}

TEST(KrColorUtilTest, SplitComplementSitsEitherSideOfTheOpposite) {
    struct Case {
        std::uint32_t color;
        std::int32_t threshold, hue, hue2, hue3;
    };
    // The opposite is hue + 180 modulo 359, and the two hues sit threshold either side of it: (240
    // + 180) % 359 = 61, giving 16 and 106.
    const std::vector<Case> cases = {
        {0xFFFFFF00, 30, 60, 210, 270}, // hue 60: opposite 240
        {0xFFFF0000, 30, 0, 150, 210},  // hue 0: opposite 180
        {0xFF0000FF, 45, 240, 16, 106}, // hue 240: opposite 61, wrapping through 359
    };
    for (const auto& c : cases) {
        KrColorUtil::Harmony harmony = KrColorUtil::getSplitComplementHarmony(c.color, c.threshold);
        EXPECT_EQ(harmony.hue1, c.hue) << std::hex << c.color;
        EXPECT_EQ(harmony.hue2, c.hue2) << std::hex << c.color;
        EXPECT_EQ(harmony.hue3, c.hue3) << std::hex << c.color;
        EXPECT_EQ(harmony.color1, c.color);
    }
    // The two colours keep the colour's saturation and lightness-based value.
    KrColorUtil::Harmony yellow = KrColorUtil::getSplitComplementHarmony(0xFFFFFF00u);
    // The harmony colours take value 0.5, yellow's lightness, rather than its value of 1.
    EXPECT_EQ(yellow.color2, KrColorUtil::HSVtoARGB(210, 1, 0.5));
    EXPECT_EQ(yellow.color3, KrColorUtil::HSVtoARGB(270, 1, 0.5));
}

TEST(KrColorUtilTest, Texts) {
    struct Case {
        std::int32_t value;
        std::string expected;
    };
    // Values 0 to 255 give two upper-case hex digits; anything else gives "0".
    const std::vector<Case> cases = {{10, "0A"}, {255, "FF"}, {0, "00"}, {16, "10"}, {256, "0"}, {-1, "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(KrColorUtil::colorToHexString(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(KrColorUtil::ARGBtoHexString(0x80FF7F00u), "0x80FF7F00");
    EXPECT_EQ(KrColorUtil::ARGBtoHexString(0), "0x00000000");
    EXPECT_EQ(KrColorUtil::ARGBtoWebString(0x80FF7F00u), "#FF7F00");
    EXPECT_EQ(KrColorUtil::getColorInfo(0xFF0000FFu),
              "0xFF0000FF\nAlpha: 1 Red: 0 Green: 0 Blue: 255\nHue: 240 Saturation: 1 Lightnes: 0.5");
    EXPECT_EQ(KrColorUtil::getColorInfo(0x80804020u),
              "0x80804020\nAlpha: 0.502 Red: 128 Green: 64 Blue: 32\nHue: 20 Saturation: 0.6 Lightnes: "
              "0.3137254902");
}

TEST(KrColorUtilTest, Interpolation) {
    // At step 1 of 2 each channel is halfway: 127.5 truncated to 0x7F, in either direction.
    EXPECT_EQ(KrColorUtil::interpolateColor(0xFF000000u, 0xFFFFFFFFu, 2, 1), 0xFF7F7F7Fu);
    EXPECT_EQ(KrColorUtil::interpolateColor(0xFFFFFFFFu, 0xFF000000u, 2, 1), 0xFF7F7F7Fu);
    // A given alpha replaces the start colour's alpha in the result.
    EXPECT_EQ(KrColorUtil::interpolateColor(0xFF000000u, 0xFFFFFFFFu, 4, 4, 0x10), 0x10FFFFFFu);
    EXPECT_EQ(KrColorUtil::interpolateRGB(0, 0, 0, 255, 255, 255, 2, 1), 0x7F7F7Fu);
    // Halfway from 0x102030 toward (0x30, 0x20, 0x10) is 0x20 in every channel, and the result
    // carries no alpha byte.
    EXPECT_EQ(KrColorUtil::interpolateColorWithRGB(0xFF102030u, 0x30, 0x20, 0x10, 2, 1), 0x202020u);
    // No steps: the channels have no defined value and read 0 rather than aborting.
    EXPECT_EQ(KrColorUtil::interpolateRGB(10, 10, 10, 20, 20, 20, 0, 1), 0u);
}

TEST(KrColorUtilTest, DarkenAndBrighten) {
    // The default factor 0.2 gives 128 x 0.8 = 102.4, or 0x66, and 128 x 1.2 = 153.6, or 0x99.
    EXPECT_EQ(KrColorUtil::darken(0xFF808080u), 0xFF666666u);
    EXPECT_EQ(KrColorUtil::brighten(0xFF808080u), 0xFF999999u);
    EXPECT_EQ(KrColorUtil::darken(0x40FF0000u, 0.5), 0x407F0000u); // alpha kept
    EXPECT_EQ(KrColorUtil::brighten(0x01000000u, 1), 0x01FFFFFFu);
    EXPECT_EQ(KrColorUtil::darken(0xFF808080u, -1), 0xFF000000u); // 256 masks to 0
}

TEST(KrColorUtilTest, ColorWheel) {
    std::vector<std::uint32_t> wheel = KrColorUtil::getHSVColorWheel();
    // The wheel has one entry per whole degree, 0 to 359, each at full saturation and value.
    ASSERT_EQ(wheel.size(), 360u);
    EXPECT_EQ(wheel[0], 0xFFFF0000u);
    EXPECT_EQ(wheel[120], 0xFF00FF00u);
    EXPECT_EQ(wheel[359], 0xFFFF0004u);
    EXPECT_EQ(KrColorUtil::getHSVColorWheel(0x20)[240], 0x200000FFu);
}

TEST(KrColorUtilTest, RandomColorDrawsFromTheSharedGenerator) {
    // Both draws start from seed 1234, so getRandomColor must make the same KrRandom::color call,
    // with alpha fixed at 255.
    KrRandom::set_globalSeed(1234);
    std::uint32_t expected = KrRandom::color(10, 20, 255, false);
    KrRandom::set_globalSeed(1234);
    EXPECT_EQ(KrColorUtil::getRandomColor(10, 20), expected);
    EXPECT_EQ(KrColorUtil::getAlpha(expected), 255);
    // Reseeding restores the generator for the tests after this one.
    KrRandom::staticInit();
}

} // namespace
