/*
 * Turns SDL2 into the kit's platform layer. open starts SDL and makes a window and renderer,
 * pollEvent drains SDL's queue until translate turns an event into a kit InputEvent, present
 * streams each composed ARGB frame into one texture, and close frees everything in reverse order.
 * Keys go through one table from SDL scancodes to engine key codes, and characters come from that
 * code and the active layout's keycode. Between events the backend keeps the held mouse buttons,
 * which stamp every mouse event, and the open controllers by slot together with their SDL instance
 * ids.
 */
#include "kit/SdlBackend.hpp"

#include "kit/Error.hpp"
#include "kit/Keyboard.hpp"
#include "kit/Lib.hpp"
#include "kit/MouseEvent.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace kit {

namespace {

// One row of the scancode table. Several scancodes may share a key code: both shifts, controls and
// alts, and both Enter keys.
struct KeyEntry {
    SDL_Scancode scancode;
    int keyCode;
};

// Every physical key the engine's keyboard knows, with its code there; the characters it makes
// on a US layout are the code's (Keyboard::charactersOf). The one place SDL's keys meet the
// engine's codes.
constexpr KeyEntry KEY_TABLE[] = {
    {SDL_SCANCODE_A, Keyboard::A + 0},
    {SDL_SCANCODE_B, Keyboard::A + 1},
    {SDL_SCANCODE_C, Keyboard::A + 2},
    {SDL_SCANCODE_D, Keyboard::A + 3},
    {SDL_SCANCODE_E, Keyboard::A + 4},
    {SDL_SCANCODE_F, Keyboard::A + 5},
    {SDL_SCANCODE_G, Keyboard::A + 6},
    {SDL_SCANCODE_H, Keyboard::A + 7},
    {SDL_SCANCODE_I, Keyboard::A + 8},
    {SDL_SCANCODE_J, Keyboard::A + 9},
    {SDL_SCANCODE_K, Keyboard::A + 10},
    {SDL_SCANCODE_L, Keyboard::A + 11},
    {SDL_SCANCODE_M, Keyboard::A + 12},
    {SDL_SCANCODE_N, Keyboard::A + 13},
    {SDL_SCANCODE_O, Keyboard::A + 14},
    {SDL_SCANCODE_P, Keyboard::A + 15},
    {SDL_SCANCODE_Q, Keyboard::A + 16},
    {SDL_SCANCODE_R, Keyboard::A + 17},
    {SDL_SCANCODE_S, Keyboard::A + 18},
    {SDL_SCANCODE_T, Keyboard::A + 19},
    {SDL_SCANCODE_U, Keyboard::A + 20},
    {SDL_SCANCODE_V, Keyboard::A + 21},
    {SDL_SCANCODE_W, Keyboard::A + 22},
    {SDL_SCANCODE_X, Keyboard::A + 23},
    {SDL_SCANCODE_Y, Keyboard::A + 24},
    {SDL_SCANCODE_Z, Keyboard::A + 25},
    {SDL_SCANCODE_1, Keyboard::NUMBER_0 + 1},
    {SDL_SCANCODE_2, Keyboard::NUMBER_0 + 2},
    {SDL_SCANCODE_3, Keyboard::NUMBER_0 + 3},
    {SDL_SCANCODE_4, Keyboard::NUMBER_0 + 4},
    {SDL_SCANCODE_5, Keyboard::NUMBER_0 + 5},
    {SDL_SCANCODE_6, Keyboard::NUMBER_0 + 6},
    {SDL_SCANCODE_7, Keyboard::NUMBER_0 + 7},
    {SDL_SCANCODE_8, Keyboard::NUMBER_0 + 8},
    {SDL_SCANCODE_9, Keyboard::NUMBER_0 + 9},
    {SDL_SCANCODE_0, Keyboard::NUMBER_0},
    {SDL_SCANCODE_KP_1, Keyboard::NUMPAD_0 + 1},
    {SDL_SCANCODE_KP_2, Keyboard::NUMPAD_0 + 2},
    {SDL_SCANCODE_KP_3, Keyboard::NUMPAD_0 + 3},
    {SDL_SCANCODE_KP_4, Keyboard::NUMPAD_0 + 4},
    {SDL_SCANCODE_KP_5, Keyboard::NUMPAD_0 + 5},
    {SDL_SCANCODE_KP_6, Keyboard::NUMPAD_0 + 6},
    {SDL_SCANCODE_KP_7, Keyboard::NUMPAD_0 + 7},
    {SDL_SCANCODE_KP_8, Keyboard::NUMPAD_0 + 8},
    {SDL_SCANCODE_KP_9, Keyboard::NUMPAD_0 + 9},
    {SDL_SCANCODE_KP_0, Keyboard::NUMPAD_0},
    {SDL_SCANCODE_KP_MULTIPLY, Keyboard::NUMPAD_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, Keyboard::NUMPAD_ADD},
    {SDL_SCANCODE_KP_MINUS, Keyboard::NUMPAD_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, Keyboard::NUMPAD_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, Keyboard::NUMPAD_DIVIDE},
    {SDL_SCANCODE_F1, Keyboard::F1 + 0},
    {SDL_SCANCODE_F2, Keyboard::F1 + 1},
    {SDL_SCANCODE_F3, Keyboard::F1 + 2},
    {SDL_SCANCODE_F4, Keyboard::F1 + 3},
    {SDL_SCANCODE_F5, Keyboard::F1 + 4},
    {SDL_SCANCODE_F6, Keyboard::F1 + 5},
    {SDL_SCANCODE_F7, Keyboard::F1 + 6},
    {SDL_SCANCODE_F8, Keyboard::F1 + 7},
    {SDL_SCANCODE_F9, Keyboard::F1 + 8},
    {SDL_SCANCODE_F10, Keyboard::F1 + 9},
    {SDL_SCANCODE_F11, Keyboard::F1 + 10},
    {SDL_SCANCODE_F12, Keyboard::F1 + 11},
    {SDL_SCANCODE_BACKSPACE, Keyboard::BACKSPACE},
    {SDL_SCANCODE_TAB, Keyboard::TAB},
    {SDL_SCANCODE_RETURN, Keyboard::ENTER},
    {SDL_SCANCODE_KP_ENTER, Keyboard::ENTER},
    {SDL_SCANCODE_LSHIFT, Keyboard::SHIFT},
    {SDL_SCANCODE_RSHIFT, Keyboard::SHIFT},
    {SDL_SCANCODE_LCTRL, Keyboard::CONTROL},
    {SDL_SCANCODE_RCTRL, Keyboard::CONTROL},
    {SDL_SCANCODE_LALT, Keyboard::ALT},
    {SDL_SCANCODE_RALT, Keyboard::ALT},
    {SDL_SCANCODE_CAPSLOCK, Keyboard::CAPS_LOCK},
    {SDL_SCANCODE_ESCAPE, Keyboard::ESCAPE},
    {SDL_SCANCODE_SPACE, Keyboard::SPACE},
    {SDL_SCANCODE_PAGEUP, Keyboard::PAGE_UP},
    {SDL_SCANCODE_PAGEDOWN, Keyboard::PAGE_DOWN},
    {SDL_SCANCODE_END, Keyboard::END},
    {SDL_SCANCODE_HOME, Keyboard::HOME},
    {SDL_SCANCODE_LEFT, Keyboard::LEFT},
    {SDL_SCANCODE_UP, Keyboard::UP},
    {SDL_SCANCODE_RIGHT, Keyboard::RIGHT},
    {SDL_SCANCODE_DOWN, Keyboard::DOWN},
    {SDL_SCANCODE_INSERT, Keyboard::INSERT},
    {SDL_SCANCODE_DELETE, Keyboard::DELETE},
    {SDL_SCANCODE_SEMICOLON, Keyboard::SEMICOLON},
    {SDL_SCANCODE_EQUALS, Keyboard::EQUAL},
    {SDL_SCANCODE_COMMA, Keyboard::COMMA},
    {SDL_SCANCODE_MINUS, Keyboard::MINUS},
    {SDL_SCANCODE_PERIOD, Keyboard::PERIOD},
    {SDL_SCANCODE_SLASH, Keyboard::SLASH},
    {SDL_SCANCODE_GRAVE, Keyboard::BACKQUOTE},
    {SDL_SCANCODE_LEFTBRACKET, Keyboard::LEFTBRACKET},
    {SDL_SCANCODE_BACKSLASH, Keyboard::BACKSLASH},
    {SDL_SCANCODE_RIGHTBRACKET, Keyboard::RIGHTBRACKET},
    {SDL_SCANCODE_APOSTROPHE, Keyboard::QUOTE},
    {SDL_SCANCODE_PRINTSCREEN, Keyboard::PRINT_SCREEN},
};

// The character a key that makes `c` unshifted makes shifted, on a US layout.
int shiftedCharacter(int c) {
    // The first non-numpad key whose unshifted character is `c` wins. The numpad is skipped
    // because its '*', '+', '-', '.' and '/' rows come before the main-row keys in the table, so
    // '-' would otherwise be answered with the numpad key's shifted form.
    for (const auto& entry : KEY_TABLE) {
        const Keyboard::Characters characters = Keyboard::charactersOf(entry.keyCode);
        if (characters.plain == c && !Keyboard::isNumpad(entry.keyCode))
            return characters.shifted;
    }
    // No key makes `c`, so it is returned unchanged.
    return c;
}

const KeyEntry* entryFor(int scancode) {
    // A linear scan of about a hundred rows, run twice per key event. It returns null for a
    // scancode the table lacks, which callers turn into code 0.
    for (const auto& entry : KEY_TABLE) {
        if (entry.scancode == scancode)
            return &entry;
    }
    return nullptr;
}

// Game-controller buttons to the engine's gamepad layout.
int padButton(int sdlButton) {
    // SDL numbers the fifteen listed buttons 0 to 14. Any other button gets 15 + its number, so 30
    // or more, and never meets a mapped id.
    switch (sdlButton) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return 0;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return 1;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return 2;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return 3;
    case SDL_CONTROLLER_BUTTON_START:
        return 4;
    case SDL_CONTROLLER_BUTTON_BACK:
        return 5;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return 6;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return 7;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return 8;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return 9;
    case SDL_CONTROLLER_BUTTON_A:
        return 10;
    case SDL_CONTROLLER_BUTTON_B:
        return 11;
    case SDL_CONTROLLER_BUTTON_X:
        return 12;
    case SDL_CONTROLLER_BUTTON_Y:
        return 13;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return 14;
    default:
        return 15 + sdlButton;
    }
}

