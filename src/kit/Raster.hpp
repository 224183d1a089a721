#pragma once

#include "kit/BlendMode.hpp"
#include "kit/Blit.hpp"
#include "kit/Matrix.hpp"

#include <cstdint>

namespace kit {

class BitmapData;
class Rectangle;

/// Transformed image drawing shared by BitmapData::draw, tile batches and the compositor.
///
/// Destination pixel centres are mapped back through the inverse transform; a pixel is drawn
/// when its centre falls inside the source rectangle. Sampling is nearest by default and
/// bilinear on premultiplied values with smoothing; texels outside the source bitmap are
/// transparent and bilinear samples never reach outside the source rectangle.
class Raster {
public:
    /// Half-open integer rectangle [x0, x1) x [y0, y1).
    struct IntRect {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;

        bool empty() const { return x1 <= x0 || y1 <= y0; }
        /// The common part; the all-zero rectangle when there is none.
        IntRect intersect(const IntRect& o) const {
            IntRect r{x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1,
                      y1 < o.y1 ? y1 : o.y1};
            return r.empty() ? IntRect{} : r;
        }
        /// The pixels whose centres lie inside the rectangle.
        static IntRect fromRectangle(const Rectangle& r);
    };

    /// Rounds entries that sit within rounding noise of 0, 1, -1 or a whole translation onto
    /// them, so that mirrors and quarter turns built from sin and cos stay exact permutations.
    static Matrix snapped(const Matrix& m);

    /// Draws `srcRect` of `src` through `m` (source pixels to target pixels) into `target`,
    /// limited to `clip`. A matrix that squeezes the image below a millionth of a pixel in some
    /// direction draws nothing, like a singular one.
    static void drawImage(BitmapData& target, const IntRect& clip, const BitmapData& src,
                          const IntRect& srcRect, const Matrix& m, BlendMode mode,
                          const Blit::Modulation& mod, bool smooth);

    /// drawImage for many images of one source through plain translations, the way unturned,
    /// unscaled tiles are drawn: the clip, the blend's kernels and the processor's instruction
    /// set are settled once for all of them, and each draw is a whole-pixel offset and a copy.
    class TranslatedDraws {
    public:
        TranslatedDraws(BitmapData& target, const IntRect& clip, const BitmapData& src, BlendMode mode,
                        bool smooth);

        /// Draws what drawImage draws of `srcRect` through the matrix (1, 0, 0, 1, tx, ty) and
        /// returns true; or draws nothing and returns false when drawImage would not draw that
        /// matrix as a copy (smoothing off the pixel grid, an offset not finite or beyond a
        /// billion pixels), and the draw is drawImage's to make.
        bool draw(const IntRect& srcRect, double tx, double ty, const Blit::Modulation& mod) const;

    private:
        BitmapData* _target;
        const BitmapData* _src;
        IntRect _clip;
        BlendMode _mode;
        bool _smooth;
        Blit::Isa _isa;
        bool _overInLanes; // when the modulation fits them
    };

    /// drawImage done the obvious way: every pixel of the bounding box tested and sampled on its
    /// own. Slow; it is the definition drawImage's row spans and texel walks are checked against.
    static void drawImageReference(BitmapData& target, const IntRect& clip, const BitmapData& src,
                                   const IntRect& srcRect, const Matrix& m, BlendMode mode,
                                   const Blit::Modulation& mod, bool smooth);

    /// Draws a premultiplied ARGB image (as cairo leaves it) whose top-left pixel lands on
    /// (x, y) of the target.
    static void drawPremultiplied(BitmapData& target, const IntRect& clip, const std::uint32_t* pixels,
                                  int stride, int x, int y, int width, int height, BlendMode mode,
                                  const Blit::Modulation& mod);

    /// One colour over a rectangle of the target.
    static void fillSolid(BitmapData& target, const IntRect& area, std::uint32_t colour, BlendMode mode);
};

} // namespace kit
