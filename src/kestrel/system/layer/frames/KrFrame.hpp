#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/system/layer/frames/FrameType.hpp"
#include "kit/Matrix.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kit {
class BitmapData;
}

namespace kestrel {

class KrPoint;
class TileSheetData;

/// One picture of a cached graphic: a rectangle of its bitmap registered as a tile, plus what it
/// takes to show it at its true size (the size before an atlas trimmed or rotated it, and where
/// the stored pixels sit inside that size).
///
/// Frames are made, shared and destroyed by their graphic's `TileSheetData`; batched drawing
/// needs only `tileID` and `center`. The pixel copies (`getBitmap` and the mirrored ones) are
/// made on first request and kept until `destroyBitmapDatas`.
class KrFrame : public IKrDestroyable {
public:
    /// Scratch objects of the painting operations; their values between calls mean nothing.
    static kit::Point POINT;
    static kit::Matrix MATRIX;
    static kit::Rectangle RECT;

    KrFrame() = default;
    ~KrFrame() override = default;

    /// Belongs to `TileSheet`, whose bitmap is the source of the pixels; takes its three points
    /// from the point pool.
    void construct(TileSheetData* TileSheet);

    /// The key in the registry: the frame key of a grid frame, the atlas name of an atlas frame.
    std::string name;
    /// Where the stored pixels lie in the bitmap (for a rotated frame: as stored).
    kit::Rectangle frame;
    bool trimmed = false;
    /// The frame's tile in the graphic's tile sheet.
    std::int32_t tileID = -1;
    /// Extra rotation in degrees taken over from the atlas.
    double additionalAngle = 0;
    /// Width and height as shown, before trimming and rotation. Pool-owned.
    KrPoint* sourceSize = nullptr;
    /// Top-left of the (turned back) stored pixels inside `sourceSize`. Pool-owned.
    KrPoint* offset = nullptr;
    /// Centre of the (turned back) stored pixels inside `sourceSize`; sprites place their tiles
    /// by it. Pool-owned.
    KrPoint* center = nullptr;
    FrameType type = FrameType::REGULAR;

    /// The owning registry; not owned.
    TileSheetData* _tileSheet = nullptr;

    /// A bitmap of `sourceSize` holding the frame's picture. A passed bitmap of exactly that size
    /// is reused (cleared first when the frame does not cover it); one of another size is
    /// disposed and a new one returned. Always continue with the returned bitmap.
    virtual std::shared_ptr<kit::BitmapData> paintOnBitmap(std::shared_ptr<kit::BitmapData> bmd = nullptr);
    /// The picture, made once and cached.
    virtual std::shared_ptr<kit::BitmapData> getBitmap();
    /// The picture mirrored left to right, made once and cached.
    virtual std::shared_ptr<kit::BitmapData> getHReversedBitmap();
    /// The picture mirrored top to bottom, made once and cached.
    virtual std::shared_ptr<kit::BitmapData> getVReversedBitmap();
    /// The picture mirrored both ways, made once and cached.
    virtual std::shared_ptr<kit::BitmapData> getHVReversedBitmap();
    /// Returns the points to their pool and drops everything; the frame must not be used again.
    void destroy() override;
    /// Disposes the cached pictures so that the next request paints them again.
    virtual void destroyBitmapDatas();
    /// The cached picture, null until `getBitmap` paints it.
    const std::shared_ptr<kit::BitmapData>& cachedBitmap() const { return _bitmapData; }

protected:
    /// A new transparent bitmap of `sourceSize`, truncated to whole pixels.
    std::shared_ptr<kit::BitmapData> newSourceSizedBitmap() const;
    /// Whether `bmd` is exactly `sourceSize`.
    bool isSourceSized(const kit::BitmapData& bmd) const;
    /// The registry's bitmap, or nullptr once the frame or its registry is gone.
    const kit::BitmapData* sourceBitmap() const;

private:
    std::shared_ptr<kit::BitmapData> mirrored(double scaleX, double scaleY);
    std::shared_ptr<kit::BitmapData> _bitmapData;
    std::shared_ptr<kit::BitmapData> _hReversedBitmapData;
    std::shared_ptr<kit::BitmapData> _vReversedBitmapData;
    std::shared_ptr<kit::BitmapData> _hvReversedBitmapData;
};

} // namespace kestrel
