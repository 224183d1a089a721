#pragma once

#include "kestrel/KrG.hpp"
#include "kestrel/KrState.hpp"
#include "kit/Application.hpp"
#include "kit/BitmapData.hpp"
#include "kit/HeadlessBackend.hpp"
#include "support/HeadlessGame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kittest {

/// Update steps of 16 ms until a timer of `seconds` fires, counted as the timers count.
int stepsFor(double seconds);

/// Map one's scripted route, walking right: whether the jump is held with the hero's left edge
/// at `x` (over the crate, then over the pit).
bool mapOneJumpAt(double x);

/// Map five's scripted route, walking right: whether the jump is held with the hero's left edge
/// at `x` (over the crate and the first pit, up the tower, across its top through the component,
/// from its edge onto the crates, across the last two pits).
bool mapFiveJumpAt(double x);

/// The whole game as the program starts it (Main, the title screen first, the music started),
/// headless, with the repository's real manifest and assets, stepped one frame at a time. Every
/// frame after the first runs exactly one update step of 16 ms and one draw.
class GamePlayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// One frame: one update step and one draw.
    void step(int frames = 1);
    /// Frames until `done` holds, at most `limit`; returns the frames run, or -1 when it never held.
    int stepUntil(const std::function<bool()>& done, int limit);
    /// Frames until the current state is exactly `State`; fails the test when it never is.
    template <class State>
    State* stepUntilState(int limit = 240) {
        const int frames = stepUntil([] { return current<State>() != nullptr; }, limit);
        EXPECT_GE(frames, 0) << "never reached " << State::staticClass().name();
        return current<State>();
    }

    template <class State>
    static State* current() {
        auto state = kestrel::KrG::get_state();
        if (!state || !state->isExactly(State::staticClass())) {
            return nullptr;
        }
        return static_cast<State*>(state.get());
    }

    /// The key goes down before the next frame and up before the one after: pressed for one step.
    void tap(int keyCode, std::optional<int> charCode = std::nullopt);
    void keyDown(int keyCode, std::optional<int> charCode = std::nullopt);
    void keyUp(int keyCode, std::optional<int> charCode = std::nullopt);
    void padButton(int button, bool down);
    void padAxis(double x);

    std::uint32_t pixel(int x, int y) const { return app->frame().getPixel32(x, y); }
    /// Saves the current frame under the test's name into $KR_TEST_OUTPUT, for a person to see.
    void saveFrame(const std::string& name) const;

    std::filesystem::path saves;
    std::unique_ptr<HeadlessGame> game;
    /// The running game's application and headless machine.
    kit::Application* app = nullptr;
    kit::HeadlessBackend* machine = nullptr;
};

} // namespace kittest
