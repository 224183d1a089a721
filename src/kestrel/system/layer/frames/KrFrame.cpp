/*
 * Paints a frame's pixels, on demand, into bitmaps of its source size and caches them. `getBitmap`
 * goes through `paintOnBitmap`, which copies the frame rectangle out of the owning tile sheet's
 * bitmap to `offset`. The three mirrored getters each draw that picture flipped into a new bitmap,
 * so they call `getBitmap` first. `destroyBitmapDatas` drops all four caches; `destroy` also
 * returns the points and unlinks the sheet.
 */
#include "kestrel/system/layer/frames/KrFrame.hpp"

#include "kestrel/system/layer/TileSheetData.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/BitmapData.hpp"

#include <algorithm>

namespace kestrel {

// Every frame shares these scratch objects, so painting or mirroring on different frames must not
// run at the same time.
kit::Point KrFrame::POINT;
kit::Matrix KrFrame::MATRIX;
kit::Rectangle KrFrame::RECT;

void KrFrame::construct(TileSheetData* TileSheet) {
    _tileSheet = TileSheet;
    sourceSize = KrPoint::get();
    offset = KrPoint::get();
    center = KrPoint::get();
}

std::shared_ptr<kit::BitmapData> KrFrame::paintOnBitmap(std::shared_ptr<kit::BitmapData> bmd) {
    std::shared_ptr<kit::BitmapData> result;
    // Only a bitmap of exactly the source size is reused. Any other bitmap that is passed in is
    // disposed and replaced, e.g. a 16 by 16 bitmap handed to a frame whose source is 32 by 32.
    if (bmd && isSourceSized(*bmd)) {
        result = bmd;
        // A frame that covers the whole bitmap replaces every pixel; only a smaller (trimmed)
        // one leaves old pixels around it.
        if (result->width() > frame.width || result->height() > frame.height) {
            // A trimmed 20 by 30 frame in a 32 by 32 source first clears all 32 by 32 pixels to 0.
            RECT.setTo(0, 0, result->width(), result->height());
            result->fillRect(RECT, 0);
        }
    } else if (bmd) {
        bmd->dispose();
    }
    if (!result) {
        result = newSourceSizedBitmap();
    }
    // A destroyed frame, with no sheet or no offset, returns the cleared or new empty bitmap
    // unpainted.
    if (const kit::BitmapData* source = sourceBitmap()) {
        // The trim offset places the cut rectangle inside the source-sized picture.
        POINT.setTo(offset->x, offset->y);
        result->copyPixels(*source, frame, POINT);
    }
    return result;
}

std::shared_ptr<kit::BitmapData> KrFrame::getBitmap() {
    if (!_bitmapData) {
        // The painted bitmap is cached until `destroyBitmapDatas`, and every caller shares it.
        _bitmapData = paintOnBitmap();
    }
    return _bitmapData;
}

std::shared_ptr<kit::BitmapData> KrFrame::getHReversedBitmap() {
    if (!_hReversedBitmapData) {
        _hReversedBitmapData = mirrored(-1, 1);
    }
    return _hReversedBitmapData;
}

std::shared_ptr<kit::BitmapData> KrFrame::getVReversedBitmap() {
    if (!_vReversedBitmapData) {
        _vReversedBitmapData = mirrored(1, -1);
    }
    return _vReversedBitmapData;
}

std::shared_ptr<kit::BitmapData> KrFrame::getHVReversedBitmap() {
    if (!_hvReversedBitmapData) {
        _hvReversedBitmapData = mirrored(-1, -1);
    }
    return _hvReversedBitmapData;
}

void KrFrame::destroy() {
    name.clear();
    frame = kit::Rectangle();
    _tileSheet = nullptr;
    sourceSize = KrDestroyUtil::put(sourceSize);
    offset = KrDestroyUtil::put(offset);
    center = KrDestroyUtil::put(center);
    destroyBitmapDatas();
}

void KrFrame::destroyBitmapDatas() {
    _bitmapData = KrDestroyUtil::dispose(_bitmapData);
    _hReversedBitmapData = KrDestroyUtil::dispose(_hReversedBitmapData);
    _vReversedBitmapData = KrDestroyUtil::dispose(_vReversedBitmapData);
    _hvReversedBitmapData = KrDestroyUtil::dispose(_hvReversedBitmapData);
}

std::shared_ptr<kit::BitmapData> KrFrame::newSourceSizedBitmap() const {
    // A destroyed frame has no size; it paints an empty picture rather than crash.
    const std::int32_t width = sourceSize != nullptr ? std::max(0, KrNumber::toInt(sourceSize->x)) : 0;
    const std::int32_t height = sourceSize != nullptr ? std::max(0, KrNumber::toInt(sourceSize->y)) : 0;
    // The new bitmap is transparent and filled with 0.
    return std::make_shared<kit::BitmapData>(width, height, true, 0);
}

bool KrFrame::isSourceSized(const kit::BitmapData& bmd) const {
    // Integer bitmap sizes are compared with the stored doubles, so a fractional source size never
    // matches and always forces a new bitmap.
    return sourceSize != nullptr && bmd.width() == sourceSize->x && bmd.height() == sourceSize->y;
}

const kit::BitmapData* KrFrame::sourceBitmap() const {
    if (_tileSheet == nullptr || offset == nullptr) {
        return nullptr;
    }
    return _tileSheet->bitmap.get();
}

std::shared_ptr<kit::BitmapData> KrFrame::mirrored(double scaleX, double scaleY) {
    auto picture = getBitmap();
    auto result = newSourceSizedBitmap();
    MATRIX.identity();
    MATRIX.scale(scaleX, scaleY);
    // Scaling by -1 moves pixels to negative coordinates; translating by the size brings them
    // back, so the pixel spanning x to x+1 lands at width-x-1 to width-x.
    MATRIX.translate(scaleX < 0 ? result->width() : 0, scaleY < 0 ? result->height() : 0);
    result->draw(*picture, &MATRIX);
    return result;
}

} // namespace kestrel
