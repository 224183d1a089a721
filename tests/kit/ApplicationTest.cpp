/*
 * Drives kit::Application through its headless backend, which provides the window, clock and input
 * in memory. Each test queues platform events and advances time, then calls step to run one frame
 * and inspects what the stage's listeners received. The fixture's boot creates the single window
 * through Lib::create and, in the ready callback, hooks stage events so each logs its type name;
 * the log therefore shows the order in which a frame delivers them. The exit handler records exit
 * codes instead of ending the process, so error tests can observe code 1. The death tests and the
 * entry test run their own applications.
 */
#include "kit/Application.hpp"

#include "kit/BitmapData.hpp"
#include "kit/DisplayObjectContainer.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Keyboard.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kit::Application;
using kit::Event;
using kit::Lib;

// Boots a headless application whose stage listeners write what they see into `log`.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These arguments are what Lib::arguments() later returns.
        app = Application::startHeadless({"-livereload"});
        machine = app->headless();
        // Replacing the exit handler keeps a failing listener from ending the test process; each
        // code is recorded in order.
        app->setExitHandler([this](int code) { exitCodes.push_back(code); });
    }

    void boot(std::function<void()> onReady = {}) {
        Lib::create(
            [this, onReady] {
                auto stage = Lib::stage();
                const std::string_view types[] = {
                    Event::ENTER_FRAME,           Event::RESIZE,
                    kit::FocusEvent::FOCUS_IN,    kit::FocusEvent::FOCUS_OUT,
                    kit::KeyboardEvent::KEY_DOWN, kit::KeyboardEvent::KEY_UP,
                    kit::MouseEvent::MOUSE_DOWN,  kit::MouseEvent::RIGHT_MOUSE_UP,
                    kit::MouseEvent::MOUSE_WHEEL, Event::MOUSE_LEAVE};
                for (auto type : types)
                    stage->addEventListener(type, [this](Event& e) { log.push_back(e.type()); });
                log.push_back("ready");
                if (onReady)
                    onReady();
            },
            320, 240, 60.0, 0x123456, Lib::HARDWARE | Lib::RESIZABLE, "Test");
    }

    std::unique_ptr<Application> app;
    kit::HeadlessBackend* machine = nullptr;
    std::vector<std::string> log;
    std::vector<int> exitCodes;
};

TEST_F(ApplicationTest, CreateBuildsTheStageAndSendsOneFocusInAfterReady) {
    boot();
    auto stage = Lib::stage();
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->stageWidth(), 320);
    EXPECT_EQ(stage->stageHeight(), 240);
    EXPECT_EQ(stage->frameRate(), 60.0);
    ASSERT_TRUE(Lib::current());
    EXPECT_EQ(Lib::current()->stage(), stage.get());
    EXPECT_EQ(machine->title, "Test");
    // Focus is gained once, after the ready callback returns, so focusIn follows ready in the log.
    EXPECT_EQ(log, (std::vector<std::string>{"ready", "focusIn"}));
    EXPECT_EQ(Lib::arguments(), (std::vector<std::string>{"-livereload"}));

    // The platform reporting the focus it already has sends nothing more.
    log.clear();
    // The window is already focused, so this focusIn is dropped. Of the two focusOut calls only
    // the first changes state, and the final focusIn restores focus: one event each way.
    machine->focusIn();
    machine->focusOut();
    machine->focusOut();
    machine->focusIn();
    app->step();
    EXPECT_EQ(log, (std::vector<std::string>{"focusOut", "focusIn", "enterFrame"}));
    // A second Lib::create in the same run throws instead of opening another window.
    EXPECT_THROW(Lib::create({}, 1, 1), kit::Error) << "one window per run";
}

