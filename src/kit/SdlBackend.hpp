#pragma once

#include "kit/Backend.hpp"

#include <array>
#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;
union SDL_Event;

namespace kit {

// The desktop back end: an SDL2 window that shows the composed frame through one streaming
// texture, SDL's clock, and SDL's events translated into kit input events. Gamepads go through
// SDL's game-controller API and are numbered by slot (the lowest free one when connected).
class SdlBackend : public Backend {
public:
    SdlBackend() = default;
    ~SdlBackend() override;

    void open(const WindowRequest& request) override;
    void close() override;
    double timeMilliseconds() override;
    bool pollEvent(InputEvent& event) override;
    void present(const std::uint32_t* pixels, int width, int height) override;
    void waitUntil(double milliseconds) override;
    void setCursorVisible(bool visible) override;
    void setFullscreen(bool fullscreen) override;
    void setTitle(const std::string& title) override;
    void openURL(const std::string& url) override;
    void showErrorBox(const std::string& caption, const std::string& message) override;
    bool drivesLoop() const override { return true; }
    // SDL does not say how many fingers a screen follows: ten, the usual, when there is one.
    int maxTouchPoints() override;

    // A message box that needs no window (standard error when headless or when no box shows).
    static void showFatalError(const std::string& caption, const std::string& message, bool headless);

    // Key code and character code of an SDL key (scancode, keycode, modifiers). Scancodes are
    // the USB usage ids SDL uses (A is 4, ENTER 40).
    static int keyCodeFor(int scancode);
    static int charCodeFor(int scancode, int keycode, bool shift, bool capsLock);
    // The character code with the keycode of the current layout (the default one before SDL starts).
    static int defaultCharCodeFor(int scancode, bool shift, bool capsLock);
    static constexpr int SCANCODE_COUNT = 512;

private:
    static constexpr int MAX_PADS = 16;

    int slotOf(int instanceId) const;
    // One SDL event as a kit input event, a step per kind of event; false for an event the kit
    // does not use (polling then goes on to the next).
    bool translate(const SDL_Event& e, InputEvent& out);
    bool translateKey(const SDL_Event& e, InputEvent& out);
    bool translateMouseButton(const SDL_Event& e, InputEvent& out);
    bool translateWheel(const SDL_Event& e, InputEvent& out);
    bool translateFinger(const SDL_Event& e, InputEvent& out);
    bool padAdded(const SDL_Event& e, InputEvent& out);
    bool padRemoved(const SDL_Event& e, InputEvent& out);
    bool translatePad(const SDL_Event& e, InputEvent& out);
    bool translateWindow(const SDL_Event& e, InputEvent& out);

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Texture* _texture = nullptr;
    int _textureWidth = 0;
    int _textureHeight = 0;
    bool _initialised = false;
    std::uint64_t _start = 0;
    std::array<_SDL_GameController*, MAX_PADS> _pads{};
    std::array<int, MAX_PADS> _padInstance{};
    int _mouseButtons = 0;
};

} // namespace kit
