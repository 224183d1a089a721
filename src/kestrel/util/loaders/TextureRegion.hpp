#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Object.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

class CachedGraphics;
class Region;

/// A cached graphic plus a tile grid inside it; accepted wherever a graphic is.
class TextureRegion : public kit::Object, public IKrDestroyable {
    KIT_CLASS(TextureRegion, kit::Object)

public:
    TextureRegion() = default;
    ~TextureRegion() override = default;

    /// A width or height of 0 or less stands for the bitmap's.
    void construct(std::shared_ptr<CachedGraphics> Data = nullptr, std::int32_t StartX = 0,
                   std::int32_t StartY = 0, std::int32_t TileWidth = 0, std::int32_t TileHeight = 0,
                   std::int32_t SpacingX = 0, std::int32_t SpacingY = 0, std::int32_t Width = 0,
                   std::int32_t Height = 0);

    std::shared_ptr<CachedGraphics> data;
    std::shared_ptr<Region> region;

    /// On the same entry, with the same eight values.
    virtual std::shared_ptr<TextureRegion> clone() const;
    /// Forgets the entry and the region without destroying either.
    void destroy() override;
};

} // namespace kestrel
