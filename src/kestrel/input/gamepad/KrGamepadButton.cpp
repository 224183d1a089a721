/*
 * Moves a button into a one-step pressed or released state, keeping the state it replaces in last
 * for the gamepad's update to compare.
 */
#include "kestrel/input/gamepad/KrGamepadButton.hpp"

#include "kestrel/input/gamepad/KrGamepad.hpp"

namespace kestrel {

void KrGamepadButton::reset() {
    current = KrGamepad::RELEASED;
    last = KrGamepad::RELEASED;
}

void KrGamepadButton::release() {
    last = current;
    current = current > KrGamepad::RELEASED ? KrGamepad::JUST_RELEASED : KrGamepad::RELEASED;
}

void KrGamepadButton::press() {
    last = current;
    // A press while the button is already down gives PRESSED, not a second JUST_PRESSED.
    current = current > KrGamepad::RELEASED ? KrGamepad::PRESSED : KrGamepad::JUST_PRESSED;
}

} // namespace kestrel
