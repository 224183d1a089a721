#pragma once

#include "kit/BlendMode.hpp"
#include "kit/ColorTransform.hpp"
#include "kit/Matrix.hpp"
#include "kit/Rectangle.hpp"

#include <optional>

namespace kestrel {

/// How `KrSpriteUtil` renders its drawing surface into a sprite's bitmap. Any entry may be
/// empty; applying the record writes `smoothing` false back into it when it is empty.
struct DrawStyle {
    std::optional<kit::Matrix> matrix;
    std::optional<kit::ColorTransform> colorTransform;
    std::optional<kit::BlendMode> blendMode;
    /// In the bitmap's pixels.
    std::optional<kit::Rectangle> clipRect;
    std::optional<bool> smoothing;
};

} // namespace kestrel
