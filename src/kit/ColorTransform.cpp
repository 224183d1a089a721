/*
 * Composes, tests and applies per-channel colour transforms, leaving the pixel arithmetic to
 * Blit::Modulation.
 */
#include "kit/ColorTransform.hpp"

#include "kit/Blit.hpp"

namespace kit {

// Offsets are updated before the multipliers because they need the old ones: with multiplier 2,
// offset 10 and second's 0.5, 20, x becomes 2(0.5x + 20) + 10, so offset 10 + 2 x 20 = 50 and
// multiplier 1.
void ColorTransform::concat(const ColorTransform& second) {
    redOffset += redMultiplier * second.redOffset;
    greenOffset += greenMultiplier * second.greenOffset;
    blueOffset += blueMultiplier * second.blueOffset;
    alphaOffset += alphaMultiplier * second.alphaOffset;
    redMultiplier *= second.redMultiplier;
    greenMultiplier *= second.greenMultiplier;
    blueMultiplier *= second.blueMultiplier;
    alphaMultiplier *= second.alphaMultiplier;
}

// Exact comparison: a product such as 0.1 x 10 that only nearly equals 1 does not count as
// identity.
bool ColorTransform::isIdentity() const {
    return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && alphaMultiplier == 1 &&
           redOffset == 0 && greenOffset == 0 && blueOffset == 0 && alphaOffset == 0;
}

std::uint32_t ColorTransform::apply(std::uint32_t argb) const {
    return Blit::Modulation::from(*this).apply(argb);
}

} // namespace kit
