/*
 * Holds one gamepad's state: a sparse list of shared buttons indexed by id, the raw axis values,
 * and pooled hat and ball points. Callers press and release buttons obtained through getButton,
 * which creates them on demand. Those calls set a one-step JUST_PRESSED or JUST_RELEASED state,
 * and update, run once per step, settles a state that lasted a whole step into PRESSED or
 * RELEASED. Queries never create buttons; they go through buttonAt, so unseen ids read as
 * released. Axis reads apply the dead zone on the way out, while the stored values stay raw.
 */
#include "kestrel/input/gamepad/KrGamepad.hpp"

#include "kestrel/input/gamepad/KrGamepadButton.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <cmath>

namespace kestrel {

void KrGamepad::construct(std::int32_t ID, double DeadZone) {
    // The default is restored first so a reused gamepad does not keep an earlier dead zone.
    // Because 0 means "use the default", a dead zone of exactly 0 cannot be set here.
    deadZone = 0.15;
    buttons.clear();
    // Six axes start at 0; an axis event from the manager may replace the whole list with one of a
    // different length.
    axis.assign(6, 0.0);
    id = ID;
    if (DeadZone != 0) {
        deadZone = DeadZone;
    }
    ball = KrPoint::get(0, 0);
    hat = KrPoint::get(0, 0);
}

const KrGamepadButton* KrGamepad::buttonAt(std::int32_t ButtonID) const {
    if (ButtonID < 0 || static_cast<std::size_t>(ButtonID) >= buttons.size()) {
        return nullptr;
    }
    return buttons[static_cast<std::size_t>(ButtonID)].get();
}

std::shared_ptr<KrGamepadButton> KrGamepad::getButton(std::int32_t ButtonID) {
    // The range check stops a huge id, such as 1000000, from resizing the list to a million slots.
    if (ButtonID < 0 || ButtonID > MAX_BUTTON_ID) {
        return std::make_shared<KrGamepadButton>(ButtonID);
    }
    const auto slot = static_cast<std::size_t>(ButtonID);
    if (slot >= buttons.size()) {
        // Growing the list leaves the skipped slots null; for example, first seeing id 5 leaves
        // slots 0 to 4 null.
        buttons.resize(slot + 1);
    }
    if (!buttons[slot]) {
        buttons[slot] = std::make_shared<KrGamepadButton>(ButtonID);
    }
    return buttons[slot];
}

void KrGamepad::update() {
    for (const std::shared_ptr<KrGamepadButton>& button : buttons) {
        if (!button) {
            continue;
        }
        // A press made this step has current JUST_PRESSED but last holding the old state, so only
        // last is updated. At the next update both are JUST_PRESSED and current becomes PRESSED,
        // so a just-pressed state lasts exactly one update.
        if (button->last == JUST_RELEASED && button->current == JUST_RELEASED) {
            button->current = RELEASED;
        } else if (button->last == JUST_PRESSED && button->current == JUST_PRESSED) {
            button->current = PRESSED;
        }
        // Copying the state into last is what lets the next update see that the state survived a
        // whole step.
        button->last = button->current;
    }
}

void KrGamepad::reset() {
    for (const std::shared_ptr<KrGamepadButton>& button : buttons) {
        if (button) {
            button->reset();
        }
    }
    for (double& value : axis) {
        value = 0;
    }
    if (hat != nullptr) {
        hat->set(0, 0);
    }
    if (ball != nullptr) {
        ball->set(0, 0);
    }
}

void KrGamepad::destroy() {
    buttons.clear();
    axis.clear();
    hat = KrDestroyUtil::put(hat);
    ball = KrDestroyUtil::put(ball);
}

bool KrGamepad::checkStatus(std::int32_t ButtonID, std::int32_t Status) const {
    const KrGamepadButton* button = buttonAt(ButtonID);
    return button != nullptr && button->current == Status;
}

bool KrGamepad::anyPressed(const std::vector<std::int32_t>& ButtonIDArray) const {
    for (std::int32_t buttonID : ButtonIDArray) {
        if (pressed(buttonID)) {
            return true;
        }
    }
    return false;
}

bool KrGamepad::anyJustPressed(const std::vector<std::int32_t>& ButtonIDArray) const {
    for (std::int32_t buttonID : ButtonIDArray) {
        if (justPressed(buttonID)) {
            return true;
        }
    }
    return false;
}

bool KrGamepad::anyJustReleased(const std::vector<std::int32_t>& ButtonIDArray) const {
    for (std::int32_t buttonID : ButtonIDArray) {
        if (justReleased(buttonID)) {
            return true;
        }
    }
    return false;
}

bool KrGamepad::pressed(std::int32_t ButtonID) const {
    const KrGamepadButton* button = buttonAt(ButtonID);
    // The test current > RELEASED accepts PRESSED and JUST_PRESSED and rejects JUST_RELEASED,
    // which is -1.
    return button != nullptr && button->current > RELEASED;
}

bool KrGamepad::justPressed(std::int32_t ButtonID) const {
    return checkStatus(ButtonID, JUST_PRESSED);
}

bool KrGamepad::justReleased(std::int32_t ButtonID) const {
    return checkStatus(ButtonID, JUST_RELEASED);
}

std::int32_t KrGamepad::firstButtonWhere(bool (*test)(std::int32_t)) const {
    for (const std::shared_ptr<KrGamepadButton>& button : buttons) {
        // Buttons sit at the slot of their own id, so this scan runs in id order and the lowest
        // matching id wins.
        if (button && test(button->current)) {
            return button->id;
        }
    }
    return -1;
}

std::int32_t KrGamepad::firstPressedButtonID() const {
    return firstButtonWhere([](std::int32_t state) { return state > RELEASED; });
}

std::int32_t KrGamepad::firstJustPressedButtonID() const {
    return firstButtonWhere([](std::int32_t state) { return state == JUST_PRESSED; });
}

std::int32_t KrGamepad::firstJustReleasedButtonID() const {
    return firstButtonWhere([](std::int32_t state) { return state == JUST_RELEASED; });
}

// getAxis, getXAxis and getYAxis all read the same slot by id; none of them picks an axis pair.
double KrGamepad::getAxis(std::int32_t AxisID) const {
    return getAxisValue(AxisID);
}

double KrGamepad::getXAxis(std::int32_t AxisID) const {
    return getAxisValue(AxisID);
}

double KrGamepad::getYAxis(std::int32_t AxisID) const {
    return getAxisValue(AxisID);
}

bool KrGamepad::anyButton() const {
    return firstPressedButtonID() >= 0;
}

bool KrGamepad::anyInput() const {
    if (anyButton()) {
        return true;
    }
    for (double value : axis) {
        if (value != 0) {
            return true;
        }
    }
    // The ball and hat are compared raw here, but the manager already zeroed values inside the
    // dead zone when it stored them.
    if (ball != nullptr && (ball->x != 0 || ball->y != 0)) {
        return true;
    }
    return hat != nullptr && (hat->x != 0 || hat->y != 0);
}

double KrGamepad::getAxisValue(std::int32_t AxisID) const {
    if (AxisID < 0 || static_cast<std::size_t>(AxisID) >= axis.size()) {
        return 0;
    }
    const double value = axis[static_cast<std::size_t>(AxisID)];
    // A value must be strictly beyond the dead zone: with 0.15, a value of 0.15 reads 0 and 0.16
    // reads 0.16. The manager's hat and ball rule instead keeps a value that sits on the edge.
    return std::abs(value) > deadZone ? value : 0;
}

bool KrGamepad::get_dpadUp() const {
    // Up is negative y, so a hat at (0, -1) reads as up and nothing else.
    return hat != nullptr && hat->y < 0;
}

bool KrGamepad::get_dpadDown() const {
    return hat != nullptr && hat->y > 0;
}

bool KrGamepad::get_dpadLeft() const {
    return hat != nullptr && hat->x < 0;
}

bool KrGamepad::get_dpadRight() const {
    return hat != nullptr && hat->x > 0;
}

} // namespace kestrel
