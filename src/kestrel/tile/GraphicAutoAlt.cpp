/*
 * Fills the same sixteen-tile row as `GraphicAuto`, through its `pixelOf` with `alt` set, so tiles
 * 1, 2, 4 and 8 show a corner notch instead of rims.
 */
#include "kestrel/tile/GraphicAutoAlt.hpp"

#include "kestrel/tile/GraphicAuto.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(GraphicAutoAlt, "kestrel.tile.GraphicAutoAlt")

GraphicAutoAlt::GraphicAutoAlt()
    : kit::BitmapData(GraphicAuto::TILE * GraphicAuto::TILES, GraphicAuto::TILE, true, 0) {
    for (int k = 0; k < GraphicAuto::TILES; ++k) {
        for (int y = 0; y < GraphicAuto::TILE; ++y) {
            for (int x = 0; x < GraphicAuto::TILE; ++x) {
                setPixel32(k * GraphicAuto::TILE + x, y, GraphicAuto::pixelOf(k, x, y, true));
            }
        }
    }
}

} // namespace kestrel
