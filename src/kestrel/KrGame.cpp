/*
 * Runs the game loop on a display object that waits to be added to a stage. construct hands the
 * sizes and rates to KrG and defers the rest to create. create sets up the stage, the sound tray
 * and focus-lost screen, the listeners, and the first reset and state. Each enter-frame measures
 * the elapsed milliseconds, runs as many fixed steps as the capped accumulator allows (or one
 * variable step), then draws. State switches, resets and the game-start signal are recorded as
 * requests and carried out on the next step. Most methods hold a shared pointer to the game, so a
 * callback that drops it cannot destroy it mid-call.
 */
#include "kestrel/KrGame.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/system/KrSplash.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/system/frontEnds/VCRFrontEnd.hpp"
#include "kestrel/system/layer/TileSheetExt.hpp"
#include "kestrel/system/ui/KrFocusLostScreen.hpp"
#include "kestrel/system/ui/KrSoundTray.hpp"
#include "kestrel/text/pxText/PxBitmapFont.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/Event.hpp"
#include "kit/FocusEvent.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <algorithm>
#include <limits>

namespace kestrel {

namespace {

// Clears a pending request when the work it asked for ends, by an error too: an error raised by
// game code during a reset or the game start reaches the caller, and the request is not done
// again at the next step.
class ClearOnExit {
public:
    explicit ClearOnExit(bool& flag) : _flag(flag) {}
    ~ClearOnExit() { _flag = false; }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    // A reference, so the guard must not outlive the flag it clears.
    bool& _flag;
};

} // namespace

KrGame::KrGame() {
    // Default factories. create calls them when the game joins a stage, and an empty factory
    // leaves that element out.
    _customSoundTray = [] { return make<KrSoundTray>(); };
    _customFocusLostScreen = [] { return make<KrFocusLostScreen>(); };
}

KrGame::~KrGame() {
    // Cleared only when it still points here, so a newer game set by a later init stays
    // registered.
    if (KrG::game == this) {
        KrG::game = nullptr;
    }
    // _listenedStage is set only when the global stage was the game's own, and listeners are
    // removed only while that stage is still alive.
    if (std::shared_ptr<kit::Stage> listened = _listenedStage.lock()) {
        listened->removeEventListener(kit::FocusEvent::FOCUS_OUT, _focusOutListener);
        listened->removeEventListener(kit::FocusEvent::FOCUS_IN, _focusInListener);
        listened->removeEventListener(kit::Event::ENTER_FRAME, _enterFrameListener);
        listened->removeEventListener(kit::Event::RESIZE, _resizeListener);
    }
}

void KrGame::construct(std::int32_t GameSizeX, std::int32_t GameSizeY, const kit::Class* InitialState,
                       double Zoom, std::int32_t UpdateFramerate, std::int32_t DrawFramerate, bool SkipSplash,
                       bool StartFullscreen) {
    _startFullscreen = StartFullscreen;
    _inputContainer = std::make_shared<kit::Sprite>();
    // init comes first, because the rate setters below go through requireGame, which needs
    // KrG::game to be set.
    KrG::init(this, GameSizeX, GameSizeY, Zoom);
    KrG::set_updateFramerate(UpdateFramerate);
    KrG::set_drawFramerate(DrawFramerate);
    // The accumulator starts one step full, so the first frame with any elapsed time runs a step:
    // with a 16 ms step, 5 ms already makes 21.
    _accumulator = _stepMS;
    _skipSplash = SkipSplash;
    // Without a class, the plain KrState class is started.
    _initialState = InitialState != nullptr ? InitialState : &KrState::staticClass();
    // The rest of the set-up needs a stage, so it waits for ADDED_TO_STAGE.
    _addedListener = addEventListener(kit::Event::ADDED_TO_STAGE, [this](kit::Event&) { create(); });
}

void KrGame::requestState(const std::shared_ptr<KrState>& State) {
    _requestedState = State;
}

void KrGame::requestStartState(const std::shared_ptr<KrState>& State) {
    _requestedState = State;
    _gameJustStarted = true;
}

void KrGame::requestReset() {
    _resetGame = true;
}

void KrGame::setStepMilliseconds(std::int32_t Milliseconds) {
    // Never below 1 ms; 16 ms gives a step of 0.016 seconds for update's fixed elapsed time.
    _stepMS = std::max<std::int32_t>(1, Milliseconds);
    _stepSeconds = _stepMS / 1000.0;
    keepCapAboveStep();
}

void KrGame::setDrawRate(std::int32_t Framerate) {
    if (Framerate == 0) {
        throw kit::Error("The draw framerate must not be 0");
    }
    // At 30 draws a second the cap is 2000 / 30 - 1 = 65 ms. With a 16 ms step, a stalled frame
    // then runs at most four steps, at 65, 49, 33 and 17.
    _maxAccumulation = 2000 / Framerate - 1;
    keepCapAboveStep();
}

void KrGame::keepCapAboveStep() {
    // The loop steps only while the accumulator exceeds the step, so a cap at or below the step
    // would stop the game. At 200 draws a second, the cap of 9 ms becomes 17 with a 16 ms step.
    if (_maxAccumulation <= _stepMS) {
        _maxAccumulation = _stepMS + 1;
    }
}

void KrGame::create() {
    kit::Stage* gameStage = stage();
    // With no stage it returns with the ADDED_TO_STAGE listener still registered, so a later add
    // runs the set-up.
    if (gameStage == nullptr) {
        return;
    }
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // Removed first, so adding the game to a stage again does not run the set-up twice.
    removeEventListener(kit::Event::ADDED_TO_STAGE, _addedListener);
    // The timer baseline for the first frame's elapsed time.
    _total = kit::Lib::getTimer();
    KrG::set_fullscreen(_startFullscreen);
    gameStage->scaleMode = kit::StageScaleMode::NO_SCALE;
    gameStage->align = kit::StageAlign::TOP_LEFT;
    gameStage->setFrameRate(KrG::drawFramerate);
    addChild(_inputContainer);
    // The factories are the game's: each is held through its call, which may set another.
    const SoundTrayFactory makeSoundTray = _customSoundTray;
    soundTray = makeSoundTray ? makeSoundTray() : nullptr;
    if (soundTray) {
        addChild(soundTray);
    }
    const FocusLostScreenFactory makeFocusLostScreen = _customFocusLostScreen;
    _focusLostScreen = makeFocusLostScreen ? makeFocusLostScreen() : nullptr;
    if (_focusLostScreen) {
        addChild(_focusLostScreen);
    }

    // The destructor unregisters only from this stage, so the stage is recorded only when the
    // global stage is the game's own.
    std::shared_ptr<kit::Stage> shared = kit::Lib::stage();
    if (shared.get() == gameStage) {
        _listenedStage = shared;
    }
    _focusOutListener =
        gameStage->addEventListener(kit::FocusEvent::FOCUS_OUT, [this](kit::Event&) { onFocusLost(); });
    _focusInListener =
        gameStage->addEventListener(kit::FocusEvent::FOCUS_IN, [this](kit::Event&) { onFocus(); });

    // resetGame picks the splash or the initial state and resets KrG; switchState then installs it
    // before any frame can run.
    resetGame();
    switchState();

    // Frames and resizes are heard only after a state is in place.
    _enterFrameListener =
        gameStage->addEventListener(kit::Event::ENTER_FRAME, [this](kit::Event&) { onEnterFrame(); });
    _resizeListener = gameStage->addEventListener(kit::Event::RESIZE, [this](kit::Event&) { onResize(); });

    std::shared_ptr<kit::Stage> current = kit::Lib::stage();
    // The global stage is measured when there is one, otherwise the game's own stage; onResize
    // does the same.
    kit::Stage* measured = current ? current.get() : gameStage;
    resizeGame(measured->stageWidth(), measured->stageHeight());
}

void KrGame::onFocus() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // The first focus-in after start is ignored entirely, including the signal.
    if (!_onFocusFiredOnce) {
        _onFocusFiredOnce = true;
        return;
    }
    _lostFocus = false;
    KrG::signals->focusGained->dispatch();
    // Without auto-pause the game keeps running and only the state is told; the screen, frame
    // rate, sound and inputs are left as they are.
    if (!KrG::autoPause) {
        // Held through the call, as every call into the state is.
        if (std::shared_ptr<KrState> state = _state) {
            state->onFocus();
        }
        return;
    }
    if (_focusLostScreen) {
        _focusLostScreen->visible = false;
    }
    if (kit::Stage* gameStage = stage()) {
        // Back to the draw rate that onFocusLost lowered.
        gameStage->setFrameRate(KrG::drawFramerate);
    }
    KrG::sound->onFocus();
    // Called without virtual dispatch, for the reason given above updateInput.
    KrG::inputs->InputFrontEnd::onFocus();
}

