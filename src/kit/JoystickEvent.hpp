#pragma once

#include "kit/Event.hpp"

#include <vector>

namespace kit {

// Gamepad input. Buttons and axes are numbered as the engine's gamepad layout expects:
// buttons DPAD_UP 0, DPAD_DOWN 1, DPAD_LEFT 2, DPAD_RIGHT 3, START 4, BACK 5, LEFT_STICK 6,
// RIGHT_STICK 7, LB 8, RB 9, A 10, B 11, X 12, Y 13, GUIDE 14; axes LEFT_X 0, LEFT_Y 1,
// RIGHT_X 2, RIGHT_Y 3, LEFT_TRIGGER 4, RIGHT_TRIGGER 5, all from -1 to 1 (triggers 0 to 1).
class JoystickEvent : public Event {
public:
    static constexpr std::string_view AXIS_MOVE = "axisMove";
    static constexpr std::string_view BALL_MOVE = "ballMove";
    static constexpr std::string_view BUTTON_DOWN = "buttonDown";
    static constexpr std::string_view BUTTON_UP = "buttonUp";
    static constexpr std::string_view HAT_MOVE = "hatMove";
    static constexpr std::string_view DEVICE_ADDED = "deviceAdded";
    static constexpr std::string_view DEVICE_REMOVED = "deviceRemoved";

    explicit JoystickEvent(std::string_view type = AXIS_MOVE, int device = 0, int id = 0);

    int device = 0;
    // The button id of a button event, the axis that moved for an axis event.
    int id = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    // Every axis value of the device, for axis events.
    std::vector<double> axis;
};

} // namespace kit
