/*
 * Hands the drawing and hit testing of a sprite's own content to its graphics object.
 */
#include "kit/Sprite.hpp"

namespace kit {

void Sprite::renderContent(const RasterState& state) const {
    _graphics->render(state);
}

bool Sprite::hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const {
    return _graphics->hitTest(toStage, stagePoint, probe);
}

} // namespace kit
