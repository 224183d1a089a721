/*
 * Builds a keyboard event of the given type with its character and key codes; the modifier flags
 * start false.
 */
#include "kit/KeyboardEvent.hpp"

namespace kit {

KeyboardEvent::KeyboardEvent(std::string_view type, int charCode_, int keyCode_)
    : Event(type), charCode(charCode_), keyCode(keyCode_) {}

} // namespace kit
