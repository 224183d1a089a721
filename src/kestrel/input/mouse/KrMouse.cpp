/*
 * Tracks the mouse; the object is itself a point that holds the pointer's world position.
 * construct wires the stage's button, leave and wheel events to three button objects and the wheel
 * field, and listens for game start. update, once per step, floors the pointer into the screen
 * position, moves the cursor picture with it, refreshes screen and world coordinates, steps the
 * buttons and clears a wheel value older than one step. visible and useSystemCursor switch between
 * the drawn cursor and the operating system's, and record and playback turn this state into replay
 * frames.
 */
#include "kestrel/input/mouse/KrMouse.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/KrPointerPosition.hpp"
#include "kestrel/input/mouse/GraphicCursor.hpp"
#include "kestrel/input/mouse/KrMouseButton.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Application.hpp"
#include "kit/Bitmap.hpp"
#include "kit/Class.hpp"
#include "kit/Event.hpp"
#include "kit/Lib.hpp"
#include "kit/MouseEvent.hpp"
#include "kit/Sprite.hpp"
#include "kit/Stage.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(KrMouse, "kestrel.input.mouse.KrMouse")

namespace {

// The operating system's cursor; nothing to show or hide before the window exists.
void showOsCursor() {
    if (kit::Application::active() != nullptr) {
        kit::Lib::showCursor();
    }
}

void hideOsCursor() {
    if (kit::Application::active() != nullptr) {
        kit::Lib::hideCursor();
    }
}

// The cursor picture stands for a pointer over the window: none before the pointer first comes
// over it, nor once it has left (it would stay stuck at the edge).
bool pointerInWindow() {
    const kit::Stage* stage = KrG::get_stage();
    return stage != nullptr && stage->mouseInside();
}

} // namespace

KrMouse::~KrMouse() {
    // The stage's listeners hold this mouse: they must not outlive it.
    removeListeners();
}

// KrPoint::construct sets the mouse's own world position to (0, 0); the two helper points come
// from KrPoint::get and go back through KrDestroyUtil::put in destroy.
void KrMouse::construct(const std::shared_ptr<kit::Sprite>& CursorContainer) {
    KrPoint::construct(0, 0);
    cursorContainer = CursorContainer;
    if (cursorContainer) {
        // The cursor sits under the pointer all the time: it must let the pointer through.
        cursorContainer->mouseChildren = false;
        cursorContainer->mouseEnabled = false;
    }
    _point = KrPoint::get(0, 0);
    _globalScreenPosition = KrPoint::get(0, 0);
    _leftButton = std::make_shared<KrMouseButton>(KrMouseButton::LEFT);
    _middleButton = std::make_shared<KrMouseButton>(KrMouseButton::MIDDLE);
    _rightButton = std::make_shared<KrMouseButton>(KrMouseButton::RIGHT);
    if (std::shared_ptr<kit::Stage> stage = kit::Lib::stage()) {
        _stage = stage;
        // Each id is kept with its event type, since removeListeners needs both; the stage is
        // captured by reference only for these calls.
        auto listen = [&](std::string_view type, std::function<void(kit::Event&)> listener) {
            _listeners.emplace_back(std::string(type), stage->addEventListener(type, std::move(listener)));
        };
        listen(kit::MouseEvent::MOUSE_DOWN,
               [this](kit::Event& e) { _leftButton->onDown(static_cast<const kit::MouseEvent*>(&e)); });
        listen(kit::MouseEvent::MOUSE_UP,
               [this](kit::Event& e) { _leftButton->onUp(static_cast<const kit::MouseEvent*>(&e)); });
        listen(kit::MouseEvent::MIDDLE_MOUSE_DOWN,
               [this](kit::Event& e) { _middleButton->onDown(static_cast<const kit::MouseEvent*>(&e)); });
        listen(kit::MouseEvent::MIDDLE_MOUSE_UP,
               [this](kit::Event& e) { _middleButton->onUp(static_cast<const kit::MouseEvent*>(&e)); });
        listen(kit::MouseEvent::RIGHT_MOUSE_DOWN,
               [this](kit::Event& e) { _rightButton->onDown(static_cast<const kit::MouseEvent*>(&e)); });
        listen(kit::MouseEvent::RIGHT_MOUSE_UP,
               [this](kit::Event& e) { _rightButton->onUp(static_cast<const kit::MouseEvent*>(&e)); });
        // Leaving the window releases the right and middle buttons only; the left button keeps its
        // state.
        listen(kit::Event::MOUSE_LEAVE, [this](kit::Event&) { onMouseLeave(); });
        listen(kit::MouseEvent::MOUSE_WHEEL,
               [this](kit::Event& e) { onMouseWheel(static_cast<const kit::MouseEvent&>(e).delta); });
    }
    // Through a weak reference: a mouse dropped without `destroy` must not be called.
    std::weak_ptr<kit::Object> self = weak_from_this();
    _gameStartListener = KrSignalListener<void()>([self] {
        if (std::shared_ptr<kit::Object> alive = self.lock()) {
            std::static_pointer_cast<KrMouse>(alive)->onGameStart();
        }
    });
    if (KrG::signals) {
        KrG::signals->gameStarted->add(_gameStartListener);
    }
    // The operating system's cursor is hidden from the start, though no picture is loaded until
    // the mouse is made visible.
    hideOsCursor();
}

