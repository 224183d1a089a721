#pragma once

#include <cstdint>

namespace kit {

/// Per-channel colour change: each channel becomes channel x multiplier + offset, clamped to
/// 0..255. Offsets are in channel units (-255..255).
class ColorTransform {
public:
    double redMultiplier = 1;
    double greenMultiplier = 1;
    double blueMultiplier = 1;
    double alphaMultiplier = 1;
    double redOffset = 0;
    double greenOffset = 0;
    double blueOffset = 0;
    double alphaOffset = 0;

    ColorTransform() = default;
    ColorTransform(double rm, double gm, double bm, double am, double ro = 0, double go = 0, double bo = 0,
                   double ao = 0)
        : redMultiplier(rm), greenMultiplier(gm), blueMultiplier(bm), alphaMultiplier(am), redOffset(ro),
          greenOffset(go), blueOffset(bo), alphaOffset(ao) {}

    /// Makes this the transform that applies `second` first and then the transform held before.
    void concat(const ColorTransform& second);
    bool isIdentity() const;
    /// The transform applied to one straight ARGB pixel.
    std::uint32_t apply(std::uint32_t argb) const;

    bool operator==(const ColorTransform& other) const = default;
};

} // namespace kit
