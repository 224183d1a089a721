#include "kestrel/system/debug/GraphicWindowHandle.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(GraphicWindowHandle, "kestrel.system.debug.GraphicWindowHandle")

bool GraphicWindowHandle::inked(int x, int y) {
    // 2 x 2 dots on a 3-pixel grid, only on and below the rising diagonal.
    return x % 3 != 0 && y % 3 != 0 && x / 3 + y / 3 >= 3;
}

GraphicWindowHandle::GraphicWindowHandle(int, int, bool, std::uint32_t)
    : kit::BitmapData(SIZE, SIZE, true, 0) {
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if (inked(x, y)) {
                setPixel32(x, y, INK);
            }
        }
    }
}

} // namespace kestrel
