/*
 * Forwards drawing and hit testing of a shape's content to its own Graphics drawing.
 */
#include "kit/Shape.hpp"

namespace kit {

void Shape::renderContent(const RasterState& state) const {
    _graphics->render(state);
}

bool Shape::hitsContent(const Matrix& toStage, const Point& stagePoint, BitmapData& probe) const {
    return _graphics->hitTest(toStage, stagePoint, probe);
}

} // namespace kit
