#pragma once

#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/ProbeState.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kittest {

/// What a state sees of a key, button or finger from its three flags, as one word: "just
/// pressed", "pressed", "just released", "released", "clicked" (pressed and released within
/// one step) or "contradictory".
inline std::string stateName(bool pressed, bool justPressed, bool justReleased) {
    if (justPressed && justReleased && !pressed) {
        return "clicked";
    }
    if (justPressed && pressed && !justReleased) {
        return "just pressed";
    }
    if (pressed && !justPressed && !justReleased) {
        return "pressed";
    }
    if (justReleased && !pressed && !justPressed) {
        return "just released";
    }
    if (!pressed && !justPressed && !justReleased) {
        return "released";
    }
    return "contradictory";
}

/// The real engine, headless, with a `ProbeState` as its first state: the platform's events are
/// injected through the headless back end and `look` runs inside every update step, after the
/// input devices have been updated, just where a game state reads them.
class InputSceneTest : public HeadlessSceneTest<EngineTest> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ProbeState::onUpdate = [this] {
            ++steps;
            if (look) {
                look();
            }
        };
        bootScene<ProbeState>(WIDTH, HEIGHT);
    }

    void TearDown() override {
        ProbeState::onUpdate = nullptr;
        look = nullptr;
        HeadlessSceneTest<EngineTest>::TearDown();
    }

    /// One frame of 16 ms: the events injected since the last frame arrive, then one update step
    /// runs (the boot leaves the accumulator one millisecond above a step), or `expectedSteps`
    /// where the test knows better (none while the game is paused).
    void frame(int expectedSteps = 1) {
        const int before = steps;
        machine->advanceTime(16);
        app->step();
        EXPECT_EQ(steps, before + expectedSteps) << "update steps run by this frame";
    }

    /// Runs the frames, handing each event (one character of the frame's text) to `send` before
    /// the frame, and returns what `read` gave in each frame's update step.
    std::vector<std::string> playFrames(const std::vector<std::string>& frames,
                                        const std::function<void(char)>& send,
                                        const std::function<std::string()>& read) {
        std::vector<std::string> result;
        look = [&] { result.push_back(read()); };
        for (const std::string& events : frames) {
            for (char event : events) {
                send(event);
            }
            frame();
        }
        look = nullptr;
        return result;
    }

    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;
    int steps = 0;
    std::function<void()> look;
};

} // namespace kittest
