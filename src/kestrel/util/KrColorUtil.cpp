/*
 * Packs, unpacks and converts 32-bit ARGB colours. The channel getters mask single bytes out and
 * the makers pack them back; conversions run between RGB and hue-based models, and the harmony and
 * interpolation helpers are built on those conversions. Every packed result goes through `pack`,
 * which shifts without masking. Callers of `getColor32`, `getColor24` and the interpolators must
 * therefore keep channels in 0 .. 255 themselves, while `makeFromARGB` masks and the hue paths
 * clamp negatives to 0. `getHSBA` uses the largest channel as brightness, whereas `RGBtoHSV`
 * computes lightness and reports it as the value too.
 */
#include "kestrel/util/KrColorUtil.hpp"

#include <algorithm>
#include <cmath>

#include "kestrel/util/KrMath.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrRandom.hpp"

namespace kestrel {

namespace {

/// Packs without masking: a channel above 255 spills into the one above it.
std::uint32_t pack(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) {
    // Example: pack(0, 256, 0, 0) gives 0x01000000, which reads as alpha 1 and red 0. A negative
    // channel cast to unsigned sets every high bit.
    return static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
           static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue);
}

/// The alpha-as-a-number rule: 1 or less is a fraction of 255, more is the channel itself.
std::int32_t alphaFromNumber(double alpha) {
    // Example: 1 gives 255 and 2 gives channel 2. Because 1 means fully opaque, a raw alpha
    // channel of 1 cannot be expressed this way.
    return KrNumber::toInt(alpha <= 1 ? alpha * 255 : alpha);
}

struct Rgb {
    std::int32_t red = 0;
    std::int32_t green = 0;
    std::int32_t blue = 0;
};

/// Hue, saturation and value (or brightness) to channels. False when the hue lies in no
/// sector. The sector is found by rounding down: truncating would put hues just below 0 into
/// the first sector with a negative fraction and so a negative channel, whose high bits would
/// spread over the whole packed colour.
bool hueToRgb(double hue, double saturation, double value, Rgb& out) {
    double red = value;
    double green = value;
    double blue = value;
    if (saturation != 0) {
        // Example: hue 90 with saturation 1 and value 1 gives h 1.5, sector 1 and f 0.5. Then p =
        // 0 and q = 0.5, so the result is red 0.5, green 1, blue 0.
        double h = hue / 60;
        double sector = std::floor(h);
        // Hues below 0 or at or above 360 fail this test. The negated form also rejects NaN, whose
        // comparisons are all false.
        if (!(sector >= 0 && sector <= 5)) {
            return false;
        }
        double f = h - sector;
        double p = value * (1 - saturation);
        double q = value * (1 - f * saturation);
        double t = value * (1 - saturation * (1 - f));
        // The range check above leaves only sector 5 for the default case.
        switch (static_cast<int>(sector)) {
        case 0:
            red = value, green = t, blue = p;
            break;
        case 1:
            red = q, green = value, blue = p;
            break;
        case 2:
            red = p, green = value, blue = t;
            break;
        case 3:
            red = p, green = q, blue = value;
            break;
        case 4:
            red = t, green = p, blue = value;
            break;
        default:
            red = value, green = p, blue = q;
            break;
        }
    }
    // A saturation or value outside 0 .. 1 can still make a channel negative; its high bits
    // would spread over the whole packed colour, so it reads as 0.
    out.red = std::max(0, KrNumber::toInt(red * 255));
    out.green = std::max(0, KrNumber::toInt(green * 255));
    out.blue = std::max(0, KrNumber::toInt(blue * 255));
    return true;
}

/// first + (second - first) * step / steps, the product formed before the division.
std::int32_t interpolateChannel(std::int32_t first, std::int32_t second, std::int32_t steps,
                                std::int32_t currentStep) {
    // The difference and the product are taken in 64 bits. Example: first 0, second 255, steps 4
    // and step 1 give toInt(63.75).
    auto product = (static_cast<std::int64_t>(second) - first) * currentStep;
    return KrNumber::toInt(first + static_cast<double>(product) / steps);
}

} // namespace

std::uint32_t KrColorUtil::makeFromARGB(double alpha, std::int32_t red, std::int32_t green,
                                        std::int32_t blue) {
    // Only the colour channels are masked; alpha goes through the number rule. Example: red 300
    // becomes 300 & 0xFF = 44.
    return pack(alphaFromNumber(alpha), red & 0xFF, green & 0xFF, blue & 0xFF);
}

std::uint32_t KrColorUtil::makeFromARGB(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return makeFromARGB(1.0, red, green, blue);
}

