#pragma once

#include "kit/Point.hpp"
#include "kit/Raster.hpp"
#include "kit/Rectangle.hpp"

#include <memory>
#include <vector>

namespace kit {

class BitmapData;
class Graphics;

/// The tiles of a sheet, shared with the Graphics batches that draw them so that a batch stays
/// valid however long it is kept.
struct TileTable {
    struct Tile {
        Rectangle rect;
        Point center;
        Raster::IntRect pixels;
    };
    std::shared_ptr<BitmapData> bitmap;
    std::vector<Tile> tiles;
};

/// Batched drawing of rectangles of one bitmap. Tiles are numbered 0, 1, 2, ... in the order
/// addTileRect registers them; drawTiles appends a batch to a Graphics command list.
///
/// A tile record is x, y, tile id, then by flags: with TILE_TRANS_2x2 the four floats a, b, c, d,
/// otherwise a scale with TILE_SCALE and a rotation in radians with TILE_ROTATION; red, green
/// and blue with TILE_RGB; alpha with TILE_ALPHA. A texel at offset (u, v) from the tile's
/// centre lands at (x + a u + c v, y + b u + d v).
class Tilesheet {
public:
    static constexpr int TILE_SCALE = 1;
    static constexpr int TILE_ROTATION = 2;
    static constexpr int TILE_RGB = 4;
    static constexpr int TILE_ALPHA = 8;
    static constexpr int TILE_TRANS_2x2 = 16;
    static constexpr int TILE_BLEND_NORMAL = 0;
    static constexpr int TILE_BLEND_ADD = 0x10000;
    static constexpr int TILE_BLEND_MULTIPLY = 0x20000;
    static constexpr int TILE_BLEND_SCREEN = 0x40000;

    Tilesheet();
    explicit Tilesheet(std::shared_ptr<BitmapData> image);
    Tilesheet(const Tilesheet&) = delete;
    Tilesheet& operator=(const Tilesheet&) = delete;
    virtual ~Tilesheet() = default;

    /// Second construction step for subclasses made without arguments: takes the bitmap and
    /// forgets every tile.
    void construct(std::shared_ptr<BitmapData> image);

    /// Registers the next tile; the centre is relative to the rectangle's top-left corner (the
    /// corner itself when absent). Returns the tile's id.
    virtual int addTileRect(const Rectangle& rect, const Point* centerPoint = nullptr);
    /// Appends `count` floats of tile records (all of them when negative) as one batch.
    /// Unknown ids and singular transforms draw nothing; later tiles cover earlier ones.
    virtual void drawTiles(Graphics& graphics, const std::vector<double>& tileData, bool smooth = false,
                           int flags = 0, int count = -1);
    /// Centre and rectangle of a tile; (0, 0) and the empty rectangle for an unknown id.
    virtual Point getTileCenter(int id) const;
    virtual Rectangle getTileRect(int id) const;
    /// The tile's rectangle in fractions of the bitmap's size.
    virtual Rectangle getTileUVs(int id) const;

    const std::shared_ptr<BitmapData>& bitmap() const { return _table->bitmap; }
    int numTiles() const { return static_cast<int>(_table->tiles.size()); }

private:
    std::shared_ptr<TileTable> _table;
};

} // namespace kit
