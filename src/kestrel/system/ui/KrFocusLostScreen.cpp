#include "kestrel/system/ui/KrFocusLostScreen.hpp"

namespace kestrel {

KrFocusLostScreen::KrFocusLostScreen() {
    visible = false;
}

void KrFocusLostScreen::draw() {}

} // namespace kestrel
