/*
 * Base behaviour shared by animations: construct binds one to its controller at index 0,
 * set_curIndex forwards the index to the controller only while this animation is current, and
 * destroy detaches it; update and clone do nothing.
 */
#include "kestrel/animation/KrBaseAnimation.hpp"

#include "kestrel/animation/KrAnimationController.hpp"

#include <utility>

namespace kestrel {

void KrBaseAnimation::construct(KrAnimationController* Parent, std::string Name) {
    parent = Parent;
    name = std::move(Name);
    curIndex = 0;
}

std::int32_t KrBaseAnimation::set_curIndex(std::int32_t Value) {
    curIndex = Value;
    // An animation that is not playing keeps its position to itself.
    if (parent != nullptr && parent->_curAnim.get() == this) {
        parent->set_frameIndex(Value);
    }
    return Value;
}

void KrBaseAnimation::destroy() {
    parent = nullptr;
    name.clear();
}

void KrBaseAnimation::update() {}

std::shared_ptr<KrBaseAnimation> KrBaseAnimation::clone(KrAnimationController*) {
    return nullptr;
}

} // namespace kestrel
