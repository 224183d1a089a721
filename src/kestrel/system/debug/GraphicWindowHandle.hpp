#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

#include <cstdint>

namespace kestrel {

/// The resize grip in a debug window's lower right corner: three rising rows of light dots on a
/// clear 10 x 10 image.
class GraphicWindowHandle : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicWindowHandle, kit::Object)

public:
    static constexpr const char* resourceName =
        "__ASSET__:bitmap_kestrel_system_debug__Window_GraphicWindowHandle";
    static constexpr int SIZE = 10;
    static constexpr std::uint32_t INK = 0xFFCCCCCC;

    /// The picture gives the size: the arguments are accepted for the callers' sake.
    explicit GraphicWindowHandle(int Width = 0, int Height = 0, bool Transparent = true,
                                 std::uint32_t FillRGBA = 0xFFFFFFFF);
    ~GraphicWindowHandle() override = default;

    /// Whether pixel (x, y) of the grip is inked.
    static bool inked(int x, int y);
};

} // namespace kestrel