double axisValue(Sint16 raw) {
    // SDL axes run from -32768 to 32767. -32768 / 32767 is about -1.00003, so the clamp keeps the
    // range at exactly -1 to 1.
    return std::clamp(raw / 32767.0, -1.0, 1.0);
}

std::string sdlError(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

} // namespace

int SdlBackend::keyCodeFor(int scancode) {
    const KeyEntry* entry = entryFor(scancode);
    // 0 means the engine has no code for this key.
    return entry != nullptr ? entry->keyCode : 0;
}

int SdlBackend::charCodeFor(int scancode, int keycode, bool shift, bool capsLock) {
    const KeyEntry* entry = entryFor(scancode);
    if (entry == nullptr)
        return 0;
    const Keyboard::Characters us = Keyboard::charactersOf(entry->keyCode);
    // Keys such as the arrows or Shift make no character, and the layout is not asked.
    if (us.plain == 0)
        return 0;
    const bool letter = us.plain >= 'a' && us.plain <= 'z';
    const bool keypad = Keyboard::isNumpad(entry->keyCode);
    // The layout's character where it is plain ASCII; the US one where the layout gives a
    // character beyond it or none, so a printable key never arrives without a character (the
    // keyboard would take a letter without one for a navigation key). Letters stay letters and
    // the keypad its own characters, whatever the layout.
    int character = us.plain;
    if (letter) {
        if (keycode >= 'a' && keycode <= 'z')
            character = keycode;
        // Shift and Caps Lock cancel out. Shift alone, or Caps Lock alone, gives 'Q' for 'q'; both
        // together give 'q'. The letter comes from the layout's keycode when that is a-z, so a
        // layout that puts 'q' on the A key yields 'q'.
        return (shift != capsLock) ? character - 'a' + 'A' : character;
    }
    // Keypad keys and control characters below space (a value from Keyboard::charactersOf, for
    // example for Backspace or Enter) ignore the layout entirely.
    if (keypad || us.plain < ' ')
        return us.plain;
    if (keycode >= ' ' && keycode < 127)
        return shift ? shiftedCharacter(keycode) : keycode;
    // The layout gave a keycode outside printable ASCII (for example 127 or above), so the US
    // characters of the physical key are used instead.
    return shift ? us.shifted : us.plain;
}

