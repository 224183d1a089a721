#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kit {

// What the game asks of the window (Lib::create's arguments).
struct WindowRequest {
    int width = 640;
    int height = 480;
    double frameRate = 60.0;
    std::uint32_t background = 0; // RGB
    int flags = 0;                // Lib::FULLSCREEN, Lib::RESIZABLE, ...
    std::string title;
};

// One platform input or window event, as a back end reports it, before it becomes a kit event.
struct InputEvent {
    enum class Kind {
        KeyDown,
        KeyUp,
        MouseDown,
        MouseUp,
        MouseMove,
        MouseWheel,
        MouseLeave,
        TouchBegin,
        TouchMove,
        TouchEnd,
        JoystickAxis,
        JoystickButtonDown,
        JoystickButtonUp,
        JoystickHat,
        JoystickBall,
        JoystickAdded,
        JoystickRemoved,
        FocusIn,
        FocusOut,
        Resize,
        Quit,
    };
    enum MouseButton { LEFT = 0, MIDDLE = 1, RIGHT = 2 };
    static constexpr int MAX_AXES = 8;

    Kind kind = Kind::Quit;
    // Keys: the kit::Keyboard code and the character produced (0 for none).
    int keyCode = 0;
    int charCode = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    // Mouse and touch positions in window pixels; Resize: the new size in x and y.
    double x = 0;
    double y = 0;
    // Mouse: the button (MouseButton); wheel: the steps; touch: the touch point id;
    // joystick: the button, axis, hat or ball id.
    int button = 0;
    // Mouse: the buttons held after the event (MouseEvent::LEFT_BUTTON, ...).
    int buttons = 0;
    int delta = 0;
    int id = 0;
    int device = 0;
    // Joystick axis events carry every axis value of the device.
    int axisCount = 0;
    std::array<double, MAX_AXES> axes{};
};

// The seam between the application and the machine: a window (or none), a clock, a source of
// input events and a place to show the composed frame. Exactly one back end is active per run.
class Backend {
public:
    virtual ~Backend() = default;

    // Creates the window. Raises kit::Error when the platform refuses.
    virtual void open(const WindowRequest& request) = 0;
    virtual void close() = 0;

    // Milliseconds since the back end started, from its clock.
    virtual double timeMilliseconds() = 0;

    // Takes the next pending event; false when there is none.
    virtual bool pollEvent(InputEvent& event) = 0;

    // Shows a composed frame of opaque 0xAARRGGBB pixels, width per row.
    virtual void present(const std::uint32_t* pixels, int width, int height) = 0;

    // Waits until the given time on timeMilliseconds' clock, to pace the frames.
    virtual void waitUntil(double milliseconds) = 0;

    // The operating system's pointer over the window.
    virtual void setCursorVisible(bool visible) = 0;
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void openURL(const std::string& url) = 0;

    // How many fingers a touch screen follows at once; 0 without one.
    virtual int maxTouchPoints() { return 0; }

    // A modal report for errors that happen before the window exists.
    virtual void showErrorBox(const std::string& caption, const std::string& message) = 0;

    // Whether run() should pump frames itself (a real window) or leave stepping to the caller.
    virtual bool drivesLoop() const = 0;
};

} // namespace kit
