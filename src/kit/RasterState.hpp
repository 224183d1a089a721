#pragma once

#include "kit/BlendMode.hpp"
#include "kit/ColorTransform.hpp"
#include "kit/Matrix.hpp"
#include "kit/Raster.hpp"

namespace kit {

class BitmapData;

/// Where and how one display object's own content is drawn during composition: the target
/// bitmap, the object's full transform to target pixels, its combined colour transform, the
/// blend mode, the clip in target pixels and whether to smooth.
struct RasterState {
    BitmapData* target = nullptr;
    Matrix matrix;
    ColorTransform colorTransform;
    BlendMode blendMode = BlendMode::NORMAL;
    Raster::IntRect clip;
    bool smoothing = false;
};

} // namespace kit
