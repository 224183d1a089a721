#pragma once

#include <cstdint>

namespace kestrel {

/// One resolved cell of a layer: its raw value with the orientation its flag bits give.
class TiledTile {
public:
    static constexpr std::uint32_t FLIPPED_HORIZONTAL = 0x80000000u;
    static constexpr std::uint32_t FLIPPED_VERTICAL = 0x40000000u;
    static constexpr std::uint32_t FLIPPED_DIAGONAL = 0x20000000u;
    static constexpr std::int32_t ROTATE_0 = 0;
    static constexpr std::int32_t ROTATE_90 = 1;
    static constexpr std::int32_t ROTATE_270 = 2;

    explicit TiledTile(std::uint32_t OriginalId = 0);
    virtual ~TiledTile() = default;
    TiledTile(const TiledTile&) = default;
    TiledTile& operator=(const TiledTile&) = default;

    /// The raw 32-bit value, flag bits included.
    std::uint32_t tileID = 0;
    /// The global tile id without its flag bits.
    std::int32_t tilesetID = 0;
    bool isFlipHorizontally = false;
    bool isFlipVertically = false;
    std::int32_t rotate = ROTATE_0;

    virtual void resolveFlipAndRotation();
    virtual std::int32_t resolveTilesetID() const;
};

} // namespace kestrel
