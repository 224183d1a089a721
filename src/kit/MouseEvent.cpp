/*
 * Builds a pointer event at the given stage position; buttons, delta and modifier flags start
 * cleared.
 */
#include "kit/MouseEvent.hpp"

namespace kit {

MouseEvent::MouseEvent(std::string_view type, double stageX_, double stageY_)
    : Event(type), stageX(stageX_), stageY(stageY_) {}

} // namespace kit
