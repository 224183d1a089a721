/*
 * Drives the gamepad manager with the headless machine's joystick events and checks what the
 * running game reads from it. The tests cover button states step by step, which pads count as
 * first and last active, dead zones on axes, hats and balls, the global dead zone, releases on
 * state switches and focus loss, ids out of range, and managers that are destroyed or dropped.
 * Each test injects events, runs frame() and then reads the manager, either directly or through
 * the fixture's look hook, which runs inside the frame.
 */
#include "kestrel/input/gamepad/KrGamepadManager.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/gamepad/KrGamepad.hpp"
#include "kestrel/input/gamepad/XboxButtonID.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/HeadlessBackend.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrGamepad;
using kestrel::XboxButtonID;

// What a state sees of one button of the last active pad, as one word.
std::string seen(std::int32_t button) {
    // Only the last active pad is read, so "no pad" is returned until some pad has had input.
    const std::shared_ptr<KrGamepad> pad = KrG::gamepads->lastActive;
    if (!pad) {
        return "no pad";
    }
    return kittest::stateName(pad->pressed(button), pad->justPressed(button), pad->justReleased(button));
}

class KrGamepadManagerTest : public kittest::InputSceneTest {
protected:
    // Runs the frames, injecting each frame's events for pad 0 ('d' down, 'u' up, 'x' pulled out)
    // before it, and returns what the state saw of `button` in each frame's update step.
    std::vector<std::string> play(std::int32_t button, const std::vector<std::string>& frames) {
        // Each string is one frame, and each character in it is one event sent before that frame
        // runs.
        return playFrames(
            frames,
            [&](char event) {
                if (event == 'x') {
                    machine->joystickRemoved(0);
                } else {
                    // Any character other than 'x' is a button event for pad 0, and only 'd'
                    // presses.
                    machine->joystickButton(0, button, event == 'd');
                }
            },
            [button] { return seen(button); });
    }
};

