/*
 * Turns scripted input calls into InputEvents, queued for pollEvent to hand out in the order
 * pushed, and records what the application asks of the window. The mouse helpers share the
 * held-button mask and the last pointer position, so each mouse event carries the buttons held
 * after it and a wheel event reports where the pointer last was.
 */
#include "kit/HeadlessBackend.hpp"

#include "kit/Keyboard.hpp"
#include "kit/Lib.hpp"
#include "kit/MouseEvent.hpp"

#include <cstdio>

namespace kit {

void HeadlessBackend::open(const WindowRequest& request) {
    _open = true;
    title = request.title;
    fullscreen = (request.flags & Lib::FULLSCREEN) != 0;
}

// Hands out one queued event per call, first in, first out, and returns false once none remain.
bool HeadlessBackend::pollEvent(InputEvent& event) {
    if (_queue.empty())
        return false;
    event = _queue.front();
    _queue.pop_front();
    return true;
}

// The pixels are ignored; only the count that presentedFrames() reports is kept.
void HeadlessBackend::present(const std::uint32_t*, int, int) {
    ++_presented;
}

void HeadlessBackend::showErrorBox(const std::string& caption, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
    std::fflush(stderr);
}

namespace {

InputEvent make(InputEvent::Kind kind) {
    InputEvent event;
    event.kind = kind;
    return event;
}

InputEvent key(InputEvent::Kind kind, int keyCode, std::optional<int> charCode) {
    InputEvent event = make(kind);
    event.keyCode = keyCode;
    // value_or swaps in the plain character only when none was given: keyDown(Keyboard::A) sends
    // 'a', keyDown(Keyboard::LEFT) sends 0, and an explicit 0 stays 0.
    event.charCode = charCode.value_or(Keyboard::charactersOf(keyCode).plain);
    return event;
}

// Any button other than middle or right counts as the left one.
int buttonBit(int button) {
    return button == InputEvent::MIDDLE  ? MouseEvent::MIDDLE_BUTTON
           : button == InputEvent::RIGHT ? MouseEvent::RIGHT_BUTTON
                                         : MouseEvent::LEFT_BUTTON;
}

} // namespace

void HeadlessBackend::keyDown(int keyCode, std::optional<int> charCode) {
    push(key(InputEvent::Kind::KeyDown, keyCode, charCode));
}

void HeadlessBackend::keyUp(int keyCode, std::optional<int> charCode) {
    push(key(InputEvent::Kind::KeyUp, keyCode, charCode));
}

void HeadlessBackend::mouseDown(double x, double y, int button) {
    // The bit is set before the event is built, so its buttons include the one just pressed: left
    // held, then right down, gives LEFT_BUTTON | RIGHT_BUTTON.
    _buttons |= buttonBit(button);
    InputEvent event = make(InputEvent::Kind::MouseDown);
    event.x = _mouseX = x;
    event.y = _mouseY = y;
    event.button = button;
    event.buttons = _buttons;
    push(event);
}

void HeadlessBackend::mouseUp(double x, double y, int button) {
    // Cleared before the event is built, so the event no longer lists the released button:
    // releasing right from that pair leaves LEFT_BUTTON.
    _buttons &= ~buttonBit(button);
    InputEvent event = make(InputEvent::Kind::MouseUp);
    event.x = _mouseX = x;
    event.y = _mouseY = y;
    event.button = button;
    event.buttons = _buttons;
    push(event);
}

void HeadlessBackend::mouseMove(double x, double y) {
    InputEvent event = make(InputEvent::Kind::MouseMove);
    event.x = _mouseX = x;
    event.y = _mouseY = y;
    event.buttons = _buttons;
    push(event);
}

// A wheel event has no position of its own; it reports where the last press, release or move left
// the pointer.
void HeadlessBackend::mouseWheel(int delta) {
    InputEvent event = make(InputEvent::Kind::MouseWheel);
    event.x = _mouseX;
    event.y = _mouseY;
    event.delta = delta;
    event.buttons = _buttons;
    push(event);
}

// Carries no position or buttons, and leaves the held-button mask untouched.
void HeadlessBackend::mouseLeave() {
    push(make(InputEvent::Kind::MouseLeave));
}

// Touches neither move the mouse position nor change the held buttons.
void HeadlessBackend::touch(InputEvent::Kind kind, int touchPointID, double x, double y) {
    InputEvent event = make(kind);
    event.id = touchPointID;
    event.x = x;
    event.y = y;
    push(event);
}

void HeadlessBackend::joystickButton(int device, int button, bool down) {
    InputEvent event = make(down ? InputEvent::Kind::JoystickButtonDown : InputEvent::Kind::JoystickButtonUp);
    event.device = device;
    event.id = button;
    push(event);
}

void HeadlessBackend::joystickAxis(int device, std::initializer_list<double> axes) {
    InputEvent event = make(InputEvent::Kind::JoystickAxis);
    event.device = device;
    for (double value : axes) {
        // Values past InputEvent::MAX_AXES are dropped.
        if (event.axisCount == InputEvent::MAX_AXES)
            break;
        event.axes[event.axisCount++] = value;
    }
    // x and y copy the first two axis slots, however many values were given.
    event.x = event.axes[0];
    event.y = event.axes[1];
    push(event);
}

void HeadlessBackend::joystickHat(int device, double x, double y) {
    InputEvent event = make(InputEvent::Kind::JoystickHat);
    event.device = device;
    event.x = x;
    event.y = y;
    push(event);
}

void HeadlessBackend::joystickBall(int device, double x, double y) {
    InputEvent event = make(InputEvent::Kind::JoystickBall);
    event.device = device;
    event.x = x;
    event.y = y;
    push(event);
}

void HeadlessBackend::joystickAdded(int device) {
    InputEvent event = make(InputEvent::Kind::JoystickAdded);
    event.device = device;
    push(event);
}

void HeadlessBackend::joystickRemoved(int device) {
    InputEvent event = make(InputEvent::Kind::JoystickRemoved);
    event.device = device;
    push(event);
}

void HeadlessBackend::focusIn() {
    push(make(InputEvent::Kind::FocusIn));
}
void HeadlessBackend::focusOut() {
    push(make(InputEvent::Kind::FocusOut));
}

// The new size travels in x and y.
void HeadlessBackend::resize(int width, int height) {
    InputEvent event = make(InputEvent::Kind::Resize);
    event.x = width;
    event.y = height;
    push(event);
}

void HeadlessBackend::quit() {
    push(make(InputEvent::Kind::Quit));
}

} // namespace kit
