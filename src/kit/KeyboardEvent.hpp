#pragma once

#include "kit/Event.hpp"

namespace kit {

// A key going down or up. keyCode is the layout-independent code of kit::Keyboard (65 for A,
// 13 for ENTER, ...); charCode is the character the key produces (0 when it produces none).
class KeyboardEvent : public Event {
public:
    static constexpr std::string_view KEY_DOWN = "keyDown";
    static constexpr std::string_view KEY_UP = "keyUp";

    explicit KeyboardEvent(std::string_view type = KEY_DOWN, int charCode = 0, int keyCode = 0);

    int charCode = 0;
    int keyCode = 0;
    bool shiftKey = false;
    bool ctrlKey = false;
    bool altKey = false;
};

} // namespace kit
