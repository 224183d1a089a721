/*
 * Stores one touch point's id and stage position on an event of the given type.
 */
#include "kit/TouchEvent.hpp"

namespace kit {

TouchEvent::TouchEvent(std::string_view type, int touchPointID_, double stageX_, double stageY_)
    : Event(type), touchPointID(touchPointID_), stageX(stageX_), stageY(stageY_) {}

} // namespace kit