TEST_F(ApplicationTest, EachStepIsOneFrameOnTheInjectedClock) {
    machine->setTime(1000);
    boot();
    std::vector<int> timers;
    Lib::stage()->addEventListener(Event::ENTER_FRAME, [&](Event&) { timers.push_back(Lib::getTimer()); });
    for (int i = 0; i < 3; ++i) {
        // getTimer is read during the step, before the clock moves, and truncates: 1000, 1016.7
        // becomes 1016, and 1033.4 becomes 1033.
        app->step();
        machine->advanceTime(16.7);
    }
    EXPECT_EQ(timers, (std::vector<int>{1000, 1016, 1033}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "enterFrame"), 3);
    EXPECT_EQ(machine->presentedFrames(), 3);

    machine->setTime(4294967296.0 + 5); // the 32-bit timer wraps like the runtime's integers
    EXPECT_EQ(Lib::getTimer(), 5);
}

TEST_F(ApplicationTest, InputArrivingBetweenFramesIsDeliveredBeforeTheNextEnterFrame) {
    boot();
    log.clear();
    kit::KeyboardEvent seenKey;
    kit::MouseEvent seenWheel;
    Lib::stage()->addEventListener(kit::KeyboardEvent::KEY_DOWN,
                                   [&](Event& e) { seenKey = static_cast<kit::KeyboardEvent&>(e); });
    Lib::stage()->addEventListener(kit::MouseEvent::MOUSE_WHEEL,
                                   [&](Event& e) { seenWheel = static_cast<kit::MouseEvent&>(e); });
    // Eight inputs are queued before one step. Only the types boot hooked reach the log, so the
    // move and the right button's down are absent, although the move still updates the mouse
    // position.
    machine->keyDown(kit::Keyboard::A, 'a');
    machine->mouseDown(10, 20);
    machine->mouseMove(30, 40);
    machine->mouseWheel(-3);
    machine->mouseDown(30, 40, kit::InputEvent::RIGHT);
    machine->mouseUp(30, 40, kit::InputEvent::RIGHT);
    machine->mouseLeave();
    machine->keyUp(kit::Keyboard::A, 'a');
    app->step();
    EXPECT_EQ(log, (std::vector<std::string>{"keyDown", "mouseDown", "mouseWheel", "rightMouseUp",
                                             "mouseLeave", "keyUp", "enterFrame"}));
    // Keyboard::A gives key code 65, and the char code passes through as given.
    EXPECT_EQ(seenKey.keyCode, 65);
    EXPECT_EQ(seenKey.charCode, 'a');
    EXPECT_EQ(seenWheel.delta, -3);
    // The wheel event takes its position from the preceding move to (30, 40).
    EXPECT_EQ(seenWheel.stageX, 30);
    EXPECT_TRUE(seenWheel.buttonDown()) << "the left button is still held";
    EXPECT_EQ(Lib::stage()->mouseX(), 30);
    // One step drains the whole input queue.
    EXPECT_EQ(machine->pending(), 0u);
}

TEST_F(ApplicationTest, JoystickAndTouchEventsCarryTheirValues) {
    boot();
    std::vector<kit::JoystickEvent> pads;
    std::vector<kit::TouchEvent> touches;
    auto stage = Lib::stage();
    for (auto type :
         {kit::JoystickEvent::AXIS_MOVE, kit::JoystickEvent::BUTTON_DOWN, kit::JoystickEvent::BUTTON_UP})
        stage->addEventListener(type, [&](Event& e) { pads.push_back(static_cast<kit::JoystickEvent&>(e)); });
    for (auto type : {kit::TouchEvent::TOUCH_BEGIN, kit::TouchEvent::TOUCH_MOVE, kit::TouchEvent::TOUCH_END})
        stage->addEventListener(type, [&](Event& e) { touches.push_back(static_cast<kit::TouchEvent&>(e)); });
    // Device 2, button 10: the values reach the events unchanged and in the order queued.
    machine->joystickButton(2, 10, true);
    machine->joystickAxis(2, {0.5, -0.25, 0, 0, 0, 1});
    machine->joystickButton(2, 10, false);
    machine->touch(kit::InputEvent::Kind::TouchBegin, 7, 1.5, 2.5);
    machine->touch(kit::InputEvent::Kind::TouchEnd, 7, 3, 4);
    app->step();
    ASSERT_EQ(pads.size(), 3u);
    EXPECT_EQ(pads[0].type(), "buttonDown");
    EXPECT_EQ(pads[0].device, 2);
    EXPECT_EQ(pads[0].id, 10);
    EXPECT_EQ(pads[1].type(), "axisMove");
    EXPECT_EQ(pads[1].axis, (std::vector<double>{0.5, -0.25, 0, 0, 0, 1}));
    EXPECT_EQ(pads[2].type(), "buttonUp");
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].touchPointID, 7);
    EXPECT_EQ(touches[0].stageX, 1.5);
    EXPECT_EQ(touches[1].type(), "touchEnd");
}

