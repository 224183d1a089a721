#pragma once

#include "kit/EventDispatcher.hpp"
#include "kit/Sprite.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace kit {
class Class;
class Event;
class Stage;
} // namespace kit

namespace kestrel {

class KrState;
class KrSoundTray;
class KrFocusLostScreen;

/// The display object that owns the game loop. The platform raises one enter-frame event per
/// frame; the game turns it into zero or more fixed-length update steps and one draw. It owns the
/// current state, applies state switches and game resets at the start of the next update step,
/// pauses itself while the window has no focus, and relays resizes.
///
/// Timing is in whole milliseconds from the platform's timer: each frame adds its time to an
/// accumulator, capped so that a slow frame never causes a burst of catch-up steps, and runs one
/// step for every full step length the accumulator holds beyond one step.
class KrGame : public kit::Sprite {
public:
    using SoundTrayFactory = std::function<std::shared_ptr<KrSoundTray>()>;
    using FocusLostScreenFactory = std::function<std::shared_ptr<KrFocusLostScreen>()>;

    KrGame();
    ~KrGame() override;

    /// `InitialState`: the class of the state every game reset creates (`KrState` when none).
    void construct(std::int32_t GameSizeX = 640, std::int32_t GameSizeY = 480,
                   const kit::Class* InitialState = nullptr, double Zoom = 1,
                   std::int32_t UpdateFramerate = 60, std::int32_t DrawFramerate = 60,
                   bool SkipSplash = false, bool StartFullscreen = false);

    /// Stage frame rate while the focus is lost and auto-pause is on.
    std::int32_t focusLostFramerate = 10;
    std::shared_ptr<KrSoundTray> soundTray;
    /// Timer value of the latest frame, in milliseconds.
    std::int32_t ticks = 0;
    bool _gameJustStarted = false;
    const kit::Class* _initialState = nullptr;
    std::shared_ptr<KrState> _state;
    /// Timer value of the previous frame.
    std::int32_t _total = 0;
    /// Milliseconds of game time not yet simulated.
    std::int32_t _accumulator = 0;
    std::int32_t _elapsedMS = 0;
    std::int32_t _stepMS = 0;
    double _stepSeconds = 0;
    /// Cap of `_accumulator`; always more than one step, so a capped accumulator still steps.
    std::int32_t _maxAccumulation = 0;
    bool _lostFocus = false;
    /// The first focus-in after start-up has been seen (and ignored).
    bool _onFocusFiredOnce = false;
    std::shared_ptr<KrFocusLostScreen> _focusLostScreen;
    /// The container the mouse cursor lives in; the cameras go just below it.
    std::shared_ptr<kit::Sprite> _inputContainer;
    SoundTrayFactory _customSoundTray;
    FocusLostScreenFactory _customFocusLostScreen;
    bool _skipSplash = false;
    bool _startFullscreen = false;
    /// The state to switch to at the start of the next update step.
    std::shared_ptr<KrState> _requestedState;
    /// A game reset is requested for the next step.
    bool _resetGame = false;

    /// The set-up on the stage: overlays, focus listeners, the first reset and state, then the
    /// frame and resize listeners.
    virtual void create();
    virtual void onFocus();
    virtual void onFocusLost();
    virtual void onResize();
    virtual void resizeGame(std::int32_t Width, std::int32_t Height);
    /// One platform frame.
    virtual void onEnterFrame();
    virtual void resetGame();
    /// Applies `_requestedState`.
    virtual void switchState();
    virtual void gameStart();
    virtual void step();
    virtual void update();
    virtual void updateInput();
    virtual void draw();

private:
    std::shared_ptr<KrState> createInitialState() const;

    kit::EventDispatcher::ListenerId _addedListener = 0;
    // The stage's listeners, removed again should the game die before the stage.
    std::weak_ptr<kit::Stage> _listenedStage;
    kit::EventDispatcher::ListenerId _focusOutListener = 0;
    kit::EventDispatcher::ListenerId _focusInListener = 0;
    kit::EventDispatcher::ListenerId _enterFrameListener = 0;
    kit::EventDispatcher::ListenerId _resizeListener = 0;
};

} // namespace kestrel