std::uint32_t KrColorUtil::makeFromHSBA(double hue, double saturation, double brightness, double alpha) {
    std::int32_t alphaChannel = alphaFromNumber(alpha);
    Rgb rgb;
    // Mapping 360 to 0 lets a full turn through here, whereas `HSVtoARGB` given 360 answers 0. Any
    // other out-of-range hue keeps the alpha but gives black.
    if (!hueToRgb(hue == 360 ? 0 : hue, saturation, brightness, rgb)) {
        return pack(alphaChannel, 0, 0, 0);
    }
    return pack(alphaChannel, rgb.red, rgb.green, rgb.blue);
}

KrColorUtil::Channels KrColorUtil::getARGB(std::uint32_t color, Channels* result) {
    Channels channels;
    channels.red = getRed(color);
    channels.green = getGreen(color);
    channels.blue = getBlue(color);
    // Alpha is reported as a fraction rounded to four places. Example: 128 gives 0.502.
    channels.alpha = KrMath::roundDecimal(getAlpha(color) / 255.0, 4);
    if (result != nullptr) {
        *result = channels;
    }
    return channels;
}

KrColorUtil::HSBA KrColorUtil::getHSBA(std::uint32_t color, HSBA* result) {
    double red = getRed(color) / 255.0;
    double green = getGreen(color) / 255.0;
    double blue = getBlue(color) / 255.0;
    double max = std::max({red, green, blue});
    double min = std::min({red, green, blue});
    double delta = max - min;

    HSBA hsba;
    // Brightness is the largest channel as a fraction, so pure red and white both have brightness
    // 1.
    hsba.brightness = KrMath::roundDecimal(max, 4);
    double hue = 0;
    if (max != 0) {
        hsba.saturation = KrMath::roundDecimal(delta / max, 4);
        if (hsba.saturation != 0) {
            double h = 0;
            // Red is tested first and green second, so ties between the largest channels resolve
            // in that order.
            if (red == max) {
                h = (green - blue) / delta;
            } else if (green == max) {
                h = (blue - red) / delta + 2;
            } else if (blue == max) {
                h = (red - green) / delta + 4;
            }
            hue = h * 60;
            // Example: red 1, green 0, blue 0.5 give h -0.5, hue -30, then 330.
            if (hue < 0) {
                hue += 360;
            }
        }
    }
    hsba.hue = KrNumber::toInt(hue);
    hsba.alpha = KrMath::roundDecimal(getAlpha(color) / 255.0, 4);
    if (result != nullptr) {
        *result = hsba;
    }
    return hsba;
}

std::int32_t KrColorUtil::getAlpha(std::uint32_t color) {
    return static_cast<std::int32_t>((color >> 24) & 0xFFu);
}

double KrColorUtil::getAlphaFloat(std::uint32_t color) {
    return getAlpha(color) / 255.0;
}

std::int32_t KrColorUtil::getRed(std::uint32_t color) {
    return static_cast<std::int32_t>((color >> 16) & 0xFFu);
}

std::int32_t KrColorUtil::getGreen(std::uint32_t color) {
    return static_cast<std::int32_t>((color >> 8) & 0xFFu);
}

std::int32_t KrColorUtil::getBlue(std::uint32_t color) {
    return static_cast<std::int32_t>(color & 0xFFu);
}

std::uint32_t KrColorUtil::getRandomColor(std::int32_t min, std::int32_t max, std::int32_t alpha) {
    return KrRandom::color(min, max, alpha, false);
}

std::uint32_t KrColorUtil::getColor32(std::int32_t alpha, std::int32_t red, std::int32_t green,
                                      std::int32_t blue) {
    return pack(alpha, red, green, blue);
}

std::uint32_t KrColorUtil::getColor24(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return pack(0, red, green, blue);
}

// Holds 360 entries, hues 0 through 359, all at full saturation and value.
std::vector<std::uint32_t> KrColorUtil::getHSVColorWheel(std::int32_t alpha) {
    std::vector<std::uint32_t> wheel;
    wheel.reserve(360);
    for (std::int32_t hue = 0; hue < 360; ++hue) {
        wheel.push_back(HSVtoARGB(hue, 1.0, 1.0, alpha));
    }
    return wheel;
}

std::uint32_t KrColorUtil::getComplementHarmony(std::uint32_t color) {
    std::int32_t hue = KrNumber::toInt(RGBtoHSV(color).hue);
    // The result drops the input's saturation and value, using 1.0 for both, and takes the default
    // alpha of `HSVtoARGB`.
    return HSVtoARGB(KrMath::wrapValue(hue, 180, 359), 1.0, 1.0);
}

