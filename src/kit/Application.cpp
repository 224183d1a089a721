/*
 * Runs a kit application: owns a back end, opens the window and stage, and drives frames. create
 * opens the back end, builds the stage with a root container and a frame bitmap, sends the first
 * focus-in and, when the back end drives the loop, calls step until it returns false. Each step
 * delivers pending input, runs due intervals and posted tasks, pumps audio, sends ENTER_FRAME,
 * composes the stage into the frame bitmap, presents it and waits for the next frame time;
 * _running is checked between stages so a quit or exit stops the frame early. Event objects are
 * member instances reset before each dispatch.
 */
#include "kit/Application.hpp"

#include "kit/AudioMixer.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Compositor.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Numeric.hpp"
#include "kit/SdlBackend.hpp"
#include "kit/Stage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kit {

namespace {

// Set by each constructor and cleared only by the destructor of the application it points to, so
// an older application's destructor does not clear a newer one.
Application* activeApplication = nullptr;

} // namespace

// tasks takes posts under the mutex; running holds the batch taken by runPosted, so the lock is
// not held while tasks run.
struct Application::PostQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    std::vector<std::function<void()>> running;
};

// A null back end throws before the application becomes the active one.
Application::Application(std::unique_ptr<Backend> backend, std::vector<std::string> arguments)
    : _backend(std::move(backend)), _arguments(std::move(arguments)), _posted(std::make_unique<PostQueue>()) {
    if (!_backend)
        throw Error("An application needs a back end");
    activeApplication = this;
}

Application::~Application() {
    // The device goes before the back end ends SDL; sounds of a later application start afresh.
    if (activeApplication == this)
        AudioMixer::shutdown();
    // The back end is closed only when create has opened it.
    if (_created)
        _backend->close();
    if (activeApplication == this)
        activeApplication = nullptr;
}

Application* Application::active() {
    return activeApplication;
}

std::unique_ptr<Application> Application::startHeadless(std::vector<std::string> arguments) {
    return std::make_unique<Application>(std::make_unique<HeadlessBackend>(), std::move(arguments));
}

HeadlessBackend* Application::headless() {
    return dynamic_cast<HeadlessBackend*>(_backend.get());
}

void Application::setExitHandler(ExitHandler handler) {
    _exitHandler = std::move(handler);
}

std::int32_t Application::getTimer() {
    return toInt32(_backend->timeMilliseconds());
}

// create runs once per application; a second call throws before touching the back end.
void Application::create(const WindowRequest& request, const std::function<void()>& onReady) {
    if (_created)
        throw Error("The window has already been created");
    _backend->open(request);
    _created = true;
    _running = true;
    // Only the low 24 bits are kept and the frame is filled opaque: 0x80336699 becomes 0x336699,
    // filled as 0xFF336699.
    _background = request.background & 0xFFFFFFu;
    // Sizes below 1 are raised to 1.
    _stage = std::make_shared<Stage>(this, std::max(request.width, 1), std::max(request.height, 1),
                                     request.frameRate);
    _current = std::make_shared<DisplayObjectContainer>();
    _stage->addChild(_current);
    _frame = std::make_shared<BitmapData>(_stage->stageWidth(), _stage->stageHeight(), false,
                                          0xFF000000u | _background);
    // Pacing starts from the moment the window opened.
    _nextFrameAt = _backend->timeMilliseconds();

    // When guarded reports that onReady failed, no focus event is sent and the loop is not
    // started.
    if (onReady && !guarded(onReady))
        return;
    // The window showing gives it the focus once; later focus events only report changes.
    _focused = true;
    _focusEvent.setType(FocusEvent::FOCUS_IN);
    dispatchToStage(_focusEvent);

    if (_backend->drivesLoop())
        run();
}

void Application::run() {
    while (step()) {
    }
}

void Application::quit() {
    _running = false;
}

bool Application::step() {
    if (!_running)
        return false;

    InputEvent input;
    // Polling stops as soon as an event ends the run, leaving later events unread.
    while (_running && _backend->pollEvent(input))
        deliver(input);
    if (!_running)
        return false;

    runIntervals();
    runPosted();
    if (!_running)
        return false;
    pumpAudio();
    if (!_running)
        return false;
    sendEnterFrame();
    if (!_running)
        return false;
    compose();
    _backend->present(_frame->pixels(), _frame->width(), _frame->height());

    // Pace to the stage's rate; after a long stall start over instead of racing to catch up.
    const double period = 1000.0 / _stage->frameRate();
    const double now = _backend->timeMilliseconds();
    _nextFrameAt += period;
    if (_nextFrameAt < now - period)
        _nextFrameAt = now;
    _backend->waitUntil(_nextFrameAt);
    return _running;
}

