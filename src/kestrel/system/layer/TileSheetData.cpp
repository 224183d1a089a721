/*
 * Builds and caches the frames of one bitmap. A grid request (`getSpriteSheetFrames`) or an atlas
 * request (`getTexturePackerFrames`) first looks up its set key. On a miss, each frame goes
 * through `addSpriteSheetFrame` or `addTexturePackerFrame`. Each of these returns a frame already
 * registered under the same key, or else registers the tile with the shared `TileSheetExt` and
 * records the new frame through `registerFrame`. A frame can therefore belong to several sets.
 * `onContext` swaps the bitmap under the frames without touching them, and `destroy` releases
 * sets, frames and tile sheet together.
 */
#include "kestrel/system/layer/TileSheetData.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/layer/Region.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/system/layer/frames/KrRotatedFrame.hpp"
#include "kestrel/system/layer/frames/KrSpriteFrames.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/TextureAtlasFrame.hpp"
#include "kestrel/util/loaders/TexturePackerData.hpp"
#include "kit/BitmapData.hpp"

#include <utility>

namespace kestrel {

void TileSheetData::construct(std::shared_ptr<kit::BitmapData> Bitmap) {
    // The tile sheet is built from the member on the next line, because `Bitmap` has just been
    // moved from.
    bitmap = std::move(Bitmap);
    tileSheet = make<TileSheetExt>(bitmap);
}

std::shared_ptr<KrFrame> TileSheetData::getFrame(const std::string& key) const {
    const auto found = krFrames.find(key);
    return found == krFrames.end() ? nullptr : found->second;
}

std::shared_ptr<KrSpriteFrames> TileSheetData::getSpriteSheetFrames(const Region& region,
                                                                    const kit::Point* origin) {
    const std::int32_t startX = region.startX;
    const std::int32_t startY = region.startY;
    // The end coordinates only feed the set key; `addWrap` keeps the sum defined even for huge
    // start and extent values.
    const std::int32_t endX = KrNumber::addWrap(startX, region.width);
    const std::int32_t endY = KrNumber::addWrap(startY, region.height);
    const std::int32_t spacingX = region.spacingX;
    const std::int32_t spacingY = region.spacingY;
    // A tile size of 0 means one frame across the whole extent: width 64 with tileWidth 0 gives a
    // single 64-pixel-wide column, as `Region` counts it.
    const std::int32_t frameWidth = region.tileWidth == 0 ? region.width : region.tileWidth;
    const std::int32_t frameHeight = region.tileHeight == 0 ? region.height : region.tileHeight;
    // The default centre is the frame's middle, e.g. (16, 16) for 32 by 32 frames. The centre is
    // part of the set key, so the same grid with another origin gets its own set.
    const kit::Point centre = origin != nullptr ? *origin : kit::Point(0.5 * frameWidth, 0.5 * frameHeight);

    std::string key = getKeyForSpriteSheetFrames(frameWidth, frameHeight, startX, startY, endX, endY,
                                                 spacingX, spacingY, centre.x, centre.y);
    const auto found = krSpriteFrames.find(key);
    if (found != krSpriteFrames.end()) {
        return found->second;
    }

    // The counts come from `Region`: width 100, tileWidth 32 and spacingX 2 give (100 + 2) / 34 =
    // 3 columns.
    const std::int32_t rows = region.get_numRows();
    const std::int32_t columns = region.get_numCols();
    auto set = make<KrSpriteFrames>(key);
    // In doubles: grid positions of absurd regions must not overflow 32-bit arithmetic.
    const double stepX = double(frameWidth) + double(spacingX);
    const double stepY = double(frameHeight) + double(spacingY);
    for (std::int32_t j = 0; j < rows; ++j) {
        for (std::int32_t i = 0; i < columns; ++i) {
            // Each column advances by frame size plus gap: with startX 0, frameWidth 32 and
            // spacingX 2, column 2 starts at x = 0 + 2 * 34 = 68.
            const kit::Rectangle rect(startX + i * stepX, startY + j * stepY, frameWidth, frameHeight);
            // Overlapping grids that produce the same rectangle and centre get back the same frame
            // and tile.
            set->addFrame(addSpriteSheetFrame(rect, centre));
        }
    }
    // The set is cached only once it is complete; `key` is moved here because it is not used
    // afterwards.
    krSpriteFrames.emplace(std::move(key), set);
    return set;
}

std::string TileSheetData::getSpriteSheetFrameKey(const kit::Rectangle& rect, const kit::Point& point) const {
    std::string key;
    key.reserve(48);
    bool first = true;
    // No separator is written before the first value, so the key holds the six numbers joined by
    // exactly five underscores.
    for (double value : {rect.x, rect.y, rect.width, rect.height, point.x, point.y}) {
        if (!first) {
            key += '_';
        }
        first = false;
        key += KrNumber::toString(value);
    }
    return key;
}

std::string TileSheetData::getKeyForSpriteSheetFrames(std::int32_t frameWidth, std::int32_t frameHeight,
                                                      std::int32_t startX, std::int32_t startY,
                                                      std::int32_t endX, std::int32_t endY,
                                                      std::int32_t spacingX, std::int32_t spacingY,
                                                      double originX, double originY) const {
    std::string key;
    key.reserve(64);
    // Each integer is followed by '_' and the origin pair comes last, so equal grid cuts with
    // equal origins always produce equal keys.
    for (std::int32_t value : {frameWidth, frameHeight, startX, startY, endX, endY, spacingX, spacingY}) {
        key += KrNumber::toString(value);
        key += '_';
    }
    key += KrNumber::toString(originX);
    key += '_';
    key += KrNumber::toString(originY);
    return key;
}

bool TileSheetData::containsSpriteSheetFrames(std::int32_t frameWidth, std::int32_t frameHeight,
                                              std::int32_t startX, std::int32_t startY, std::int32_t endX,
                                              std::int32_t endY, std::int32_t spacingX, std::int32_t spacingY,
                                              double originX, double originY) const {
    // Only consults the set cache; nothing is built.
    return krSpriteFrames.contains(getKeyForSpriteSheetFrames(frameWidth, frameHeight, startX, startY, endX,
                                                              endY, spacingX, spacingY, originX, originY));
}

std::shared_ptr<KrFrame> TileSheetData::addSpriteSheetFrame(const kit::Rectangle& rect,
                                                            const kit::Point& point) {
    const std::string key = getSpriteSheetFrameKey(rect, point);
    // A frame already stored under this key is returned unchanged, so its tile is registered with
    // the sheet only once.
    if (auto existing = getFrame(key)) {
        return existing;
    }
    auto frame = make<KrFrame>(this);
    // The tile uses `point` as its centre, while the frame's `center` is always the rectangle's
    // middle; the two differ when a custom origin was passed.
    frame->tileID = tileSheet->addTileRectID(rect, &point);
    frame->name = key;
    frame->frame = rect;
    frame->trimmed = false;
    // Grid frames are untrimmed: the source size is the rectangle's size and the offset is zero.
    frame->sourceSize->set(rect.width, rect.height);
    frame->offset->set(0, 0);
    frame->center->set(0.5 * rect.width, 0.5 * rect.height);
    registerFrame(frame);
    return frame;
}

bool TileSheetData::containsFrame(const std::string& key) const {
    return krFrames.contains(key);
}

std::int32_t TileSheetData::addTileRect(const kit::Rectangle& rect, const kit::Point* point) {
    return tileSheet->addTileRectID(rect, point);
}

void TileSheetData::destroy() {
    bitmap = nullptr;
    tileSheet = KrDestroyUtil::destroy(tileSheet);
    for (auto& [key, set] : krSpriteFrames) {
        (void)key;
        set->destroy();
    }
    krSpriteFrames.clear();
    // Frames are destroyed by walking `framesArr`, which lists every registered frame in creation
    // order.
    for (auto& frame : framesArr) {
        frame->destroy();
    }
    framesArr.clear();
    krFrames.clear();
    frameNames.clear();
}

void TileSheetData::onContext(std::shared_ptr<kit::BitmapData> Bitmap) {
    // Frame tile IDs stay correct because `rebuildFromOld` replays the old tiles in ID order over
    // the new bitmap, then destroys the old sheet.
    bitmap = std::move(Bitmap);
    auto rebuilt = make<TileSheetExt>(bitmap);
    // Without an old sheet, the new one starts with no tiles.
    if (tileSheet) {
        rebuilt->rebuildFromOld(*tileSheet);
    }
    tileSheet = rebuilt;
}

std::shared_ptr<KrSpriteFrames>
TileSheetData::getTexturePackerFrames(TexturePackerData& data, std::int32_t startX, std::int32_t startY) {
    // Atlas sets are keyed by asset name alone, so the atlas data is parsed only on the first
    // request for that asset.
    const auto found = krSpriteFrames.find(data.assetName);
    if (found != krSpriteFrames.end()) {
        return found->second;
    }
    data.parseData();
    auto set = make<KrSpriteFrames>(data.assetName);
    for (const auto& entry : data.frames) {
        set->addFrame(addTexturePackerFrame(*entry, startX, startY));
    }
    krSpriteFrames.emplace(data.assetName, set);
    return set;
}

std::shared_ptr<KrFrame> TileSheetData::addTexturePackerFrame(const TextureAtlasFrame& frameData,
                                                              std::int32_t, std::int32_t) {
    // A frame already registered under this atlas name is returned unchanged.
    if (auto existing = getFrame(frameData.name)) {
        return existing;
    }
    std::shared_ptr<KrFrame> frame;
    // Rotated atlas frames get the `KrRotatedFrame` type; the rectangle is kept exactly as the
    // atlas stores it.
    if (frameData.rotated) {
        frame = make<KrRotatedFrame>(this);
    } else {
        frame = make<KrFrame>(this);
    }
    frame->trimmed = frameData.trimmed;
    frame->name = frameData.name;
    // Without an atlas size or offset, the frame keeps the point values it was constructed with.
    if (frameData.sourceSize != nullptr) {
        frame->sourceSize->set(frameData.sourceSize->x, frameData.sourceSize->y);
    }
    if (frameData.offset != nullptr) {
        frame->offset->set(frameData.offset->x, frameData.offset->y);
    }
    frame->center->set(0, 0);
    frame->frame = frameData.frame;
    const kit::Rectangle& rect = frame->frame;
    // A rotated frame is stored a quarter turn round, so width and height swap for its centre: a
    // stored 20 by 40 rectangle with zero offset gives centre (20, 10).
    if (frameData.rotated) {
        frame->center->set(0.5 * rect.height + frame->offset->x, 0.5 * rect.width + frame->offset->y);
    } else {
        frame->center->set(0.5 * rect.width + frame->offset->x, 0.5 * rect.height + frame->offset->y);
    }
    frame->additionalAngle = frameData.additionalAngle;
    // The kit tile is centred on the stored rectangle itself, regardless of offset, trim or
    // rotation.
    const kit::Point tileCentre(0.5 * rect.width, 0.5 * rect.height);
    frame->tileID = tileSheet->addTileRectID(rect, &tileCentre);
    registerFrame(frame);
    return frame;
}

void TileSheetData::destroyFrameBitmapDatas() {
    // Only the pixel copies are released; frames, tiles and keys remain registered.
    for (auto& frame : framesArr) {
        frame->destroyBitmapDatas();
    }
}

// The map and the two lists agree as long as each name is registered once, which the callers'
// `getFrame` checks provide.
void TileSheetData::registerFrame(const std::shared_ptr<KrFrame>& frame) {
    krFrames[frame->name] = frame;
    frameNames.push_back(frame->name);
    framesArr.push_back(frame);
}

} // namespace kestrel
