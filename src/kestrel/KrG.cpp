#include "kestrel/KrG.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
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
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/util/KrRect.hpp"

#include <cstdlib>

namespace kestrel {

std::shared_ptr<KrVersion> KrG::VERSION;
std::shared_ptr<KrGame> KrG::game;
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
    LogFrontEnd::trace = &LogFrontEnd::standardTrace;

    timeScale = 1.0;
    autoPause = true;
    fixedTimestep = true;
    worldDivisions = 6;
    VERSION = make<KrVersion>(3, 3, 5);
    elapsed = 0;
    maxElapsed = 0.1;
    fullscreen = false;
    worldBounds = KrRect::get(0, 0, 0, 0);
    save = nullptr;
    swipes.clear();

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
    _scaleMode = nullptr;
}

void KrG::reset() {
    KrRandom::resetGlobalSeed();
    bitmap->clearCache();
    inputs->reset();
    sound->destroy(true);
    timeScale = 1.0;
    autoPause = true;
    elapsed = 0;
    fixedTimestep = true;
    maxElapsed = 0.1;
    worldBounds->x = -10;
    worldBounds->y = -10;
    worldBounds->width = width + 20;
    worldBounds->height = height + 20;
    worldDivisions = 6;
}

std::shared_ptr<KrMouse> KrG::set_mouse(const std::shared_ptr<KrMouse>& NewMouse) {
    if (NewMouse == mouse) {
        // Replacing a device by itself would destroy the device that stays in use.
        return mouse;
    }
    if (!mouse) {
        mouse = inputs->add(NewMouse);
        return mouse;
    }
    std::shared_ptr<KrMouse> replaced = inputs->replace(mouse, NewMouse);
    if (!replaced) {
        return mouse;
    }
    std::shared_ptr<KrMouse> old = mouse;
    mouse = replaced;
    old->destroy();
    return NewMouse;
}

} // namespace kestrel
