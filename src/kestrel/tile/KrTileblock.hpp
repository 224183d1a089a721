#pragma once

#include "kestrel/KrSprite.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

/// A still sprite filled with tiles of a tile sheet chosen at random, some cells left empty.
class KrTileblock : public KrSprite {
    KIT_CLASS(KrTileblock, KrSprite)

public:
    KrTileblock() = default;
    ~KrTileblock() override = default;
    /// At (X, Y) with its own transparent bitmap of Width x Height; inactive and immovable.
    void construct(double X = 0, double Y = 0, std::int32_t Width = 0, std::int32_t Height = 0);

    /// Fills the block with random frames of the graphic cut into TileWidth x TileHeight tiles,
    /// each cell left empty with a chance of about Empties / (frames + Empties). The block grows
    /// to whole tiles. Returns the block; a null graphic, or one with no whole tile, does nothing.
    virtual KrTileblock* loadTiles(const KrGraphic& TileGraphic, std::int32_t TileWidth = 0,
                                   std::int32_t TileHeight = 0, std::int32_t Empties = 0);
};

} // namespace kestrel