// Both failure paths end the run with exit code 1.
void Application::fail(const std::exception& error) {
    printError(error);
    endWithCode(1);
}

void Application::failUnknown() {
    std::fputs("Error: an exception that is not a std::exception was raised\n", stderr);
    std::fflush(stderr);
    endWithCode(1);
}

// With a handler set, the handler decides what happens; without one, std::exit ends the process
// and no destructors of locals run.
void Application::endWithCode(int code) {
    _exitCode = code;
    _running = false;
    if (_exitHandler)
        _exitHandler(code);
    else
        std::exit(code);
}

// Every dispatch runs inside guarded, so a listener's exception is handled there rather than
// unwinding the loop.
void Application::dispatchToStage(Event& event) {
    guarded([&] { _stage->dispatchEvent(event); });
}

// An unchanged size sends nothing; otherwise the frame bitmap is replaced at the new size before
// RESIZE goes out.
void Application::resizeStage(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == _stage->stageWidth() && height == _stage->stageHeight())
        return;
    _stage->setSize(width, height);
    _frame = std::make_shared<BitmapData>(width, height, false, 0xFF000000u | _background);
    _plainEvent.setType(Event::RESIZE);
    dispatchToStage(_plainEvent);
}

void Application::deliver(const InputEvent& input) {
    using Kind = InputEvent::Kind;
    switch (input.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp:
        _keyEvent.setType(input.kind == Kind::KeyDown ? KeyboardEvent::KEY_DOWN : KeyboardEvent::KEY_UP);
        _keyEvent.keyCode = input.keyCode;
        _keyEvent.charCode = input.charCode;
        _keyEvent.shiftKey = input.shift;
        _keyEvent.ctrlKey = input.ctrl;
        _keyEvent.altKey = input.alt;
        dispatchToStage(_keyEvent);
        break;
    case Kind::MouseDown:
    case Kind::MouseUp:
    case Kind::MouseMove:
    case Kind::MouseWheel:
        deliverPointer(input);
        break;
    // The pointer tracker leaves first, and MOUSE_LEAVE is skipped if that ended the run.
    case Kind::MouseLeave:
        _stage->setMouseOutside();
        guarded([&] { _pointer.leave(_stage); });
        if (!_running)
            break;
        _plainEvent.setType(Event::MOUSE_LEAVE);
        dispatchToStage(_plainEvent);
        break;
    case Kind::TouchBegin:
    case Kind::TouchMove:
    case Kind::TouchEnd:
        _touchEvent.setType(input.kind == Kind::TouchBegin  ? TouchEvent::TOUCH_BEGIN
                            : input.kind == Kind::TouchMove ? TouchEvent::TOUCH_MOVE
                                                            : TouchEvent::TOUCH_END);
        _touchEvent.touchPointID = input.id;
        _touchEvent.stageX = input.x;
        _touchEvent.stageY = input.y;
        dispatchToStage(_touchEvent);
        break;
    case Kind::JoystickAxis:
    case Kind::JoystickButtonDown:
    case Kind::JoystickButtonUp:
    case Kind::JoystickHat:
    case Kind::JoystickBall:
    case Kind::JoystickAdded:
    case Kind::JoystickRemoved: {
        // AXIS_MOVE is the default, which covers JoystickAxis.
        std::string_view type = JoystickEvent::AXIS_MOVE;
        switch (input.kind) {
        case Kind::JoystickButtonDown:
            type = JoystickEvent::BUTTON_DOWN;
            break;
        case Kind::JoystickButtonUp:
            type = JoystickEvent::BUTTON_UP;
            break;
        case Kind::JoystickHat:
            type = JoystickEvent::HAT_MOVE;
            break;
        case Kind::JoystickBall:
            type = JoystickEvent::BALL_MOVE;
            break;
        case Kind::JoystickAdded:
            type = JoystickEvent::DEVICE_ADDED;
            break;
        case Kind::JoystickRemoved:
            type = JoystickEvent::DEVICE_REMOVED;
            break;
        default:
            break;
        }
        // Releasing comes before the fields below are set, so the removal event does not carry the
        // synthetic release values, and the releases reach listeners before DEVICE_REMOVED.
        if (input.kind == Kind::JoystickRemoved)
            releasePad(input.device);
        else
            trackPad(input);
        _joystickEvent.setType(type);
        _joystickEvent.device = input.device;
        _joystickEvent.id = input.id;
        _joystickEvent.x = input.x;
        _joystickEvent.y = input.y;
        _joystickEvent.z = 0;
        // The count is clamped so a bad axisCount never reads past the axes array.
        const int count = std::clamp(input.axisCount, 0, InputEvent::MAX_AXES);
        _joystickEvent.axis.assign(input.axes.begin(), input.axes.begin() + count);
        dispatchToStage(_joystickEvent);
        break;
    }
    case Kind::FocusIn:
    case Kind::FocusOut: {
        // Only a change of focus is dispatched; a repeated FocusIn is dropped.
        const bool in = input.kind == Kind::FocusIn;
        if (in == _focused)
            break;
        _focused = in;
        _focusEvent.setType(in ? FocusEvent::FOCUS_IN : FocusEvent::FOCUS_OUT);
        dispatchToStage(_focusEvent);
        break;
    }
    case Kind::Resize:
        // A Resize event carries the new size in x and y.
        resizeStage(static_cast<int>(input.x), static_cast<int>(input.y));
        break;
    // Quit only stops the loop; the exit handler is not called and the exit code is unchanged.
    case Kind::Quit:
        _running = false;
        break;
    }
}

