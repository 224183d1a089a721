#pragma once

#include "kit/Event.hpp"

namespace kit {

// The window gaining or losing the keyboard focus, sent to the stage.
class FocusEvent : public Event {
public:
    static constexpr std::string_view FOCUS_IN = "focusIn";
    static constexpr std::string_view FOCUS_OUT = "focusOut";

    explicit FocusEvent(std::string_view type = FOCUS_IN);
};

} // namespace kit
