/*
 * LoopState counts its updates and calls a hook in each one. TweenLoopTest boots a 64×48 scene
 * with a LoopState, steps frames by update count, and can swap in a fresh LoopState.
 */
#include "support/TweenLoop.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"

namespace kittest {

KIT_DEFINE_CLASS(LoopState, "test.LoopState")

void LoopState::update() {
    ++updates;
    KrState::update();
    if (onUpdate) {
        onUpdate();
    }
}

void TweenLoopTest::SetUp() {
    EngineTest::SetUp();
    bootScene<LoopState>(64, 48);
    state = std::dynamic_pointer_cast<LoopState>(game->state());
    ASSERT_TRUE(state);
}

void TweenLoopTest::TearDown() {
    if (state) {
        // Drops the hook first, so the engine's old state cannot call back into the test.
        state->onUpdate = nullptr;
    }
    state.reset();
    HeadlessSceneTest::TearDown();
}

void TweenLoopTest::runSteps(int count) {
    // Counts updates rather than frames, e.g. with 10 updates done and count 3 it steps until the
    // counter reads 13.
    const int until = state->updates + count;
    while (state->updates < until) {
        step();
    }
}

void TweenLoopTest::switchToNewState() {
    auto next = kestrel::make<LoopState>();
    kestrel::KrG::switchState(next);
    // Gives the switch at most five frames to take effect before the assertion fails.
    for (int frame = 0; frame < 5 && game->state() != next; ++frame) {
        step();
    }
    ASSERT_EQ(game->state(), next);
    state->onUpdate = nullptr;
    state = next;
}

} // namespace kittest
