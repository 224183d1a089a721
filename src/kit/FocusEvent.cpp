/*
 * Builds a focus event of the given type that does not bubble.
 */
#include "kit/FocusEvent.hpp"

namespace kit {

FocusEvent::FocusEvent(std::string_view type) : Event(type) {}

} // namespace kit
