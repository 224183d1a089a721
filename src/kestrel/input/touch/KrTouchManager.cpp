#include "kestrel/input/touch/KrTouchManager.hpp"

namespace kestrel {

void KrTouchManager::reset() {}

void KrTouchManager::update() {}

void KrTouchManager::onFocus() {}

void KrTouchManager::onFocusLost() {}

void KrTouchManager::destroy() {}

} // namespace kestrel
