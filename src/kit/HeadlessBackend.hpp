#pragma once

#include "kit/Backend.hpp"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// A back end without a display: time stands still until the test moves it, input comes from a
// script, and frames are stepped by the caller. Booting a program headlessly:
//
//     auto app = kit::Application::startHeadless();  // active; Lib talks to it
//     auto& machine = *app->headless();
//     kit::Lib::create(onReady, 640, 480);            // returns after onReady and the focus-in
//     machine.keyDown(kit::Keyboard::SPACE);           // delivered at the start of the next frame
//     machine.advanceTime(16);                         // Lib::getTimer() follows
//     app->step();                                     // exactly one frame
//     app->frame();                                    // the composed frame, a BitmapData
//
// Errors at the boundary call std::exit(1) unless app->setExitHandler(...) replaces it.
class HeadlessBackend : public Backend {
public:
    void open(const WindowRequest& request) override;
    void close() override { _open = false; }
    double timeMilliseconds() override { return _now; }
    bool pollEvent(InputEvent& event) override;
    void present(const std::uint32_t* pixels, int width, int height) override;
    // Never sleeps: a headless frame takes no time unless the test advances the clock.
    void waitUntil(double) override {}
    void setCursorVisible(bool visible) override { cursorVisible = visible; }
    void setFullscreen(bool on) override { fullscreen = on; }
    void setTitle(const std::string& text) override { title = text; }
    void openURL(const std::string& url) override { openedURLs.push_back(url); }
    // No one to show a box to: the report goes to standard error.
    void showErrorBox(const std::string& caption, const std::string& message) override;
    bool drivesLoop() const override { return false; }
    int maxTouchPoints() override { return touchPoints; }

    void setTime(double milliseconds) { _now = milliseconds; }
    void advanceTime(double milliseconds) { _now += milliseconds; }
    void push(const InputEvent& event) { _queue.push_back(event); }
    std::size_t pending() const { return _queue.size(); }

    // Shorthands for scripted input; positions are stage pixels, buttons InputEvent::MouseButton.
    // A key sent without a character carries the one the SDL back end sends for it with no
    // modifier held (Keyboard::charactersOf: 'a' for A, none for the arrows); a character given,
    // 0 included, is sent as it is.
    void keyDown(int keyCode, std::optional<int> charCode = std::nullopt);
    void keyUp(int keyCode, std::optional<int> charCode = std::nullopt);
    void mouseDown(double x, double y, int button = InputEvent::LEFT);
    void mouseUp(double x, double y, int button = InputEvent::LEFT);
    void mouseMove(double x, double y);
    void mouseWheel(int delta);
    void mouseLeave();
    void touch(InputEvent::Kind kind, int touchPointID, double x, double y);
    void joystickButton(int device, int button, bool down);
    void joystickAxis(int device, std::initializer_list<double> axes);
    void joystickHat(int device, double x, double y);
    void joystickBall(int device, double x, double y);
    // A pad plugged in or pulled out; the application releases what a pulled-out pad held.
    void joystickAdded(int device);
    void joystickRemoved(int device);
    void focusIn();
    void focusOut();
    void resize(int width, int height);
    void quit();

    // What the application asked of the "window", for tests to read.
    bool isOpen() const { return _open; }
    int presentedFrames() const { return _presented; }
    bool cursorVisible = true;
    // The touch screen a test pretends to have.
    int touchPoints = 0;
    bool fullscreen = false;
    std::string title;
    std::vector<std::string> openedURLs;

private:
    double _now = 0;
    bool _open = false;
    int _presented = 0;
    std::deque<InputEvent> _queue;
    int _buttons = 0;
    double _mouseX = 0;
    double _mouseY = 0;
};

} // namespace kit
