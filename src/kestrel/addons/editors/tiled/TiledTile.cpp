/*
 * Splits a raw cell value into its global id (the low 29 bits) and an orientation from the top
 * three flag bits. Both are computed once, when the tile is constructed.
 */
#include "kestrel/addons/editors/tiled/TiledTile.hpp"

namespace kestrel {

TiledTile::TiledTile(std::uint32_t OriginalId)
    : tileID(OriginalId), tilesetID(static_cast<std::int32_t>(OriginalId & 0x1FFFFFFFu)) {
    resolveFlipAndRotation();
}

// Without the diagonal flag, the horizontal and vertical flags map straight to flips. With it,
// they map to a rotation: diagonal plus horizontal (0xA0000000) gives ROTATE_90 with no flip.
void TiledTile::resolveFlipAndRotation() {
    const bool h = (tileID & FLIPPED_HORIZONTAL) != 0;
    const bool v = (tileID & FLIPPED_VERTICAL) != 0;
    const bool diagonal = (tileID & FLIPPED_DIAGONAL) != 0;
    isFlipHorizontally = false;
    isFlipVertically = false;
    rotate = ROTATE_0;
    if (!diagonal) {
        isFlipHorizontally = h;
        isFlipVertically = v;
    } else if (h && v) {
        isFlipHorizontally = true;
        rotate = ROTATE_270;
    } else if (h) {
        rotate = ROTATE_90;
    } else if (v) {
        rotate = ROTATE_270;
    } else {
        isFlipVertically = true;
        rotate = ROTATE_270;
    }
}

// Recomputed from tileID, so it matches tilesetID only while tileID is unchanged.
std::int32_t TiledTile::resolveTilesetID() const {
    return static_cast<std::int32_t>(tileID & 0x1FFFFFFFu);
}

} // namespace kestrel
