/*
 * Sets up and tears down a tile's collision object: `construct` places it at the origin with the
 * given size, index and collision flags and clears its callback and filter; `destroy` clears them
 * before the base teardown.
 */
#include "kestrel/tile/KrTile.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrTile, "kestrel.tile.KrTile")

void KrTile::construct(KrTilemap* Tilemap, std::int32_t Index, double Width, double Height, bool Visible,
                       std::int32_t AllowCollisions) {
    KrObject::construct(0, 0, Width, Height);
    tilemap = Tilemap;
    index = Index;
    set_visible(Visible);
    allowCollisions = AllowCollisions;
    set_immovable(true);
    set_moves(false);
    callbackFunction = nullptr;
    filter = nullptr;
    mapIndex = 0;
}

void KrTile::destroy() {
    callbackFunction = nullptr;
    filter = nullptr;
    KrObject::destroy();
}

} // namespace kestrel