int SdlBackend::defaultCharCodeFor(int scancode, bool shift, bool capsLock) {
    // The range check keeps the cast to SDL_Scancode inside SDL's valid set.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return charCodeFor(scancode, SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode)), shift,
                       capsLock);
}

SdlBackend::~SdlBackend() {
    close();
}

void SdlBackend::open(const WindowRequest& request) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER | SDL_INIT_TIMER) != 0)
        throw Error(sdlError("Cannot start SDL"));
    // Set before the window is made, so that if a step below throws, close (called directly or
    // from the destructor) still calls SDL_Quit.
    _initialised = true;
    // The zero point for timeMilliseconds.
    _start = SDL_GetPerformanceCounter();

    Uint32 windowFlags = SDL_WINDOW_SHOWN;
    if (request.flags & Lib::RESIZABLE)
        windowFlags |= SDL_WINDOW_RESIZABLE;
    if (request.flags & Lib::BORDERLESS)
        windowFlags |= SDL_WINDOW_BORDERLESS;
    if (request.flags & Lib::FULLSCREEN)
        windowFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    _window = SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(request.width, 1), std::max(request.height, 1), windowFlags);
    if (!_window)
        throw Error(sdlError("Cannot open the window"));

    Uint32 rendererFlags = (request.flags & Lib::HARDWARE) ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
    if (request.flags & Lib::VSYNC)
        rendererFlags |= SDL_RENDERER_PRESENTVSYNC;
    _renderer = SDL_CreateRenderer(_window, -1, rendererFlags);
    // If the requested renderer fails (accelerated, or with vsync), fall back to a plain software
    // renderer without vsync before giving up.
    if (!_renderer)
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (!_renderer)
        throw Error(sdlError("Cannot create a renderer for the window"));
}

