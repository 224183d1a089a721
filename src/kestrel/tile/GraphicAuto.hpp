#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

#include <cstdint>

namespace kestrel {

/// The auto-tile picture of the `AUTO` mode: 128 x 8 pixels, sixteen 8 x 8 tiles in a row, tile k
/// drawn for the neighbour mask k (1 above, 2 right, 4 below, 8 left solid). Each tile is a
/// block whose open sides carry a light rim, so joined cells read as one shape.
class GraphicAuto : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicAuto, kit::Object)

public:
    static constexpr const char* resourceName = "__ASSET__:bitmap_kestrel_tile_GraphicAuto";
    static constexpr int TILE = 8;
    static constexpr int TILES = 16;

    GraphicAuto();
    ~GraphicAuto() override = default;

    /// Pixel (x, y) of the tile for mask k; with `alt`, the masks 1, 2, 4 and 8 of a cell closed
    /// on four sides show the open diagonal corner (lower-left, upper-left, upper-right,
    /// lower-right) instead.
    static std::uint32_t pixelOf(int mask, int x, int y, bool alt);
};

} // namespace kestrel
