#include "kestrel/input/keyboard/KrKeyboard.hpp"

namespace kestrel {

void KrKeyboard::reset() {}

void KrKeyboard::update() {}

void KrKeyboard::onFocus() {}

void KrKeyboard::onFocusLost() {}

void KrKeyboard::destroy() {}

} // namespace kestrel
