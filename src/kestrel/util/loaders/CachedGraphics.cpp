/*
 * Manages one bitmap cache entry: its bitmap, a tile sheet built from it on first use, and a use
 * count that owners change through hold. When the count falls to 0 or below on an entry with
 * destroyOnNoUse set and persist unset, the entry is removed from KrG::bitmap by its key. An entry
 * that knows where its bitmap came from, through an asset class or an asset key, can dump its
 * bits. It can later reload them through getBitmapFromSystem and pass the new bitmap to its tile
 * sheet.
 */
#include "kestrel/util/loaders/CachedGraphics.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Class.hpp"

#include <utility>

KIT_DEFINE_CLASS(kestrel::CachedGraphics, "kestrel.util.loaders.CachedGraphics")

namespace kestrel {

namespace {

// Leaving the cache can drop the map's reference to the entry; whoever changed the count through
// a plain reference must still find the entry alive afterwards.
void removeFromCache(CachedGraphics& entry) {
    // Nothing is removed when there is no cache, or no key to find the entry by.
    if (!KrG::bitmap || entry.key.empty()) {
        return;
    }
    auto keepAlive = entry.weak_from_this().lock();
    KrG::bitmap->remove(std::string(entry.key));
}

} // namespace

void CachedGraphics::construct(const std::string& Key, std::shared_ptr<kit::BitmapData> Bitmap,
                               bool Persist) {
    key = Key;
    bitmap = std::move(Bitmap);
    persist = Persist;
}

void CachedGraphics::dump() {
    // Only an entry that can reload its bits drops them; without an asset class or key, the pixels
    // could not be restored.
    if (get_canBeDumped() && bitmap) {
        bitmap->dumpBits();
        isDumped = true;
    }
}

void CachedGraphics::undump() {
    if (!isDumped) {
        return;
    }
    // If reloading yields nothing, the old bitmap stays, but isDumped is cleared all the same.
    if (auto reloaded = getBitmapFromSystem()) {
        bitmap = reloaded;
        if (_tilesheet) {
            _tilesheet->onContext(reloaded);
        }
    }
    isDumped = false;
}

// A dumped entry reloads and then dumps again, so it stays dumped but holds a freshly loaded
// bitmap.
void CachedGraphics::onContext() {
    if (isDumped) {
        undump();
        dump();
    }
}

std::shared_ptr<TextureRegion> CachedGraphics::getRegionForFrame(const std::string& frameName) {
    // The region is given a shared pointer to this entry, so the entry must already be owned by
    // one.
    auto self = std::static_pointer_cast<CachedGraphics>(shared_from_this());
    auto region = make<TextureRegion>(self);
    // A frame name the tile sheet lacks leaves the region with the bounds TextureRegion starts
    // with.
    if (auto frame = get_tilesheet()->getFrame(frameName)) {
        region->region->startX = KrNumber::toInt(frame->frame.x);
        region->region->startY = KrNumber::toInt(frame->frame.y);
        region->region->width = KrNumber::toInt(frame->frame.width);
        region->region->height = KrNumber::toInt(frame->frame.height);
    }
    return region;
}

void CachedGraphics::destroy() {
    bitmap = KrDestroyUtil::dispose(bitmap);
    // The atlas description belongs to the code that made it, which may still hand it to other
    // sprites: the entry only lets go of it.
    data = nullptr;
    _tilesheet = KrDestroyUtil::destroy(_tilesheet);
    key.clear();
    assetsKey.reset();
    assetsClass = nullptr;
}

const std::shared_ptr<TileSheetData>& CachedGraphics::get_tilesheet() {
    if (!_tilesheet) {
        // A dumped entry first swaps in a freshly loaded bitmap through onContext, and the tile
        // sheet is then built from that bitmap.
        if (isDumped) {
            onContext();
        }
        _tilesheet = make<TileSheetData>(bitmap);
    }
    return _tilesheet;
}

std::shared_ptr<kit::BitmapData> CachedGraphics::getBitmapFromSystem() {
    // An asset class wins over an asset key; the cast gives null if the class creates something
    // that is not BitmapData.
    if (assetsClass != nullptr) {
        return std::dynamic_pointer_cast<kit::BitmapData>(assetsClass->create());
    }
    if (assetsKey) {
        return KrAssets::getBitmapData(*assetsKey);
    }
    return nullptr;
}

bool CachedGraphics::get_canBeDumped() const {
    return assetsClass != nullptr || assetsKey.has_value();
}

void CachedGraphics::hold(std::shared_ptr<CachedGraphics>& Holder,
                          const std::shared_ptr<CachedGraphics>& Value) {
    // Assigning the held entry to itself changes no count.
    if (Value == Holder) {
        return;
    }
    if (Value) {
        Value->set_useCount(Value->useCount + 1);
    }
    // The old entry is counted down while Holder still points at it, so it stays alive through its
    // removal from the cache. For example, a count of 1 drops to 0, and with destroyOnNoUse set
    // and persist unset, the entry leaves the cache.
    if (Holder) {
        Holder->set_useCount(Holder->useCount - 1);
    }
    Holder = Value;
}

std::int32_t CachedGraphics::set_useCount(std::int32_t Value) {
    // The test runs on every value at or below 0, not only on the step to 0, so each such store
    // tries the removal again.
    if (Value <= 0 && destroyOnNoUse && !persist) {
        removeFromCache(*this);
    }
    useCount = Value;
    return Value;
}

bool CachedGraphics::set_destroyOnNoUse(bool Value) {
    // Turning the flag on for an entry that is already unused removes it at once, since only a
    // later count change would otherwise trigger the removal.
    if (Value && useCount == 0 && !key.empty() && !persist) {
        removeFromCache(*this);
    }
    destroyOnNoUse = Value;
    return Value;
}

} // namespace kestrel
