/*
 * Builds the logo at construction: a SIZE-square bitmap filled with 0, onto which a temporary
 * shape drawn by KrAssets::drawLogo is rendered.
 */
#include "kestrel/system/GraphicLogo.hpp"

#include "kestrel/system/KrAssets.hpp"
#include "kit/Class.hpp"
#include "kit/Shape.hpp"

KIT_DEFINE_CLASS(kestrel::GraphicLogo, "kestrel.system.GraphicLogo")

namespace kestrel {

GraphicLogo::GraphicLogo() : kit::BitmapData(SIZE, SIZE, true, 0) {
    kit::Shape shape;
    KrAssets::drawLogo(*shape.graphics());
    draw(shape);
}

} // namespace kestrel
