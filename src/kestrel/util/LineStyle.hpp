#pragma once

#include "kit/Graphics.hpp"

#include <cstdint>
#include <optional>

namespace kestrel {

/// The outline of the shapes `KrSpriteUtil` draws. Any entry may be empty; applying the record
/// writes the defaults of `pixelHinting` and `miterLimit` back into it.
struct LineStyle {
    /// Empty: no outline.
    std::optional<double> thickness;
    /// ARGB; empty: opaque black.
    std::optional<std::uint32_t> color;
    std::optional<bool> pixelHinting;
    std::optional<kit::Graphics::LineScaleMode> scaleMode;
    std::optional<kit::Graphics::CapsStyle> capsStyle;
    std::optional<kit::Graphics::JointStyle> jointStyle;
    std::optional<double> miterLimit;
};

} // namespace kestrel
