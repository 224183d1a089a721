#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

class KrCamera;

/// The block of rows and columns of a map that one camera can show: as many tiles as cover the
/// view plus one, never more than the map has.
class KrTilemapBuffer : public IKrDestroyable {
public:
    KrTilemapBuffer() = default;
    ~KrTilemapBuffer() override = default;
    void construct(std::int32_t TileWidth, std::int32_t TileHeight, std::int32_t WidthInTiles,
                   std::int32_t HeightInTiles, const std::shared_ptr<KrCamera>& Camera = nullptr,
                   double ScaleX = 1.0, double ScaleY = 1.0);

    /// Left edge of the drawn block, in map pixels.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool dirty = false;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    bool pixelPerfectRender = true;

    void destroy() override;
    virtual void updateColumns(std::int32_t TileWidth, std::int32_t WidthInTiles, double ScaleX = 1.0,
                               const std::shared_ptr<KrCamera>& Camera = nullptr);
    virtual void updateRows(std::int32_t TileHeight, std::int32_t HeightInTiles, double ScaleY = 1.0,
                            const std::shared_ptr<KrCamera>& Camera = nullptr);
};

} // namespace kestrel