void KrMouse::removeListeners() {
    if (std::shared_ptr<kit::Stage> stage = _stage.lock()) {
        for (const auto& [type, id] : _listeners) {
            stage->removeEventListener(type, id);
        }
    }
    _listeners.clear();
    _stage.reset();
}

void KrMouse::load(const std::shared_ptr<kit::BitmapData>& Graphic, double Scale, std::int32_t XOffset,
                   std::int32_t YOffset) {
    // A null picture gives the default arrow.
    std::shared_ptr<kit::BitmapData> picture = Graphic ? Graphic : std::make_shared<GraphicCursor>();
    placeCursor(std::make_shared<kit::Bitmap>(picture), Scale, XOffset, YOffset);
}

void KrMouse::load(const std::string& Graphic, double Scale, std::int32_t XOffset, std::int32_t YOffset) {
    // A null result from the asset lookup falls through to the default arrow.
    std::shared_ptr<kit::BitmapData> picture = KrAssets::getBitmapData(Graphic);
    load(picture, Scale, XOffset, YOffset);
}

void KrMouse::placeCursor(const std::shared_ptr<kit::Bitmap>& cursor, double scale, std::int32_t xOffset,
                          std::int32_t yOffset) {
    // The old picture is taken out first, so the container never holds two cursor pictures placed
    // by this mouse.
    if (_cursor && cursorContainer) {
        cursorContainer->removeChild(_cursor);
    }
    // Offsets are in the container's space, which update moves to the pointer: XOffset -4 puts the
    // picture's left edge 4 pixels left of the pointer.
    cursor->x = xOffset;
    cursor->y = yOffset;
    cursor->scaleX = scale;
    cursor->scaleY = scale;
    cursor->visible = pointerInWindow();
    if (cursorContainer) {
        cursorContainer->addChild(cursor);
    }
    _cursor = cursor;
}

void KrMouse::unload() {
    if (!_cursor) {
        return;
    }
    // While the container shows, unloading swaps in the default arrow rather than leaving nothing;
    // otherwise the picture is removed and the mouse has none.
    if (cursorContainer && cursorContainer->visible) {
        load();
    } else {
        if (cursorContainer) {
            cursorContainer->removeChild(_cursor);
        }
        _cursor = nullptr;
    }
}

KrPoint* KrMouse::getScreenPosition(KrCamera* Camera, KrPoint* point) {
    return KrPointerPosition::inView(_globalScreenPosition, Camera, point);
}

KrPoint* KrMouse::getWorldPosition(KrCamera* Camera, KrPoint* point) {
    return KrPointerPosition::inWorld(_globalScreenPosition, Camera, point);
}