void SdlBackend::close() {
    // Teardown runs in reverse order of creation: controllers, texture, renderer, window, then
    // SDL_Quit. Each handle is nulled, so a second close, such as the destructor's after an
    // explicit one, does nothing.
    for (auto*& pad : _pads) {
        if (pad)
            SDL_GameControllerClose(pad);
        pad = nullptr;
    }
    if (_texture)
        SDL_DestroyTexture(_texture);
    if (_renderer)
        SDL_DestroyRenderer(_renderer);
    if (_window)
        SDL_DestroyWindow(_window);
    _texture = nullptr;
    _renderer = nullptr;
    _window = nullptr;
    if (_initialised)
        SDL_Quit();
    _initialised = false;
}

double SdlBackend::timeMilliseconds() {
    // Before open, and after close, there is no clock, and the time reads 0.
    if (!_initialised)
        return 0;
    // Counter ticks are turned into milliseconds. With a frequency of 1e9 and 2,500,000 ticks
    // since open, the result is 2.5.
    return double(SDL_GetPerformanceCounter() - _start) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

int SdlBackend::slotOf(int instanceId) const {
    for (int i = 0; i < MAX_PADS; ++i) {
        // Only occupied slots are compared. padRemoved leaves the old instance id in
        // `_padInstance`, and it must not match again.
        if (_pads[i] && _padInstance[i] == instanceId)
            return i;
    }
    return -1;
}

bool SdlBackend::pollEvent(InputEvent& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Each SDL event starts from a fresh InputEvent, so fields set for an event that was then
        // skipped do not leak into the next.
        out = InputEvent{};
        // The modifier flags are the keyboard state when the event is polled, not when it
        // happened. Key characters use the event's own modifiers instead.
        const SDL_Keymod mods = SDL_GetModState();
        out.shift = (mods & KMOD_SHIFT) != 0;
        out.ctrl = (mods & KMOD_CTRL) != 0;
        out.alt = (mods & KMOD_ALT) != 0;
        if (translate(e, out))
            return true;
    }
    // The queue is empty. Every event pulled in this call that translate refused has been dropped.
    return false;
}

bool SdlBackend::translate(const SDL_Event& e, InputEvent& out) {
    switch (e.type) {
    case SDL_QUIT:
        out.kind = InputEvent::Kind::Quit;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return translateKey(e, out);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return translateMouseButton(e, out);
    case SDL_MOUSEMOTION:
        out.kind = InputEvent::Kind::MouseMove;
        out.x = e.motion.x;
        out.y = e.motion.y;
        out.buttons = _mouseButtons;
        return true;
    case SDL_MOUSEWHEEL:
        return translateWheel(e, out);
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        return translateFinger(e, out);
    case SDL_CONTROLLERDEVICEADDED:
        return padAdded(e, out);
    case SDL_CONTROLLERDEVICEREMOVED:
        return padRemoved(e, out);
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        return translatePad(e, out);
    case SDL_WINDOWEVENT:
        return translateWindow(e, out);
    default:
        return false;
    }
}

