/*
 * Paints a frame stored a quarter turn off: its stored rectangle is copied out of the registry's
 * bitmap, then drawn through a matrix that turns it back into a source-sized bitmap.
 */
#include "kestrel/system/layer/frames/KrRotatedFrame.hpp"

#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"

#include <algorithm>
#include <numbers>

namespace kestrel {

void KrRotatedFrame::construct(TileSheetData* TileSheet) {
    KrFrame::construct(TileSheet);
    type = FrameType::ROTATED;
}

std::shared_ptr<kit::BitmapData> KrRotatedFrame::paintOnBitmap(std::shared_ptr<kit::BitmapData> bmd) {
    std::shared_ptr<kit::BitmapData> result;
    if (bmd && isSourceSized(*bmd)) {
        result = bmd;
        RECT.setTo(0, 0, result->width(), result->height());
        result->fillRect(RECT, 0);
    } else {
        if (bmd) {
            bmd->dispose();
        }
        result = newSourceSizedBitmap();
    }
    const kit::BitmapData* source = sourceBitmap();
    if (source == nullptr) {
        return result;
    }
    kit::BitmapData stored(std::max(0, KrNumber::toInt(frame.width)),
                           std::max(0, KrNumber::toInt(frame.height)), true, 0);
    POINT.setTo(0, 0);
    stored.copyPixels(*source, frame, POINT);

    // Centre the stored pixels on the origin, turn them, then move the centre to half the turned
    // size plus offset: a 20 by 10 stored frame spans 10 by 20 with its top-left at offset.
    MATRIX.identity();
    MATRIX.translate(-0.5 * frame.width, -0.5 * frame.height);
    MATRIX.rotate(std::numbers::pi / 180 * -90);
    MATRIX.translate(0.5 * frame.height + offset->x, 0.5 * frame.width + offset->y);
    result->draw(stored, &MATRIX);
    return result;
}

} // namespace kestrel