TEST_F(ApplicationTest, EnterFrameReachesListeningObjectsInTheTreeOnly) {
    std::vector<std::string> calls;
    auto inTree = std::make_shared<kit::DisplayObjectContainer>();
    auto nested = std::make_shared<kit::DisplayObject>();
    auto offStage = std::make_shared<kit::DisplayObject>();
    boot([&] {
        Lib::current()->addChild(inTree);
        inTree->addChild(nested);
    });
    // This listener is added after boot has built the tree. It removes nested during the first
    // frame, which shows the list of receivers is fixed before dispatch begins.
    inTree->addEventListener(Event::ENTER_FRAME, [&](Event& e) {
        calls.push_back("inTree");
        EXPECT_EQ(e.target, inTree.get());
        if (inTree->contains(nested))
            inTree->removeChild(nested); // the gathered objects still get their turn
    });
    nested->addEventListener(Event::ENTER_FRAME, [&](Event&) { calls.push_back("nested"); });
    offStage->addEventListener(Event::ENTER_FRAME, [&](Event&) { calls.push_back("offStage"); });
    app->step();
    // nested still hears the first frame even though it was removed during it. offStage has a
    // listener but is not in the display tree, so it never hears one.
    EXPECT_EQ(calls, (std::vector<std::string>{"inTree", "nested"}));
    calls.clear();
    app->step();
    // Once removed, nested is no longer gathered.
    EXPECT_EQ(calls, (std::vector<std::string>{"inTree"}));
}

TEST_F(ApplicationTest, ResizeChangesTheStageAndTheFrame) {
    boot();
    log.clear();
    machine->resize(500, 400);
    machine->resize(500, 400); // no change, no event
    app->step();
    EXPECT_EQ(log, (std::vector<std::string>{"resize", "enterFrame"}));
    EXPECT_EQ(Lib::stage()->stageWidth(), 500);
    // The presented frame bitmap is resized along with the stage.
    EXPECT_EQ(app->frame().width(), 500);
    EXPECT_EQ(app->frame().height(), 400);
    // The 0x123456 background gains an opaque alpha byte and fills up to the last pixel, (499,
    // 399).
    EXPECT_EQ(app->frame().getPixel32(499, 399), 0xFF123456u) << "the background fills the frame";
}

TEST_F(ApplicationTest, IntervalsTickBetweenFramesOnTheClock) {
    boot();
    int ticks = 0;
    // A 2000 ms interval, checked at each step against the backend clock.
    int id = Lib::setInterval([&] { ++ticks; }, 2000);
    machine->advanceTime(1999);
    app->step();
    EXPECT_EQ(ticks, 0);
    machine->advanceTime(1);
    app->step();
    EXPECT_EQ(ticks, 1);
    machine->advanceTime(10000); // a stall gives one tick, not five
    app->step();
    EXPECT_EQ(ticks, 2);
    // After clearInterval there are no more ticks, however much time passes.
    Lib::clearInterval(id);
    machine->advanceTime(5000);
    app->step();
    EXPECT_EQ(ticks, 2);
}

TEST_F(ApplicationTest, QuitEndsTheFrames) {
    boot();
    machine->quit();
    // A quit request ends the loop before the frame runs, so step returns false and no enterFrame
    // is sent.
    EXPECT_FALSE(app->step());
    EXPECT_FALSE(app->running());
    EXPECT_EQ(std::count(log.begin(), log.end(), "enterFrame"), 0);
}

