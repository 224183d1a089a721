/*
 * Turns a sprite into an icon button. `construct` adds the icon and four mouse listeners whose ids
 * it keeps. A press sets `_mouseDown`. A later release, while enabled, flips `toggled` through
 * `set_toggled` and then calls `upHandler`. Hovering lowers the alpha by 0.2 and leaving raises it
 * again. `destroy` removes the listeners by their ids and drops the icon and the handler.
 */
#include "kestrel/system/ui/KrSystemButton.hpp"

#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/MouseEvent.hpp"

namespace kestrel {

void KrSystemButton::construct(const std::shared_ptr<kit::BitmapData>& Icon, Handler UpHandler,
                               bool ToggleMode) {
    _mouseDown = false;
    toggleMode = false;
    toggled = false;
    enabled = true;
    if (Icon) {
        _icon = std::make_shared<kit::Bitmap>(Icon);
        addChild(_icon);
    }
    upHandler = std::move(UpHandler);
    toggleMode = ToggleMode;
    // The listeners hold this object by pointer: `destroy` removes them, and a button is owned by
    // the display list that delivers its events.
    _upListener =
        addEventListener(kit::MouseEvent::MOUSE_UP, [this](kit::Event& event) { onMouseUp(&event); });
    _downListener =
        addEventListener(kit::MouseEvent::MOUSE_DOWN, [this](kit::Event& event) { onMouseDown(&event); });
    _outListener =
        addEventListener(kit::MouseEvent::MOUSE_OUT, [this](kit::Event& event) { onMouseOut(&event); });
    _overListener =
        addEventListener(kit::MouseEvent::MOUSE_OVER, [this](kit::Event& event) { onMouseOver(&event); });
}

void KrSystemButton::changeIcon(const std::shared_ptr<kit::BitmapData>& Icon) {
    if (_icon) {
        removeChild(_icon);
    }
    _icon = std::make_shared<kit::Bitmap>(Icon);
    addChild(_icon);
}

void KrSystemButton::destroy() {
    removeEventListener(kit::MouseEvent::MOUSE_UP, _upListener);
    removeEventListener(kit::MouseEvent::MOUSE_DOWN, _downListener);
    removeEventListener(kit::MouseEvent::MOUSE_OUT, _outListener);
    removeEventListener(kit::MouseEvent::MOUSE_OVER, _overListener);
    _icon = nullptr;
    upHandler = nullptr;
}

void KrSystemButton::onMouseUp(kit::Event*) {
    if (enabled && _mouseDown) {
        // `toggled` is flipped before the handler runs, so the handler sees the new state.
        set_toggled(!toggled);
        _mouseDown = false;
        if (upHandler) {
            upHandler();
        }
    }
}

void KrSystemButton::onMouseDown(kit::Event*) {
    _mouseDown = true;
}

void KrSystemButton::onMouseOver(kit::Event*) {
    // Over and out shift alpha by equal amounts, so a matched pair restores it. A toggled alpha of
    // 0.3 becomes 0.1 while hovered.
    alpha -= 0.2;
}

void KrSystemButton::onMouseOut(kit::Event*) {
    alpha += 0.2;
}

bool KrSystemButton::set_toggled(bool Value) {
    if (toggleMode) {
        // Sets alpha outright, 0.3 when toggled and 1 otherwise; outside toggle mode, alpha is
        // left to the hover shifts.
        alpha = Value ? 0.3 : 1.0;
    }
    toggled = Value;
    return Value;
}

} // namespace kestrel
