/*
 * Holds the engine's global state as static members of KrG, along with the calls that act on that
 * state. staticInit must run first. It sets the defaults and creates the front ends, the save
 * slot, the world rectangle and the scale mode, all of which init, reset and overlap use later.
 * KrGame's construction calls init with itself. From then on, the state, reset and frame-rate
 * calls forward to that game through requireGame, which raises a kit::Error while no game is set.
 * State switches and resets are only recorded here, and the game carries them out on its next
 * step.
 */
#include "kestrel/KrG.hpp"
#include "kestrel/KrCamera.hpp"

#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kestrel/system/KrQuadTree.hpp"
#include "kestrel/system/KrVersion.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/BitmapLogFrontEnd.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/ConsoleFrontEnd.hpp"
#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/frontEnds/LogFrontEnd.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/system/frontEnds/VCRFrontEnd.hpp"
#include "kestrel/system/frontEnds/WatchFrontEnd.hpp"
#include "kestrel/system/scaleModes/RatioScaleMode.hpp"
#include "kestrel/text/pxText/PxBitmapFont.hpp"
#include "kestrel/util/KrCollision.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/Application.hpp"
#include "kit/Error.hpp"
#include "kit/Lib.hpp"
#include "kit/Stage.hpp"

#include <cstdlib>
#include <limits>
#include <regex>