bool SdlBackend::translateKey(const SDL_Event& e, InputEvent& out) {
    const int scancode = e.key.keysym.scancode;
    out.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    out.keyCode = keyCodeFor(scancode);
    out.charCode = charCodeFor(scancode, e.key.keysym.sym, (e.key.keysym.mod & KMOD_SHIFT) != 0,
                               (e.key.keysym.mod & KMOD_CAPS) != 0);
    // A key with neither a key code nor a character is dropped, and polling moves on.
    return out.keyCode != 0 || out.charCode != 0;
}

bool SdlBackend::translateMouseButton(const SDL_Event& e, InputEvent& out) {
    int button = 0;
    int bit = 0;
    if (e.button.button == SDL_BUTTON_LEFT) {
        button = InputEvent::LEFT;
        bit = MouseEvent::LEFT_BUTTON;
    } else if (e.button.button == SDL_BUTTON_MIDDLE) {
        button = InputEvent::MIDDLE;
        bit = MouseEvent::MIDDLE_BUTTON;
    } else if (e.button.button == SDL_BUTTON_RIGHT) {
        button = InputEvent::RIGHT;
        bit = MouseEvent::RIGHT_BUTTON;
    } else {
        // Buttons other than left, middle and right are ignored and do not change the held-button
        // mask.
        return false;
    }
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    // The held mask is kept across events. With left held, a right press gives both bits;
    // releasing right clears only its bit and leaves left set.
    _mouseButtons = down ? (_mouseButtons | bit) : (_mouseButtons & ~bit);
    out.kind = down ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
    out.button = button;
    out.buttons = _mouseButtons;
    out.x = e.button.x;
    out.y = e.button.y;
    return true;
}

bool SdlBackend::translateWheel(const SDL_Event& e, InputEvent& out) {
    int steps = e.wheel.y;
    // Flipped (natural) scrolling is undone, so a positive delta always means the same physical
    // wheel direction.
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        steps = -steps;
    if (steps == 0)
        return false;
    int x = 0;
    int y = 0;
    // Wheel events carry no position, so the pointer's current position is used.
    SDL_GetMouseState(&x, &y);
    out.kind = InputEvent::Kind::MouseWheel;
    out.delta = steps;
    out.x = x;
    out.y = y;
    out.buttons = _mouseButtons;
    return true;
}

bool SdlBackend::translateFinger(const SDL_Event& e, InputEvent& out) {
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    out.kind = e.type == SDL_FINGERDOWN     ? InputEvent::Kind::TouchBegin
               : e.type == SDL_FINGERMOTION ? InputEvent::Kind::TouchMove
                                            : InputEvent::Kind::TouchEnd;
    out.id = static_cast<int>(e.tfinger.fingerId);
    // Finger coordinates arrive as 0 to 1 across the window. At x = 0.5 in an 800-wide window the
    // event gets x = 400.
    out.x = e.tfinger.x * w;
    out.y = e.tfinger.y * h;
    return true;
}

bool SdlBackend::padAdded(const SDL_Event& e, InputEvent& out) {
    int slot = -1;
    // The lowest free slot is used. When all sixteen are taken, the controller is not even opened.
    for (int i = 0; i < MAX_PADS; ++i) {
        if (!_pads[i]) {
            slot = i;
            break;
        }
    }
    if (slot < 0)
        return false;
    SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
    if (!pad)
        return false;
    const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // A second added event for a controller already in a slot opens a second handle with the same
    // instance id. That handle is closed again, and no event is sent.
    if (slotOf(instance) >= 0) {
        SDL_GameControllerClose(pad);
        return false;
    }
    _pads[slot] = pad;
    _padInstance[slot] = instance;
    out.kind = InputEvent::Kind::JoystickAdded;
    out.device = slot;
    return true;
}

