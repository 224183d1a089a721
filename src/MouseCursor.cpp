#include "MouseCursor.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"

namespace {

// The mouse's visibility property arrives with the rest of the mouse; until it does, the
// cursor stays as the platform shows it.
template <class Mouse>
void hide(Mouse& mouse) {
    if constexpr (requires { mouse.set_visible(false); }) {
        mouse.set_visible(false);
    }
}

} // namespace

void hideMouseCursor() {
    if (kestrel::KrG::mouse) {
        hide(*kestrel::KrG::mouse);
    }
}
