#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

#include <cstdint>

namespace kestrel {

/// The close symbol of a debug window: a light cross on a clear 8 x 8 image.
class GraphicCloseButton : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicCloseButton, kit::Object)

public:
    static constexpr const char* resourceName =
        "__ASSET__:bitmap_kestrel_system_debug__Window_GraphicCloseButton";
    static constexpr int SIZE = 8;
    static constexpr std::uint32_t INK = 0xFFE6E6E6;

    /// The picture gives the size: the arguments are accepted for the callers' sake.
    explicit GraphicCloseButton(int Width = 0, int Height = 0, bool Transparent = true,
                                std::uint32_t FillRGBA = 0xFFFFFFFF);
    ~GraphicCloseButton() override = default;
};

} // namespace kestrel
