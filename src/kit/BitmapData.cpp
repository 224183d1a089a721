/*
 * Stores and edits a bitmap's pixels. Rectangle operations first clip their area with clipCopy, so
 * their loops touch only pixels inside both bitmaps. Writes go through stored(), so a bitmap
 * without transparency gets alpha 255 on what it writes. Operations whose source may be the bitmap
 * itself read from a snapshot or clone before writing. PNG decoding, transformed drawing and
 * display-object drawing are handed to PngCodec, Raster and Compositor.
 */
#include "kit/BitmapData.hpp"

#include "kit/Blit.hpp"
#include "kit/Compositor.hpp"
#include "kit/Error.hpp"
#include "kit/PngCodec.hpp"
#include "kit/Raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kit {

namespace {

// Pixel coordinates given as doubles are truncated toward zero; values far outside any bitmap
// are pinned first so the conversion stays defined.
int toPixel(double v) {
    // NaN has no integer value, so it becomes 0.
    if (std::isnan(v)) {
        return 0;
    }
    // Pinning at plus or minus 2^30 keeps sums and differences of two such values inside int
    // range. The cast then truncates, so 3.9 gives 3 and -0.5 gives 0.
    return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0));
}

// Gives the shift of one channel's byte in a 0xAARRGGBB word. Any other value, including combined
// flags such as RED | GREEN, gives -1.
int channelShift(int channel) {
    switch (channel) {
    case BitmapData::RED:
        return 16;
    case BitmapData::GREEN:
        return 8;
    case BitmapData::BLUE:
        return 0;
    case BitmapData::ALPHA:
        return 24;
    default:
        return -1;
    }
}

// A source rectangle and destination point clipped against both bitmaps.
struct CopyArea {
    int sx = 0;
    int sy = 0;
    int dx = 0;
    int dy = 0;
    int w = 0;
    int h = 0;
};

// Example: sourceRect x -3 width 10, destPoint x 5, a source 8 wide and a destination 20 wide. The
// cut is 3, giving sx 0, dx 8 and w 7; w then stays min(7, 8, 12) = 7.
CopyArea clipCopy(int srcW, int srcH, int dstW, int dstH, const Rectangle& sourceRect,
                  const Point& destPoint) {
    CopyArea a;
    a.sx = toPixel(sourceRect.x);
    a.sy = toPixel(sourceRect.y);
    a.w = toPixel(sourceRect.width);
    a.h = toPixel(sourceRect.height);
    a.dx = toPixel(destPoint.x);
    a.dy = toPixel(destPoint.y);
    // Left and top edges: against the source, then the destination.
    int cut = std::max({0, -a.sx, -a.dx});
    a.sx += cut;
    a.dx += cut;
    a.w -= cut;
    cut = std::max({0, -a.sy, -a.dy});
    a.sy += cut;
    a.dy += cut;
    a.h -= cut;
    a.w = std::min({a.w, srcW - a.sx, dstW - a.dx});
    a.h = std::min({a.h, srcH - a.sy, dstH - a.dy});
    // An empty or fully clipped area zeroes both width and height, so the callers' row loops run
    // no times.
    if (a.w <= 0 || a.h <= 0) {
        a.w = 0;
        a.h = 0;
    }
    return a;
}

} // namespace

BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor) {
    // The product is taken in 64 bits so it cannot overflow. A 16384 x 16384 bitmap passes the
    // side limit but has 2^28 pixels, over MAX_PIXELS, so it is refused.
    if (width < 0 || height < 0 || width > MAX_SIDE || height > MAX_SIDE ||
        std::int64_t(width) * height > MAX_PIXELS) {
        throw Error("Invalid BitmapData size " + std::to_string(width) + " x " + std::to_string(height));
    }
    _width = width;
    _height = height;
    _transparent = transparent;
    _pixels.assign(std::size_t(width) * std::size_t(height), stored(fillColor));
}

std::shared_ptr<BitmapData> BitmapData::load(const std::string& path) {
    return PngCodec::decodeFile(path);
}

std::shared_ptr<BitmapData> BitmapData::fromBytes(const std::uint8_t* data, std::size_t size,
                                                  const std::string& name) {
    return PngCodec::decode(data, size, name);
}

