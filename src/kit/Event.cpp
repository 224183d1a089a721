/*
 * Builds an event holding its own copy of the type text and the bubbling flag.
 */
#include "kit/Event.hpp"

namespace kit {

Event::Event(std::string_view type, bool bubbles_) : bubbles(bubbles_), _type(type) {}

} // namespace kit
