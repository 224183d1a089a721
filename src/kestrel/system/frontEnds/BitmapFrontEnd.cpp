/*
 * Keeps the graphics cache, a map from text keys to CachedGraphics entries, filled by create for
 * solid colours and by addWithSpaces for a graphic given as an entry, class, bitmap, region or
 * asset id. addWithSpaces first returns an existing entry where one matches, then builds a key,
 * then resolves a source bitmap, optionally spaces and clones it, and stores the new entry. Spaced
 * copies of a known bitmap are also recorded in _spacedSources by entry pointer, so a later
 * request for the same bitmap and frame size finds them whatever key they got; remove drops that
 * record with the map entry. getUniqueKey reserves nothing, so a key it returns is free only until
 * the next insertion.
 */
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kestrel/util/loaders/TextureRegion.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace kestrel {

namespace {

constexpr const char* DEFAULT_BASE_KEY = "pixels";

// Empty when neither size is positive, so plain loads keep their base key; (16, 0, 1, 1) gives
// "FrameSize:16_0_Spacing:1_1".
std::string frameSizeSuffix(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t spacingX,
                            std::int32_t spacingY) {
    if (frameWidth <= 0 && frameHeight <= 0) {
        return "";
    }
    return "FrameSize:" + KrNumber::toString(frameWidth) + "_" + KrNumber::toString(frameHeight) +
           "_Spacing:" + KrNumber::toString(spacingX) + "_" + KrNumber::toString(spacingY);
}

// The source with `spacingX` transparent columns after every frame and `spacingY` rows under
// it; pixels past the last whole frame are dropped. Negative sizes and gaps count as 0 here:
// they describe no grid.
std::shared_ptr<kit::BitmapData> spaced(const kit::BitmapData& source, std::int32_t frameWidth,
                                        std::int32_t frameHeight, std::int32_t spacingX,
                                        std::int32_t spacingY, const std::string& key) {
    frameWidth = std::max(0, frameWidth);
    frameHeight = std::max(0, frameHeight);
    spacingX = std::max(0, spacingX);
    spacingY = std::max(0, spacingY);
    // A zero size means one frame spanning the whole side; a 50-wide source with frameWidth 16
    // gives 3 columns, and its last 2 columns are not copied.
    const std::int32_t columns = frameWidth == 0 ? 1 : source.width() / frameWidth;
    const std::int32_t rows = frameHeight == 0 ? 1 : source.height() / frameHeight;
    const std::int32_t fw = frameWidth == 0 ? source.width() : frameWidth;
    const std::int32_t fh = frameHeight == 0 ? source.height() : frameHeight;
    // Computed in 64 bits so that a large count times a gap cannot overflow before the MAX_SIDE
    // check; the 50-wide example with spacingX 1 gives 50 + 3 * 1 = 53.
    const std::int64_t width = std::int64_t(source.width()) + std::int64_t(columns) * spacingX;
    const std::int64_t height = std::int64_t(source.height()) + std::int64_t(rows) * spacingY;
    if (width > kit::BitmapData::MAX_SIDE || height > kit::BitmapData::MAX_SIDE) {
        throw kit::Error("Graphic \"" + key + "\": spacing makes the bitmap too large (" +
                         std::to_string(width) + " x " + std::to_string(height) + ")");
    }
    // Filled with colour 0, so every pixel that no frame is copied onto stays empty.
    auto result = std::make_shared<kit::BitmapData>(int(width), int(height), true, 0);
    result->lock();
    for (std::int32_t i = 0; i < columns; ++i) {
        for (std::int32_t j = 0; j < rows; ++j) {
            const kit::Rectangle from(double(i) * fw, double(j) * fh, fw, fh);
            // Frame (i, j) shifts right by i * spacingX and down by j * spacingY; with fw 16 and
            // spacingX 1, column 2 moves from x 32 to x 34.
            const kit::Point to(double(i) * (fw + spacingX), double(j) * (fh + spacingY));
            result->copyPixels(source, from, to);
        }
    }
    result->unlock();
    return result;
}

} // namespace

void BitmapFrontEnd::construct() {
    clearCache();
}

// Built on the first call and kept in _whitePixel rather than _cache, so clearCache and remove
// never reach it.
const std::shared_ptr<CachedGraphics>& BitmapFrontEnd::get_whitePixel() {
    if (!_whitePixel) {
        auto bitmap = std::make_shared<kit::BitmapData>(2, 2, true, 0xFFFFFFFF);
        _whitePixel = make<CachedGraphics>("whitePixel", bitmap, true);
        const kit::Point centre(0, 0);
        // Registers a single tile, the 1 x 1 rectangle at the top-left, with the point (0, 0) as
        // its centre.
        _whitePixel->get_tilesheet()->tileSheet->addTileRectID(kit::Rectangle(0, 0, 1, 1), &centre);
    }
    return _whitePixel;
}

void BitmapFrontEnd::onContext() {
    // The dumped entries are collected first, so the map is not being walked while they reload.
    std::vector<std::shared_ptr<CachedGraphics>> entries;
    for (const auto& [key, entry] : _cache) {
        (void)key;
        if (entry && entry->isDumped) {
            entries.push_back(entry);
        }
    }
    for (const auto& entry : entries) {
        entry->onContext();
    }
}

void BitmapFrontEnd::dumpCache() {
    for (const auto& [key, entry] : _cache) {
        (void)key;
        // Entries that do not report get_canBeDumped keep their graphics-memory copy.
        if (entry && entry->get_canBeDumped()) {
            entry->dump();
        }
    }
}

bool BitmapFrontEnd::checkCache(const std::string& key) const {
    const auto found = _cache.find(key);
    // A key mapped to null counts as absent, so create and addWithSpaces overwrite such a slot.
    return found != _cache.end() && found->second != nullptr;
}

std::shared_ptr<CachedGraphics> BitmapFrontEnd::create(std::int32_t width, std::int32_t height,
                                                       std::uint32_t color, bool unique,
                                                       const std::optional<std::string>& key) {
    std::string cacheKey;
    if (key) {
        cacheKey = *key;
    } else {
        // The colour is cast to signed 32 bits, so 16 x 16 opaque white gives "16x16:-1"; with
        // unique and that key taken, getUniqueKey gives "16x16:-1#0".
        cacheKey = KrNumber::toString(width) + "x" + KrNumber::toString(height) + ":" +
                   KrNumber::toString(static_cast<std::int32_t>(color));
        if (unique && checkCache(cacheKey)) {
            cacheKey = getUniqueKey(cacheKey);
        }
    }
    // A caller's key is never made unique: an entry already under it is returned whatever its size
    // or colour.
    if (!checkCache(cacheKey)) {
        auto bitmap = std::make_shared<kit::BitmapData>(width, height, true, color);
        _cache[cacheKey] = make<CachedGraphics>(cacheKey, bitmap);
    }
    return _cache[cacheKey];
}

std::shared_ptr<CachedGraphics> BitmapFrontEnd::add(const KrGraphic& graphic, bool unique,
                                                    const std::optional<std::string>& key) {
    // Sizes 0 and 0 make withFrames false and the suffix empty, so the spacing of 1 and 1 has no
    // effect.
    return addWithSpaces(graphic, 0, 0, 1, 1, unique, key);
}

std::shared_ptr<CachedGraphics> BitmapFrontEnd::addWithSpaces(const KrGraphic& graphic,
                                                              std::int32_t frameWidth,
                                                              std::int32_t frameHeight, std::int32_t spacingX,
                                                              std::int32_t spacingY, bool unique,
                                                              const std::optional<std::string>& key) {
    if (graphic.isNone()) {
        return nullptr;
    }
    const auto entry = graphic.cachedGraphics();
    const kit::Class* bitmapClass = graphic.bitmapClass();
    const auto bitmap = graphic.bitmap();
    const auto region = graphic.textureRegion();
    const std::string* assetId = graphic.assetId();

    // Negative sizes count as no frame size.
    const bool withFrames = frameWidth > 0 || frameHeight > 0;
    // A graphic that already is an entry is returned itself unless a copy or a spaced version is
    // asked for; a passed key is ignored here.
    if (entry && !unique && !withFrames) {
        return entry;
    }
    const std::string suffix = frameSizeSuffix(frameWidth, frameHeight, spacingX, spacingY);

    // The bitmap object a spaced copy is cut from, whichever route names it (the bitmap, its
    // entry, a region of the entry): the same bitmap cut the same way is one entry.
    std::shared_ptr<kit::BitmapData> sourceBitmap;
    if (entry) {
        sourceBitmap = entry->bitmap;
    } else if (bitmap) {
        sourceBitmap = bitmap;
    } else if (region && region->data) {
        sourceBitmap = region->data->bitmap;
    }
    // sourceBitmap is null for a class or an asset id, so those reuse entries only by key, at the
    // checkCache below.
    if (withFrames && !unique && !key && sourceBitmap) {
        if (auto existing = findSpacedEntry(sourceBitmap.get(), suffix)) {
            return existing;
        }
    }

    std::string cacheKey;
    if (key) {
        cacheKey = *key;
    } else {
        if (entry) {
            cacheKey = entry->key + suffix;
        } else if (bitmapClass != nullptr) {
            cacheKey = bitmapClass->name() + suffix;
        } else if (bitmap) {
            if (unique) {
                cacheKey = DEFAULT_BASE_KEY + suffix;
            } else if (const auto held = getCacheKeyFor(bitmap.get()); held && !withFrames) {
                cacheKey = *held;
            } else {
                // A fresh key, checked whole: two different bitmaps cut to the same frame size
                // must not meet under one entry.
                cacheKey = getUniqueKey((held ? *held : std::string(DEFAULT_BASE_KEY)) + suffix);
            }
        } else if (region) {
            if (!region->data) {
                return nullptr;
            }
            cacheKey = region->data->key + suffix;
        } else if (assetId != nullptr) {
            cacheKey = *assetId + suffix;
        }
        // A spaced key taken by now holds another bitmap's copy (the same bitmap's was found
        // above): a key must name the bitmap it holds.
        if (unique || (withFrames && sourceBitmap)) {
            cacheKey = getUniqueKey(cacheKey);
        }
    }
    // An entry found here is returned without checking that it holds this graphic; this is how
    // repeated loads of one class name or asset id share one entry.
    if (checkCache(cacheKey)) {
        return _cache[cacheKey];
    }

    std::shared_ptr<kit::BitmapData> source;
    if (entry) {
        source = entry->bitmap;
    } else if (bitmapClass != nullptr) {
        // dynamic_pointer_cast yields null when the class creates something other than a
        // BitmapData; that null returns null below.
        source = std::dynamic_pointer_cast<kit::BitmapData>(bitmapClass->create());
    } else if (bitmap) {
        source = bitmap;
    } else if (region) {
        source = region->data->bitmap;
    } else if (assetId != nullptr) {
        source = KrAssets::getBitmapData(*assetId);
    }
    if (!source) {
        // A class that makes no bitmap, or an entry or region whose graphic was destroyed.
        return nullptr;
    }
    if (withFrames) {
        source = spaced(*source, frameWidth, frameHeight, spacingX, spacingY, cacheKey);
    }
    // Cloning after spacing means a unique plain load does not share the caller's bitmap or the
    // entry's.
    if (unique) {
        source = source->clone();
    }
    auto created = make<CachedGraphics>(cacheKey, source);
    // A spaced bitmap cannot be loaded again as it is, so only plain loads keep a reload source.
    if (!unique && !withFrames) {
        if (bitmapClass != nullptr) {
            created->assetsClass = bitmapClass;
        } else if (assetId != nullptr) {
            created->assetsKey = *assetId;
        }
    }
    if (sourceBitmap && withFrames && !unique) {
        // Keyed by entry pointer and holding only a weak reference, so the record does not keep
        // the source alive and stops matching once the source is freed.
        _spacedSources[created.get()] = SpacedSource{sourceBitmap, suffix};
    }
    _cache[cacheKey] = created;
    return created;
}

std::shared_ptr<CachedGraphics> BitmapFrontEnd::get(const std::string& key) const {
    const auto found = _cache.find(key);
    return found == _cache.end() ? nullptr : found->second;
}

std::optional<std::string> BitmapFrontEnd::getCacheKeyFor(const kit::BitmapData* bitmap) const {
    if (bitmap == nullptr) {
        return std::nullopt;
    }
    // A linear scan; when several entries hold the same bitmap, the map's unordered iteration
    // decides which key is returned.
    for (const auto& [key, entry] : _cache) {
        if (entry && entry->bitmap.get() == bitmap) {
            return key;
        }
    }
    return std::nullopt;
}

std::string BitmapFrontEnd::getUniqueKey(const std::optional<std::string>& baseKey) const {
    const std::string base = baseKey ? *baseKey : std::string(DEFAULT_BASE_KEY);
    if (!checkCache(base)) {
        return base;
    }
    // "16x16:-1" followed by 0 would read as the plain key of another colour, 16x16:-10.
    const bool needsSeparator = !base.empty() && std::isdigit(static_cast<unsigned char>(base.back()));
    const std::string stem = needsSeparator ? base + "#" : base;
    // The loop ends because the map holds finitely many keys.
    for (std::int64_t n = 0;; ++n) {
        std::string candidate = stem + KrNumber::toString(n);
        if (!checkCache(candidate)) {
            return candidate;
        }
    }
}

void BitmapFrontEnd::remove(const std::optional<std::string>& key) {
    if (!key) {
        return;
    }
    const auto found = _cache.find(*key);
    if (found == _cache.end()) {
        return;
    }
    const auto entry = found->second;
    // Erased before being destroyed, so checkCache no longer finds it by the time destroy runs.
    _cache.erase(found);
    if (entry) {
        _spacedSources.erase(entry.get());
        entry->destroy();
    }
}

void BitmapFrontEnd::clearCache() {
    // Keys are copied first because remove erases from _cache, which would invalidate an iterator
    // over it.
    std::vector<std::string> keys;
    keys.reserve(_cache.size());
    for (const auto& [key, entry] : _cache) {
        (void)entry;
        keys.push_back(key);
    }
    for (const auto& key : keys) {
        const auto entry = get(key);
        if (entry && !entry->persist) {
            remove(key);
        }
    }
}

void BitmapFrontEnd::clearUnused() {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : _cache) {
        // Only entries with no users, not marked persist and flagged destroyOnNoUse are removed;
        // the rest stay.
        if (entry && entry->useCount <= 0 && !entry->persist && entry->destroyOnNoUse) {
            keys.push_back(key);
        }
    }
    for (const auto& key : keys) {
        remove(key);
    }
}

std::shared_ptr<CachedGraphics> BitmapFrontEnd::findSpacedEntry(const kit::BitmapData* source,
                                                                const std::string& suffix) const {
    for (const auto& [entry, spacedSource] : _spacedSources) {
        if (spacedSource.suffix == suffix && spacedSource.bitmap.lock().get() == source) {
            // Returned only while the map still stores that very entry under its key.
            const auto cached = get(entry->key);
            if (cached.get() == entry) {
                return cached;
            }
        }
    }
    return nullptr;
}

} // namespace kestrel
