#pragma once

#include "kit/BlendMode.hpp"
#include "kit/ColorTransform.hpp"
#include "kit/Matrix.hpp"
#include "kit/Rectangle.hpp"

namespace kit {

class BitmapData;
class DisplayObject;

/// Composes display-object trees into bitmaps. Each object's transform, alpha, colour transform
/// and scroll rectangle are folded into its children's, so every tile, bitmap and path is drawn
/// once, straight into the target, through one affine map.
class Compositor {
public:
    /// One frame of the stage: `root` with its own transform and everything visible below it,
    /// drawn over what `target` holds.
    static void composeFrame(const DisplayObject& root, BitmapData& target);

    /// BitmapData::draw of a display object: the object's own position, scale, rotation, alpha
    /// and colour transform are left out; `matrix` (identity when absent) places it instead.
    /// The blend mode applies to each piece of content as it is drawn.
    static void draw(const DisplayObject& source, BitmapData& target, const Matrix* matrix = nullptr,
                     const ColorTransform* colorTransform = nullptr, BlendMode blendMode = BlendMode::NORMAL,
                     const Rectangle* clipRect = nullptr, bool smoothing = false);
};

} // namespace kit
