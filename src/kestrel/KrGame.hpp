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
///
/// Every public method that runs game code (states' hooks, signal listeners, plugins, devices,
/// the overlay factories) holds the game for the call: the game code may take the game off the
/// stage, whose display list holds it. The stage's resize and focus events reach the game outside
/// the frame's walk over the display list, which is the only other thing that holds it.
class KrGame : public kit::Sprite, public std::enable_shared_from_this<KrGame> {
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
    SoundTrayFactory _customSoundTray;
    FocusLostScreenFactory _customFocusLostScreen;
    /// Switches to `State` at the start of the next update step; the last request wins.
    void requestState(const std::shared_ptr<KrState>& State);
    /// As `requestState`, for the state the game begins with once the splash is over: the
    /// switch to it announces the game start.
    void requestStartState(const std::shared_ptr<KrState>& State);
    /// Resets the game at the start of the next step.
    void requestReset();
    /// The length of one update step, at least 1 ms. The accumulator's cap is raised when it
    /// would no longer run a step.
    void setStepMilliseconds(std::int32_t Milliseconds);
    /// Caps the accumulator at two draw frames, so that a slow frame never causes a burst of
    /// catch-up steps; `Framerate` must not be 0.
    void setDrawRate(std::int32_t Framerate);

    const std::shared_ptr<KrState>& state() const { return _state; }
    const std::shared_ptr<KrState>& requestedState() const { return _requestedState; }
    bool resetRequested() const { return _resetGame; }
    bool gameJustStarted() const { return _gameJustStarted; }
    const kit::Class* initialState() const { return _initialState; }
    std::int32_t stepMilliseconds() const { return _stepMS; }
    double stepSeconds() const { return _stepSeconds; }
    /// Milliseconds of game time not yet simulated.
    std::int32_t accumulator() const { return _accumulator; }
    std::int32_t maxAccumulation() const { return _maxAccumulation; }
    /// Milliseconds between the latest two frames.
    std::int32_t elapsedMilliseconds() const { return _elapsedMS; }
    bool focusLost() const { return _lostFocus; }
    /// The first focus-in after start-up has been seen (and ignored).
    bool focusSeenOnce() const { return _onFocusFiredOnce; }
    const std::shared_ptr<KrFocusLostScreen>& focusLostScreen() const { return _focusLostScreen; }
    /// The container the mouse cursor lives in; the cameras go just below it.
    const std::shared_ptr<kit::Sprite>& inputContainer() const { return _inputContainer; }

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
    /// The current state; replaced only by `switchState`.
    std::shared_ptr<KrState> _state;
    std::shared_ptr<KrState> createInitialState() const;
    // Every accumulator the cap allows must be able to run a step, which needs more than one
    // step length: a cap of exactly one step would never update.
    void keepCapAboveStep();

    bool _gameJustStarted = false;
    const kit::Class* _initialState = nullptr;
    // Timer value of the previous frame.
    std::int32_t _total = 0;
    std::int32_t _accumulator = 0;
    std::int32_t _elapsedMS = 0;
    std::int32_t _stepMS = 0;
    double _stepSeconds = 0;
    // Cap of `_accumulator`; always more than one step, so a capped accumulator still steps.
    std::int32_t _maxAccumulation = 0;
    bool _lostFocus = false;
    bool _onFocusFiredOnce = false;
    std::shared_ptr<KrFocusLostScreen> _focusLostScreen;
    std::shared_ptr<kit::Sprite> _inputContainer;
    bool _skipSplash = false;
    bool _startFullscreen = false;
    // The state to switch to at the start of the next update step.
    std::shared_ptr<KrState> _requestedState;
    // A game reset is requested for the next step.
    bool _resetGame = false;

    kit::EventDispatcher::ListenerId _addedListener = 0;
    // The stage's listeners, removed again should the game die before the stage.
    std::weak_ptr<kit::Stage> _listenedStage;
    kit::EventDispatcher::ListenerId _focusOutListener = 0;
    kit::EventDispatcher::ListenerId _focusInListener = 0;
    kit::EventDispatcher::ListenerId _enterFrameListener = 0;
    kit::EventDispatcher::ListenerId _resizeListener = 0;
};

} // namespace kestrel
