#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

namespace kestrel {

/// The mouse's default cursor: a white arrow with a black outline, its tip at the top-left
/// pixel, on a transparent 24 x 32 picture.
class GraphicCursor : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicCursor, kit::Object)

public:
    /// The name the picture is known by among the program's embedded resources.
    static constexpr const char* resourceName = "__ASSET__:bitmap_kestrel_input_mouse__KrMouse_GraphicCursor";
    static constexpr int WIDTH = 24;
    static constexpr int HEIGHT = 32;
    static constexpr std::uint32_t OUTLINE = 0xFF000000;
    static constexpr std::uint32_t FILL = 0xFFFFFFFF;

    GraphicCursor();
    ~GraphicCursor() override = default;
};

} // namespace kestrel
