/*
 * Fills and clears a tile record; `destroy` drops the rectangle and centre but keeps the ID.
 */
#include "kestrel/system/layer/RectPointTileID.hpp"

namespace kestrel {

void RectPointTileID::construct(std::int32_t Id, const kit::Rectangle& Rect,
                                std::optional<kit::Point> Point) {
    id = Id;
    rect = Rect;
    point = Point;
}

void RectPointTileID::destroy() {
    rect.reset();
    point.reset();
}

} // namespace kestrel