TEST_F(KrGamepadManagerTest, ButtonEventsBecomeTheStatesTheNextStepsSee) {
    struct Case {
        const char* what;
        std::vector<std::string> frames;
        std::vector<std::string> expected;
    };
    // Two downs in one step still give a plain "pressed". A press and release in one step goes
    // straight to "just released". Pulling out a held pad reads like a release.
    const Case cases[] = {
        {"press, hold, release",
         {"d", "", "u", ""},
         {"just pressed", "pressed", "just released", "released"}},
        {"two downs before a step", {"dd", ""}, {"pressed", "pressed"}},
        {"press and release inside one step", {"du", ""}, {"just released", "released"}},
        {"an up for a button never pressed", {"u", ""}, {"released", "released"}},
        {"pulled out while held",
         {"d", "", "x", ""},
         {"just pressed", "pressed", "just released", "released"}},
        {"pulled out after the release",
         {"d", "u", "x", ""},
         {"just pressed", "just released", "released", "released"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the input states so one case's button does not carry into the next.
        KrG::inputs->reset();
        EXPECT_EQ(play(XboxButtonID::A, c.frames), c.expected);
    }
}

TEST_F(KrGamepadManagerTest, BeforeAnyEventThereIsNoGamepad) {
    auto& pads = *KrG::gamepads;
    EXPECT_EQ(pads.lastActive, nullptr);
    EXPECT_EQ(pads.firstActive, nullptr);
    EXPECT_EQ(pads.getFirstActiveGamepad(), nullptr);
    // With no pad, the ID is -1.
    EXPECT_EQ(pads.getFirstActiveGamepadID(), -1);
    EXPECT_EQ(pads.numActiveGamepads(), 0);
    EXPECT_FALSE(pads.anyButton());
    EXPECT_FALSE(pads.anyInput());
    EXPECT_FALSE(pads.anyPressed(XboxButtonID::A));
    EXPECT_FALSE(pads.anyJustPressed(XboxButtonID::A));
    EXPECT_FALSE(pads.anyJustReleased(XboxButtonID::A));
    // Plugging a pad in makes none: a pad counts from its first input.
    machine->joystickAdded(0);
    frame();
    EXPECT_EQ(pads.lastActive, nullptr);
}

// Pad 1 is made by a button and pad 3 by an axis. Later input on pad 1 does not make it the last
// active again.
TEST_F(KrGamepadManagerTest, TheLastActivePadIsTheOneMadeMostRecently) {
    auto& pads = *KrG::gamepads;
    machine->joystickButton(1, XboxButtonID::B, true);
    frame();
    ASSERT_TRUE(pads.lastActive);
    const auto first = pads.lastActive;
    EXPECT_EQ(first->id, 1);
    machine->joystickAxis(3, {0.5, 0});
    frame();
    const auto second = pads.lastActive;
    EXPECT_EQ(second->id, 3);
    machine->joystickButton(1, XboxButtonID::B, false);
    machine->joystickButton(1, XboxButtonID::A, true);
    frame();
    EXPECT_EQ(pads.lastActive, second);
    EXPECT_EQ(pads.firstActive, first);
    // gamepads() is indexed by device id, so it holds four slots with 0 and 2 empty.
    ASSERT_EQ(pads.gamepads().size(), 4u);
    EXPECT_EQ(pads.gamepads()[0], nullptr);
    EXPECT_EQ(pads.gamepads()[2], nullptr);
    EXPECT_EQ(pads.numActiveGamepads(), 2);
    EXPECT_EQ(pads.getActiveGamepadIDs(), (std::vector<std::int32_t>{1, 3}));
    // The IDs are appended to the vector passed in, after its 7.
    EXPECT_EQ(pads.getActiveGamepadIDs({7}), (std::vector<std::int32_t>{7, 1, 3}));
    EXPECT_EQ(pads.getActiveGamepads(), (std::vector<std::shared_ptr<KrGamepad>>{first, second}));
    EXPECT_EQ(pads.getFirstActiveGamepadID(), 1);
    EXPECT_TRUE(pads.anyPressed(XboxButtonID::A));
    EXPECT_TRUE(pads.anyJustPressed(XboxButtonID::A));
    // B is released and A is pressed in the same frame, so both show.
    EXPECT_TRUE(pads.anyJustReleased(XboxButtonID::B));
    EXPECT_TRUE(pads.anyButton());
    EXPECT_TRUE(pads.anyInput());
    // Pad 1 at rest: pad 3 with its tilted stick is the first with input.
    machine->joystickButton(1, XboxButtonID::A, false);
    // One frame reports A as just released, and the next as released.
    frame();
    frame();
    EXPECT_FALSE(pads.anyButton());
    EXPECT_EQ(pads.getFirstActiveGamepadID(), 3);
}

TEST_F(KrGamepadManagerTest, AxesReadZeroInsideTheDeadZone) {
    struct Case {
        double value;
        double deadZone;
        double expected;
    };
    // An axis reads 0 when its magnitude is at or below the dead zone. Just above the dead zone
    // the value passes through unscaled, as 0.1500001 shows. With a zero dead zone, 0.01 passes.
    const Case cases[] = {
        {0.15, 0.15, 0},  {0.1500001, 0.15, 0.1500001}, {-0.2, 0.15, -0.2}, {-0.15, 0.15, 0}, {0.1, 0.15, 0},
        {1.0, 0.15, 1.0}, {-1.0, 0.15, -1.0},           {0.25, 0.3, 0},     {0.01, 0, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        machine->joystickAxis(0, {c.value, 0.0, 0.0, 0.0, 0.0, 0.0});
        double read = -99;
        look = [&] {
            // Set inside the hook because in the first case the pad is made by this frame's axis
            // event.
            KrG::gamepads->lastActive->deadZone = c.deadZone;
            read = KrG::gamepads->lastActive->getAxisValue(XboxButtonID::LEFT_ANALOGUE_X);
        };
        frame();
        look = nullptr;
        EXPECT_DOUBLE_EQ(read, c.expected);
    }
}

TEST_F(KrGamepadManagerTest, AStickHeldWhenThePadIsPulledOutFallsBack) {
    std::vector<double> seenX;
    look = [&] {
        if (KrG::gamepads->lastActive) {
            seenX.push_back(KrG::gamepads->lastActive->getAxisValue(XboxButtonID::LEFT_ANALOGUE_X));
        }
    };
    machine->joystickAxis(0, {-1.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    frame();
    machine->joystickRemoved(0);
    frame();
    look = nullptr;
    // The stick held at -1 reads 0 in the frame after the pad is pulled out.
    EXPECT_EQ(seenX, (std::vector<double>{-1.0, 0.0}));
    // The pad stays known, as every pad once seen.
    EXPECT_EQ(KrG::gamepads->numActiveGamepads(), 1);
    EXPECT_FALSE(KrG::gamepads->anyInput());
}

TEST_F(KrGamepadManagerTest, HatAndBallKeepValuesOnTheDeadZoneEdge) {
    auto& pads = *KrG::gamepads;
    // The hat keeps 0.15, which equals the default dead zone, while the ball's 0.1 becomes 0. Here
    // a value is zeroed only strictly below the dead zone.
    machine->joystickHat(0, 0.15, -1);
    machine->joystickBall(0, 0.1, 0.5);
    frame();
    const auto pad = pads.lastActive;
    ASSERT_TRUE(pad);
    EXPECT_DOUBLE_EQ(pad->hat->x, 0.15);
    EXPECT_DOUBLE_EQ(pad->hat->y, -1);
    EXPECT_DOUBLE_EQ(pad->ball->x, 0);
    EXPECT_DOUBLE_EQ(pad->ball->y, 0.5);
    // A hat y of -1 counts as up, and the kept x of 0.15 counts as right.
    EXPECT_TRUE(pad->dpadUp());
    EXPECT_TRUE(pad->dpadRight());
    EXPECT_FALSE(pad->dpadDown());
    EXPECT_FALSE(pad->dpadLeft());
    machine->joystickHat(0, 0.1, 0);
    frame();
    EXPECT_DOUBLE_EQ(pad->hat->x, 0);
    EXPECT_FALSE(pad->dpadUp());
    EXPECT_TRUE(pad->anyInput());
}

TEST_F(KrGamepadManagerTest, TheGlobalDeadZoneReachesExistingAndNewPads) {
    auto& pads = *KrG::gamepads;
    machine->joystickButton(0, 0, true);
    frame();
    // 0.15 is the default for a new pad.
    EXPECT_DOUBLE_EQ(pads.gamepads()[0]->deadZone, 0.15);
    pads.set_globalDeadZone(0.3);
    // Setting the global dead zone changes pads that already exist at once.
    EXPECT_DOUBLE_EQ(pads.gamepads()[0]->deadZone, 0.3);
    machine->joystickButton(1, 0, true);
    frame();
    EXPECT_DOUBLE_EQ(pads.gamepads()[1]->deadZone, 0.3);
    pads.set_globalDeadZone(0);
    EXPECT_DOUBLE_EQ(pads.gamepads()[0]->deadZone, 0);
    machine->joystickButton(2, 0, true);
    frame();
    // After a global dead zone of 0, pad 0 reads 0, but a pad made afterwards gets 0.15 again.
    EXPECT_DOUBLE_EQ(pads.gamepads()[2]->deadZone, 0.15);
}

TEST_F(KrGamepadManagerTest, StateSwitchesAndFocusLossReleaseWithoutAJustReleasedStep) {
    std::vector<std::string> result;
    look = [&] { result.push_back(seen(XboxButtonID::X)); };
    machine->joystickButton(0, XboxButtonID::X, true);
    frame();
    // After the switch, the held X reads released without a just-released step.
    KrG::switchState(kestrel::make<kittest::ProbeState>());
    frame();
    machine->joystickButton(0, XboxButtonID::X, true);
    machine->joystickAxis(0, {0.9, 0.0});
    frame();
    machine->focusOut();
    // Losing focus also releases X silently and zeroes the 0.9 axis.
    frame(0);
    machine->focusIn();
    frame();
    look = nullptr;
    EXPECT_EQ(result, (std::vector<std::string>{"just pressed", "released", "just pressed", "released"}));
    EXPECT_DOUBLE_EQ(KrG::gamepads->lastActive->getAxisValue(0), 0);
    // The axis list keeps the two entries the last axis event sent.
    EXPECT_EQ(KrG::gamepads->lastActive->axis.size(), 2u);
}

TEST_F(KrGamepadManagerTest, OutlandishDeviceAndButtonIdsAreNeverStored) {
    auto& pads = *KrG::gamepads;
    // Each value is used both as a button id on pad 0 and as a device id.
    const int ids[] = {-1, -1000, INT_MIN, KrGamepad::MAX_BUTTON_ID + 1, 100000, INT_MAX};
    for (int id : ids) {
        SCOPED_TRACE(id);
        // An unknown button of a real pad.
        machine->joystickButton(0, id, true);
        frame();
        const auto pad = pads.gamepads().at(0);
        // The unknown button is neither stored nor reported, and the pad's button list never grows
        // past MAX_BUTTON_ID + 1.
        EXPECT_FALSE(pad->pressed(id));
        EXPECT_FALSE(pad->justPressed(id));
        EXPECT_FALSE(pad->checkStatus(id, KrGamepad::JUST_PRESSED));
        EXPECT_FALSE(pad->checkStatus(id, KrGamepad::RELEASED));
        EXPECT_EQ(pad->firstJustPressedButtonID(), -1);
        EXPECT_LE(pad->buttons.size(), static_cast<std::size_t>(KrGamepad::MAX_BUTTON_ID) + 1);
        EXPECT_DOUBLE_EQ(pad->getAxisValue(id), 0);
        // A device outside the stored range: its own pad each time, made the last active.
        machine->joystickButton(id, XboxButtonID::A, true);
        frame();
        // A device id out of range still gets a pad that becomes the last active, but it is not
        // counted or stored. The count stays at pad 0's one.
        EXPECT_EQ(pads.lastActive->id, id);
        EXPECT_EQ(pads.numActiveGamepads(), 1);
        EXPECT_FALSE(pads.anyPressed(id));
        EXPECT_LE(pads.gamepads().size(),
                  static_cast<std::size_t>(kestrel::KrGamepadManager::MAX_DEVICE_ID) + 1);
    }
    // The pad that is stored still works.
    machine->joystickButton(0, XboxButtonID::Y, true);
    frame();
    // Pad 0 still takes ordinary input after all the bad ids.
    EXPECT_TRUE(pads.gamepads()[0]->justPressed(XboxButtonID::Y));
    EXPECT_EQ(pads.gamepads()[0]->firstJustPressedButtonID(), XboxButtonID::Y);
}

class CountingManager : public kestrel::KrGamepadManager {
public:
    int events = 0;
    // Counts each button-down before passing it on to the real handling.
    void handleButtonDown(const kit::JoystickEvent& e) override {
        ++events;
        KrGamepadManager::handleButtonDown(e);
    }
};

TEST_F(KrGamepadManagerTest, ADestroyedOrDroppedManagerHearsNoMoreEvents) {
    auto counting = kestrel::make<CountingManager>();
    machine->joystickButton(0, 1, true);
    frame();
    // A manager made with make hears the machine's events, so pad 0's button counts once.
    EXPECT_EQ(counting->events, 1);
    const auto pad = counting->lastActive;
    counting->destroy();
    // Destroying the manager clears its active pads, and the pad the test kept reads released with
    // no input.
    EXPECT_EQ(counting->lastActive, nullptr);
    EXPECT_EQ(counting->numActiveGamepads(), 0);
    // A state that kept the pad may still ask it.
    EXPECT_FALSE(pad->pressed(1));
    EXPECT_FALSE(pad->anyInput());
    machine->joystickButton(0, 2, true);
    frame();
    // The count stays at 1, so the destroyed manager heard nothing.
    EXPECT_EQ(counting->events, 1);
    auto dropped = kestrel::make<CountingManager>();
    dropped.reset();
    machine->joystickButton(0, 3, true);
    frame();
    // A manager dropped right after it was made does not stop the global manager from hearing the
    // next press.
    EXPECT_TRUE(KrG::gamepads->lastActive->justPressed(3));
}

} // namespace
