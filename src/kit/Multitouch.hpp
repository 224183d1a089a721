#pragma once

namespace kit {

enum class MultitouchInputMode { NONE, GESTURE, TOUCH_POINT };

// The touch screen, as far as the program asks about it. Touches always arrive as single
// touch points (TouchEvent); the mode records what the program asked for.
class Multitouch {
public:
    static MultitouchInputMode inputMode;

    // How many fingers the screen follows at once; 0 without a touch screen or a window.
    static int maxTouchPoints();
};

} // namespace kit
