#pragma once

#include "kit/EventDispatcher.hpp"
#include "kit/Sprite.hpp"

#include <cstdint>

namespace kit {
class Class;
class Event;
} // namespace kit

/// The game's root display object: the build-time configuration of the game, and its start. On
/// the stage it turns the window size into a zoom and a game size, creates the game and starts
/// the music.
class Main : public kit::Sprite {
public:
    Main() = default;
    ~Main() override = default;

    /// Takes the configuration; runs `init` at once when already on the stage, else when added.
    void construct();

    /// Game width in game pixels; replaced by the computed width when `zoom` is -1.
    std::int32_t gameWidth = 0;
    std::int32_t gameHeight = 0;
    /// The class of the first state.
    const kit::Class* initialState = nullptr;
    /// -1: computed from the window size; anything else is the fixed zoom.
    double zoom = 0;
    /// Both the update rate and the draw rate of the game.
    std::int32_t framerate = 0;
    bool skipSplash = false;
    bool startFullscreen = false;

    /// Runs once, however often the added-to-stage event arrives.
    virtual void init(kit::Event* E = nullptr);
    virtual void setupGame();

    /// Creates the game's root and adds it to the platform's root display object.
    static void main();

private:
    kit::EventDispatcher::ListenerId _addedListener = 0;
};
