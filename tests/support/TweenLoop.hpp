#pragma once

#include "kestrel/KrState.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <functional>
#include <memory>

namespace kittest {

/// A state that counts its updates and calls `onUpdate` in each: it runs after the plugin
/// pass of the step, so it sees what the timers, tweens and paths did in that step.
class LoopState : public kestrel::KrState {
    KIT_CLASS(LoopState, kestrel::KrState)
public:
    int updates = 0;
    std::function<void()> onUpdate;
    void update() override;
};

/// The real engine stepped at 60 updates per second (0.016 s per step), with a `LoopState` up.
class TweenLoopTest : public HeadlessSceneTest<EngineTest> {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Frames until `count` more update steps have run.
    void runSteps(int count);
    /// Switches to a fresh `LoopState` and runs frames until it is up.
    void switchToNewState();

    std::shared_ptr<LoopState> state;
};

} // namespace kittest
