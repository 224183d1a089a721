#include "kestrel/input/mouse/KrMouse.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kit/Class.hpp"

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

void KrMouse::update() {}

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
