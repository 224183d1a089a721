#pragma once

#include "kit/Event.hpp"

namespace kit {

// Pointer events in stage (window) pixels. The left button has the plain names, the middle and
// right buttons their own types. "mouseDown", "mouseUp", "click", "mouseOver" and "mouseOut" go
// to the interactive object under the pointer and rise to the stage (see PointerRouter); the
// others go to the stage only.
class MouseEvent : public Event {
public:
    static constexpr std::string_view MOUSE_DOWN = "mouseDown";
    static constexpr std::string_view MOUSE_UP = "mouseUp";
    // A press and a release over the same object.
    static constexpr std::string_view CLICK = "click";
    static constexpr std::string_view MIDDLE_MOUSE_DOWN = "middleMouseDown";
    static constexpr std::string_view MIDDLE_MOUSE_UP = "middleMouseUp";
    static constexpr std::string_view RIGHT_MOUSE_DOWN = "rightMouseDown";
    static constexpr std::string_view RIGHT_MOUSE_UP = "rightMouseUp";
    static constexpr std::string_view MOUSE_MOVE = "mouseMove";
    static constexpr std::string_view MOUSE_WHEEL = "mouseWheel";
    static constexpr std::string_view MOUSE_OVER = "mouseOver";
    static constexpr std::string_view MOUSE_OUT = "mouseOut";

    // Bits of `buttons`.
    static constexpr int LEFT_BUTTON = 1;
    static constexpr int RIGHT_BUTTON = 2;
    static constexpr int MIDDLE_BUTTON = 4;

    explicit MouseEvent(std::string_view type = MOUSE_MOVE, double stageX = 0, double stageY = 0);

    double stageX = 0;
    double stageY = 0;
    // The buttons held when the event was sent (bits above).
    int buttons = 0;
    // Wheel steps; positive away from the user.
    int delta = 0;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;

    bool buttonDown() const { return (buttons & LEFT_BUTTON) != 0; }
};

} // namespace kit
