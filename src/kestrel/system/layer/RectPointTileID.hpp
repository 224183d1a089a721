#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <optional>

namespace kestrel {

/// What a tile sheet remembers about one registered tile, so that the tile can be registered
/// again, under the same ID, over a reloaded bitmap.
class RectPointTileID : public IKrDestroyable {
public:
    RectPointTileID() = default;
    ~RectPointTileID() override = default;

    void construct(std::int32_t Id, const kit::Rectangle& Rect,
                   std::optional<kit::Point> Point = std::nullopt);

    std::optional<kit::Rectangle> rect;
    /// The centre handed to the kit; absent means the rectangle's top-left corner.
    std::optional<kit::Point> point;
    std::int32_t id = 0;

    void destroy() override;
};

} // namespace kestrel