namespace kestrel {

// These initial values hold only until staticInit, which writes every one of them again;
// worldBounds stays null until then, and both reset and overlap dereference it.
std::shared_ptr<KrVersion> KrG::VERSION;
KrGame* KrG::game = nullptr;
std::int32_t KrG::width = 0;
std::int32_t KrG::height = 0;
double KrG::elapsed = 0;
double KrG::timeScale = 1.0;
double KrG::maxElapsed = 0.1;
bool KrG::fixedTimestep = true;
bool KrG::autoPause = true;
bool KrG::fullscreen = false;
std::int32_t KrG::drawFramerate = 0;
std::shared_ptr<BaseScaleMode> KrG::_scaleMode;
KrRect* KrG::worldBounds = nullptr;
std::int32_t KrG::worldDivisions = 6;
std::shared_ptr<KrCamera> KrG::camera;
std::shared_ptr<KrSave> KrG::save;
std::vector<std::shared_ptr<KrSwipe>> KrG::swipes;
std::shared_ptr<KrKeyboard> KrG::keys;
std::shared_ptr<KrMouse> KrG::mouse;
std::shared_ptr<KrTouchManager> KrG::touches;
std::shared_ptr<KrGamepadManager> KrG::gamepads;
std::shared_ptr<InputFrontEnd> KrG::inputs;
std::shared_ptr<ConsoleFrontEnd> KrG::console;
std::shared_ptr<LogFrontEnd> KrG::log;
std::shared_ptr<BitmapLogFrontEnd> KrG::bitmapLog;
std::shared_ptr<WatchFrontEnd> KrG::watch;
std::shared_ptr<DebuggerFrontEnd> KrG::debugger;
std::shared_ptr<VCRFrontEnd> KrG::vcr;
std::shared_ptr<BitmapFrontEnd> KrG::bitmap;
std::shared_ptr<CameraFrontEnd> KrG::cameras;
std::shared_ptr<PluginFrontEnd> KrG::plugins;
std::shared_ptr<SoundFrontEnd> KrG::sound;
std::shared_ptr<SignalFrontEnd> KrG::signals;

void KrG::staticInit() {
    // A statics reset runs this again: nothing of the previous run may survive it.
    game = nullptr;
    width = 0;
    height = 0;
    drawFramerate = 0;
    camera = nullptr;
    keys = nullptr;
    mouse = nullptr;
    touches = nullptr;
    gamepads = nullptr;
    // The log's trace hook goes back to the standard function on every run.
    LogFrontEnd::trace = &LogFrontEnd::standardTrace;

    timeScale = 1.0;
    autoPause = true;
    fixedTimestep = true;
    worldDivisions = 6;
    VERSION = make<KrVersion>(3, 3, 5);
    elapsed = 0;
    maxElapsed = 0.1;
    fullscreen = false;
    // A fresh zero-sized rectangle comes from the pool on every run; reset later sizes it to the
    // game with a margin.
    worldBounds = KrRect::get(0, 0, 0, 0);
    save = make<KrSave>();
    swipes.clear();

    // init and reset call into inputs, sound, bitmap and save, so neither may run before these
    // exist.
    inputs = make<InputFrontEnd>();
    console = make<ConsoleFrontEnd>();
    log = make<LogFrontEnd>();
    bitmapLog = make<BitmapLogFrontEnd>();
    watch = make<WatchFrontEnd>();
    debugger = make<DebuggerFrontEnd>();
    vcr = make<VCRFrontEnd>();
    bitmap = make<BitmapFrontEnd>();
    cameras = make<CameraFrontEnd>();
    plugins = make<PluginFrontEnd>();
    sound = make<SoundFrontEnd>();
    signals = make<SignalFrontEnd>();
    // init measures the stage through this ratio mode unless a game installs another one with
    // set_scaleMode.
    _scaleMode = make<RatioScaleMode>();
}

namespace {

// The magnitude of a 32-bit value; the one value without a positive counterpart keeps its bits.
std::int32_t absInt(std::int32_t value) {
    // The negation happens in unsigned arithmetic, where wrapping is defined, so -640 gives 640
    // without the signed overflow that -value could hit.
    return value < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

// Every call that needs the game goes through here. Before init, or after the game's destructor
// has cleared KrG::game, it raises a kit::Error naming the operation instead of following a null
// pointer.
KrGame& requireGame(const char* operation) {
    if (KrG::game == nullptr) {
        throw kit::Error(std::string("KrG.") + operation + " needs the game: create the KrGame first");
    }
    return *KrG::game;
}

} // namespace

void KrG::init(KrGame* Game, std::int32_t Width, std::int32_t Height, double Zoom) {
    game = Game;
    // Negative sizes are taken by magnitude, so a width of -320 becomes 320.
    width = absInt(Width);
    height = absInt(Height);
    KrCamera::defaultZoom = Zoom;
    // Without a window (a game built in a test) there is nothing to measure yet; the first
    // resize lays the game out.
    if (kit::Stage* stage = get_stage()) {
        _scaleMode->onMeasure(stage->stageWidth(), stage->stageHeight());
    }
    // Each device is registered with the input front end and kept in its own field; the mouse is
    // built on the game's input container and installed through set_mouse.
    keys = inputs->add(make<KrKeyboard>());
    set_mouse(inputs->add(make<KrMouse>(game->inputContainer())));
    touches = inputs->add(make<KrTouchManager>());
    gamepads = inputs->add(make<KrGamepadManager>());
    save->bind("kestrel");
    sound->loadSavedPrefs();
}

// Only records the request, after KrState::refuseDestroyed has seen the state; the game performs
// the switch when its next update runs.
void KrG::switchState(const std::shared_ptr<KrState>& State) {
    KrState::refuseDestroyed(State);
    requireGame("switchState").requestState(State);
}

// Builds a new instance from the current state's runtime class, so a subclass comes back as the
// same subclass, freshly constructed. The running instance stays until the switch destroys it. A
// kit::Error is raised when there is no current state or when its class makes no KrState.
void KrG::resetState() {
    KrGame& theGame = requireGame("resetState");
    const std::shared_ptr<KrState>& current = theGame.state();
    if (!current) {
        throw kit::Error("KrG.resetState needs a current state");
    }
    auto state = std::dynamic_pointer_cast<KrState>(current->getClass().create());
    if (!state) {
        throw kit::Error("KrG.resetState: " + current->getClass().name() + " does not make a state");
    }
    theGame.requestState(state);
}

void KrG::resetGame() {
    // Only sets the game's reset flag; KrGame::step performs the reset before the next update.
    requireGame("resetGame").requestReset();
}

std::shared_ptr<KrState> KrG::get_state() {
    return requireGame("state").state();
}

kit::Stage* KrG::get_stage() {
    kit::Application* application = kit::Application::active();
    return application != nullptr ? application->stage().get() : nullptr;
}

std::int32_t KrG::get_updateFramerate() {
    // A 16 ms step gives 1000 / 16 = 62, so a rate set to 60 reads back as 62.
    const std::int32_t stepMS = requireGame("updateFramerate").stepMilliseconds();
    // Before the game's rates are set there is no step yet.
    return stepMS > 0 ? 1000 / stepMS : 0;
}

std::int32_t KrG::set_updateFramerate(std::int32_t Framerate) {
    KrGame& theGame = requireGame("updateFramerate");
    if (Framerate == 0) {
        throw kit::Error("The update framerate must not be 0");
    }
    // Above 1000 updates a second the step would be 0 ms long and a frame would never end.
    const std::int64_t rate = std::abs(static_cast<std::int64_t>(Framerate));
    // Widened to 64 bits so the magnitude of the minimum 32-bit rate fits. A rate of 60 gives a 16
    // ms step, -30 counts as 30 and gives 33 ms, and 2000 would give 0 and is raised to 1.
    theGame.setStepMilliseconds(static_cast<std::int32_t>(std::max<std::int64_t>(1, 1000 / rate)));
    return Framerate;
}

std::int32_t KrG::set_drawFramerate(std::int32_t Framerate) {
    KrGame& theGame = requireGame("drawFramerate");
    if (Framerate == 0) {
        throw kit::Error("The draw framerate must not be 0");
    }
    // The magnitude is clamped to the 32-bit range, so only the minimum value is changed by the
    // clamp; -30 becomes 30.
    drawFramerate = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::abs(static_cast<std::int64_t>(Framerate)), std::numeric_limits<std::int32_t>::max()));
    // The stage only hears the rate once the game is on one; create sets it again from
    // drawFramerate.
    if (kit::Stage* gameStage = theGame.stage()) {
        gameStage->setFrameRate(drawFramerate);
    }
    // The game derives its accumulator cap from the rate, so the cap follows every change.
    theGame.setDrawRate(drawFramerate);
    return Framerate;
}