// Only a button that is neither middle nor right is targeted; moves, wheel and middle or right
// presses are delivered untargeted.
void Application::deliverPointer(const InputEvent& input) {
    using Kind = InputEvent::Kind;
    _stage->setMouse(input.x, input.y);
    std::string_view type = MouseEvent::MOUSE_MOVE;
    const bool down = input.kind == Kind::MouseDown;
    bool targeted = false;
    if (input.kind == Kind::MouseWheel) {
        type = MouseEvent::MOUSE_WHEEL;
    } else if (input.kind != Kind::MouseMove) {
        if (input.button == InputEvent::MIDDLE) {
            type = down ? MouseEvent::MIDDLE_MOUSE_DOWN : MouseEvent::MIDDLE_MOUSE_UP;
        } else if (input.button == InputEvent::RIGHT) {
            type = down ? MouseEvent::RIGHT_MOUSE_DOWN : MouseEvent::RIGHT_MOUSE_UP;
        } else {
            type = down ? MouseEvent::MOUSE_DOWN : MouseEvent::MOUSE_UP;
            targeted = true;
        }
    }
    _mouseEvent.setType(type);
    _mouseEvent.stageX = input.x;
    _mouseEvent.stageY = input.y;
    // delta is zeroed for everything but the wheel, so a stale value is not carried over in the
    // reused event.
    _mouseEvent.delta = input.kind == Kind::MouseWheel ? input.delta : 0;
    _mouseEvent.buttons = input.buttons;
    _mouseEvent.shiftKey = input.shift;
    _mouseEvent.ctrlKey = input.ctrl;
    _mouseEvent.altKey = input.alt;
    guarded([&] { _pointer.deliver(_stage, _mouseEvent, targeted); });
}

// Only buttons and axes are tracked; hats, balls and added devices leave the pad state alone.
void Application::trackPad(const InputEvent& input) {
    using Kind = InputEvent::Kind;
    if (input.kind != Kind::JoystickButtonDown && input.kind != Kind::JoystickButtonUp &&
        input.kind != Kind::JoystickAxis)
        return;
    // The pad's state is created on its first tracked event.
    PadState& pad = _pads[input.device];
    if (input.kind == Kind::JoystickAxis) {
        pad.axisCount = std::clamp(input.axisCount, 0, InputEvent::MAX_AXES);
        pad.axes = input.axes;
        return;
    }
    // held never contains an id twice: a repeated down is ignored, as is an up for a button not
    // held.
    const auto held = std::find(pad.held.begin(), pad.held.end(), input.id);
    if (input.kind == Kind::JoystickButtonDown && held == pad.held.end())
        pad.held.push_back(input.id);
    else if (input.kind == Kind::JoystickButtonUp && held != pad.held.end())
        pad.held.erase(held);
}

void Application::releasePad(int device) {
    const auto found = _pads.find(device);
    if (found == _pads.end())
        return;
    // The state is moved out and erased before any event goes out, so the loops below read only
    // the local copy.
    const PadState pad = std::move(found->second);
    _pads.erase(found);
    // A pad pulled out while held would otherwise leave its buttons down and its sticks tilted
    // for good: it can never send the matching release.
    _joystickEvent.device = device;
    _joystickEvent.x = 0;
    _joystickEvent.y = 0;
    _joystickEvent.z = 0;
    _joystickEvent.axis.clear();
    for (int id : pad.held) {
        _joystickEvent.setType(JoystickEvent::BUTTON_UP);
        _joystickEvent.id = id;
        dispatchToStage(_joystickEvent);
    }
    // One AXIS_MOVE with axisCount zeros is sent only when some axis was away from zero.
    const bool tilted = std::any_of(pad.axes.begin(), pad.axes.begin() + pad.axisCount,
                                    [](double value) { return value != 0; });
    if (tilted) {
        _joystickEvent.setType(JoystickEvent::AXIS_MOVE);
        _joystickEvent.id = 0;
        _joystickEvent.axis.assign(static_cast<std::size_t>(pad.axisCount), 0.0);
        dispatchToStage(_joystickEvent);
    }
}

