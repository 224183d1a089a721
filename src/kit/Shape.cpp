#include "kit/Shape.hpp"

namespace kit {

void Shape::renderContent(const RasterState& state) const {
    _graphics->render(state);
}

} // namespace kit
