#include "kestrel/input/mouse/KrMouse.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Class.hpp"
#include "kit/Stage.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(KrMouse, "kestrel.input.mouse.KrMouse")

void KrMouse::construct(const std::shared_ptr<kit::Sprite>& CursorContainer) {
    KrPoint::construct(0, 0);
    _cursorContainer = CursorContainer;
    if (KrG::signals) {
        KrG::signals->gameStarted->add(KrSignalListener<void()>::method(this, &KrMouse::onGameStart));
    }
}

void KrMouse::reset() {}

void KrMouse::update() {
    const kit::Stage* stage = KrG::get_stage();
    const KrCamera* camera = KrG::camera.get();
    // Before the window or the first camera exists the pointer has nowhere to be.
    if (stage == nullptr || camera == nullptr || camera->zoom == 0) {
        return;
    }
    const double onScreenX = (stage->mouseX() - camera->x) / camera->zoom;
    const double onScreenY = (stage->mouseY() - camera->y) / camera->zoom;
    screenX = KrNumber::toInt(onScreenX);
    screenY = KrNumber::toInt(onScreenY);
    set(onScreenX + camera->scroll->x, onScreenY + camera->scroll->y);
}

void KrMouse::onFocus() {}

void KrMouse::onFocusLost() {}

void KrMouse::destroy() {
    if (KrG::signals) {
        KrG::signals->gameStarted->remove(KrSignalListener<void()>::method(this, &KrMouse::onGameStart));
    }
    _cursorContainer = nullptr;
}

void KrMouse::onGameStart() {}

} // namespace kestrel
