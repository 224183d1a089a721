#include "kit/Bitmap.hpp"

#include "kit/Blit.hpp"
#include "kit/Raster.hpp"

namespace kit {

void Bitmap::renderContent(const RasterState& state) const {
    if (!bitmapData || state.target == nullptr) {
        return;
    }
    Raster::drawImage(*state.target, state.clip, *bitmapData,
                      Raster::IntRect{0, 0, bitmapData->width(), bitmapData->height()}, state.matrix,
                      state.blendMode, Blit::Modulation::from(state.colorTransform),
                      smoothing || state.smoothing);
}

} // namespace kit
