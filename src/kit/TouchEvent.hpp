#pragma once

#include "kit/Event.hpp"

namespace kit {

// One finger on a touch screen, identified by touchPointID while it stays down; stage pixels.
class TouchEvent : public Event {
public:
    static constexpr std::string_view TOUCH_BEGIN = "touchBegin";
    static constexpr std::string_view TOUCH_END = "touchEnd";
    static constexpr std::string_view TOUCH_MOVE = "touchMove";

    explicit TouchEvent(std::string_view type = TOUCH_BEGIN, int touchPointID = 0, double stageX = 0,
                        double stageY = 0);

    int touchPointID = 0;
    double stageX = 0;
    double stageY = 0;
};

} // namespace kit