TEST_F(ApplicationTest, AnErrorInAListenerStopsTheProgramWithCodeOne) {
    boot();
    Lib::stage()->addEventListener(kit::KeyboardEvent::KEY_DOWN, [](Event&) { throw kit::Error("bad key"); });
    machine->keyDown(kit::Keyboard::SPACE, ' ');
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(app->step());
    std::string err = ::testing::internal::GetCapturedStderr();
    // Code 1 goes through the fixture's exit handler, so the test process keeps running.
    EXPECT_EQ(exitCodes, (std::vector<int>{1}));
    EXPECT_NE(err.find("bad key"), std::string::npos);
    EXPECT_EQ(std::count(log.begin(), log.end(), "enterFrame"), 0) << "the rest of the frame is skipped";
}

using ApplicationDeathTest = ApplicationTest;

TEST_F(ApplicationDeathTest, ErrorsAtEveryBoundaryExitWithCodeOneAndTheStack) {
    // The threadsafe style re-runs the test binary for each child, so the child starts from a
    // fresh process rather than a fork of this one with its application already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* expected; // kit::Error carries its call stack, other exceptions their text
        std::function<void(Application&, kit::HeadlessBackend&)> run;
    };
    // Each pattern is matched against the child's stderr. The (.|\n)* part spans the lines between
    // a kit::Error's message and the "at " of its stack, while a std::runtime_error shows only
    // "Error: " and its text.
    const Case cases[] = {
        {"window ready", "ready failed(.|\n)*at ",
         [](Application&, kit::HeadlessBackend&) {
             Lib::create([] { throw kit::Error("ready failed"); }, 8, 8);
         }},
        {"enter frame", "frame failed(.|\n)*at ",
         [](Application& a, kit::HeadlessBackend&) {
             Lib::create([] {}, 8, 8);
             Lib::stage()->addEventListener(Event::ENTER_FRAME,
                                            [](Event&) { throw kit::Error("frame failed"); });
             a.step();
         }},
        {"focus", "Error: focus failed",
         [](Application& a, kit::HeadlessBackend& m) {
             Lib::create([] {}, 8, 8);
             Lib::stage()->addEventListener(kit::FocusEvent::FOCUS_OUT,
                                            [](Event&) { throw std::runtime_error("focus failed"); });
             m.focusOut();
             a.step();
         }},
        {"resize", "resize failed(.|\n)*at ",
         [](Application& a, kit::HeadlessBackend& m) {
             Lib::create([] {}, 8, 8);
             Lib::stage()->addEventListener(Event::RESIZE, [](Event&) { throw kit::Error("resize failed"); });
             m.resize(9, 9);
             a.step();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The child builds its own application without the fixture's exit handler. std::exit(42)
        // is reached only if the case did not end the process, and then the code-1 check fails.
        EXPECT_EXIT(
            {
                auto a = Application::startHeadless();
                c.run(*a, *a->headless());
                std::exit(42);
            },
            ::testing::ExitedWithCode(1), c.expected);
    }
}

TEST(ApplicationEntryTest, AnErrorBeforeTheWindowIsReportedAsErrorWithCodeOne) {
    ::setenv("KIT_BACKEND", "headless", 1);
    ::testing::internal::CaptureStderr();
    char name[] = "quelvar";
    char* argv[] = {name, nullptr};
    // The body throws before any window exists; runApplication still reports the error and returns
    // 1.
    int code = kit::runApplication(1, argv, [] { throw kit::Error("static set-up failed"); });
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1) << "a failure, never reported as success";
    EXPECT_NE(err.find("Error: static set-up failed"), std::string::npos) << err;
    // No application is left active after the failed run, so the second run starts with none.
    EXPECT_EQ(Application::active(), nullptr);

    bool ready = false;
    // A normal run that opens a 64 x 48 window returns 0, and its ready callback has run.
    code = kit::runApplication(1, argv, [&] { Lib::create([&] { ready = true; }, 64, 48); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ready);
    ::unsetenv("KIT_BACKEND");
}

} // namespace
