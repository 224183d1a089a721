#include "kestrel/input/touch/KrTouch.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrTouch, "kestrel.input.touch.KrTouch")

void KrTouch::construct() {
    KrPoint::construct(0, 0);
}

} // namespace kestrel