// Intervals are at least 1 ms, ids only increase, and the first call comes one interval after now.
int Application::setInterval(std::function<void()> callback, double intervalMs) {
    Interval interval;
    interval.id = _nextIntervalId++;
    interval.interval = std::max(intervalMs, 1.0);
    interval.next = _backend->timeMilliseconds() + interval.interval;
    interval.callback = std::move(callback);
    _intervals.push_back(std::move(interval));
    return _intervals.back().id;
}

// Clearing only marks the entry; runIntervals removes it, so the vector never shrinks while it is
// being walked.
void Application::clearInterval(int id) {
    for (auto& interval : _intervals) {
        if (interval.id == id)
            interval.cleared = true;
    }
}

void Application::runIntervals() {
    if (_intervals.empty())
        return;
    const double now = _backend->timeMilliseconds();
    // Index loop: a callback may add intervals (which first run in a later frame).
    const std::size_t count = _intervals.size();
    // The count is fixed before the loop, so intervals added by callbacks wait for a later frame.
    for (std::size_t i = 0; i < count && _running; ++i) {
        if (_intervals[i].cleared || _intervals[i].next > now)
            continue;
        // One tick per frame at most: a stalled clock never causes a burst.
        _intervals[i].next = std::max(_intervals[i].next + _intervals[i].interval, now);
        // The callback is copied because a callback that adds an interval can reallocate the
        // vector under a reference.
        auto callback = _intervals[i].callback;
        guarded(callback);
    }
    // Cleared entries, including ones cleared during this pass, go only after the loop.
    std::erase_if(_intervals, [](const Interval& interval) { return interval.cleared; });
}

// The mutex lets tasks be posted from other threads; they run on the loop thread in the next step.
void Application::post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(_posted->mutex);
    _posted->tasks.push_back(std::move(task));
}

void Application::runPosted() {
    {
        std::lock_guard<std::mutex> lock(_posted->mutex);
        if (_posted->tasks.empty())
            return;
        // Swapping hands the whole batch over; tasks posted while it runs go to the emptied list
        // and wait for the next frame.
        _posted->running.swap(_posted->tasks);
    }
    for (auto& task : _posted->running) {
        // Once the run stops, the rest of the batch is dropped by the clear below.
        if (!_running)
            break;
        guarded(task);
    }
    _posted->running.clear();
}

void Application::pumpAudio() {
    // No sound has been made yet: nothing to mix, and no device to open for nothing.
    if (!AudioMixer::exists())
        return;
    AudioMixer& mixer = AudioMixer::instance();
    const double now = _backend->timeMilliseconds();
    guarded([&] { mixer.pump(now); });
}

// Depth first, each parent before its children, so ENTER_FRAME goes from the stage downwards.
void Application::collect(const std::shared_ptr<DisplayObject>& object) {
    _enterFrameTargets.push_back(object);
    if (auto* container = dynamic_cast<DisplayObjectContainer*>(object.get())) {
        for (const auto& child : container->children())
            collect(child);
    }
}

void Application::sendEnterFrame() {
    // Listeners may change the tree: the objects are gathered first, and each one that still
    // listens when its turn comes gets the event.
    _enterFrameTargets.clear();
    collect(_stage);
    for (const auto& object : _enterFrameTargets) {
        if (!_running)
            break;
        if (object->hasEventListener(Event::ENTER_FRAME)) {
            _enterFrame.setType(Event::ENTER_FRAME);
            guarded([&] { object->dispatchEvent(_enterFrame); });
        }
    }
    _enterFrameTargets.clear();
}

void Application::compose() {
    // The frame is refilled with the background every time, so nothing from the previous frame
    // shows through.
    _frame->fillRect(_frame->rect(), 0xFF000000u | _background);
    guarded([&] { Compositor::composeFrame(*_stage, *_frame); });
}

// argv[0] is left out of the arguments; KIT_BACKEND set to headless picks HeadlessBackend, any
// other value or none picks SDL.
int runApplication(int argc, char** argv, const std::function<void()>& entry) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const char* choice = std::getenv("KIT_BACKEND");
    const bool headless = choice && std::strcmp(choice, "headless") == 0;
    std::unique_ptr<Backend> backend;
    if (headless)
        backend = std::make_unique<HeadlessBackend>();
    else
        backend = std::make_unique<SdlBackend>();
    try {
        Application application(std::move(backend), std::move(arguments));
        entry();
        // The exit code is read before the application is destroyed at the end of the block.
        return application.exitCode();
    } catch (const std::exception& error) {
        // Outside the event boundary, before there is a window to report in. A failure, like
        // one inside the boundary: a caller reading the exit code must not take it for success.
        SdlBackend::showFatalError("Error", error.what(), headless);
        return 1;
    }
}

} // namespace kit
