/*
 * Turns the stage's joystick events into per-device gamepad state. construct subscribes five
 * handlers on the stage; each one finds or creates the device's gamepad through getByID and writes
 * a button, axis, hat or ball into it. update must run once per step to settle button states, and
 * a loss of focus resets them. Gamepads sit in a list indexed by device id with null holes, and
 * every query scans that list in id order. removeListeners undoes the subscriptions and runs on
 * destroy and in the destructor.
 */
#include "kestrel/input/gamepad/KrGamepadManager.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/input/gamepad/KrGamepad.hpp"
#include "kestrel/input/gamepad/KrGamepadButton.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/JoystickEvent.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <cmath>
#include <string_view>

namespace kestrel {

namespace {

// A hat or ball value as stored: 0 strictly inside the dead zone, the value on its edge and beyond.
double outsideDeadZone(double value, double deadZone) {
    // With a dead zone of 0.15, -0.1 is stored as 0, while 0.15 and 0.4 are kept as they are.
    return std::abs(value) < deadZone ? 0 : value;
}

} // namespace

KrGamepadManager::~KrGamepadManager() {
    // The stage's listeners hold this manager: they must not outlive it.
    removeListeners();
}

void KrGamepadManager::construct() {
    globalDeadZone = 0;
    _gamepads.clear();
    firstActive = nullptr;
    lastActive = nullptr;
    std::shared_ptr<kit::Stage> stage = kit::Lib::stage();
    // Without a stage, no handlers are added and the manager changes only through direct calls.
    if (!stage) {
        return;
    }
    // The stage is held weakly, so the manager does not keep it alive; removeListeners locks it
    // before use.
    _stage = stage;
    using Handler = void (KrGamepadManager::*)(const kit::JoystickEvent&);
    const std::pair<std::string_view, Handler> handlers[] = {
        {kit::JoystickEvent::AXIS_MOVE, &KrGamepadManager::handleAxisMove},
        {kit::JoystickEvent::BALL_MOVE, &KrGamepadManager::handleBallMove},
        {kit::JoystickEvent::BUTTON_DOWN, &KrGamepadManager::handleButtonDown},
        {kit::JoystickEvent::BUTTON_UP, &KrGamepadManager::handleButtonUp},
        {kit::JoystickEvent::HAT_MOVE, &KrGamepadManager::handleHatMove},
    };
    for (const auto& [type, handler] : handlers) {
        // Each lambda captures this as a raw pointer, which is why the destructor removes the
        // listeners. The tokens are pushed in table order, and removeListeners relies on that
        // order to pair each token with its event type.
        _listeners.push_back(stage->addEventListener(type, [this, method = handler](kit::Event& e) {
            (this->*method)(static_cast<const kit::JoystickEvent&>(e));
        }));
    }
}

void KrGamepadManager::removeListeners() {
    if (std::shared_ptr<kit::Stage> stage = _stage.lock()) {
        // This list must stay in the same order as the handler table in construct, because
        // listener i was added for types[i].
        const std::string_view types[] = {kit::JoystickEvent::AXIS_MOVE, kit::JoystickEvent::BALL_MOVE,
                                          kit::JoystickEvent::BUTTON_DOWN, kit::JoystickEvent::BUTTON_UP,
                                          kit::JoystickEvent::HAT_MOVE};
        for (std::size_t i = 0; i < _listeners.size() && i < std::size(types); ++i) {
            stage->removeEventListener(types[i], _listeners[i]);
        }
    }
    // The list is cleared even when the stage can no longer be locked, so a later call does
    // nothing.
    _listeners.clear();
    _stage.reset();
}

std::shared_ptr<KrGamepad> KrGamepadManager::getByID(std::int32_t GamepadID) {
    const bool storable = GamepadID >= 0 && GamepadID <= MAX_DEVICE_ID;
    // For a negative id the cast wraps to a huge value, but storable is tested first, so the slot
    // is never used then.
    const auto slot = static_cast<std::size_t>(GamepadID);
    if (storable && slot < _gamepads.size() && _gamepads[slot]) {
        return _gamepads[slot];
    }
    // A globalDeadZone of 0 passes through as "use the default", so the gamepad keeps 0.15.
    std::shared_ptr<KrGamepad> gamepad = make<KrGamepad>(GamepadID, globalDeadZone);
    // Ids outside 0 to MAX_DEVICE_ID get a new, unstored gamepad on every call, so their input is
    // not kept from one event to the next.
    if (storable) {
        if (slot >= _gamepads.size()) {
            _gamepads.resize(slot + 1);
        }
        _gamepads[slot] = gamepad;
    }
    // These are set only when a gamepad is made, so lastActive is the most recently created
    // gamepad and firstActive the first one created since construct.
    lastActive = gamepad;
    if (!firstActive) {
        firstActive = gamepad;
    }
    return gamepad;
}

// Appends to the list passed in and returns it, so a caller can pass ids already collected; new
// ids come in device order.
std::vector<std::int32_t> KrGamepadManager::getActiveGamepadIDs(std::vector<std::int32_t> IDsArray) const {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad && gamepad->anyInput()) {
            IDsArray.push_back(gamepad->id);
        }
    }
    return IDsArray;
}

