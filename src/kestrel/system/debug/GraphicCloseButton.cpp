#include "kestrel/system/debug/GraphicCloseButton.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(GraphicCloseButton, "kestrel.system.debug.GraphicCloseButton")

GraphicCloseButton::GraphicCloseButton(int, int, bool, std::uint32_t) : kit::BitmapData(SIZE, SIZE, true, 0) {
    // Two diagonals, one pixel in from the border.
    for (int i = 1; i < SIZE - 1; ++i) {
        setPixel32(i, i, INK);
        setPixel32(SIZE - 1 - i, i, INK);
    }
}

} // namespace kestrel
