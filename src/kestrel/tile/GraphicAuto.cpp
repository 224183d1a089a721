/*
 * Draws the sixteen auto-tile tiles side by side into one bitmap. `pixelOf` picks each pixel's
 * colour from the tile's neighbour mask: a rim on open sides and fill inside. The constructor
 * calls it with `alt` false for every pixel of every tile.
 */
#include "kestrel/tile/GraphicAuto.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(GraphicAuto, "kestrel.tile.GraphicAuto")

namespace {

constexpr std::uint32_t FILL = 0xFF3E5C76;
constexpr std::uint32_t RIM = 0xFF9CC3D5;
constexpr std::uint32_t CORNER = 0xFF1D2D3C;

} // namespace

std::uint32_t GraphicAuto::pixelOf(int mask, int x, int y, bool alt) {
    const int last = TILE - 1;
    if (alt && (mask == 1 || mask == 2 || mask == 4 || mask == 8)) {
        // A closed cell with one open diagonal: a notch in that corner.
        const bool left = mask == 1 || mask == 2;
        const bool top = mask == 2 || mask == 4;
        const int cx = left ? x : last - x;
        const int cy = top ? y : last - y;
        // The notch is the 2 x 2 square at that corner: its inner pixel (1, 1) is rim and the
        // other three are dark. For example, mask 2 is left and top, so x and y in 0..1 form the
        // notch.
        if (cx < 2 && cy < 2) {
            return cx == 1 && cy == 1 ? RIM : CORNER;
        }
        return FILL;
    }
    const bool openUp = (mask & 1) == 0;
    const bool openRight = (mask & 2) == 0;
    const bool openDown = (mask & 4) == 0;
    const bool openLeft = (mask & 8) == 0;
    // A side is open when its bit is clear. For example, mask 5 (solid above and below) gives rims
    // on the left and right columns only.
    if ((openUp && y == 0) || (openDown && y == last) || (openLeft && x == 0) || (openRight && x == last)) {
        return RIM;
    }
    return FILL;
}

GraphicAuto::GraphicAuto() : kit::BitmapData(TILE * TILES, TILE, true, 0) {
    for (int k = 0; k < TILES; ++k) {
        for (int y = 0; y < TILE; ++y) {
            for (int x = 0; x < TILE; ++x) {
                // Tile k covers the columns k * 8 to k * 8 + 7.
                setPixel32(k * TILE + x, y, pixelOf(k, x, y, false));
            }
        }
    }
}

} // namespace kestrel