KrColorUtil::Harmony KrColorUtil::getAnalogousHarmony(std::uint32_t color, std::int32_t threshold) {
    std::int32_t hue = KrNumber::toInt(RGBtoHSV(color).hue);
    Harmony harmony;
    harmony.hue1 = hue;
    harmony.hue2 = KrMath::wrapValue(hue, 359 - threshold, 359);
    harmony.hue3 = KrMath::wrapValue(hue, threshold, 359);
    harmony.color1 = color;
    // The two new colours use full saturation and value; `color1` keeps the input as given.
    harmony.color2 = HSVtoARGB(harmony.hue2, 1.0, 1.0);
    harmony.color3 = HSVtoARGB(harmony.hue3, 1.0, 1.0);
    return harmony;
}

KrColorUtil::Harmony KrColorUtil::getSplitComplementHarmony(std::uint32_t color, std::int32_t threshold) {
    HSV hsv = RGBtoHSV(color);
    std::int32_t hue = KrNumber::toInt(hsv.hue);
    std::int32_t opposite = KrMath::wrapValue(hue, 180, 359);
    Harmony harmony;
    harmony.hue1 = hue;
    // Both hues sit either side of the opposite, which already includes the hue; they are
    // moved from it exactly as the analogous hues are moved from the hue.
    harmony.hue2 = KrMath::wrapValue(opposite, 359 - threshold, 359);
    harmony.hue3 = KrMath::wrapValue(opposite, threshold, 359);
    harmony.color1 = color;
    // Unlike the analogous and triadic harmonies, these keep the input's saturation and value,
    // where the value is `RGBtoHSV`'s lightness.
    harmony.color2 = HSVtoARGB(harmony.hue2, hsv.saturation, hsv.value);
    harmony.color3 = HSVtoARGB(harmony.hue3, hsv.saturation, hsv.value);
    return harmony;
}

KrColorUtil::Triad KrColorUtil::getTriadicHarmony(std::uint32_t color) {
    std::int32_t hue = KrNumber::toInt(RGBtoHSV(color).hue);
    std::int32_t first = KrMath::wrapValue(hue, 120, 359);
    // The second hue is stepped from the first, so it lies two steps of 120 from the input hue.
    std::int32_t second = KrMath::wrapValue(first, 120, 359);
    Triad triad;
    triad.color1 = color;
    triad.color2 = HSVtoARGB(first, 1.0, 1.0);
    triad.color3 = HSVtoARGB(second, 1.0, 1.0);
    return triad;
}

std::string KrColorUtil::getColorInfo(std::uint32_t color) {
    // Alpha is printed as the rounded 0 .. 1 fraction from `getARGB`, and the channels as
    // integers.
    Channels channels = getARGB(color);
    HSV hsv = RGBtoHSV(color);
    std::string info = ARGBtoHexString(color);
    info += "\nAlpha: " + KrNumber::toString(channels.alpha);
    info += " Red: " + KrNumber::toString(channels.red);
    info += " Green: " + KrNumber::toString(channels.green);
    info += " Blue: " + KrNumber::toString(channels.blue);
    info += "\nHue: " + KrNumber::toString(hsv.hue);
    info += " Saturation: " + KrNumber::toString(hsv.saturation);
    info += " Lightnes: " + KrNumber::toString(hsv.lightness);
    return info;
}

std::string KrColorUtil::ARGBtoHexString(std::uint32_t color) {
    return "0x" + colorToHexString(getAlpha(color)) + colorToHexString(getRed(color)) +
           colorToHexString(getGreen(color)) + colorToHexString(getBlue(color));
}

std::string KrColorUtil::ARGBtoWebString(std::uint32_t color) {
    // Not `"#" + ...`: GCC 12 reports an overlap that cannot happen (-Wrestrict) for a literal
    // followed by a temporary string.
    std::string web = "#";
    web += colorToHexString(getRed(color)) + colorToHexString(getGreen(color)) +
           colorToHexString(getBlue(color));
    return web;
}

std::string KrColorUtil::colorToHexString(std::int32_t channel) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // Example: 200 gives low 8 and high 12, so "C8"; 5 gives "05". A digit outside 0 .. 15 is left
    // out, so 300 gives only "C".
    std::int32_t low = channel % 16;
    std::int32_t high = (channel - low) / 16;
    std::string text;
    for (std::int32_t position : {high, low}) {
        if (position >= 0 && position <= 15) {
            text += digits[position];
        }
    }
    return text;
}

std::uint32_t KrColorUtil::HSVtoARGB(double h, double s, double v, std::int32_t alpha) {
    Rgb rgb;
    if (!hueToRgb(h, s, v, rgb)) {
        // An out-of-range hue answers 0, losing the requested alpha as well, unlike
        // `makeFromHSBA`, which keeps it.
        return 0;
    }
    return pack(alpha, rgb.red, rgb.green, rgb.blue);
}

