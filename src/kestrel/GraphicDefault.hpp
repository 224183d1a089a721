#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

namespace kestrel {

/// The picture a sprite falls back to when it is drawn without a graphic of its own: 16 x 16
/// pixels with alpha. As a bitmap class it is cached under its class name, so every sprite
/// without a graphic shares one bitmap.
class GraphicDefault : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicDefault, kit::Object)

public:
    /// The name the picture is known by among the program's embedded resources.
    static constexpr const char* resourceName = "__ASSET__:bitmap_kestrel__KrSprite_GraphicDefault";
    static constexpr int SIZE = 16;

    GraphicDefault();
    ~GraphicDefault() override = default;
};

} // namespace kestrel
