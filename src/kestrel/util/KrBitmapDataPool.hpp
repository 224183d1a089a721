#pragma once

#include "kit/Rectangle.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace kit {
class BitmapData;
}

namespace kestrel {

class KrBitmapDataPoolNode;

/// A small cache of scratch bitmaps, most recently returned first, so that work that needs a
/// bitmap for a moment (the rotated pixel test) does not make one each time.
///
/// A bitmap taken with `get` belongs to the caller until it is given back with `put`. Bitmaps
/// pushed out of the pool, or dropped by `clear`, are disposed and must not be used again.
class KrBitmapDataPool {
public:
    KrBitmapDataPool() = delete;

    /// The most bitmaps kept; write through `set_maxLength`.
    static std::int32_t maxLength;
    /// The number of bitmaps held.
    static std::int32_t length;
    static std::unique_ptr<KrBitmapDataPoolNode> _head;
    static KrBitmapDataPoolNode* _tail;
    static kit::Rectangle _rect;

    /// The first pooled bitmap of the same transparency that is at least the size (exactly the
    /// size with ExactSize), taken out of the pool and, with a fill colour, filled over the
    /// requested area; a new bitmap filled with the colour (opaque white without one) otherwise.
    /// A reused bitmap may be larger than asked for.
    static std::shared_ptr<kit::BitmapData> get(std::int32_t Width, std::int32_t Height,
                                                bool Transparent = true,
                                                std::optional<std::uint32_t> FillColor = std::nullopt,
                                                bool ExactSize = false);
    /// Keeps the bitmap for reuse, disposing of the oldest one when the pool is full. Null is
    /// ignored.
    static void put(const std::shared_ptr<kit::BitmapData>& Bmd);
    /// Disposes of every pooled bitmap and empties the pool.
    static void clear();
    /// Disposes of the oldest bitmaps until no more than Value are held.
    static std::int32_t set_maxLength(std::int32_t Value);
    /// An empty pool of 8 (a statics reset).
    static void staticInit();

private:
    // Takes the node out of the list and answers its bitmap.
    static std::shared_ptr<kit::BitmapData> unlink(KrBitmapDataPoolNode* node);
};

} // namespace kestrel