KrColorUtil::HSV KrColorUtil::RGBtoHSV(std::uint32_t color) {
    Channels channels = getARGB(color);
    double red = channels.red / 255.0;
    double green = channels.green / 255.0;
    double blue = channels.blue / 255.0;
    double max = std::max({red, green, blue});
    double min = std::min({red, green, blue});
    double delta = max - min;
    // Lightness is the mean of the largest and smallest channels, not the largest channel alone.
    double lightness = (max + min) * 0.5;

    HSV hsv;
    if (delta != 0) {
        // The divisor depends on which half of the lightness range the colour lies in.
        hsv.saturation = lightness < 0.5 ? delta / (max + min) : delta / (2 - max - min);
        // These give the hue as a fraction of a turn. Example: pure red makes `deltaRed` 0.5 and
        // `deltaGreen`/`deltaBlue` 2/3, so h is 0; pure green gives h 1/3, which is 120 degrees.
        double deltaRed = ((max - red) / 6 + delta / 2) / delta;
        double deltaGreen = ((max - green) / 6 + delta / 2) / delta;
        double deltaBlue = ((max - blue) / 6 + delta / 2) / delta;
        double h = 0;
        if (red == max) {
            h = deltaBlue - deltaGreen;
        } else if (green == max) {
            h = 1.0 / 3.0 + deltaRed - deltaBlue;
        } else if (blue == max) {
            h = 2.0 / 3.0 + deltaGreen - deltaRed;
        }
        if (h < 0) {
            h += 1;
        }
        if (h > 1) {
            h -= 1;
        }
        // Adding 0.5 before flooring rounds the hue to the nearest whole degree, halves upward.
        hsv.hue = std::floor(h * 360 + 0.5);
    }
    hsv.lightness = lightness;
    // Value is set to lightness, not to the largest channel. Example: pure red reports value 0.5,
    // so feeding this back into `HSVtoARGB` darkens it.
    hsv.value = lightness;
    return hsv;
}

std::uint32_t KrColorUtil::ARGBtoRGB(std::uint32_t color) {
    // Example: 0xFF336699 becomes 0x336699.
    return color & 0xFFFFFFu;
}

std::uint32_t KrColorUtil::interpolateColor(std::uint32_t color1, std::uint32_t color2, std::int32_t steps,
                                            std::int32_t currentStep, std::int32_t alpha) {
    Channels first = getARGB(color1);
    Channels second = getARGB(color2);
    // Alpha comes from the argument, not from either colour. A current step equal to the step
    // count gives the second colour's channels.
    return pack(alpha, interpolateChannel(first.red, second.red, steps, currentStep),
                interpolateChannel(first.green, second.green, steps, currentStep),
                interpolateChannel(first.blue, second.blue, steps, currentStep));
}

std::uint32_t KrColorUtil::interpolateColorWithRGB(std::uint32_t color, std::int32_t r2, std::int32_t g2,
                                                   std::int32_t b2, std::int32_t steps,
                                                   std::int32_t currentStep) {
    Channels first = getARGB(color);
    return interpolateRGB(first.red, first.green, first.blue, r2, g2, b2, steps, currentStep);
}

std::uint32_t KrColorUtil::interpolateRGB(std::int32_t r1, std::int32_t g1, std::int32_t b1, std::int32_t r2,
                                          std::int32_t g2, std::int32_t b2, std::int32_t steps,
                                          std::int32_t currentStep) {
    // Alpha is 0, so the result is a bare 24-bit colour.
    return pack(0, interpolateChannel(r1, r2, steps, currentStep),
                interpolateChannel(g1, g2, steps, currentStep),
                interpolateChannel(b1, b2, steps, currentStep));
}

// The alpha channel goes back exactly as it was read: passed on as an alpha number, a channel of
// 1 would come back fully opaque.
std::uint32_t KrColorUtil::darken(std::uint32_t color, double factor) {
    // Example: factor 0.25 on channel 200 gives toInt(150) = 150.
    auto scale = [factor](std::int32_t channel) { return KrNumber::toInt(channel * (1 - factor)) & 0xFF; };
    return pack(getAlpha(color), scale(getRed(color)), scale(getGreen(color)), scale(getBlue(color)));
}

std::uint32_t KrColorUtil::brighten(std::uint32_t color, double factor) {
    auto raise = [factor](std::int32_t channel) {
        // Each channel moves toward 255 by the factor. Example: channel 100 with factor 0.2 gives
        // 100 + toInt(31) = 131.
        return (channel + KrNumber::toInt((255 - channel) * factor)) & 0xFF;
    };
    return pack(getAlpha(color), raise(getRed(color)), raise(getGreen(color)), raise(getBlue(color)));
}

} // namespace kestrel
