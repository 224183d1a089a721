#pragma once

#include <cstdint>
#include <memory>

namespace kestrel {

/// A grid of tiles inside a bitmap, in whole pixels: where it starts, how far it extends, the
/// size of one tile (0 meaning one tile across the whole extent) and the gap between tiles.
class Region {
public:
    Region() = default;
    virtual ~Region() = default;

    void construct(std::int32_t StartX = 0, std::int32_t StartY = 0, std::int32_t TileWidth = 0,
                   std::int32_t TileHeight = 0, std::int32_t SpacingX = 0, std::int32_t SpacingY = 0,
                   std::int32_t Width = 0, std::int32_t Height = 0);

    std::int32_t startX = 0;
    std::int32_t startY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tileWidth = 0;
    std::int32_t tileHeight = 0;
    std::int32_t spacingX = 0;
    std::int32_t spacingY = 0;

    /// Rows times columns.
    virtual std::int32_t get_numTiles() const;
    /// 1 without a tile height; otherwise how many tiles fit, the last one needing no gap after
    /// it. Never negative: a grid whose extent holds no tile has 0 rows.
    virtual std::int32_t get_numRows() const;
    /// As `get_numRows`, across.
    virtual std::int32_t get_numCols() const;
    virtual std::shared_ptr<Region> clone() const;
};

} // namespace kestrel
