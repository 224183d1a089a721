#include "kestrel/util/KrRandom.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

#include "kestrel/util/KrNumber.hpp"

namespace kestrel {

std::int32_t KrRandom::globalSeed = 1;
std::int32_t KrRandom::_internalSeed = 1;
std::int32_t KrRandom::_intHelper = 0;
std::int32_t KrRandom::_intHelper2 = 0;
std::int32_t KrRandom::_intHelper3 = 0;
double KrRandom::_floatHelper = 0;
std::int32_t KrRandom::_red = 0;
std::int32_t KrRandom::_green = 0;
std::int32_t KrRandom::_blue = 0;
std::int32_t KrRandom::_alpha = 0;

namespace {

std::int32_t clampChannel(std::int32_t value) {
    return std::clamp(value, 0, 255);
}

/// Packs four channels, each masked to 8 bits.
std::uint32_t packColor(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue) {
    return (static_cast<std::uint32_t>(alpha) & 0xFFu) << 24 |
           (static_cast<std::uint32_t>(red) & 0xFFu) << 16 |
           (static_cast<std::uint32_t>(green) & 0xFFu) << 8 | (static_cast<std::uint32_t>(blue) & 0xFFu);
}

/// Whether every integer from low to high is excluded: redrawing could then never end.
bool excludesWholeRange(std::int32_t low, std::int32_t high, const std::vector<std::int32_t>& excludes) {
    std::int64_t count = static_cast<std::int64_t>(high) - low + 1;
    if (count > static_cast<std::int64_t>(excludes.size())) {
        return false;
    }
    std::vector<std::int32_t> inRange;
    std::copy_if(excludes.begin(), excludes.end(), std::back_inserter(inRange),
                 [low, high](std::int32_t value) { return value >= low && value <= high; });
    std::sort(inRange.begin(), inRange.end());
    inRange.erase(std::unique(inRange.begin(), inRange.end()), inRange.end());
    return static_cast<std::int64_t>(inRange.size()) == count;
}

template <typename T>
bool contains(const std::vector<T>& values, T value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

/// An alpha of 1 or less is a fraction of full opacity; anything larger is the channel itself.
std::int32_t alphaChannel(std::int32_t alpha) {
    return alpha <= 1 ? alpha * 255 : alpha;
}

} // namespace

void KrRandom::staticInit() {
    globalSeed = 1;
    _internalSeed = 1;
    _intHelper = 0;
    _intHelper2 = 0;
    _intHelper3 = 0;
    _floatHelper = 0;
    _red = 0;
    _green = 0;
    _blue = 0;
    _alpha = 0;
}

std::int32_t KrRandom::set_globalSeed(std::int32_t seed) {
    // An int32 can never exceed MODULUS, so only the lower bound needs mending.
    if (seed < 1) {
        seed = 1;
    }
    globalSeed = seed;
    _internalSeed = seed;
    return globalSeed;
}

std::int32_t KrRandom::resetGlobalSeed() {
    std::random_device device;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    return set_globalSeed(KrNumber::toInt(uniform(device) * MODULUS));
}

std::int32_t KrRandom::int_() {
    return generate();
}

double KrRandom::float_() {
    return generate() / static_cast<double>(MODULUS);
}

std::int32_t KrRandom::generate() {
    // The product wraps at 32 bits (recorded sequences depend on that), and the remainder keeps
    // the sign of the product, hence the final mask.
    std::int32_t product = KrNumber::mulWrap(_internalSeed, MULTIPLIER);
    std::int32_t remainder = product % MODULUS;
    _internalSeed = remainder & 0x7FFFFFFF;
    return _internalSeed;
}

std::int32_t KrRandom::intRanged(std::int32_t min, std::int32_t max,
                                 const std::vector<std::int32_t>& excludes) {
    if (min == max) {
        _intHelper = min;
        return min;
    }
    std::int32_t low = std::min(min, max);
    std::int32_t high = std::max(min, max);
    double span = static_cast<double>(high) - static_cast<double>(low) + 1.0;
    // Redrawing stops where it could never succeed: when every value is excluded, or when the
    // generator has reached its fixed point 0 and would repeat the same value forever.
    bool canRedraw = !excludes.empty() && !excludesWholeRange(low, high, excludes);
    std::int32_t value = 0;
    do {
        double fraction = generate() / static_cast<double>(MODULUS);
        value = KrNumber::floorInt(fraction * span + low);
    } while (canRedraw && _internalSeed != 0 && contains(excludes, value));
    _intHelper = value;
    return value;
}

double KrRandom::floatRanged(double min, double max, const std::vector<double>& excludes) {
    if (min == max) {
        _floatHelper = min;
        return min;
    }
    double low = std::min(min, max);
    double high = std::max(min, max);
    double value = 0;
    do {
        double fraction = generate() / static_cast<double>(MODULUS);
        value = fraction * (high - low) + low;
    } while (_internalSeed != 0 && contains(excludes, value));
    _floatHelper = value;
    return value;
}

bool KrRandom::chanceRoll(double chance) {
    return floatRanged(0, 100) < chance;
}

std::int32_t KrRandom::sign(double chance) {
    return floatRanged(0, 100) < chance ? 1 : -1;
}

std::int32_t KrRandom::weightedPick(const std::vector<double>& weights) {
    _floatHelper = 0;
    for (double weight : weights) {
        _floatHelper += weight;
    }
    double roll = floatRanged(0, _floatHelper);
    std::int32_t lastPositive = -1;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (weights[i] > roll) {
            _intHelper = static_cast<std::int32_t>(i);
            return _intHelper;
        }
        roll -= weights[i];
        _floatHelper = roll;
        if (weights[i] > 0) {
            lastPositive = static_cast<std::int32_t>(i);
        }
    }
    // Only rounding in the running subtraction can leave part of the roll over; it belongs to
    // the last weight that could have won. With no positive weight there is nothing to pick.
    _intHelper = lastPositive;
    return lastPositive;
}

std::uint32_t KrRandom::color(std::int32_t min, std::int32_t max, std::int32_t alpha, bool greyScale) {
    min = clampChannel(min);
    max = clampChannel(max);
    alpha = clampChannel(alpha);
    std::int32_t low = std::min(min, max);
    std::int32_t high = std::max(min, max);
    _red = intRanged(low, high);
    if (greyScale) {
        _green = _red;
        _blue = _red;
    } else {
        _green = intRanged(low, high);
        _blue = intRanged(low, high);
    }
    return packColor(alphaChannel(alpha), _red, _green, _blue);
}

std::uint32_t KrRandom::colorExt(std::int32_t minRed, std::int32_t maxRed, std::int32_t minGreen,
                                 std::int32_t maxGreen, std::int32_t minBlue, std::int32_t maxBlue,
                                 std::int32_t minAlpha, std::int32_t maxAlpha) {
    minRed = clampChannel(minRed);
    maxRed = clampChannel(maxRed);
    minGreen = clampChannel(minGreen);
    maxGreen = clampChannel(maxGreen);
    minBlue = clampChannel(minBlue);
    maxBlue = clampChannel(maxBlue);
    minAlpha = clampChannel(minAlpha == -1 ? 255 : minAlpha);
    maxAlpha = clampChannel(maxAlpha == -1 ? 255 : maxAlpha);
    _red = intRanged(minRed, maxRed);
    _green = intRanged(minGreen, maxGreen);
    _blue = intRanged(minBlue, maxBlue);
    _alpha = intRanged(minAlpha, maxAlpha);
    return packColor(alphaChannel(_alpha), _red, _green, _blue);
}

} // namespace kestrel
