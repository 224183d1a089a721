/*
 * Builds a joystick event of a type for a device and id.
 */
#include "kit/JoystickEvent.hpp"

namespace kit {

JoystickEvent::JoystickEvent(std::string_view type, int device_, int id_)
    : Event(type), device(device_), id(id_) {}

} // namespace kit
