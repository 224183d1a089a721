#pragma once

#include "kit/BlendMode.hpp"
#include "kit/ColorTransform.hpp"
#include "kit/Matrix.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class DisplayObject;

/// A rectangle of straight (not premultiplied) 32-bit 0xAARRGGBB pixels, held by std::shared_ptr.
///
/// Colours round-trip exactly through setPixel32/getPixel32. A bitmap made without transparency
/// keeps every alpha at 255. dispose() leaves an empty 0 x 0 bitmap that other holders may go
/// on touching: every operation on it does nothing and reads give 0.
class BitmapData {
public:
    /// Channel bits of copyChannel.
    static constexpr int RED = 1;
    static constexpr int GREEN = 2;
    static constexpr int BLUE = 4;
    static constexpr int ALPHA = 8;

    /// Larger sizes are refused before anything is allocated.
    static constexpr int MAX_SIDE = 16384;
    static constexpr std::int64_t MAX_PIXELS = std::int64_t(1) << 26;

    /// Throws kit::Error for a negative size or one past MAX_SIDE / MAX_PIXELS.
    BitmapData(int width, int height, bool transparent = true, std::uint32_t fillColor = 0xFFFFFFFF);
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;
    virtual ~BitmapData() = default;

    /// Decodes a PNG file; a missing or broken file throws kit::Error naming the file.
    static std::shared_ptr<BitmapData> load(const std::string& path);
    /// Decodes PNG bytes; `name` is used in error messages.
    static std::shared_ptr<BitmapData> fromBytes(const std::uint8_t* data, std::size_t size,
                                                 const std::string& name);

    int width() const { return _width; }
    int height() const { return _height; }
    bool transparent() const { return _transparent; }
    Rectangle rect() const { return {0, 0, double(_width), double(_height)}; }

    /// Row-major pixels, width() per row.
    std::uint32_t* pixels() { return _pixels.data(); }
    const std::uint32_t* pixels() const { return _pixels.data(); }

    /// 0 outside the bitmap.
    std::uint32_t getPixel32(int x, int y) const;
    /// Does nothing outside the bitmap.
    void setPixel32(int x, int y, std::uint32_t argb);
    /// The 0xRRGGBB of the pixel; 0 outside the bitmap.
    std::uint32_t getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFFu; }
    /// Gives `argb` to the pixel at (x, y) and to every pixel of its colour (all 32 bits) that
    /// joins it through left, right, up and down neighbours. Nothing outside the bitmap.
    void floodFill(int x, int y, std::uint32_t argb);

    /// Replaces every pixel of the rectangle (clipped to the bitmap), alpha included.
    void fillRect(const Rectangle& rect, std::uint32_t argb);
    /// Copies the source rectangle to destPoint: replacing the pixels, or with mergeAlpha laid
    /// over them. Source and destination may be the same bitmap.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                    bool mergeAlpha = false);
    /// Draws the whole source through the matrix (identity when absent), colour transform,
    /// blend mode and clip rectangle (in this bitmap's pixels), sampling bilinear with smoothing.
    void draw(const BitmapData& source, const Matrix* matrix = nullptr,
              const ColorTransform* colorTransform = nullptr, BlendMode blendMode = BlendMode::NORMAL,
              const Rectangle* clipRect = nullptr, bool smoothing = false);
    /// Renders a display object (and its children) the same way.
    void draw(const DisplayObject& source, const Matrix* matrix = nullptr,
              const ColorTransform* colorTransform = nullptr, BlendMode blendMode = BlendMode::NORMAL,
              const Rectangle* clipRect = nullptr, bool smoothing = false);
    /// Applies the colour transform to the pixels of the rectangle.
    void colorTransform(const Rectangle& rect, const ColorTransform& transform);
    /// Copies one channel of the source rectangle into one channel of this bitmap at destPoint.
    /// Channel values that are not exactly one of RED, GREEN, BLUE, ALPHA do nothing.
    void copyChannel(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                     int sourceChannel, int destChannel);

    std::shared_ptr<BitmapData> clone() const;

    /// Bracket a run of pixel changes; the software renderer has nothing to defer.
    void lock() { ++_lockCount; }
    void unlock() {
        if (_lockCount > 0) {
            --_lockCount;
        }
    }
    /// Releases a graphics-memory copy; the pixels stay in main memory here, so it does nothing.
    void dumpBits() {}
    void dispose();

private:
    std::uint32_t stored(std::uint32_t argb) const { return _transparent ? argb : (argb | 0xFF000000u); }

    int _width = 0;
    int _height = 0;
    bool _transparent = true;
    int _lockCount = 0;
    std::vector<std::uint32_t> _pixels;
};

} // namespace kit
