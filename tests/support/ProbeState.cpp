/*
 * Defines the probe state, whose update runs the base state's update and then the test's static
 * hook, if one is set.
 */
#include "support/ProbeState.hpp"

#include "kit/Class.hpp"

namespace kittest {

KIT_DEFINE_CLASS(ProbeState, "test.ProbeState")

std::function<void()> ProbeState::onUpdate;

void ProbeState::update() {
    kestrel::KrState::update();
    if (onUpdate) {
        onUpdate();
    }
}

} // namespace kittest
