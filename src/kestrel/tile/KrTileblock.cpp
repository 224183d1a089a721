/*
 * Builds a still block of random tiles. `construct` gives the sprite a blank transparent bitmap.
 * `loadTiles` cuts a temporary brush sprite from the tile graphic, grows the block to whole tiles,
 * and clears or remakes its bitmap. It then stamps a random brush frame into each cell that
 * survives the empty roll. The brush is destroyed on every path after it is made.
 */
#include "kestrel/tile/KrTileblock.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrSpriteUtil.hpp"
#include "kit/Class.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(KrTileblock, "kestrel.tile.KrTileblock")

void KrTileblock::construct(double X, double Y, std::int32_t Width, std::int32_t Height) {
    KrSprite::construct(X, Y);
    makeGraphic(Width, Height, 0, true);
    set_active(false);
    set_immovable(true);
    set_moves(false);
}

KrTileblock* KrTileblock::loadTiles(const KrGraphic& TileGraphic, std::int32_t TileWidth,
                                    std::int32_t TileHeight, std::int32_t Empties) {
    if (TileGraphic.isNone()) {
        return this;
    }
    auto brush = make<KrSprite>();
    brush->loadGraphic(TileGraphic, true, TileWidth, TileHeight);
    const auto brushWidth = static_cast<std::int32_t>(std::trunc(brush->width));
    const auto brushHeight = static_cast<std::int32_t>(std::trunc(brush->height));
    // A brush with no width or height would divide the block by zero: there is nothing to lay.
    if (brushWidth <= 0 || brushHeight <= 0) {
        brush->destroy();
        return this;
    }
    // In doubles: a computed count of empties near the int limit must not overflow the sum.
    const double total = static_cast<double>(brush->frames) + Empties;

    bool regen = false;
    // A width that is not a whole number of tiles rounds up. For example, width 100 with a
    // 16-pixel brush gives trunc(6.25 + 1) * 16 = 112.
    if (std::fmod(width, brushWidth) != 0) {
        set_width(std::trunc(width / brushWidth + 1) * brushWidth);
        regen = true;
    }
    if (std::fmod(height, brushHeight) != 0) {
        set_height(std::trunc(height / brushHeight + 1) * brushHeight);
        regen = true;
    }
    // A new size needs a new transparent bitmap; otherwise the old bitmap is filled with 0 so that
    // earlier stamps are cleared.
    if (regen) {
        makeGraphic(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 0, true);
    } else {
        KrSpriteUtil::fill(std::static_pointer_cast<KrSprite>(shared_from_this()), 0);
    }

    const auto rows = static_cast<std::int32_t>(std::trunc(height / brushHeight));
    const auto columns = static_cast<std::int32_t>(std::trunc(width / brushWidth));
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
            // For example, with 3 frames and Empties 1, total is 4, and a cell is drawn only when
            // the roll times 4 exceeds 1.
            if (KrRandom::float_() * total > Empties) {
                brush->animation->randomFrame();
                // Refreshes the brush to the newly picked frame before it is stamped.
                brush->calcFrame(true);
                stamp(brush, column * brushWidth, row * brushHeight);
            }
        }
    }
    brush->destroy();
    dirty = true;
    return this;
}

} // namespace kestrel
