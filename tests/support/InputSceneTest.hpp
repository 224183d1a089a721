#pragma once

#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/ProbeState.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace kittest {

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

    static constexpr int WIDTH = 320;
    static constexpr int HEIGHT = 240;
    int steps = 0;
    std::function<void()> look;
};

} // namespace kittest
