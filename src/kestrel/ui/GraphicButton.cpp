/*
 * Paints the default button picture in the constructor, whatever its arguments: three frames
 * stacked top to bottom, each an outline, a two-shade bevel and the face.
 */
#include "kestrel/ui/GraphicButton.hpp"

#include "kit/Class.hpp"

#include <algorithm>

namespace kestrel {

KIT_DEFINE_CLASS(GraphicButton, "kestrel.ui.GraphicButton")

namespace {

// Adds `delta` to each 8-bit channel, clamped to 0..255, and makes the colour opaque: 0xC0C0C0
// with 0x30 gives 0xFFF0F0F0, with -0x40 0xFF808080.
std::uint32_t shade(std::uint32_t rgb, int delta) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = std::clamp(static_cast<int>((rgb >> shift) & 0xFF) + delta, 0, 255);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

} // namespace

GraphicButton::GraphicButton(int, int, bool, std::uint32_t)
    : kit::BitmapData(WIDTH, FRAME_HEIGHT * 3, true, 0) {
    for (int frame = 0; frame < 3; ++frame) {
        const int top = frame * FRAME_HEIGHT;
        const std::uint32_t face = FACES[frame];
        const bool sunk = frame == 2;
        const std::uint32_t light = shade(face, sunk ? -0x30 : 0x30);
        const std::uint32_t dark = shade(face, sunk ? 0x20 : -0x40);
        fillRect(kit::Rectangle(0, top, WIDTH, FRAME_HEIGHT), 0xFF000000u);
        fillRect(kit::Rectangle(1, top + 1, WIDTH - 2, FRAME_HEIGHT - 2), dark);
        // One pixel narrower and shorter than the dark fill, so the dark shows only along the
        // right and bottom edges.
        fillRect(kit::Rectangle(1, top + 1, WIDTH - 3, FRAME_HEIGHT - 3), light);
        fillRect(kit::Rectangle(2, top + 2, WIDTH - 4, FRAME_HEIGHT - 4), 0xFF000000u | face);
        for (int x : {0, WIDTH - 1}) {
            for (int y : {top, top + FRAME_HEIGHT - 1}) {
                setPixel32(x, y, 0);
            }
        }
    }
}

} // namespace kestrel
