#include "kit/Sprite.hpp"

namespace kit {

void Sprite::renderContent(const RasterState& state) const {
    _graphics->render(state);
}

} // namespace kit