void KrMouse::setGlobalScreenPositionUnsafe(double X, double Y) {
    // Nothing checks the values, and the next update overwrites them with the pointer's real
    // position.
    if (_globalScreenPosition != nullptr) {
        _globalScreenPosition->set(X, Y);
    }
}

void KrMouse::reset() {
    // Only the buttons are reset; position and wheel keep their values.
    for (const auto& button : {_leftButton, _middleButton, _rightButton}) {
        if (button) {
            button->reset();
        }
    }
}

void KrMouse::update() {
    if (_globalScreenPosition == nullptr) {
        return;
    }
    // The pointer in the game's own pixels; a mouse made outside a game reads the stage's.
    double pointerX = 0;
    double pointerY = 0;
    if (KrG::game != nullptr && KrG::game->stage() != nullptr) {
        pointerX = KrG::game->mouseX();
        pointerY = KrG::game->mouseY();
    } else if (const kit::Stage* stage = KrG::get_stage()) {
        pointerX = stage->mouseX();
        pointerY = stage->mouseY();
    }
    // Floored, so 10.7 becomes 10 and -0.5 becomes -1.
    _globalScreenPosition->set(std::floor(pointerX), std::floor(pointerY));
    // The container follows the pointer only while the mouse is visible.
    if (visible && cursorContainer) {
        cursorContainer->x = _globalScreenPosition->x;
        cursorContainer->y = _globalScreenPosition->y;
    }
    if (_cursor) {
        _cursor->visible = pointerInWindow();
    }
    // Screen and world coordinates are refreshed from the position just stored, before the buttons
    // step.
    updateCursor();
    for (const auto& button : {_leftButton, _middleButton, _rightButton}) {
        if (button) {
            button->update();
        }
    }
    // The wheel value lasts one step: an event sets it and the flag, the next update keeps it and
    // clears the flag, and the update after that, with no new event, zeroes it.
    if (!_wheelUsed) {
        wheel = 0;
    }
    _wheelUsed = false;
}

void KrMouse::updateCursor() {
    // Through a camera zoomed to nothing there is no position. Without a main camera the
    // pointer's position in the game is both its screen and its world position.
    const KrCamera* camera = KrPointerPosition::viewThrough(nullptr);
    if ((camera != nullptr && camera->zoom == 0) || _point == nullptr) {
        return;
    }
    // The screen position goes into _point and then into screenX and screenY as ints; the world
    // position is written into the mouse itself.
    getScreenPosition(nullptr, _point);
    screenX = KrNumber::toInt(_point->x);
    screenY = KrNumber::toInt(_point->y);
    getWorldPosition(nullptr, this);
}

void KrMouse::onFocus() {
    // useSystemCursor is applied before visibility, so set_visible has the last word on the
    // operating system's cursor.
    reset();
    set_useSystemCursor(useSystemCursor);
    set_visible(_visibleWhenFocusLost);
}

void KrMouse::onFocusLost() {
    // Stored for onFocus; the drawn cursor is hidden and the operating system's cursor shown
    // whatever the settings.
    _visibleWhenFocusLost = visible;
    if (visible) {
        set_visible(false);
    }
    showOsCursor();
}

void KrMouse::onGameStart() {
    // Reapplies visibility once the game runs, which loads the picture if the mouse is visible and
    // none is loaded.
    set_visible(visible);
}

void KrMouse::onMouseWheel(std::int32_t Delta) {
    _wheelUsed = true;
    wheel = Delta;
}

void KrMouse::onMouseLeave() {
    if (_rightButton) {
        _rightButton->onUp();
    }
    if (_middleButton) {
        _middleButton->onUp();
    }
}

bool KrMouse::get_pressed() const {
    // The unsuffixed getters read the left button; all getters read false once destroy has dropped
    // the buttons.
    return _leftButton && _leftButton->pressed();
}

bool KrMouse::get_justPressed() const {
    return _leftButton && _leftButton->justPressed();
}

