#include "kestrel/animation/KrPrerotatedAnimation.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/util/KrNumber.hpp"

#include <algorithm>
#include <cmath>

namespace kestrel {

void KrPrerotatedAnimation::construct(KrAnimationController* Parent, double Baked) {
    angle = 0;
    KrBaseAnimation::construct(Parent, PREROTATED);
    baked = Baked;
    // 360 / baked has no meaning for a step of 0 or less; one frame is all such a sheet has.
    rotations = 1;
    if (Baked > 0 && std::isfinite(Baked)) {
        rotations = std::max(1, KrNumber::floorInt(360.0 / Baked + 0.5));
    }
}

std::int32_t KrPrerotatedAnimation::set_curIndex(std::int32_t Value) {
    curIndex = Value;
    if (parent != nullptr) {
        parent->set_frameIndex(Value);
    }
    return Value;
}

std::shared_ptr<KrBaseAnimation> KrPrerotatedAnimation::clone(KrAnimationController* Parent) {
    return make<KrPrerotatedAnimation>(Parent, baked);
}

double KrPrerotatedAnimation::set_angle(double Value) {
    std::int32_t degrees = KrNumber::floorInt(std::fmod(Value, 360.0));
    if (degrees < 0) {
        degrees += 360;
    }
    std::int32_t index = 0;
    if (baked > 0) {
        index = KrNumber::floorInt(degrees / baked + 0.5) % rotations;
    }
    // Stored first: the frame change runs the controller's callback, which may free this
    // animation (a graphic loaded on that frame) or turn the sprite again.
    angle = Value;
    if (index != curIndex) {
        set_curIndex(index);
    }
    return Value;
}

} // namespace kestrel
