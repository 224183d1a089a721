#pragma once

#include "kestrel/system/layer/frames/KrFrame.hpp"

namespace kestrel {

/// A frame that its atlas stores turned by a quarter turn; its picture is turned back when
/// painted.
class KrRotatedFrame : public KrFrame {
public:
    KrRotatedFrame() = default;
    ~KrRotatedFrame() override = default;

    void construct(TileSheetData* TileSheet);

    /// As `KrFrame::paintOnBitmap`, turning the stored pixels a quarter turn counter-clockwise.
    /// A passed bitmap of the right size is cleared and painted into.
    std::shared_ptr<kit::BitmapData> paintOnBitmap(std::shared_ptr<kit::BitmapData> bmd = nullptr) override;
};

} // namespace kestrel