void KrGame::onFocusLost() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // Set first, so with auto-pause on, onEnterFrame stops stepping from the next frame.
    _lostFocus = true;
    KrG::signals->focusLost->dispatch();
    if (!KrG::autoPause) {
        if (std::shared_ptr<KrState> state = _state) {
            state->onFocusLost();
        }
        return;
    }
    if (_focusLostScreen) {
        _focusLostScreen->visible = true;
    }
    if (kit::Stage* gameStage = stage()) {
        // The stage drops to the lower focus-lost rate while paused; onFocus restores
        // KrG::drawFramerate.
        gameStage->setFrameRate(focusLostFramerate);
    }
    KrG::sound->onFocusLost();
    KrG::inputs->InputFrontEnd::onFocusLost();
}

void KrGame::onResize() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    std::shared_ptr<kit::Stage> current = kit::Lib::stage();
    // With neither the global stage nor the game's own stage, the resize is dropped.
    kit::Stage* measured = current ? current.get() : stage();
    if (measured == nullptr) {
        return;
    }
    const std::int32_t width = measured->stageWidth();
    const std::int32_t height = measured->stageHeight();
    // The bitmap front end's onContext runs first. Then the state, the plugins and the signal's
    // listeners hear the new size, and only after that is the game laid out again.
    KrG::bitmap->onContext();
    if (std::shared_ptr<KrState> state = _state) {
        state->onResize(width, height);
    }
    KrG::plugins->PluginFrontEnd::onResize(width, height);
    KrG::signals->gameResized->dispatch(width, height);
    resizeGame(width, height);
}

