#pragma once

#include "kit/Backend.hpp"
#include "kit/FocusEvent.hpp"
#include "kit/JoystickEvent.hpp"
#include "kit/KeyboardEvent.hpp"
#include "kit/MouseEvent.hpp"
#include "kit/PointerRouter.hpp"
#include "kit/TouchEvent.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

class BitmapData;
class HeadlessBackend;
class DisplayObject;
class DisplayObjectContainer;
class Stage;

// The running program: one back end, the stage with the root display object, the frame pump and
// the error boundary around every callback into the game. Everything runs on one thread.
//
// A frame (step()) does, in this order: deliver the input and window events that arrived since
// the previous frame, run due interval timers and posted tasks, mix the sound that is due when
// there is no audio device and send "soundComplete" for sounds that ended, send enter-frame to the stage and
// to every display object in its tree that listens for it, compose the stage into the back
// buffer and present it. Real back ends pace the frames to the stage's frame rate.
//
// An exception that escapes a callback (the window-ready handler, an event listener, a timer) is
// written with its call stack to standard error and ends the program with exit code 1 through
// the exit handler (std::exit unless replaced).
class Application {
public:
    using ExitHandler = std::function<void(int)>;

    explicit Application(std::unique_ptr<Backend> backend, std::vector<std::string> arguments = {});
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application Lib talks to; null when none exists.
    static Application* active();

    // A new active application on a HeadlessBackend (see HeadlessBackend.hpp for a walk-through).
    static std::unique_ptr<Application> startHeadless(std::vector<std::string> arguments = {});
    // The back end as a HeadlessBackend, or null for another back end.
    HeadlessBackend* headless();

    // Opens the window, builds the stage, calls onReady, then sends the one focus-in of the
    // window showing. A back end that drives its own loop then runs frames until the program
    // quits; the headless back end returns at once and leaves stepping to the caller.
    void create(const WindowRequest& request, const std::function<void()>& onReady);

    // Runs one frame. Returns false once the program has quit (then nothing is done).
    bool step();
    // Runs frames until the program quits.
    void run();
    void quit();
    bool running() const { return _running; }
    // The exit code of the last error caught at the boundary (0 when none).
    int exitCode() const { return _exitCode; }

    // The handler the error boundary ends the program through. Tests replace it; when it
    // returns, the program has quit and the rest of the frame is skipped.
    void setExitHandler(ExitHandler handler);

    std::int32_t getTimer();
    Backend& backend() { return *_backend; }
    const std::shared_ptr<Stage>& stage() const { return _stage; }
    const std::shared_ptr<DisplayObjectContainer>& current() const { return _current; }
    const std::vector<std::string>& arguments() const { return _arguments; }
    // The last composed frame, stage-sized.
    const BitmapData& frame() const { return *_frame; }

    // A repeating timer run between frames, on the game thread. Returns an id for clearInterval.
    int setInterval(std::function<void()> callback, double intervalMs);
    void clearInterval(int id);
    // Runs the task on the game thread before the next enter-frame. Safe from any thread.
    void post(std::function<void()> task);

    // Runs the callback inside the error boundary. Returns false when it raised.
    template <class F>
    bool guarded(F&& callback) {
        try {
            callback();
            return true;
        } catch (const std::exception& error) {
            fail(error);
        } catch (...) {
            failUnknown();
        }
        return false;
    }

private:
    struct Interval {
        int id = 0;
        double interval = 0;
        double next = 0;
        std::function<void()> callback;
        bool cleared = false;
    };

    void fail(const std::exception& error);
    void failUnknown();
    void endWithCode(int code);
    void deliver(const InputEvent& input);
    // Remembers the buttons a pad holds and its latest axes, to release them when it goes.
    void trackPad(const InputEvent& input);
    // Sends the releases of everything a removed pad still held.
    void releasePad(int device);
    void dispatchToStage(Event& event);
    void deliverPointer(const InputEvent& input);
    void resizeStage(int width, int height);
    void runIntervals();
    void runPosted();
    // Mixes what is due when there is no audio device, and sends the sounds' completions.
    void pumpAudio();
    void sendEnterFrame();
    void compose();
    void collect(const std::shared_ptr<DisplayObject>& object);

    std::unique_ptr<Backend> _backend;
    std::vector<std::string> _arguments;
    std::shared_ptr<Stage> _stage;
    std::shared_ptr<DisplayObjectContainer> _current;
    std::shared_ptr<BitmapData> _frame;
    ExitHandler _exitHandler;
    std::uint32_t _background = 0;
    bool _created = false;
    bool _running = false;
    bool _focused = false;
    int _exitCode = 0;
    double _nextFrameAt = 0;

    struct PadState {
        std::vector<int> held;
        int axisCount = 0;
        std::array<double, InputEvent::MAX_AXES> axes{};
    };
    std::map<int, PadState> _pads;

    std::vector<Interval> _intervals;
    int _nextIntervalId = 1;

    struct PostQueue;
    std::unique_ptr<PostQueue> _posted;

    // Reused every frame so the steady state allocates nothing.
    std::vector<std::shared_ptr<DisplayObject>> _enterFrameTargets;
    Event _enterFrame{Event::ENTER_FRAME};
    KeyboardEvent _keyEvent;
    MouseEvent _mouseEvent;
    PointerRouter _pointer;
    TouchEvent _touchEvent;
    JoystickEvent _joystickEvent;
    FocusEvent _focusEvent;
    Event _plainEvent;
};

// The process entry: runs `entry` (class registration, static set-up and the game's entry,
// which calls Lib::create) with the back end chosen at start-up: SDL, or the headless one when
// the environment variable KIT_BACKEND is "headless". An error that escapes `entry` outside
// the boundary (before the window is requested) is shown in a message box captioned "Error"
// and the process ends with code 1. Returns the process's exit code.
int runApplication(int argc, char** argv, const std::function<void()>& entry);

} // namespace kit