std::uint32_t BitmapData::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return 0;
    }
    return _pixels[std::size_t(y) * _width + x];
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return;
    }
    _pixels[std::size_t(y) * _width + x] = stored(argb);
}

void BitmapData::fillRect(const Rectangle& r, std::uint32_t argb) {
    // The destination is the rectangle's own corner in the same bitmap, so sx equals dx and only
    // this bitmap's bounds clip the area.
    CopyArea a = clipCopy(_width, _height, _width, _height, r, Point(r.x, r.y));
    std::uint32_t value = stored(argb);
    for (int row = 0; row < a.h; ++row) {
        Blit::fill(pixels() + std::size_t(a.dy + row) * _width + a.dx, std::size_t(a.w), value);
    }
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                            bool mergeAlpha) {
    CopyArea a = clipCopy(source._width, source._height, _width, _height, sourceRect, destPoint);
    if (a.w == 0) {
        return;
    }
    const std::uint32_t* src = source.pixels();
    std::vector<std::uint32_t> snapshot;
    int srcStride = source._width;
    if (&source == this) {
        // Overlapping rows of one bitmap: copy the area out first so that no pixel is read after
        // it has been written.
        snapshot.resize(std::size_t(a.w) * a.h);
        for (int row = 0; row < a.h; ++row) {
            std::memcpy(snapshot.data() + std::size_t(row) * a.w,
                        src + std::size_t(a.sy + row) * srcStride + a.sx,
                        std::size_t(a.w) * sizeof(std::uint32_t));
        }
        src = snapshot.data();
        // The snapshot is packed a.w wide from the area's corner, so the stride and source origin
        // are reset to match it.
        srcStride = a.w;
        a.sx = 0;
        a.sy = 0;
    }
    for (int row = 0; row < a.h; ++row) {
        const std::uint32_t* s = src + std::size_t(a.sy + row) * srcStride + a.sx;
        std::uint32_t* d = pixels() + std::size_t(a.dy + row) * _width + a.dx;
        if (mergeAlpha) {
            Blit::overSpan(d, s, std::size_t(a.w));
        } else if (_transparent) {
            Blit::copy(d, s, std::size_t(a.w));
        } else {
            for (int i = 0; i < a.w; ++i) {
                d[i] = s[i] | 0xFF000000u;
            }
        }
    }
}

void BitmapData::draw(const BitmapData& source, const Matrix* matrix, const ColorTransform* colorTransform,
                      BlendMode blendMode, const Rectangle* clipRect, bool smoothing) {
    if (&source == this) {
        // Drawing a bitmap into itself reads pixels it is writing; draw from a copy.
        auto copy = clone();
        draw(*copy, matrix, colorTransform, blendMode, clipRect, smoothing);
        return;
    }
    Raster::IntRect clip{0, 0, _width, _height};
    if (clipRect != nullptr) {
        // The caller's rectangle can only narrow the clip, never reach outside this bitmap.
        clip = clip.intersect(Raster::IntRect::fromRectangle(*clipRect));
    }
    Blit::Modulation mod =
        colorTransform != nullptr ? Blit::Modulation::from(*colorTransform) : Blit::Modulation();
    Raster::drawImage(*this, clip, source, Raster::IntRect{0, 0, source._width, source._height},
                      matrix != nullptr ? *matrix : Matrix(), blendMode, mod, smoothing);
}

void BitmapData::colorTransform(const Rectangle& r, const ColorTransform& transform) {
    CopyArea a = clipCopy(_width, _height, _width, _height, r, Point(r.x, r.y));
    Blit::Modulation mod = Blit::Modulation::from(transform);
    // An identity transform would leave every pixel unchanged, so the pass is skipped.
    if (mod.identity) {
        return;
    }
    for (int row = 0; row < a.h; ++row) {
        std::uint32_t* d = pixels() + std::size_t(a.dy + row) * _width + a.dx;
        for (int i = 0; i < a.w; ++i) {
            // stored() re-forces alpha 255 on an opaque bitmap, whatever the transform did to
            // alpha.
            d[i] = stored(mod.apply(d[i]));
        }
    }
}