void KrGame::resizeGame(std::int32_t Width, std::int32_t Height) {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    KrG::resizeGame(Width, Height);
    if (_focusLostScreen) {
        _focusLostScreen->draw();
    }
    if (soundTray) {
        soundTray->screenCenter();
    }
    // Cancels the game's own scale on its input container: at a game scale of 2 the container gets
    // 0.5, for a net scale of 1.
    _inputContainer->scaleX = 1 / scaleX;
    _inputContainer->scaleY = 1 / scaleY;
}

void KrGame::onEnterFrame() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    ticks = kit::Lib::getTimer();
    _elapsedMS = KrNumber::subWrap(ticks, _total);
    // _total moves on, so each frame measures only its own interval.
    _total = ticks;

    // Held: a game's own tray may take itself off the game while it updates.
    if (std::shared_ptr<KrSoundTray> tray = soundTray; tray && tray->active) {
        tray->update(_elapsedMS);
    }
    // When paused by lost focus, the tray above has already updated, but no step or draw runs.
    if (_lostFocus && KrG::autoPause) {
        return;
    }
    // With the VCR paused, a requested step lets one frame through. Otherwise the frame is skipped
    // unless a state switch is still pending, so a switch requested while paused still happens.
    if (KrG::vcr->paused) {
        if (KrG::vcr->stepRequested) {
            KrG::vcr->stepRequested = false;
        } else if (_state == _requestedState) {
            return;
        }
    }

    if (KrG::fixedTimestep) {
        // Summed wide: a frame after a long stall must hit the cap, not wrap around it.
        const std::int64_t accumulated = static_cast<std::int64_t>(_accumulator) + _elapsedMS;
        // Clamped to the cap from setDrawRate; the lower bound only keeps the cast in range.
        _accumulator = static_cast<std::int32_t>(std::max<std::int64_t>(
            std::numeric_limits<std::int32_t>::min(), std::min<std::int64_t>(accumulated, _maxAccumulation)));
        // Steps only while more than a full step is stored, leaving the remainder for the next
        // frame: 40 ms with a 16 ms step runs two steps and keeps 8.
        while (_accumulator > _stepMS) {
            step();
            _accumulator -= _stepMS;
        }
    } else {
        step();
    }
    // Drawn on every frame that gets here, even when no step ran.
    draw();
}

void KrGame::step() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // A pending reset comes before the update of the same step, and the guard clears the flag even
    // when the reset throws.
    if (_resetGame) {
        const ClearOnExit done(_resetGame);
        resetGame();
    }
    update();
}

