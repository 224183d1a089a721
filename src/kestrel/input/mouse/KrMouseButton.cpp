/*
 * Tracks one mouse button across update steps: onDown and onUp move `current` as events arrive,
 * and update, once per step, settles a state that stayed unchanged for a whole step, then records
 * the press point and ticks or adds a swipe. A plain click runs RELEASED, JUST_PRESSED, PRESSED,
 * JUST_RELEASED, RELEASED. A press and release within one step runs RELEASED, JUST_PRESSED,
 * FAST_PRESS_RELEASE, RELEASED. The press point comes from the global mouse's screenX and screenY.
 */
#include "kestrel/input/mouse/KrMouseButton.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/KrSwipe.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <memory>

namespace kestrel {

KrMouseButton::KrMouseButton(std::int32_t ID) : _ID(ID), _justPressedPosition(KrPoint::get(0, 0)) {}

KrMouseButton::~KrMouseButton() = default;

void KrMouseButton::update() {
    // `last` equals `current` only when no event changed the state since the previous step, so a
    // one-step state has been seen for a full step and can settle.
    if (last == JUST_RELEASED && current == JUST_RELEASED) {
        current = RELEASED;
    } else if (last == JUST_PRESSED && current == JUST_PRESSED) {
        current = PRESSED;
    } else if (last == FAST_PRESS_RELEASE && current == FAST_PRESS_RELEASE) {
        current = RELEASED;
    }
    last = current;

    KrMouse* mouse = KrG::mouse.get();
    // With no mouse or no press point, update only settles states and records nothing.
    if (mouse == nullptr || _justPressedPosition == nullptr) {
        return;
    }
    const double ticks = KrG::game != nullptr ? KrG::game->ticks : 0;
    // FAST_PRESS_RELEASE counts as a press here, so it records a press point. It never passes
    // through JUST_RELEASED, so it adds no swipe.
    if (current == JUST_PRESSED || current == FAST_PRESS_RELEASE) {
        _justPressedPosition->set(mouse->screenX, mouse->screenY);
        _justPressedTimeInTicks = ticks;
    } else if (current == JUST_RELEASED) {
        // The end point is the swipe's own, not the pool's: swipes come and go with every drag.
        auto end = make<KrPoint>();
        mouse->getScreenPosition(nullptr, end.get());
        KrG::swipes.push_back(
            std::make_shared<KrSwipe>(_ID, _justPressedPosition, end, _justPressedTimeInTicks));
    }
}

void KrMouseButton::destroy() {
    _justPressedPosition = KrDestroyUtil::put(_justPressedPosition);
}

void KrMouseButton::onDown(const kit::MouseEvent*) {
    // FAST_PRESS_RELEASE is not above RELEASED, so a new press after it starts again as
    // JUST_PRESSED.
    current = current > RELEASED ? PRESSED : JUST_PRESSED;
}

void KrMouseButton::onUp(const kit::MouseEvent*) {
    if (current == JUST_PRESSED) {
        current = FAST_PRESS_RELEASE;
    } else {
        current = current > RELEASED ? JUST_RELEASED : RELEASED;
    }
}

void KrMouseButton::reset() {
    current = RELEASED;
    last = RELEASED;
}

bool KrMouseButton::pressed() const {
    return current > RELEASED;
}

bool KrMouseButton::justPressed() const {
    return current == JUST_PRESSED || current == FAST_PRESS_RELEASE;
}

bool KrMouseButton::justReleased() const {
    return current == JUST_RELEASED || current == FAST_PRESS_RELEASE;
}

} // namespace kestrel
