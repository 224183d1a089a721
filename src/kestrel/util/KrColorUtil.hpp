#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

/// Packing and unpacking of ARGB colours, hue-based models, harmonies, interpolation,
/// darkening and brightening, and colour texts.
///
/// A colour is a 32-bit unsigned integer: alpha in bits 24 to 31, then red, green and blue.
/// Channels read back are always 0 .. 255. Where an alpha is given as a number, 1 or less is a
/// fraction of 255 and anything larger is the channel value itself (so 1 is opaque, 2 is 2).
class KrColorUtil {
public:
    /// The channels of a colour; `alpha` is the fraction 0 .. 1, rounded to 4 decimals.
    struct Channels {
        std::int32_t red = 0;
        std::int32_t green = 0;
        std::int32_t blue = 0;
        double alpha = 0;
    };

    /// Hue in whole degrees 0 .. 359; the rest are fractions rounded to 4 decimals.
    struct HSBA {
        std::int32_t hue = 0;
        double brightness = 0;
        double saturation = 0;
        double alpha = 0;
    };

    /// The lightness-based model of `RGBtoHSV`. `hue` holds whole degrees 0 .. 360; `value`
    /// repeats `lightness` (it is not the largest channel).
    struct HSV {
        double hue = 0;
        double saturation = 0;
        double lightness = 0;
        double value = 0;
    };

    /// A harmony of three colours with their hues; `color1` is always the colour given.
    struct Harmony {
        std::uint32_t color1 = 0;
        std::uint32_t color2 = 0;
        std::uint32_t color3 = 0;
        std::int32_t hue1 = 0;
        std::int32_t hue2 = 0;
        std::int32_t hue3 = 0;
    };

    struct Triad {
        std::uint32_t color1 = 0;
        std::uint32_t color2 = 0;
        std::uint32_t color3 = 0;
    };

    KrColorUtil() = delete;

    /// Channels masked to 8 bits; `alpha` as a number.
    static std::uint32_t makeFromARGB(double alpha, std::int32_t red, std::int32_t green, std::int32_t blue);
    /// Opaque: `makeFromARGB` with its alpha omitted.
    static std::uint32_t makeFromARGB(std::int32_t red, std::int32_t green, std::int32_t blue);
    /// From hue (degrees; 360 counts as 0), saturation and brightness 0 .. 1, `alpha` as a
    /// number. Hues outside 0 .. 360 give black with the alpha.
    static std::uint32_t makeFromHSBA(double hue, double saturation, double brightness, double alpha = 1);
    /// The channels record. When `result` is given it is filled too.
    static Channels getARGB(std::uint32_t color, Channels* result = nullptr);
    /// The hue, saturation and brightness record. When `result` is given it is filled too.
    static HSBA getHSBA(std::uint32_t color, HSBA* result = nullptr);
    static std::int32_t getAlpha(std::uint32_t color);
    static double getAlphaFloat(std::uint32_t color);
    static std::int32_t getRed(std::uint32_t color);
    static std::int32_t getGreen(std::uint32_t color);
    static std::int32_t getBlue(std::uint32_t color);
    /// A random colour from the shared generator (three draws).
    static std::uint32_t getRandomColor(std::int32_t min = 0, std::int32_t max = 255,
                                        std::int32_t alpha = 255);
    /// Packs without masking: a channel above 255 spills into the one above it.
    static std::uint32_t getColor32(std::int32_t alpha, std::int32_t red, std::int32_t green,
                                    std::int32_t blue);
    /// As `getColor32` with no alpha.
    static std::uint32_t getColor24(std::int32_t red, std::int32_t green, std::int32_t blue);
    /// The 360 fully saturated hues, 0 to 359 degrees.
    static std::vector<std::uint32_t> getHSVColorWheel(std::int32_t alpha = 255);
    /// Hues move modulo 359 in the harmonies, so these are a degree off a true colour circle.
    static std::uint32_t getComplementHarmony(std::uint32_t color);
    static Harmony getAnalogousHarmony(std::uint32_t color, std::int32_t threshold = 30);
    /// The two hues `threshold` degrees either side of the complement.
    static Harmony getSplitComplementHarmony(std::uint32_t color, std::int32_t threshold = 30);
    static Triad getTriadicHarmony(std::uint32_t color);
    /// Three lines: the hex text, the channels, the hue, saturation and lightness.
    static std::string getColorInfo(std::uint32_t color);
    /// "0x" and eight hex digits, alpha first.
    static std::string ARGBtoHexString(std::uint32_t color);
    /// "#" and six hex digits; no alpha.
    static std::string ARGBtoWebString(std::uint32_t color);
    /// Two upper-case hex digits for 0 .. 255; a digit outside 0 .. 15 is left out.
    static std::string colorToHexString(std::int32_t channel);
    /// From hue (degrees), saturation and value 0 .. 1, with an integer alpha. Hues outside
    /// [0, 360) have no sector and give 0.
    static std::uint32_t HSVtoARGB(double h, double s, double v, std::int32_t alpha = 255);
    static HSV RGBtoHSV(std::uint32_t color);
    static std::uint32_t ARGBtoRGB(std::uint32_t color);
    /// `currentStep` of `steps` from the first colour's channels toward the second's, with the
    /// given alpha.
    static std::uint32_t interpolateColor(std::uint32_t color1, std::uint32_t color2, std::int32_t steps,
                                          std::int32_t currentStep, std::int32_t alpha = 255);
    /// As `interpolateColor` toward given channels; the result has no alpha.
    static std::uint32_t interpolateColorWithRGB(std::uint32_t color, std::int32_t r2, std::int32_t g2,
                                                 std::int32_t b2, std::int32_t steps,
                                                 std::int32_t currentStep);
    /// As `interpolateColor` between two channel triples; the result has no alpha.
    static std::uint32_t interpolateRGB(std::int32_t r1, std::int32_t g1, std::int32_t b1, std::int32_t r2,
                                        std::int32_t g2, std::int32_t b2, std::int32_t steps,
                                        std::int32_t currentStep);
    /// Each colour channel scaled by 1 - factor; alpha kept.
    static std::uint32_t darken(std::uint32_t color, double factor = 0.2);
    /// Each colour channel moved `factor` of the way to 255; alpha kept.
    static std::uint32_t brighten(std::uint32_t color, double factor = 0.2);
};

} // namespace kestrel