void KrGame::resetGame() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    KrG::signals->gameReset->dispatch();
    // The splash is requested with the initial class as its next state.
    if (!_skipSplash && KrSplash::nextState == nullptr) {
        // The splash is shown once: later resets go straight to the initial state.
        KrSplash::nextState = _initialState;
        _requestedState = make<KrSplash>();
        _skipSplash = true;
    } else {
        _requestedState = createInitialState();
        // Game start is flagged only while KrSplash::nextState is empty, so no start is signalled
        // while a splash is pending.
        if (KrSplash::nextState == nullptr) {
            _gameJustStarted = true;
        }
    }
    // KrG::reset runs after the request and before the next switch installs the new state.
    KrG::reset();
}

std::shared_ptr<KrState> KrGame::createInitialState() const {
    const kit::Class* type = _initialState != nullptr ? _initialState : &KrState::staticClass();
    // Raises a kit::Error naming the class when that class does not make a KrState.
    auto state = std::dynamic_pointer_cast<KrState>(type->create());
    if (!state) {
        throw kit::Error("The initial state class " + type->name() + " does not make a state");
    }
    return state;
}

void KrGame::update() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // A pending switch goes first, even while the current state is paused or dead: otherwise
    // such a state could never be left, and a pending reset would stay half-applied.
    if (_requestedState && _state != _requestedState) {
        switchState();
    }
    // A paused, dead or missing state skips the whole update, signals included.
    if (!_state || !_state->active || !_state->exists) {
        return;
    }

    KrG::signals->preUpdate->dispatch();
    if (KrG::fixedTimestep) {
        // At a time scale of 0.5 and a 16 ms step, elapsed is 0.008 seconds.
        KrG::elapsed = KrG::timeScale * _stepSeconds;
    } else {
        KrG::elapsed = KrG::timeScale * (_elapsedMS / 1000.0);
        // The cap scales too: 250 ms at a time scale of 1 becomes the default maxElapsed of 0.1.
        if (KrG::elapsed > KrG::maxElapsed * KrG::timeScale) {
            KrG::elapsed = KrG::maxElapsed * KrG::timeScale;
        }
    }
    updateInput();
    KrG::sound->update();
    KrG::plugins->PluginFrontEnd::update();
    // Held: the state may request its own replacement while it updates.
    std::shared_ptr<KrState> state = _state;
    state->tryUpdate();
    KrG::cameras->update();
    KrG::signals->postUpdate->dispatch();
    // Swipes last exactly one update.
    KrG::swipes.clear();
}

// The game loop's passes over the devices and the plugins are the front ends' own walks, called
// without dispatch: a front end that a game derives changes what it is asked to do, not how the
// loop walks its list.
void KrGame::updateInput() {
    KrG::inputs->InputFrontEnd::update();
}

void KrGame::switchState() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // The leaving state's caches, cameras, inputs and sounds are cleared, and listeners hear of
    // the switch while that state is still current.
    PxBitmapFont::clearStorage();
    KrG::bitmap->clearCache();
    KrG::cameras->reset();
    KrG::inputs->reset();
    KrG::sound->destroy();
    KrG::plugins->PluginFrontEnd::onStateSwitch();
    KrG::signals->stateSwitched->dispatch();
    if (_state) {
        // The old state is destroyed before the new one is created.
        _state->destroy();
    }
    // Destroyed since it was requested, by game code or with the state just left.
    KrState::refuseDestroyed(_requestedState);
    // _requestedState stays equal to _state afterwards, so update does not switch again until a
    // new request arrives.
    _state = _requestedState;
    if (_state) {
        _state->create();
    }
    if (_gameJustStarted) {
        // Set by resetGame or requestStartState; gameStart clears it.
        gameStart();
    }
}

void KrGame::gameStart() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // The flag clears even when a listener throws, so the start signal is not sent again on the
    // next switch.
    const ClearOnExit done(_gameJustStarted);
    KrG::signals->gameStarted->dispatch();
}

void KrGame::draw() {
    const std::shared_ptr<KrGame> self = weak_from_this().lock();
    // An invisible, dead or missing state draws nothing, and no draw signal fires.
    if (!_state || !_state->visible || !_state->exists) {
        return;
    }
    KrG::signals->preDraw->dispatch();
    // The draw-call counter restarts for each drawn frame.
    TileSheetExt::_DRAWCALLS = 0;
    // Locks the cameras; the draw it opens ends at `unlock`, or here when an error passes.
    const CameraFrontEnd::DrawPass drawing(KrG::cameras);
    KrG::plugins->PluginFrontEnd::draw();
    std::shared_ptr<KrState> state = _state;
    state->draw();
    KrG::cameras->render();
    KrG::cameras->unlock();
    KrG::signals->postDraw->dispatch();
}

} // namespace kestrel