std::vector<std::shared_ptr<KrGamepad>>
KrGamepadManager::getActiveGamepads(std::vector<std::shared_ptr<KrGamepad>> GamepadArray) const {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad && gamepad->anyInput()) {
            GamepadArray.push_back(gamepad);
        }
    }
    return GamepadArray;
}

std::int32_t KrGamepadManager::getFirstActiveGamepadID() const {
    const std::shared_ptr<KrGamepad> first = getFirstActiveGamepad();
    return first ? first->id : -1;
}

std::shared_ptr<KrGamepad> KrGamepadManager::getFirstActiveGamepad() const {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad && gamepad->anyInput()) {
            return gamepad;
        }
    }
    return nullptr;
}

bool KrGamepadManager::anyButton() const {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad && gamepad->anyButton()) {
            return true;
        }
    }
    return false;
}

// Unlike anyButton, this also counts a moved axis, ball or hat.
bool KrGamepadManager::anyInput() const {
    return getFirstActiveGamepad() != nullptr;
}

bool KrGamepadManager::anyPressed(std::int32_t ButtonID) const {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad && gamepad->pressed(ButtonID)) {
            return true;
        }
    }
    return false;
}

bool KrGamepadManager::anyJustPressed(std::int32_t ButtonID) const {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad && gamepad->justPressed(ButtonID)) {
            return true;
        }
    }
    return false;
}

bool KrGamepadManager::anyJustReleased(std::int32_t ButtonID) const {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad && gamepad->justReleased(ButtonID)) {
            return true;
        }
    }
    return false;
}

void KrGamepadManager::destroy() {
    removeListeners();
    for (std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        gamepad = KrDestroyUtil::destroy(gamepad);
    }
    firstActive = nullptr;
    lastActive = nullptr;
    _gamepads.clear();
}

void KrGamepadManager::reset() {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad) {
            gamepad->reset();
        }
    }
}

void KrGamepadManager::handleButtonDown(const kit::JoystickEvent& FlashEvent) {
    // An event for an unseen device or button creates both before the press is recorded.
    getByID(FlashEvent.device)->getButton(FlashEvent.id)->press();
}

void KrGamepadManager::handleButtonUp(const kit::JoystickEvent& FlashEvent) {
    getByID(FlashEvent.device)->getButton(FlashEvent.id)->release();
}

void KrGamepadManager::handleAxisMove(const kit::JoystickEvent& FlashEvent) {
    // The whole axis list is replaced by the event's, so its length follows the event rather than
    // the six set in construct.
    getByID(FlashEvent.device)->axis = FlashEvent.axis;
}

void KrGamepadManager::handleBallMove(const kit::JoystickEvent& FlashEvent) {
    std::shared_ptr<KrGamepad> gamepad = getByID(FlashEvent.device);
    // The dead zone is applied here, at storage, which is why the gamepad's anyInput can compare
    // the ball and hat raw.
    gamepad->ball->set_x(outsideDeadZone(FlashEvent.x, gamepad->deadZone));
    gamepad->ball->set_y(outsideDeadZone(FlashEvent.y, gamepad->deadZone));
}

void KrGamepadManager::handleHatMove(const kit::JoystickEvent& FlashEvent) {
    std::shared_ptr<KrGamepad> gamepad = getByID(FlashEvent.device);
    gamepad->hat->set_x(outsideDeadZone(FlashEvent.x, gamepad->deadZone));
    gamepad->hat->set_y(outsideDeadZone(FlashEvent.y, gamepad->deadZone));
}

void KrGamepadManager::update() {
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad) {
            gamepad->update();
        }
    }
}

// There is nothing to do on regaining focus, because the states were already cleared when focus
// was lost.
void KrGamepadManager::onFocus() {}

void KrGamepadManager::onFocusLost() {
    // reset sets every button straight to RELEASED, so no justReleased is reported for buttons
    // that were down when focus left.
    reset();
}

// Counts every stored gamepad whether or not it has input now, unlike getActiveGamepads.
std::int32_t KrGamepadManager::get_numActiveGamepads() const {
    std::int32_t count = 0;
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad) {
            ++count;
        }
    }
    return count;
}

// Overwrites each stored gamepad's dead zone, including one given its own value in construct. A
// value of 0 sets 0 on existing gamepads, yet gamepads made later with 0 keep 0.15.
double KrGamepadManager::set_globalDeadZone(double DeadZone) {
    globalDeadZone = DeadZone;
    for (const std::shared_ptr<KrGamepad>& gamepad : _gamepads) {
        if (gamepad) {
            gamepad->deadZone = globalDeadZone;
        }
    }
    return globalDeadZone;
}

} // namespace kestrel
