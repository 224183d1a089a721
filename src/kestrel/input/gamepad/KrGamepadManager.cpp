#include "kestrel/input/gamepad/KrGamepadManager.hpp"

namespace kestrel {

void KrGamepadManager::reset() {}

void KrGamepadManager::update() {}

void KrGamepadManager::onFocus() {}

void KrGamepadManager::onFocusLost() {}

void KrGamepadManager::destroy() {}

} // namespace kestrel
