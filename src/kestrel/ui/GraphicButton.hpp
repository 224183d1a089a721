#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

#include <cstdint>

namespace kestrel {

/// The default button picture: 80 x 60 pixels, three 80 x 20 frames from top to bottom for the
/// normal, highlighted and pressed button. Each frame is a grey bevelled face inside a one-pixel
/// black outline whose corner pixels are transparent; the faces are 0xC0C0C0, 0xD3D3D3 and
/// 0xA1A1A1, and the pressed frame's bevel is sunk. As a bitmap class it is cached under its class
/// name, so every button shares one bitmap.
class GraphicButton : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicButton, kit::Object)

public:
    /// The name the picture is known by among the program's embedded resources.
    static constexpr const char* resourceName = "__ASSET__:bitmap_kestrel_ui__KrTypedButton_GraphicButton";
    static constexpr int WIDTH = 80;
    static constexpr int FRAME_HEIGHT = 20;
    static constexpr std::uint32_t FACES[3] = {0xC0C0C0, 0xD3D3D3, 0xA1A1A1};

    /// The arguments any bitmap class takes; the picture then replaces that bitmap whole, so
    /// every instance, whatever its arguments, is the same 80 x 60 picture with its own alpha.
    /// The class factory makes it with the defaults.
    explicit GraphicButton(int width = 0, int height = 0, bool transparent = true,
                           std::uint32_t fillColor = 0xFFFFFFFF);
    ~GraphicButton() override = default;
};

} // namespace kestrel
