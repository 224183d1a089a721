#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {
class BitmapData;
}

namespace kestrel {

class KrFrame;
class KrSpriteFrames;
class Region;
class TextureAtlasFrame;
class TexturePackerData;
class TileSheetExt;

/// The frame registry of one cached graphic: it cuts grids of frames out of the bitmap or reads
/// the frames of a texture atlas, and keeps frames and frame sets by key, so that every sprite
/// and tile map using the same cut of the same bitmap shares the same frames and tiles.
///
/// Frames, sets and tiles are only ever added while the graphic lives; `destroy` releases them
/// all. Lookups that find nothing answer null or false.
class TileSheetData : public IKrDestroyable {
public:
    TileSheetData() = default;
    ~TileSheetData() override = default;

    /// Over `Bitmap`, with a fresh tile sheet and no frames.
    void construct(std::shared_ptr<kit::BitmapData> Bitmap);

    std::shared_ptr<TileSheetExt> tileSheet;
    /// Frame sets by frame-set key (grid cuts) or atlas asset name.
    std::unordered_map<std::string, std::shared_ptr<KrSpriteFrames>> krSpriteFrames;
    /// Every frame, by frame key (grid frames) or atlas frame name.
    std::unordered_map<std::string, std::shared_ptr<KrFrame>> krFrames;
    /// The keys of `krFrames` in the order the frames were made.
    std::vector<std::string> frameNames;
    /// The frames in the order they were made.
    std::vector<std::shared_ptr<KrFrame>> framesArr;
    std::shared_ptr<kit::BitmapData> bitmap;

    virtual std::shared_ptr<KrFrame> getFrame(const std::string& key) const;
    /// The frames of the grid `region` describes, row by row, left to right. Each tile's centre
    /// is `origin` (relative to the frame's top-left), or the frame's middle when absent.
    virtual std::shared_ptr<KrSpriteFrames> getSpriteSheetFrames(const Region& region,
                                                                 const kit::Point* origin = nullptr);
    /// "x_y_width_height_pointX_pointY".
    virtual std::string getSpriteSheetFrameKey(const kit::Rectangle& rect, const kit::Point& point) const;
    /// The eight integers and two floats joined by "_".
    virtual std::string getKeyForSpriteSheetFrames(std::int32_t frameWidth, std::int32_t frameHeight,
                                                   std::int32_t startX, std::int32_t startY,
                                                   std::int32_t endX, std::int32_t endY,
                                                   std::int32_t spacingX, std::int32_t spacingY,
                                                   double originX, double originY) const;
    virtual bool containsSpriteSheetFrames(std::int32_t frameWidth, std::int32_t frameHeight,
                                           std::int32_t startX, std::int32_t startY, std::int32_t endX,
                                           std::int32_t endY, std::int32_t spacingX, std::int32_t spacingY,
                                           double originX, double originY) const;
    /// The grid frame of this rectangle and tile centre, made on first request.
    virtual std::shared_ptr<KrFrame> addSpriteSheetFrame(const kit::Rectangle& rect, const kit::Point& point);
    virtual bool containsFrame(const std::string& key) const;
    /// Registers a tile without making a frame; returns its ID.
    virtual std::int32_t addTileRect(const kit::Rectangle& rect, const kit::Point* point = nullptr);
    void destroy() override;
    /// Takes a reloaded bitmap and rebuilds the tile sheet over it; every ID, frame and frame set
    /// stays valid.
    virtual void onContext(std::shared_ptr<kit::BitmapData> Bitmap);
    /// The frames of a texture atlas, in its order; `startX` and `startY` have no effect.
    virtual std::shared_ptr<KrSpriteFrames>
    getTexturePackerFrames(TexturePackerData& data, std::int32_t startX = 0, std::int32_t startY = 0);
    /// The frame of one atlas frame, made on first request of its name. Atlas tiles are centred
    /// in their stored rectangle.
    virtual std::shared_ptr<KrFrame> addTexturePackerFrame(const TextureAtlasFrame& frameData,
                                                           std::int32_t startX = 0, std::int32_t startY = 0);
    /// Releases every frame's cached pixel copies.
    virtual void destroyFrameBitmapDatas();

private:
    void registerFrame(const std::shared_ptr<KrFrame>& frame);
};

} // namespace kestrel