void BitmapData::copyChannel(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                             int sourceChannel, int destChannel) {
    int from = channelShift(sourceChannel);
    int to = channelShift(destChannel);
    // Writing the alpha channel of a bitmap without transparency would break its opaque alpha.
    // That case, like an unknown channel, does nothing.
    if (from < 0 || to < 0 || (to == 24 && !_transparent)) {
        return;
    }
    CopyArea a = clipCopy(source._width, source._height, _width, _height, sourceRect, destPoint);
    std::vector<std::uint32_t> snapshot;
    const std::uint32_t* src = source.pixels();
    int srcStride = source._width;
    if (&source == this && a.w > 0) {
        // The whole buffer is copied, so the snapshot keeps this bitmap's stride and the area's sx
        // and sy still index into it.
        snapshot.assign(_pixels.begin(), _pixels.end());
        src = snapshot.data();
    }
    // This is the mask of the destination bits left untouched; for the green byte (to = 8) it is
    // 0xFFFF00FF.
    std::uint32_t keep = ~(0xFFu << to);
    for (int row = 0; row < a.h; ++row) {
        const std::uint32_t* s = src + std::size_t(a.sy + row) * srcStride + a.sx;
        std::uint32_t* d = pixels() + std::size_t(a.dy + row) * _width + a.dx;
        for (int i = 0; i < a.w; ++i) {
            // Example: RED to BLUE (from 16, to 0) with source 0xFF336699 puts 0x33 in the blue
            // byte and keeps the destination's other three bytes.
            d[i] = (d[i] & keep) | (((s[i] >> from) & 0xFFu) << to);
        }
    }
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    // The copy is made with the same size and transparency, so the copied vector fits it; the zero
    // fill is overwritten at once.
    auto copy = std::make_shared<BitmapData>(_width, _height, _transparent, 0);
    copy->_pixels = _pixels;
    return copy;
}

void BitmapData::dispose() {
    // With width and height 0, the bounds checks and clipCopy reject all coordinates, so later
    // edits do nothing and getPixel32 gives 0.
    _width = 0;
    _height = 0;
    _pixels.clear();
    _pixels.shrink_to_fit();
}

} // namespace kit

namespace kit {

void BitmapData::draw(const DisplayObject& source, const Matrix* matrix, const ColorTransform* colorTransform,
                      BlendMode blendMode, const Rectangle* clipRect, bool smoothing) {
    Compositor::draw(source, *this, matrix, colorTransform, blendMode, clipRect, smoothing);
}

void BitmapData::floodFill(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return;
    }
    const std::uint32_t fill = stored(argb);
    const std::uint32_t from = _pixels[static_cast<std::size_t>(y) * _width + x];
    // The loop relies on filled pixels no longer matching `from`. With equal colours, filled
    // pixels would keep matching and be seeded again without end.
    if (from == fill) {
        return;
    }
    // Row spans from a stack of seeds, so the depth never grows with the area.
    std::vector<std::pair<int, int>> seeds{{x, y}};
    const auto at = [this](int px, int py) -> std::uint32_t& {
        return _pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(_width) +
                       static_cast<std::size_t>(px)];
    };
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        // A seed can be filled by an earlier span after it was pushed, so it is checked again when
        // popped.
        if (at(sx, sy) != from) {
            continue;
        }
        int left = sx;
        // Extends the span left and right over pixels of the starting colour in this row.
        while (left > 0 && at(left - 1, sy) == from) {
            --left;
        }
        int right = sx;
        while (right + 1 < _width && at(right + 1, sy) == from) {
            ++right;
        }
        for (int px = left; px <= right; ++px) {
            at(px, sy) = fill;
        }
        for (int ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= _height) {
                continue;
            }
            bool inRun = false;
            // One seed is pushed at the first pixel of each run of matching pixels above or below
            // the span. Popping it later extends that run past the span's ends. For example, a row
            // below that matches at left..left+2 and again from left+4 gets two seeds.
            for (int px = left; px <= right; ++px) {
                const bool match = at(px, ny) == from;
                if (match && !inRun) {
                    seeds.emplace_back(px, ny);
                }
                inRun = match;
            }
        }
    }
}

} // namespace kit
