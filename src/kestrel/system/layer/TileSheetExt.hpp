#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/system/layer/RectPointTileID.hpp"
#include "kit/Tilesheet.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {
class BitmapData;
}

namespace kestrel {

/// The engine's tile sheet over one bitmap: every distinct rectangle and centre point is
/// registered with the kit once, and its kit tile number (the tile ID) is handed out by key.
///
/// Tiles are only ever added at the end, so `numTiles`, `tileOrder`, `tileIDs` and the kit's own
/// numbering always agree, and a rebuilt sheet (`rebuildFromOld`) keeps every ID.
class TileSheetExt : public kit::Tilesheet, public IKrDestroyable {
public:
    /// Kit tile draws issued since the start of the current draw pass; the game loop zeroes it,
    /// each rendered camera batch adds 1.
    static std::int32_t _DRAWCALLS;

    TileSheetExt() = default;
    ~TileSheetExt() override = default;

    /// The kit sheet over `Bitmap`, with no tiles.
    void construct(std::shared_ptr<kit::BitmapData> Bitmap);

    /// Registered tiles so far; also the ID the next new tile gets. Keeps its value after
    /// `destroy`.
    std::int32_t numTiles = 0;
    std::unordered_map<std::string, std::shared_ptr<RectPointTileID>> tileIDs;
    /// Entry i is the key of tile i.
    std::vector<std::string> tileOrder;

    /// Re-registers the tiles of `old` in ID order and takes over its bookkeeping; `old` is
    /// destroyed and must be intact when this is called.
    virtual void rebuildFromOld(TileSheetExt& old);
    /// "x_y_width_height_" and, with a centre, "pointX_pointY" appended.
    virtual std::string getKey(const kit::Rectangle& rect, const kit::Point* point = nullptr) const;
    /// The ID of the tile with this rectangle and centre, registered on first request.
    virtual std::int32_t addTileRectID(const kit::Rectangle& rect, const kit::Point* point = nullptr);
    void destroy() override;
};

} // namespace kestrel
