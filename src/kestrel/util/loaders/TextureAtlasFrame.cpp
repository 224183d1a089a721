#include "kestrel/util/loaders/TextureAtlasFrame.hpp"

namespace kestrel {

void TextureAtlasFrame::destroy() {
    name.clear();
    frame = kit::Rectangle();
    // The points stay with the pool that made them; game code may still be reading them.
    sourceSize = nullptr;
    offset = nullptr;
}

} // namespace kestrel