bool KrMouse::get_justReleased() const {
    return _leftButton && _leftButton->justReleased();
}

bool KrMouse::get_pressedRight() const {
    return _rightButton && _rightButton->pressed();
}

bool KrMouse::get_justPressedRight() const {
    return _rightButton && _rightButton->justPressed();
}

bool KrMouse::get_justReleasedRight() const {
    return _rightButton && _rightButton->justReleased();
}

bool KrMouse::get_pressedMiddle() const {
    return _middleButton && _middleButton->pressed();
}

bool KrMouse::get_justPressedMiddle() const {
    return _middleButton && _middleButton->justPressed();
}

bool KrMouse::get_justReleasedMiddle() const {
    return _middleButton && _middleButton->justReleased();
}

void KrMouse::showSystemCursor() {
    showOsCursor();
    if (cursorContainer) {
        cursorContainer->visible = false;
    }
}

void KrMouse::hideSystemCursor() {
    hideOsCursor();
    if (visible && cursorContainer) {
        cursorContainer->visible = true;
    }
}

bool KrMouse::set_useSystemCursor(bool Value) {
    if (Value) {
        showSystemCursor();
    } else {
        hideSystemCursor();
    }
    useSystemCursor = Value;
    return Value;
}

bool KrMouse::set_visible(bool Value) {
    // Three cases: visible with the system cursor shows it and leaves the container as it is;
    // visible without it loads a picture if needed, shows the container and hides the system
    // cursor; hidden hides both.
    if (Value && useSystemCursor) {
        showOsCursor();
    } else if (Value) {
        if (!_cursor) {
            load();
        }
        if (cursorContainer) {
            cursorContainer->visible = true;
        }
        hideOsCursor();
    } else {
        if (cursorContainer) {
            cursorContainer->visible = false;
        }
        hideOsCursor();
    }
    visible = Value;
    return Value;
}

void KrMouse::destroy() {
    // Listeners go first, so no stage event reaches the buttons after they are dropped;
    // KrPoint::destroy runs last.
    removeListeners();
    _point = KrDestroyUtil::put(_point);
    _globalScreenPosition = KrDestroyUtil::put(_globalScreenPosition);
    cursorContainer = nullptr;
    _cursor = nullptr;
    _leftButton = KrDestroyUtil::destroy(_leftButton);
    _middleButton = KrDestroyUtil::destroy(_middleButton);
    _rightButton = KrDestroyUtil::destroy(_rightButton);
    if (KrG::signals) {
        KrG::signals->gameStarted->remove(_gameStartListener);
    }
    KrPoint::destroy();
}

std::shared_ptr<MouseRecord> KrMouse::record() {
    if (_globalScreenPosition == nullptr || !_leftButton) {
        return nullptr;
    }
    // Nothing is recorded when the floored position matches the last record, the left button state
    // is 0 and the wheel is unchanged: a pointer resting at (40, 25) with no button yields null
    // every step, while a held button yields a record each step.
    if (_lastX == _globalScreenPosition->x && _lastY == _globalScreenPosition->y &&
        _leftButton->current == 0 && _lastWheel == wheel) {
        return nullptr;
    }
    _lastX = KrNumber::floorInt(_globalScreenPosition->x);
    _lastY = KrNumber::floorInt(_globalScreenPosition->y);
    _lastWheel = wheel;
    return make<MouseRecord>(_lastX, _lastY, _leftButton->current, _lastWheel);
}

void KrMouse::playback(const MouseRecord& Record) {
    if (_leftButton) {
        // Only the left button, the wheel and the position are replayed, the position set directly
        // before updateCursor refreshes screen and world coordinates; the buttons' own update is
        // not run here.
        _leftButton->current = Record.button;
    }
    wheel = Record.wheel;
    if (_globalScreenPosition != nullptr) {
        _globalScreenPosition->set(Record.x, Record.y);
    }
    updateCursor();
}

} // namespace kestrel
