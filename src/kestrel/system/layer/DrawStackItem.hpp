#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class CachedGraphics;

/// One camera batch: a run of tiles of one graphic with one colour flag, one blend value and
/// one smoothing flag, drawn by one kit call.
///
/// A tile record is x, y, tile ID, a, b, c, d, then red, green and blue when `colored`, then
/// alpha: 8 floats, or 11 in a coloured batch. A writer puts its floats at `position`,
/// `position + 1`, ... (growing `drawData` when it reaches the end) and stores the index after
/// its last float back into `position`. `drawData` never shrinks, so a reused batch allocates
/// nothing once it has grown; floats past `position` are stale and ignored.
class DrawStackItem {
public:
    DrawStackItem() = default;
    virtual ~DrawStackItem() = default;

    std::shared_ptr<CachedGraphics> graphics;
    std::vector<double> drawData;
    /// Floats written this frame; the next record starts here.
    std::int32_t position = 0;
    /// The next batch of the same camera, or the next record of the shared free list.
    std::shared_ptr<DrawStackItem> next;
    bool colored = false;
    /// 0, or one of the kit's TILE_BLEND_ADD, TILE_BLEND_MULTIPLY, TILE_BLEND_SCREEN.
    std::int32_t blending = 0;
    bool initialized = false;
    bool antialiasing = false;

    /// Ready for the next frame: no graphic, not handed out, no smoothing, nothing written.
    /// `colored`, `blending`, `next` and the float storage stay.
    virtual void reset();
    /// Drops the graphic, the floats and the chain.
    virtual void dispose();

    /// Appends one tile record at `position`: x, y, tile ID, a, b, c, d, then red, green and blue
    /// when `Colored`, then alpha. Inline: every visible sprite calls it every frame.
    void addTile(double X, double Y, double TileID, double A, double B, double C, double D, bool Colored,
                 double Red, double Green, double Blue, double Alpha) {
        const std::size_t start = static_cast<std::size_t>(position < 0 ? 0 : position);
        const std::size_t end = start + (Colored ? 11 : 8);
        if (drawData.size() < end) {
            drawData.resize(end);
        }
        double* out = drawData.data() + start;
        out[0] = X;
        out[1] = Y;
        out[2] = TileID;
        out[3] = A;
        out[4] = B;
        out[5] = C;
        out[6] = D;
        if (Colored) {
            out[7] = Red;
            out[8] = Green;
            out[9] = Blue;
        }
        out[end - start - 1] = Alpha;
        position = static_cast<std::int32_t>(end);
    }
};

} // namespace kestrel
