#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

namespace kestrel {

/// The auto-tile picture of the `ALT` mode: as `GraphicAuto`, with the tiles 1, 2, 4 and 8
/// showing a solid cell with one open diagonal corner.
class GraphicAutoAlt : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicAutoAlt, kit::Object)

public:
    static constexpr const char* resourceName = "__ASSET__:bitmap_kestrel_tile_GraphicAutoAlt";

    GraphicAutoAlt();
    ~GraphicAutoAlt() override = default;
};

} // namespace kestrel
