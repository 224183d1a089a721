/*
 * Pauses and resumes the replay loop; only a call that changes `paused` shows or hides the system
 * cursor, and only when the mouse does not already draw with it.
 */
#include "kestrel/system/frontEnds/VCRFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kit/Lib.hpp"

namespace kestrel {

namespace {

bool mouseUsesSystemCursor() {
    // Without a mouse object, pause and resume do toggle the cursor.
    return KrG::mouse && KrG::mouse->useSystemCursor;
}

} // namespace

void VCRFrontEnd::pause() {
    if (paused) {
        return;
    }
    if (!mouseUsesSystemCursor()) {
        kit::Lib::showCursor();
    }
    paused = true;
}

void VCRFrontEnd::resume() {
    if (!paused) {
        return;
    }
    if (!mouseUsesSystemCursor()) {
        kit::Lib::hideCursor();
    }
    paused = false;
}

} // namespace kestrel
