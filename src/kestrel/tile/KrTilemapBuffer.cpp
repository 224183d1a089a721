#include "kestrel/tile/KrTilemapBuffer.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"

#include <cmath>

namespace kestrel {

void KrTilemapBuffer::construct(std::int32_t TileWidth, std::int32_t TileHeight, std::int32_t WidthInTiles,
                                std::int32_t HeightInTiles, const std::shared_ptr<KrCamera>& Camera,
                                double ScaleX, double ScaleY) {
    updateColumns(TileWidth, WidthInTiles, ScaleX, Camera);
    updateRows(TileHeight, HeightInTiles, ScaleY, Camera);
    dirty = true;
}

void KrTilemapBuffer::destroy() {}

namespace {

// Tiles covering the view plus one for a view that starts part-way into a tile, at most the
// map's count. A zero tile size or a missing camera covers the whole map rather than divide by 0.
std::int32_t tilesAcross(double viewSize, double tileSize, std::int32_t inTiles) {
    if (inTiles < 0) {
        inTiles = 0;
    }
    if (!(tileSize > 0)) {
        return inTiles;
    }
    const double count = std::ceil(viewSize / tileSize) + 1;
    return count > static_cast<double>(inTiles) ? inTiles : static_cast<std::int32_t>(count);
}

} // namespace

void KrTilemapBuffer::updateColumns(std::int32_t TileWidth, std::int32_t WidthInTiles, double ScaleX,
                                    const std::shared_ptr<KrCamera>& Camera) {
    const std::shared_ptr<KrCamera>& camera = Camera ? Camera : KrG::camera;
    const double view = camera ? static_cast<double>(camera->width) : 0.0;
    columns = tilesAcross(view, TileWidth * ScaleX, WidthInTiles);
    // In doubles: a few columns of very wide tiles span more pixels than an int holds.
    width = std::trunc(static_cast<double>(columns) * TileWidth * ScaleX);
}

void KrTilemapBuffer::updateRows(std::int32_t TileHeight, std::int32_t HeightInTiles, double ScaleY,
                                 const std::shared_ptr<KrCamera>& Camera) {
    const std::shared_ptr<KrCamera>& camera = Camera ? Camera : KrG::camera;
    const double view = camera ? static_cast<double>(camera->height) : 0.0;
    rows = tilesAcross(view, TileHeight * ScaleY, HeightInTiles);
    height = std::trunc(static_cast<double>(rows) * TileHeight * ScaleY);
}

} // namespace kestrel
