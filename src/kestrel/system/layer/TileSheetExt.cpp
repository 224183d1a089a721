/*
 * Pairs a kit tile sheet with a key index, so that each distinct rectangle and centre becomes
 * exactly one kit tile. `addTileRectID` derives a key and returns the known tile if there is one.
 * Otherwise it registers the tile with the kit and records the key both in `tileIDs` and at index
 * ID of `tileOrder`. `rebuildFromOld` replays `tileOrder` into a fresh kit sheet, which is how IDs
 * survive a bitmap reload.
 */
#include "kestrel/system/layer/TileSheetExt.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/BitmapData.hpp"

#include <utility>

namespace kestrel {

std::int32_t TileSheetExt::_DRAWCALLS = 0;

void TileSheetExt::construct(std::shared_ptr<kit::BitmapData> Bitmap) {
    kit::Tilesheet::construct(std::move(Bitmap));
    numTiles = 0;
    tileIDs.clear();
    tileOrder.clear();
}

void TileSheetExt::rebuildFromOld(TileSheetExt& old) {
    const std::size_t count = old.tileOrder.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto found = old.tileIDs.find(old.tileOrder[i]);
        const RectPointTileID* record = found == old.tileIDs.end() ? nullptr : found->second.get();
        if (record != nullptr && record->rect) {
            // Replaying in `tileOrder` order makes the kit number tile i as i again.
            addTileRect(*record->rect, record->point ? &*record->point : nullptr);
        } else {
            // Cannot happen while the invariant holds; an empty tile still keeps later IDs aligned.
            addTileRect(kit::Rectangle());
        }
    }
    // The records are taken over rather than rebuilt; the old containers are emptied first, so
    // `old.destroy()` cannot destroy the moved records.
    tileIDs = std::move(old.tileIDs);
    tileOrder = std::move(old.tileOrder);
    numTiles = old.numTiles;
    old.tileIDs.clear();
    old.tileOrder.clear();
    old.destroy();
}

std::string TileSheetExt::getKey(const kit::Rectangle& rect, const kit::Point* point) const {
    std::string key;
    key.reserve(48);
    for (double value : {rect.x, rect.y, rect.width, rect.height}) {
        key += KrNumber::toString(value);
        key += '_';
    }
    // Without a centre the key ends at the height's '_', so a tile without a centre never shares a
    // key with one that has a centre.
    if (point != nullptr) {
        key += KrNumber::toString(point->x);
        key += '_';
        key += KrNumber::toString(point->y);
    }
    return key;
}

std::int32_t TileSheetExt::addTileRectID(const kit::Rectangle& rect, const kit::Point* point) {
    std::string key = getKey(rect, point);
    const auto found = tileIDs.find(key);
    if (found != tileIDs.end()) {
        return found->second->id;
    }
    addTileRect(rect, point);
    // IDs count up from 0 in the order tiles are added, matching the kit's numbering because the
    // kit tile is added just before.
    const std::int32_t id = numTiles++;
    tileOrder.push_back(key);
    std::optional<kit::Point> centre;
    if (point != nullptr) {
        centre = *point;
    }
    tileIDs.emplace(std::move(key), make<RectPointTileID>(id, rect, centre));
    return id;
}

void TileSheetExt::destroy() {
    tileOrder.clear();
    for (auto& [key, record] : tileIDs) {
        (void)key;
        record->destroy();
    }
    tileIDs.clear();
}

} // namespace kestrel
