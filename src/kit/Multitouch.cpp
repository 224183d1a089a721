/*
 * Stores the requested touch mode, starting at touch points, and reads the touch capacity from the
 * active application's back end.
 */
#include "kit/Multitouch.hpp"

#include "kit/Application.hpp"

namespace kit {

MultitouchInputMode Multitouch::inputMode = MultitouchInputMode::TOUCH_POINT;

int Multitouch::maxTouchPoints() {
    Application* application = Application::active();
    return application != nullptr ? application->backend().maxTouchPoints() : 0;
}

} // namespace kit
