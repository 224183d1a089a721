#pragma once

#include "kit/BitmapData.hpp"
#include "kit/DisplayObject.hpp"

#include <memory>

namespace kit {

/// Shows a BitmapData in the display list, its top-left pixel at the object's origin.
class Bitmap : public DisplayObject {
public:
    Bitmap() = default;
    explicit Bitmap(std::shared_ptr<BitmapData> data, bool smooth = false)
        : bitmapData(std::move(data)), smoothing(smooth) {}

    std::shared_ptr<BitmapData> bitmapData;
    bool smoothing = false;

    void renderContent(const RasterState& state) const override;
    /// The whole box of the bitmap, transparent pixels included.
    bool hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const override;
};

} // namespace kit
