#include "kestrel/GraphicDefault.hpp"

#include "kit/Class.hpp"

#include <cstdint>

namespace kestrel {

KIT_DEFINE_CLASS(GraphicDefault, "kestrel.GraphicDefault")

namespace {

// A framed square with a diagonal cross: plainly a placeholder, and its orientation shows in
// mirrored or rotated drawings through the darker top-left corner.
std::uint32_t pixelAt(int x, int y) {
    constexpr std::uint32_t frame = 0xFF2F4B9C;
    constexpr std::uint32_t fill = 0x805BC0EB;
    constexpr std::uint32_t cross = 0xFFE9B949;
    constexpr std::uint32_t corner = 0xFFD64550;
    const int last = GraphicDefault::SIZE - 1;
    if (x < 3 && y < 3) {
        return corner;
    }
    if (x == 0 || y == 0 || x == last || y == last) {
        return frame;
    }
    if (x == y || x == last - y) {
        return cross;
    }
    return fill;
}

} // namespace

GraphicDefault::GraphicDefault() : kit::BitmapData(SIZE, SIZE, true, 0) {
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            setPixel32(x, y, pixelAt(x, y));
        }
    }
}

} // namespace kestrel