std::shared_ptr<BaseScaleMode> KrG::set_scaleMode(const std::shared_ptr<BaseScaleMode>& ScaleMode) {
    // The mode is stored before the game is checked, so without a game the new mode stays
    // installed and the kit::Error follows.
    _scaleMode = ScaleMode;
    requireGame("scaleMode").onResize();
    return ScaleMode;
}

void KrG::resizeGame(std::int32_t Width, std::int32_t Height) {
    // Without a scale mode, a resize is ignored.
    if (_scaleMode) {
        _scaleMode->onMeasure(Width, Height);
    }
}

void KrG::openURL(const std::string& URL, const std::string&) {
    // A desktop browser has no named windows to aim at, so the target is not passed on.
    static const std::regex scheme("^https?://");
    kit::Lib::getURL(std::regex_search(URL, scheme) ? URL : "http://" + URL);
}

bool KrG::set_fullscreen(bool Value) {
    // Without an active application, only the field changes.
    if (kit::Stage* stage = get_stage()) {
        stage->setDisplayState(Value ? kit::StageDisplayState::FULL_SCREEN : kit::StageDisplayState::NORMAL);
    }
    fullscreen = Value;
    return Value;
}

void KrG::reset() {
    // Runs inside KrGame::resetGame after the next state has been requested but before the switch
    // creates it.
    PxBitmapFont::clearStorage();
    KrRandom::resetGlobalSeed();
    bitmap->clearCache();
    inputs->reset();
    sound->destroy(true);
    timeScale = 1.0;
    autoPause = true;
    elapsed = 0;
    fixedTimestep = true;
    maxElapsed = 0.1;
    // In floating point: a size near the 32-bit limit must not wrap.
    worldBounds->set(-10, -10, width + 20.0, height + 20.0);
    worldDivisions = 6;
}

