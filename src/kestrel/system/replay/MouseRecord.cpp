/*
 * Fills a mouse sample: the point is reset through KrPoint's construct, then takes the position,
 * button and wheel.
 */
#include "kestrel/system/replay/MouseRecord.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(MouseRecord, "kestrel.system.replay.MouseRecord")

void MouseRecord::construct(std::int32_t X, std::int32_t Y, std::int32_t Button, std::int32_t Wheel) {
    KrPoint::construct(0, 0);
    set(X, Y);
    button = Button;
    wheel = Wheel;
}

} // namespace kestrel
