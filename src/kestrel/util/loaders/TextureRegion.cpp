/*
 * Pairs a graphics-cache entry with a Region describing a tile grid inside its bitmap. construct
 * fills a missing width or height from the bitmap before making the Region, clone rebuilds a
 * region over the same entry from the eight grid values, and destroy only drops both references.
 */
#include "kestrel/util/loaders/TextureRegion.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"

#include <utility>

KIT_DEFINE_CLASS(kestrel::TextureRegion, "kestrel.util.loaders.TextureRegion")

namespace kestrel {

void TextureRegion::construct(std::shared_ptr<CachedGraphics> Data, std::int32_t StartX, std::int32_t StartY,
                              std::int32_t TileWidth, std::int32_t TileHeight, std::int32_t SpacingX,
                              std::int32_t SpacingY, std::int32_t Width, std::int32_t Height) {
    data = std::move(Data);
    const kit::BitmapData* bitmap = data ? data->bitmap.get() : nullptr;
    // Example: a width of 0 over a 64 x 32 bitmap becomes 64; with no entry or no bitmap it stays
    // 0.
    if (Width <= 0) {
        Width = bitmap != nullptr ? bitmap->width() : 0;
    }
    if (Height <= 0) {
        Height = bitmap != nullptr ? bitmap->height() : 0;
    }
    region = make<Region>(StartX, StartY, TileWidth, TileHeight, SpacingX, SpacingY, Width, Height);
}

std::shared_ptr<TextureRegion> TextureRegion::clone() const {
    // Without a Region, as after destroy, the clone is built from the entry alone and takes its
    // size from the bitmap.
    if (!region) {
        return make<TextureRegion>(data);
    }
    return make<TextureRegion>(data, region->startX, region->startY, region->tileWidth, region->tileHeight,
                               region->spacingX, region->spacingY, region->width, region->height);
}

void TextureRegion::destroy() {
    data = nullptr;
    region = nullptr;
}

} // namespace kestrel
