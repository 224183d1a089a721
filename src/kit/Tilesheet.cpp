/*
 * Keeps a bitmap and a growing list of tile rectangles in a TileTable held by shared pointer.
 * addTileRect registers tiles, the getters read them back by id, and drawTiles hands the Graphics
 * that table pointer with the raw tile floats. Because batches hold the table, construct swaps in
 * a new one instead of clearing it.
 */
#include "kit/Tilesheet.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Graphics.hpp"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// NaN becomes 0, and other values are clamped to ±2^30 before flooring so the int conversion stays
// defined: -0.5 gives -1 and 2.9 gives 2.
int floorPixel(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::floor(std::clamp(v, -1073741824.0, 1073741824.0)));
}

} // namespace

Tilesheet::Tilesheet() : _table(std::make_shared<TileTable>()) {}

Tilesheet::Tilesheet(std::shared_ptr<BitmapData> image) : Tilesheet() {
    construct(std::move(image));
}

void Tilesheet::construct(std::shared_ptr<BitmapData> image) {
    // A fresh table: batches already recorded keep drawing the old one.
    _table = std::make_shared<TileTable>();
    _table->bitmap = std::move(image);
}

int Tilesheet::addTileRect(const Rectangle& rect, const Point* centerPoint) {
    TileTable::Tile tile;
    tile.rect = rect;
    tile.center = centerPoint != nullptr ? *centerPoint : Point();
    // Integer edges, not a size: x=1.5 and width=2 give left 1 and right floor(3.5)=3.
    tile.pixels = Raster::IntRect{floorPixel(rect.x), floorPixel(rect.y), floorPixel(rect.x + rect.width),
                                  floorPixel(rect.y + rect.height)};
    _table->tiles.push_back(tile);
    // Ids are positions in the list, so the first tile registered is 0.
    return static_cast<int>(_table->tiles.size()) - 1;
}

void Tilesheet::drawTiles(Graphics& graphics, const std::vector<double>& tileData, bool smooth, int flags,
                          int count) {
    // A negative count takes every float; a count larger than the data is capped at its size.
    std::size_t n = count < 0 ? tileData.size() : std::min(tileData.size(), std::size_t(count));
    // No batch is appended for empty data or for a sheet without a bitmap.
    if (n == 0 || !_table->bitmap) {
        return;
    }
    graphics.appendTiles(_table, tileData.data(), n, smooth, flags);
}

Point Tilesheet::getTileCenter(int id) const {
    if (id < 0 || id >= numTiles()) {
        return {};
    }
    return _table->tiles[std::size_t(id)].center;
}

Rectangle Tilesheet::getTileRect(int id) const {
    if (id < 0 || id >= numTiles()) {
        return {};
    }
    return _table->tiles[std::size_t(id)].rect;
}

Rectangle Tilesheet::getTileUVs(int id) const {
    if (id < 0 || id >= numTiles() || !_table->bitmap || _table->bitmap->width() == 0 ||
        _table->bitmap->height() == 0) {
        return {};
    }
    const Rectangle& r = _table->tiles[std::size_t(id)].rect;
    double w = _table->bitmap->width();
    double h = _table->bitmap->height();
    // The third and fourth entries hold the right and bottom edges, not a size: a 32×32 tile at
    // (64, 32) on a 256×128 bitmap gives (0.25, 0.25, 0.375, 0.5).
    return {r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h};
}

} // namespace kit
