/*
 * Draws the whole BitmapData through the raster state handed down the display list. It also
 * hit-tests a stage point by mapping it into the bitmap's own pixel space.
 */
#include "kit/Bitmap.hpp"

#include "kit/Blit.hpp"
#include "kit/Raster.hpp"

namespace kit {

void Bitmap::renderContent(const RasterState& state) const {
    // With no bitmap, or a state with no target surface, nothing is drawn.
    if (!bitmapData || state.target == nullptr) {
        return;
    }
    Raster::drawImage(*state.target, state.clip, *bitmapData,
                      Raster::IntRect{0, 0, bitmapData->width(), bitmapData->height()}, state.matrix,
                      state.blendMode, Blit::Modulation::from(state.colorTransform),
                      smoothing || state.smoothing);
}

bool Bitmap::hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData&) const {
    if (!bitmapData) {
        return false;
    }
    Matrix toLocal = toStage;
    toLocal.invert();
    // For example, an unscaled bitmap 10 pixels wide placed at stage x 100 hits for stage x 100 up
    // to, but not including, 110.
    const Point local = toLocal.transformPoint(stagePoint);
    return local.x >= 0 && local.y >= 0 && local.x < bitmapData->width() && local.y < bitmapData->height();
}

} // namespace kit
