#pragma once

#include "kestrel/util/KrPoint.hpp"

#include <cstdint>

namespace kestrel {

/// One touch point. As a point it is the touch's position in the world; `screenX` and `screenY`
/// are its position on the default camera's screen, which the distance and angle helpers read.
/// Never pooled: the touch manager owns its touches.
class KrTouch : public KrPoint {
    KIT_CLASS(KrTouch, KrPoint)

public:
    void construct();

    std::int32_t screenX = 0;
    std::int32_t screenY = 0;
};

} // namespace kestrel