bool SdlBackend::padRemoved(const SDL_Event& e, InputEvent& out) {
    // For removal events, `which` holds the instance id, so the slot is found by id rather than by
    // device index.
    const int slot = slotOf(e.cdevice.which);
    if (slot < 0)
        return false;
    SDL_GameControllerClose(_pads[slot]);
    _pads[slot] = nullptr;
    out.kind = InputEvent::Kind::JoystickRemoved;
    out.device = slot;
    return true;
}

bool SdlBackend::translatePad(const SDL_Event& e, InputEvent& out) {
    if (e.type != SDL_CONTROLLERAXISMOTION) {
        const int slot = slotOf(e.cbutton.which);
        if (slot < 0)
            return false;
        out.kind = e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::JoystickButtonDown
                                                      : InputEvent::Kind::JoystickButtonUp;
        out.device = slot;
        out.id = padButton(e.cbutton.button);
        return true;
    }
    const int slot = slotOf(e.caxis.which);
    if (slot < 0)
        return false;
    out.kind = InputEvent::Kind::JoystickAxis;
    out.device = slot;
    out.id = e.caxis.axis;
    out.axisCount = SDL_CONTROLLER_AXIS_MAX;
    // The moved axis is named in `id`, but every axis is read fresh from the controller, so each
    // axis event carries a full snapshot. x and y then hold axes 0 and 1, SDL's left stick.
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX && a < InputEvent::MAX_AXES; ++a)
        out.axes[a] = axisValue(SDL_GameControllerGetAxis(_pads[slot], SDL_GameControllerAxis(a)));
    out.x = out.axes[0];
    out.y = out.axes[1];
    return true;
}

bool SdlBackend::translateWindow(const SDL_Event& e, InputEvent& out) {
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.kind = InputEvent::Kind::FocusIn;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.kind = InputEvent::Kind::FocusOut;
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.kind = InputEvent::Kind::Resize;
        // data1 and data2 are the new width and height.
        out.x = e.window.data1;
        out.y = e.window.data2;
        return true;
    case SDL_WINDOWEVENT_LEAVE:
        out.kind = InputEvent::Kind::MouseLeave;
        return true;
    default:
        return false;
    }
}

void SdlBackend::present(const std::uint32_t* pixels, int width, int height) {
    // Frames presented before open, or after close, are dropped.
    if (!_renderer)
        return;
    // The texture is rebuilt only when the frame size changes. Same-size frames reuse it.
    if (!_texture || width != _textureWidth || height != _textureHeight) {
        if (_texture)
            SDL_DestroyTexture(_texture);
        _texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                     height);
        if (!_texture)
            throw Error(sdlError("Cannot create the frame texture"));
        // Blending is off, so the frame's alpha channel cannot let the cleared background show
        // through.
        SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_NONE);
        _textureWidth = width;
        _textureHeight = height;
    }
    // The pitch is width * 4 because each ARGB8888 pixel is four bytes. RenderCopy then stretches
    // the frame over the whole window.
    SDL_UpdateTexture(_texture, nullptr, pixels, width * 4);
    SDL_RenderClear(_renderer);
    SDL_RenderCopy(_renderer, _texture, nullptr, nullptr);
    SDL_RenderPresent(_renderer);
}

void SdlBackend::waitUntil(double milliseconds) {
    double left = milliseconds - timeMilliseconds();
    // SDL_Delay sleeps at least as long as asked; leave the last millisecond to a short spin.
    if (left > 1.5)
        SDL_Delay(static_cast<Uint32>(left - 1));
    while (timeMilliseconds() < milliseconds) {
    }
}

int SdlBackend::maxTouchPoints() {
    return _initialised && SDL_GetNumTouchDevices() > 0 ? 10 : 0;
}

void SdlBackend::setCursorVisible(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::setFullscreen(bool fullscreen) {
    if (_window)
        SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlBackend::setTitle(const std::string& title) {
    if (_window)
        SDL_SetWindowTitle(_window, title.c_str());
}

void SdlBackend::openURL(const std::string& url) {
    SDL_OpenURL(url.c_str());
}

void SdlBackend::showErrorBox(const std::string& caption, const std::string& message) {
    showFatalError(caption, message, false);
}

void SdlBackend::showFatalError(const std::string& caption, const std::string& message, bool headless) {
    // Standard error is used when headless or when SDL fails to show the box (a nonzero return).
    // It is flushed so the message is not lost if the process ends right after.
    if (headless ||
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), message.c_str(), nullptr) != 0) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
        std::fflush(stderr);
    }
}

} // namespace kit