std::shared_ptr<KrMouse> KrG::set_mouse(const std::shared_ptr<KrMouse>& NewMouse) {
    if (NewMouse == mouse) {
        // Replacing a device by itself would destroy the device that stays in use.
        return mouse;
    }
    // The first mouse has nothing to replace, so it is only added.
    if (!mouse) {
        mouse = inputs->add(NewMouse);
        return mouse;
    }
    // The front end swaps the device in place. An empty result leaves the current mouse installed
    // and returns it, so a caller can tell by comparing the result with what it passed.
    std::shared_ptr<KrMouse> replaced = inputs->replace(mouse, NewMouse);
    if (!replaced) {
        return mouse;
    }
    std::shared_ptr<KrMouse> old = mouse;
    mouse = replaced;
    // The old device is destroyed only after mouse points at its replacement.
    old->destroy();
    return NewMouse;
}

bool KrG::overlap(
    const std::shared_ptr<KrBasic>& ObjectOrGroup1, const std::shared_ptr<KrBasic>& ObjectOrGroup2,
    const std::function<void(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>&
        NotifyCallback,
    const std::function<bool(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>&
        ProcessCallback) {
    // Refused before a tree is taken: the running query's statics must stay as they are.
    if (KrQuadTree::isQueryRunning()) {
        throw kit::Error(
            "KrG.overlap: a query is already running; an overlap or collide callback cannot start "
            "another one");
    }
    // No first argument means the current state, taken through get_state, which raises a
    // kit::Error while no game exists.
    std::shared_ptr<KrBasic> first = ObjectOrGroup1 ? ObjectOrGroup1 : std::shared_ptr<KrBasic>(get_state());
    // Passing the same group twice therefore equals passing it once.
    const std::shared_ptr<KrBasic>& second = ObjectOrGroup2 == first ? nullptr : ObjectOrGroup2;
    // Set before recycle, so the tree taken from the pool divides according to the current world
    // setting.
    KrQuadTree::divisions = worldDivisions;
    KrQuadTree* quadTree =
        KrQuadTree::recycle(worldBounds->x, worldBounds->y, worldBounds->width, worldBounds->height);
    try {
        quadTree->load(first, second, NotifyCallback, ProcessCallback);
        // Nothing runs between load and the walk: the objects are as load read them.
        const bool result = quadTree->executeAsLoaded();
        // Hands the tree back to its pool; the catch below does the same when a callback throws.
        quadTree->destroy();
        return result;
    } catch (...) {
        // A callback that throws must not leave the pools holding a half-walked tree.
        quadTree->destroy();
        throw;
    }
}

bool KrG::collide(const std::shared_ptr<KrBasic>& ObjectOrGroup1,
                  const std::shared_ptr<KrBasic>& ObjectOrGroup2,
                  const std::function<void(const std::shared_ptr<KrObject>&,
                                           const std::shared_ptr<KrObject>&)>& NotifyCallback) {
    // The return value and the notify calls follow what separate returns for each pair.
    return overlap(ObjectOrGroup1, ObjectOrGroup2, NotifyCallback, &KrObject::separate);
}

bool KrG::pixelPerfectOverlap(const std::shared_ptr<KrSprite>& Sprite1,
                              const std::shared_ptr<KrSprite>& Sprite2, std::int32_t AlphaTolerance,
                              const std::shared_ptr<KrCamera>& Camera) {
    return KrCollision::pixelPerfectCheck(Sprite1, Sprite2, AlphaTolerance, Camera);
}

} // namespace kestrel
