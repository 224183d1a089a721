#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Stage;
}

namespace kestrel {

class KrGame;
class KrBasic;
class KrObject;
class KrSprite;
class KrState;
class KrCamera;
class KrSave;
class KrRect;
class KrSwipe;
class KrVersion;
class BaseScaleMode;
class KrKeyboard;
class KrMouse;
class KrTouchManager;
class KrGamepadManager;
class InputFrontEnd;
class ConsoleFrontEnd;
class LogFrontEnd;
class BitmapLogFrontEnd;
class WatchFrontEnd;
class DebuggerFrontEnd;
class VCRFrontEnd;
class BitmapFrontEnd;
class CameraFrontEnd;
class PluginFrontEnd;
class SoundFrontEnd;
class SignalFrontEnd;

/// The engine's global services: the one game, its size and time step, the world that collision
/// works in, the front ends and the input devices. It has no instances.
///
/// `staticInit` sets the defaults and creates the front ends; `init` completes the set-up when
/// the game is constructed, and `reset` restores the per-game defaults at every game reset.
/// Fields that the loop or a setter keeps consistent (`drawFramerate`, `fullscreen`, `mouse`)
/// are read directly and written through their `set_` functions.
class KrG {
public:
    KrG() = delete;

    static std::shared_ptr<KrVersion> VERSION;

    /// The one game object; set by `init`. The display list owns the game, which clears this
    /// pointer when it dies.
    static KrGame* game;
    /// The game size in game pixels.
    static std::int32_t width;
    static std::int32_t height;

    /// Seconds of game time advanced by the current update step.
    static double elapsed;
    static double timeScale;
    /// Cap of the unscaled elapsed time per step when the time step is variable.
    static double maxElapsed;
    static bool fixedTimestep;
    /// Pause the game while the window has no focus.
    static bool autoPause;
    /// Read here; write through `set_fullscreen`.
    static bool fullscreen;
    /// Draws per second. Read here; write through `set_drawFramerate`.
    static std::int32_t drawFramerate;

    static std::shared_ptr<BaseScaleMode> _scaleMode;
    /// The area overlap and collide work in. Taken from the rectangle pool and never put back.
    static KrRect* worldBounds;
    /// How many times the quad tree may divide `worldBounds`.
    static std::int32_t worldDivisions;
    /// The default camera; set by the camera front end.
    static std::shared_ptr<KrCamera> camera;
    /// The engine's save slot, bound to "kestrel" by `init`.
    static std::shared_ptr<KrSave> save;
    /// The swipes of the current update step; emptied at its end.
    static std::vector<std::shared_ptr<KrSwipe>> swipes;

    static std::shared_ptr<KrKeyboard> keys;
    /// Read here; write through `set_mouse`.
    static std::shared_ptr<KrMouse> mouse;
    static std::shared_ptr<KrTouchManager> touches;
    static std::shared_ptr<KrGamepadManager> gamepads;

    static std::shared_ptr<InputFrontEnd> inputs;
    static std::shared_ptr<ConsoleFrontEnd> console;
    static std::shared_ptr<LogFrontEnd> log;
    static std::shared_ptr<BitmapLogFrontEnd> bitmapLog;
    static std::shared_ptr<WatchFrontEnd> watch;
    static std::shared_ptr<DebuggerFrontEnd> debugger;
    static std::shared_ptr<VCRFrontEnd> vcr;
    static std::shared_ptr<BitmapFrontEnd> bitmap;
    static std::shared_ptr<CameraFrontEnd> cameras;
    static std::shared_ptr<PluginFrontEnd> plugins;
    static std::shared_ptr<SoundFrontEnd> sound;
    static std::shared_ptr<SignalFrontEnd> signals;

    /// The defaults and the front ends, in the order the engine relies on. Needs the point and
    /// rectangle pools. Run again (a statics reset), it starts everything afresh.
    static void staticInit();

    /// Called once, by the game's construction: size, default zoom, input devices, save slot and
    /// sound preferences.
    static void init(KrGame* Game, std::int32_t Width, std::int32_t Height, double Zoom);
    /// Per-game defaults, at every game reset: random seed, caches, inputs, sounds, timing and
    /// world bounds. Frame rates, game size, scale mode and save slot stay.
    static void reset();

    /// Requests a switch to `State` at the start of the next update step.
    static void switchState(const std::shared_ptr<KrState>& State);
    /// Requests a new instance of the current state's class.
    static void resetState();
    /// Requests a game reset at the start of the next step.
    static void resetGame();

    static std::shared_ptr<KrState> get_state();
    static kit::Stage* get_stage();

    /// Updates per second, from the step length: 1000 / step, truncated (62 at a 16 ms step).
    static std::int32_t get_updateFramerate();
    /// Sets the step length; raises a kit::Error for a rate of 0. Rates above 1000 per second
    /// run 1 ms steps.
    static std::int32_t set_updateFramerate(std::int32_t Framerate);
    /// Sets the draw rate and the accumulator cap; raises a kit::Error for a rate of 0.
    static std::int32_t set_drawFramerate(std::int32_t Framerate);
    static bool set_fullscreen(bool Value);
    /// Installs a scale mode and lays the game out again through it.
    static std::shared_ptr<BaseScaleMode> set_scaleMode(const std::shared_ptr<BaseScaleMode>& ScaleMode);
    /// Lays the game out for a window of this size through the scale mode.
    static void resizeGame(std::int32_t Width, std::int32_t Height);
    /// Opens a web address in the user's browser; "http://" goes in front of one without a scheme.
    static void openURL(const std::string& URL, const std::string& Target = "_blank");
    static std::shared_ptr<KrMouse> set_mouse(const std::shared_ptr<KrMouse>& NewMouse);

    /// Runs the notify callback for each pair of overlapping objects, the first object or a
    /// member of the first group first, that the process callback (when given) accepts; true
    /// when any pair was accepted. No first argument means the current state; a second that is
    /// the first is ignored, so a group is tested against itself. Objects that do not exist or
    /// do not collide take no part. Built on a quad tree over `worldBounds` (see `KrQuadTree`):
    /// a pair is reported once per tree node that holds both. A callback must not start another
    /// query: that throws a kit::Error.
    static bool
    overlap(const std::shared_ptr<KrBasic>& ObjectOrGroup1 = nullptr,
            const std::shared_ptr<KrBasic>& ObjectOrGroup2 = nullptr,
            const std::function<void(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>&
                NotifyCallback = {},
            const std::function<bool(const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&)>&
                ProcessCallback = {});
    /// `overlap` with `KrObject::separate` as the process callback: overlapping objects are
    /// pushed apart, and the notify callback hears of each pair that was.
    static bool collide(const std::shared_ptr<KrBasic>& ObjectOrGroup1 = nullptr,
                        const std::shared_ptr<KrBasic>& ObjectOrGroup2 = nullptr,
                        const std::function<void(const std::shared_ptr<KrObject>&,
                                                 const std::shared_ptr<KrObject>&)>& NotifyCallback = {});
    /// `KrCollision::pixelPerfectCheck`, needing fully opaque pixels in both sprites unless told
    /// otherwise.
    static bool pixelPerfectOverlap(const std::shared_ptr<KrSprite>& Sprite1,
                                    const std::shared_ptr<KrSprite>& Sprite2,
                                    std::int32_t AlphaTolerance = 255,
                                    const std::shared_ptr<KrCamera>& Camera = nullptr);
};

} // namespace kestrel
