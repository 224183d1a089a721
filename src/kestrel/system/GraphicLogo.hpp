#pragma once

#include "kit/BitmapData.hpp"
#include "kit/Object.hpp"

namespace kestrel {

/// The engine logo as a 100 x 100 bitmap with alpha, drawn from `KrAssets::drawLogo` when an
/// instance is made: the image is the program's own, so no file needs to ship with it.
class GraphicLogo : public kit::BitmapData, public kit::Object {
    KIT_CLASS(GraphicLogo, kit::Object)

public:
    /// The name the logo image is known by among the program's embedded resources.
    static constexpr const char* resourceName = "__ASSET__:bitmap_kestrel_system_GraphicLogo";
    static constexpr int SIZE = 100;

    GraphicLogo();
    ~GraphicLogo() override = default;
};

} // namespace kestrel
