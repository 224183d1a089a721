#include "kestrel/system/layer/Region.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrNumber.hpp"

namespace kestrel {

namespace {

// Tiles of `tile` pixels with `spacing` between them that fit into `extent`. A step of 0 or a
// negative result (nonsense sizes) yields no tiles rather than a huge or negative count.
std::int32_t tilesAcross(std::int32_t extent, std::int32_t tile, std::int32_t spacing) {
    if (tile == 0) {
        return 1;
    }
    const double step = double(tile) + double(spacing);
    if (step <= 0) {
        return 0;
    }
    const std::int32_t count = KrNumber::toInt((double(extent) + double(spacing)) / step);
    return count < 0 ? 0 : count;
}

} // namespace

void Region::construct(std::int32_t StartX, std::int32_t StartY, std::int32_t TileWidth,
                       std::int32_t TileHeight, std::int32_t SpacingX, std::int32_t SpacingY,
                       std::int32_t Width, std::int32_t Height) {
    startX = StartX;
    startY = StartY;
    tileWidth = TileWidth;
    tileHeight = TileHeight;
    spacingX = SpacingX;
    spacingY = SpacingY;
    width = Width;
    height = Height;
}

std::int32_t Region::get_numTiles() const {
    return KrNumber::mulWrap(get_numRows(), get_numCols());
}

std::int32_t Region::get_numRows() const {
    return tilesAcross(height, tileHeight, spacingY);
}

std::int32_t Region::get_numCols() const {
    return tilesAcross(width, tileWidth, spacingX);
}

std::shared_ptr<Region> Region::clone() const {
    return make<Region>(startX, startY, tileWidth, tileHeight, spacingX, spacingY, width, height);
}

} // namespace kestrel
