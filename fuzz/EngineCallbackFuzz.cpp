// Any bytes as a small game on the real engine, headless: the first bytes build a scene (groups, a
// sprite group, a tile map with tile callbacks, cameras with effects, signals, plugins, a button,
// a substate, timers, tweens and sounds), and every callback the engine makes into it takes the
// next byte to choose what the game changes from inside it: destroy itself or its container,
// remove or reset cameras, reload the map, switch or reset the state, close the substate, add or
// remove plugins, start the same effect again, drop a signal's owner, kill, revive, add members.
// The game also calls the engine itself on objects it holds only in fields that its callbacks
// may replace (a group walked, sorted or shrunk, a map tested against a hero, a button updated),
// adds once-handlers that dispatch their own signal again, chains tweens that end in the same
// step, re-targets property tweens, runs animations faster than the step, and raises errors from
// callbacks that it catches around its own call or around the step.
// Whatever game code does there, the engine must not crash, read freed memory or hang; and after
// an error the game caught, the engine runs on: a timer or tween started after it advances in
// the steps that follow (the target stops with a message when one does not).
//
// An input runs at most MAX_FRAMES frames of the injected clock, so it is as fast and as
// repeatable as the engine: nothing here reads the time. Once the bytes run out the scene runs on
// without changes. An error the engine raises at a misuse ends the input as the game would end,
// unless it comes out of a call the game makes itself and catches around it.
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/KrSubState.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrSpriteGroup.hpp"
#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/system/scaleModes/RatioScaleMode.hpp"
#include "kestrel/tile/KrTile.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kestrel/tweens/TweenSettings.hpp"
#include "kestrel/tweens/misc/NumTween.hpp"
#include "kestrel/tweens/misc/VarTween.hpp"
#include "kestrel/ui/KrButton.hpp"
#include "kestrel/ui/KrButtonEvent.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrSignal0.hpp"
#include "kestrel/util/KrSignal2.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Application.hpp"
#include "kit/BitmapData.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Object.hpp"
#include "kit/SharedObject.hpp"
#include "kit/Sound.hpp"
#include "kit/Value.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

using namespace kestrel;

namespace {

constexpr int WIDTH = 64;
constexpr int HEIGHT = 48;
constexpr int TILE = 4;
constexpr int MAP_COLUMNS = 12;
constexpr int MAP_ROWS = 9;
constexpr int MAX_FRAMES = 60;
// Bounds on what the changes may grow, so that an input stays small.
constexpr int MAX_MEMBERS = 48;
constexpr int MAX_DEPTH = 3;

// The input, read from the front; past its end every byte is 0, which means "change nothing".
class Bytes {
public:
    void reset(const std::uint8_t* data, std::size_t size) {
        _data = data;
        _size = size;
        _at = 0;
    }
    std::uint8_t next() { return _at < _size ? _data[_at++] : 0; }
    int below(int count) { return next() % count; }
    bool flag() { return (next() & 1) != 0; }

private:
    const std::uint8_t* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _at = 0;
};

Bytes bytes;
int tick = 0;
int depth = 0;
int actors = 0;
// The engine runs one overlap query at a time: a collide or overlap callback may not start another
// (it raises an error that says so), so the changes start one only from other callbacks.
int querying = 0;

// Counts for the scope of a call, also when an error passes through it.
class Counting {
public:
    explicit Counting(int& count) : _count(count) { ++_count; }
    ~Counting() { --_count; }
    Counting(const Counting&) = delete;
    Counting& operator=(const Counting&) = delete;

private:
    int& _count;
};

template <class Run>
void query(const Run& run) {
    const Counting counting(querying);
    run();
}

// The error game code raises from a callback, and catches: around its own call into the engine,
// or around each step and draw. A callback raises it only while a catcher is there.
class GameError : public kit::Error {
public:
    using kit::Error::Error;
};
int catching = 0;
int caughtErrors = 0;
// A completion that updates the tween manager by hand does so at most this deep.
int manualUpdates = 0;

void caughtError();

// Runs the game's own call with the game's catch around it: an error from it (the game's own or
// the engine's) is caught, and the game runs on.
template <class Run>
void caught(const Run& run) {
    bool failed = false;
    {
        const Counting counting(catching);
        try {
            run();
        } catch (const kit::Error&) {
            failed = true;
        }
    }
    if (failed) {
        caughtError();
    }
}

// What game code does from inside a callback. The first few values change nothing, so that most
// bytes let the scene run on.
enum class Change : std::uint8_t {
    Nothing,
    DestroySelf,
    DestroyContainer,
    RemoveCamera,
    ResetCameras,
    ReloadMap,
    DestroyMap,
    SwitchState,
    ResetState,
    OpenSubState,
    CloseSubState,
    AddPlugin,
    RemovePlugin,
    EffectAgain,
    DestroySignalOwner,
    Kill,
    Revive,
    AddMember,
    RemoveMember,
    StartTimer,
    StartTween,
    PlaySound,
    Dispatch,
    CollideAgain,
    PokeCamera,
    ResetGame,
    Resize,
    DirectCall,
    ReplaceField,
    OnceSignal,
    ChainTweens,
    RetargetTween,
    FastAnimation,
    ShrinkGroup,
    RaiseError,
    Count,
};

const char* const CHANGE_NAMES[] = {
    "nothing",        "destroy self",   "destroy container", "remove camera", "reset cameras",
    "reload map",     "destroy map",    "switch state",      "reset state",   "open substate",
    "close substate", "add plugin",     "remove plugin",     "effect again",  "destroy signal owner",
    "kill",           "revive",         "add member",        "remove member", "start timer",
    "start tween",    "play sound",     "dispatch signals",  "collide again", "poke camera",
    "reset game",     "resize game",    "direct call",       "replace field", "once signal",
    "chain tweens",   "retarget tween", "fast animation",    "shrink group",  "raise error",
};
static_assert(std::size(CHANGE_NAMES) == static_cast<std::size_t>(Change::Count));

// KR_FUZZ_TRACE=1: each callback and the change it makes go to standard error, to read what a
// crashing input did.
bool trace = false;
kit::HeadlessBackend* machine = nullptr;

// The callback running: what "self" and "its container" are for it. Whichever is empty falls back
// to a pick from the scene.
struct Site {
    std::function<void()> destroySelf;
    std::function<void()> destroyContainer;
    std::function<void()> again;
    std::shared_ptr<KrCamera> camera;
};

void fire(const char* name, const Site& site);

// The site of a member: it may destroy itself or the group that holds it, each only while the
// game still has it.
Site memberSite(const std::weak_ptr<KrBasic>& self, const std::weak_ptr<KrBasic>& holder) {
    return Site{[self] {
                    if (auto held = self.lock()) {
                        held->destroy();
                    }
                },
                [holder] {
                    if (auto held = holder.lock()) {
                        held->destroy();
                    }
                },
                {},
                nullptr};
}

// ----- the bits of the scene the changes reach ----------------------------------------------

class Actor;
class FuzzState;
class FuzzSubState;

// A game object that owns its signal, as a game's enemy owns its `onDeath`; the game holds its
// owners in a list, so dropping an owner from the list frees its signal.
struct Owner {
    KrSignal0 onDeath;
};

// What the running scene consists of, held weakly: the engine and the state own it.
struct Scene {
    std::weak_ptr<FuzzState> state;
    std::weak_ptr<KrGroup> group;
    std::weak_ptr<KrGroup> menu;
    std::weak_ptr<KrSpriteGroup> wave;
    std::weak_ptr<KrTilemap> map;
    std::weak_ptr<KrButton> button;
    std::vector<std::weak_ptr<KrTimer>> timers;
    std::vector<std::weak_ptr<KrTween>> tweens;
    std::vector<std::weak_ptr<KrSound>> sounds;
};
Scene scene;

// A twentieth of a second of square wave, made in memory: sounds come from no file.
std::shared_ptr<kit::Sound> blip;
std::filesystem::path saves;

std::string mapCsv(int pattern) {
    std::string csv;
    for (int row = 0; row < MAP_ROWS; ++row) {
        for (int column = 0; column < MAP_COLUMNS; ++column) {
            const int cell =
                ((row * 7 + column * 3 + pattern) % 5 == 0) ? 1 + (row + column + pattern) % 3 : 0;
            csv += std::to_string(cell);
            csv += column + 1 < MAP_COLUMNS ? "," : "\n";
        }
    }
    return csv;
}

std::shared_ptr<kit::BitmapData> tileSheet() {
    auto bitmap = std::make_shared<kit::BitmapData>(4 * TILE, TILE, true, 0);
    for (int k = 0; k < 4; ++k) {
        bitmap->fillRect(kit::Rectangle(k * TILE, 0, TILE, TILE), 0xFF203040u + 0x202020u * k);
    }
    return bitmap;
}

void loadMap(KrTilemap& map, int pattern);

// ----- the scene's classes ---------------------------------------------------------------------

// A member whose update or draw, on the frame it is armed for, makes a change.
class Actor : public KrSprite {
    KIT_CLASS(Actor, KrSprite)

public:
    void construct(double X, double Y) {
        KrSprite::construct(X, Y);
        makeGraphic(3, 3, 0xFFE0C040);
        updateFrame = bytes.below(MAX_FRAMES + 20);
        drawFrame = bytes.below(MAX_FRAMES + 20);
        velocity->set(bytes.below(61) - 30, bytes.below(61) - 30);
    }

    void update() override {
        KrSprite::update();
        if (tick == updateFrame) {
            fire("actor update", siteOf());
        }
    }

    void draw() override {
        KrSprite::draw();
        if (tick == drawFrame) {
            fire("actor draw", siteOf());
        }
    }

    // The container is whatever the actor was put in, a plain group or the sprite group.
    std::weak_ptr<KrBasic> container;
    int updateFrame = -1;
    int drawFrame = -1;

private:
    Site siteOf() { return memberSite(std::static_pointer_cast<KrBasic>(shared_from_this()), container); }
};
KIT_DEFINE_CLASS(Actor, "fuzz.Actor")

std::shared_ptr<Actor> newActor() {
    ++actors;
    return make<Actor>(static_cast<double>(bytes.below(WIDTH)), static_cast<double>(bytes.below(HEIGHT)));
}

// Plugins of three classes, since the front end lists one plugin per class.
class FuzzPlugin : public KrPlugin {
    KIT_CLASS(FuzzPlugin, KrPlugin)

public:
    void arm() {
        updateFrame = bytes.below(MAX_FRAMES + 20);
        drawFrame = bytes.below(MAX_FRAMES + 20);
    }
    void update() override {
        if (tick == updateFrame) {
            fire("plugin update", siteOf());
        }
    }
    void draw() override {
        if (tick == drawFrame) {
            fire("plugin draw", siteOf());
        }
    }
    void onStateSwitch() override { fire("plugin onStateSwitch", siteOf()); }
    void onResize(std::int32_t, std::int32_t) override { fire("plugin onResize", siteOf()); }

    int updateFrame = -1;
    int drawFrame = -1;

private:
    Site siteOf() {
        std::weak_ptr<KrPlugin> self = std::static_pointer_cast<KrPlugin>(shared_from_this());
        return Site{[self] {
                        if (auto held = self.lock()) {
                            KrG::plugins->remove(held);
                        }
                    },
                    [] { KrG::plugins->list.clear(); },
                    {},
                    nullptr};
    }
};
KIT_DEFINE_CLASS(FuzzPlugin, "fuzz.FuzzPlugin")

class PluginA : public FuzzPlugin {
    KIT_CLASS(PluginA, FuzzPlugin)
};
KIT_DEFINE_CLASS(PluginA, "fuzz.PluginA")
class PluginB : public FuzzPlugin {
    KIT_CLASS(PluginB, FuzzPlugin)
};
KIT_DEFINE_CLASS(PluginB, "fuzz.PluginB")
class PluginC : public FuzzPlugin {
    KIT_CLASS(PluginC, FuzzPlugin)
};
KIT_DEFINE_CLASS(PluginC, "fuzz.PluginC")

void addPlugin(int which) {
    std::shared_ptr<FuzzPlugin> plugin;
    switch (which % 3) {
    case 0:
        plugin = make<PluginA>();
        break;
    case 1:
        plugin = make<PluginB>();
        break;
    default:
        plugin = make<PluginC>();
        break;
    }
    plugin->arm();
    KrG::plugins->add(plugin);
}

void removePlugin(int which) {
    auto& list = KrG::plugins->list;
    if (list.empty()) {
        return;
    }
    KrG::plugins->remove(std::shared_ptr<KrPlugin>(list[static_cast<std::size_t>(which) % list.size()]));
}

class FuzzSubState : public KrSubState {
    KIT_CLASS(FuzzSubState, KrSubState)

public:
    void create() override {
        KrSubState::create();
        std::weak_ptr<FuzzSubState> self = std::static_pointer_cast<FuzzSubState>(shared_from_this());
        fire("substate create", Site{[self] {
                                         if (auto held = self.lock()) {
                                             held->close();
                                         }
                                     },
                                     {},
                                     {},
                                     nullptr});
        add(newActor());
        updateFrame = tick + bytes.below(8);
    }
    void update() override {
        KrSubState::update();
        if (tick == updateFrame) {
            std::weak_ptr<FuzzSubState> self = std::static_pointer_cast<FuzzSubState>(shared_from_this());
            fire("substate update", Site{[self] {
                                             if (auto held = self.lock()) {
                                                 held->close();
                                             }
                                         },
                                         {},
                                         {},
                                         nullptr});
        }
    }
    int updateFrame = -1;
};
KIT_DEFINE_CLASS(FuzzSubState, "fuzz.FuzzSubState")

// Camera effects: the completion makes a change, then reads what it captured, as a game's
// completion that goes on after its change would.
void startEffect(const std::shared_ptr<KrCamera>& camera, int kind, double duration) {
    auto calls = std::make_shared<int>(0);
    std::weak_ptr<KrCamera> weak = camera;
    std::function<void()> done = [weak, kind, duration, calls] {
        ++*calls;
        std::shared_ptr<KrCamera> held = weak.lock();
        fire(kind % 3 == 0   ? "fade done"
             : kind % 3 == 1 ? "flash done"
                             : "shake done",
             Site{[weak] {
                      if (auto target = weak.lock()) {
                          KrG::cameras->remove(target);
                      }
                  },
                  [] { KrG::cameras->reset(); },
                  [weak, kind, duration] {
                      if (auto target = weak.lock()) {
                          startEffect(target, kind, duration);
                      }
                  },
                  held});
        *calls += kind;
    };
    switch (kind % 3) {
    case 0:
        camera->fade(0xFF000000, duration, (kind & 4) != 0, done, true);
        break;
    case 1:
        camera->flash(0xFFFFFFFF, duration, done, true);
        break;
    default:
        camera->shake(0.05, duration, done, true);
        break;
    }
}

std::shared_ptr<KrCamera> pickCamera() {
    const auto& list = *KrG::cameras->list;
    if (list.empty()) {
        return nullptr;
    }
    return list[static_cast<std::size_t>(bytes.next()) % list.size()];
}

double zoomTarget() {
    return 0.5 + bytes.below(4) * 0.5;
}

void startZoomTween(const std::shared_ptr<KrCamera>& camera) {
    if (!camera) {
        return;
    }
    TweenSettings options;
    auto calls = std::make_shared<int>(0);
    options.complete = [calls](KrTween* tween) {
        ++*calls;
        fire("zoom tween done", Site{[tween] { tween->cancel(); }, {}, {}, nullptr});
        ++*calls;
    };
    options.type = bytes.below(3) == 0 ? KrTween::LOOPING : KrTween::ONESHOT;
    kit::Value values = kit::Value::newRecord();
    values.set("zoom", kit::Value(zoomTarget()));
    scene.tweens.push_back(KrTween::tween(camera, values, 0.05 + bytes.below(6) * 0.05, &options));
}

void startNumTween();

// The function of a number tween fires once, at a point of the run its bytes name; restarting the
// tween with a new function is what "again" means for it.
std::function<void(double)> numFunction(std::weak_ptr<NumTween> self) {
    const double at = bytes.below(10) / 10.0;
    auto fired = std::make_shared<bool>(false);
    return [self, at, fired](double value) {
        if (*fired || value < at) {
            return;
        }
        *fired = true;
        fire("number tween", Site{[self] {
                                      if (auto held = self.lock()) {
                                          held->cancel();
                                      }
                                  },
                                  {},
                                  [self] {
                                      if (auto held = self.lock()) {
                                          held->tween(0, 1, 0.1, numFunction(self));
                                      }
                                  },
                                  nullptr});
        *fired = true;
    };
}

void startNumTween() {
    TweenSettings options;
    options.type = bytes.below(3) == 0 ? KrTween::LOOPING : KrTween::ONESHOT;
    auto tween = KrTween::num(0, 1, 0.05 + bytes.below(6) * 0.05, &options);
    tween->tween(0, 1, 0.05 + bytes.below(6) * 0.05, numFunction(tween));
    scene.tweens.push_back(tween);
}

void startTimer() {
    auto calls = std::make_shared<int>(0);
    auto timer = make<KrTimer>();
    const int loops = bytes.below(3);
    timer->start(
        0.02 + bytes.below(8) * 0.02,
        [calls](KrTimer* running) {
            ++*calls;
            fire("timer", Site{[running] { running->cancel(); }, {}, {}, nullptr});
            ++*calls;
        },
        loops);
    scene.timers.push_back(timer);
}

void playSound() {
    auto calls = std::make_shared<int>(0);
    auto sound = KrG::sound->load(blip, 0.5, bytes.below(4) == 0, bytes.flag(), true, std::nullopt, [calls] {
        ++*calls;
        fire("sound done", Site{});
        ++*calls;
    });
    if (sound && bytes.below(3) == 0) {
        sound->fadeOut(0.05 * (1 + bytes.below(4)));
    }
    scene.sounds.push_back(sound);
}

void directCall(const std::shared_ptr<FuzzState>& state);

// The game's state: builds the scene from the bytes in `create`, then each step collides the
// sprites with the map and with each other, dispatches the signals and walks the sprite group.
class FuzzState : public KrState {
    KIT_CLASS(FuzzState, KrState)

public:
    std::vector<std::shared_ptr<Owner>> owners;
    std::vector<std::shared_ptr<KrCamera>> cameras;
    std::shared_ptr<FuzzSubState> subStateKept;
    int dispatchFrame = -1;
    int walkFrame = -1;
    int subStateFrame = -1;
    // The game's own objects, held only by these fields, which its callbacks may replace or
    // clear: whatever the engine is doing with one then loses its last reference.
    std::shared_ptr<KrGroup> squad;
    std::shared_ptr<KrTilemap> arena;
    std::shared_ptr<KrObject> hero;
    // What `arena->overlaps` tests: the hero or the squad.
    std::shared_ptr<KrBasic> target;
    std::shared_ptr<KrButton> pad;
    std::shared_ptr<KrSignal0> alarm;
    // A property tween that the game points at another object later.
    std::shared_ptr<VarTween> retargeted;
    // Once the game has called into its own objects, it does so again every step.
    bool directEveryStep = false;

    void create() override {
        KrState::create();
        auto self = std::static_pointer_cast<FuzzState>(shared_from_this());
        scene = Scene{};
        scene.state = self;
        // A small world needs few quad tree levels; the default six cost more than the game.
        KrG::worldDivisions = 2;

        // Groups: plain actors, and a sprite group holding actors.
        auto group = make<KrGroup>();
        add(group);
        scene.group = group;
        for (int n = bytes.below(5); n > 0; --n) {
            auto actor = newActor();
            actor->container = group;
            group->add(actor);
        }
        auto wave = make<KrSpriteGroup>();
        add(wave);
        scene.wave = wave;
        for (int n = bytes.below(5); n > 0; --n) {
            auto actor = newActor();
            actor->container = wave;
            wave->add(actor);
        }

        // The map: its tiles 1 and 2 have callbacks.
        auto map = make<KrTilemap>();
        loadMap(*map, bytes.next());
        add(map);
        scene.map = map;

        // Cameras: the main one and up to two more, each with effects.
        const int extra = bytes.below(3);
        for (int n = 0; n < extra; ++n) {
            auto camera = make<KrCamera>(n * WIDTH / 2, 0, WIDTH / 2, HEIGHT / 2, 1.0);
            KrG::cameras->add(camera);
        }
        for (const auto& camera : *KrG::cameras->list) {
            cameras.push_back(camera);
        }
        for (const auto& camera : cameras) {
            const int effects = bytes.next();
            for (int kind = 0; kind < 3; ++kind) {
                if ((effects >> kind) & 1) {
                    startEffect(camera, kind | (effects & 4), 0.02 + ((effects >> 4) + kind) * 0.02);
                }
            }
        }

        // Signals with owners held in a list.
        for (int n = 1 + bytes.below(3); n > 0; --n) {
            auto owner = std::make_shared<Owner>();
            std::weak_ptr<Owner> weakOwner = owner;
            for (int handlers = 1 + bytes.below(2); handlers > 0; --handlers) {
                owner->onDeath.add(KrSignal0::Listener([weakOwner] {
                    fire("signal handler",
                         Site{[weakOwner] {
                                  // Dropping the owner from the game's list frees its signal.
                                  auto state = scene.state.lock();
                                  if (!state) {
                                      return;
                                  }
                                  auto& list = state->owners;
                                  for (std::size_t i = 0; i < list.size(); ++i) {
                                      if (list[i] == weakOwner.lock()) {
                                          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                                          break;
                                      }
                                  }
                              },
                              {},
                              {},
                              nullptr});
                }));
            }
            owners.push_back(std::move(owner));
        }
        dispatchFrame = bytes.below(MAX_FRAMES);
        walkFrame = bytes.below(MAX_FRAMES);
        subStateFrame = bytes.below(MAX_FRAMES + 20);

        // Plugins.
        for (int n = bytes.below(4); n > 0; --n) {
            addPlugin(bytes.next());
        }

        // A button in a menu group; the mouse is scripted to press and release it.
        auto menu = make<KrGroup>();
        add(menu);
        scene.menu = menu;
        auto button = make<KrButton>(4.0, 4.0, std::string("Go"));
        menu->add(button);
        scene.button = button;
        std::weak_ptr<KrButton> weakButton = button;
        std::weak_ptr<KrGroup> weakMenu = menu;
        Site buttonSite{[weakButton] {
                            if (auto held = weakButton.lock()) {
                                held->destroy();
                            }
                        },
                        [weakMenu] {
                            if (auto held = weakMenu.lock()) {
                                held->destroy();
                            }
                        },
                        {},
                        nullptr};
        const std::pair<std::shared_ptr<KrButtonEvent>*, const char*> events[] = {
            {&button->onDown, "button onDown"},
            {&button->onUp, "button onUp"},
            {&button->onOver, "button onOver"},
            {&button->onOut, "button onOut"},
        };
        for (const auto& [event, eventName] : events) {
            auto calls = std::make_shared<int>(0);
            (*event)->callback = [buttonSite, name = eventName, calls] {
                ++*calls;
                fire(name, buttonSite);
                ++*calls;
            };
        }

        // Timers, tweens and sounds.
        for (int n = bytes.below(3); n > 0; --n) {
            startTimer();
        }
        for (int n = bytes.below(3); n > 0; --n) {
            startZoomTween(pickCamera());
        }
        if (bytes.flag()) {
            startNumTween();
        }
        for (int n = bytes.below(3); n > 0; --n) {
            playSound();
        }

        // A change from inside create itself.
        fire("state create", Site{[self] { self->destroy(); }, {}, {}, nullptr});
    }

    void update() override {
        KrState::update();
        if (!members) {
            return;
        }
        auto map = scene.map.lock();
        if (map) {
            if (auto wave = scene.wave.lock()) {
                query([&] { KrG::collide(wave, map); });
            }
            if (auto group = scene.group.lock()) {
                query([&] { KrG::collide(group, map); });
            }
        }
        auto wave = scene.wave.lock();
        auto group = scene.group.lock();
        if (wave && group) {
            const Counting counting(querying);
            KrG::overlap(wave, group,
                         [](const std::shared_ptr<KrObject>& a, const std::shared_ptr<KrObject>&) {
                             std::weak_ptr<KrObject> weak = a;
                             fire("overlap notify", Site{[weak] {
                                                             if (auto held = weak.lock()) {
                                                                 held->destroy();
                                                             }
                                                         },
                                                         {},
                                                         {},
                                                         nullptr});
                         });
        }
        if (tick == dispatchFrame) {
            dispatchAll();
        }
        if (tick == walkFrame && wave) {
            std::weak_ptr<KrSpriteGroup> weakWave = wave;
            wave->forEach([weakWave](const std::shared_ptr<KrSprite>& member) {
                std::weak_ptr<KrSprite> weak = member;
                fire("sprite group forEach", Site{[weak] {
                                                      if (auto held = weak.lock()) {
                                                          held->destroy();
                                                      }
                                                  },
                                                  [weakWave] {
                                                      if (auto held = weakWave.lock()) {
                                                          held->destroy();
                                                      }
                                                  },
                                                  {},
                                                  nullptr});
            });
        }
        if (tick == subStateFrame) {
            openFuzzSubState();
        }
        if (directEveryStep && members) {
            directCall(std::static_pointer_cast<FuzzState>(shared_from_this()));
        }
    }

    void dispatchAll() {
        // A copy: a handler may drop owners from the list, and the dispatch itself must survive
        // losing the signal it runs on. Each owner is held only by the list while it dispatches.
        std::vector<std::weak_ptr<Owner>> listed(owners.begin(), owners.end());
        for (const auto& weak : listed) {
            Owner* owner = nullptr;
            if (auto held = weak.lock()) {
                owner = held.get();
            }
            if (owner) {
                owner->onDeath.dispatch();
            }
        }
    }

    void openFuzzSubState() {
        if (!subStateKept || !subStateKept->members) {
            subStateKept = make<FuzzSubState>(0x80000000u);
        }
        openSubState(subStateKept);
    }
};
KIT_DEFINE_CLASS(FuzzState, "fuzz.FuzzState")

void setTileCallbacks(KrTilemap& map) {
    std::weak_ptr<KrTilemap> weakMap = std::static_pointer_cast<KrTilemap>(map.shared_from_this());
    for (int tile = 1; tile <= 2; ++tile) {
        auto calls = std::make_shared<int>(0);
        map.setTileProperties(
            tile, tile == 1 ? KrObject::ANY : KrObject::NONE,
            [weakMap, calls](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>& object) {
                ++*calls;
                std::weak_ptr<KrObject> weakObject = object;
                fire("tile callback", Site{[weakObject] {
                                               if (auto held = weakObject.lock()) {
                                                   held->destroy();
                                               }
                                           },
                                           [weakMap] {
                                               if (auto held = weakMap.lock()) {
                                                   held->destroy();
                                               }
                                           },
                                           [weakMap] {
                                               if (auto held = weakMap.lock()) {
                                                   loadMap(*held, bytes.next());
                                               }
                                           },
                                           nullptr});
                ++*calls;
            });
    }
}

void loadMap(KrTilemap& map, int pattern) {
    map.loadMap(mapCsv(pattern), tileSheet(), TILE, TILE, KrTilemap::OFF, 0, 1, 1);
    setTileCallbacks(map);
}

// ----- the game's own calls ---------------------------------------------------------------------

// A member of the game's squad that changes its group when it breaks: its `destroy` (as a
// shrinking `maxSize` calls it) takes it out of the group and leaves debris there, and its
// `kill` (as `callAll("kill")` calls it) makes a change.
class Crate : public KrSprite {
    KIT_CLASS(Crate, KrSprite)

public:
    void construct(double X, double Y) {
        KrSprite::construct(X, Y);
        makeGraphic(2, 2, 0xFF806040);
    }

    void destroy() override {
        if (!broken) {
            broken = true;
            breakUp();
        }
        KrSprite::destroy();
    }

    void kill() override {
        fire("crate kill", siteOf());
        KrSprite::kill();
        ++calls;
    }

    std::weak_ptr<KrGroup> container;
    bool debris = false;
    bool broken = false;
    int calls = 0;

private:
    void breakUp() {
        // Not shared_from_this: a crate may be destroyed by whoever lets go of it last.
        std::shared_ptr<KrBasic> self = std::static_pointer_cast<KrBasic>(weak_from_this().lock());
        auto group = container.lock();
        if (!self || !group || debris) {
            return;
        }
        const int how = bytes.below(4);
        if (how == 0 || how == 2) {
            group->remove(self, bytes.flag());
        }
        if ((how == 1 || how == 2) && actors < MAX_MEMBERS) {
            ++actors;
            auto piece = make<Crate>(x, y);
            piece->debris = true;
            piece->container = group;
            group->add(piece);
        }
        fire("crate destroy", siteOf());
        ++calls;
    }

    Site siteOf() {
        return memberSite(std::static_pointer_cast<KrBasic>(weak_from_this().lock()), container);
    }
};
KIT_DEFINE_CLASS(Crate, "fuzz.Crate")

std::shared_ptr<KrGroup> makeSquad() {
    auto squad = make<KrGroup>();
    for (int n = 2 + bytes.below(5); n > 0 && actors < MAX_MEMBERS; --n) {
        ++actors;
        auto crate =
            make<Crate>(static_cast<double>(bytes.below(WIDTH)), static_cast<double>(bytes.below(HEIGHT)));
        crate->container = squad;
        squad->add(crate);
    }
    return squad;
}

void loadArena(FuzzState& state, KrTilemap& map, int pattern);

std::shared_ptr<KrTilemap> makeArena(FuzzState& state) {
    auto map = make<KrTilemap>();
    loadArena(state, *map, bytes.next());
    return map;
}

std::shared_ptr<KrButton> makePad(FuzzState& state);

// Clears or replaces one of the state's fields, dropping what it held.
void replaceField(FuzzState& state, int which, bool replace) {
    switch (which % 5) {
    case 0:
        state.squad = replace ? makeSquad() : nullptr;
        break;
    case 1:
        state.arena = replace ? makeArena(state) : nullptr;
        break;
    case 2:
        state.hero = replace ? std::static_pointer_cast<KrObject>(newActor()) : nullptr;
        state.target = state.hero;
        break;
    case 3:
        state.pad = replace ? makePad(state) : nullptr;
        break;
    default:
        state.alarm = replace ? std::make_shared<KrSignal0>() : nullptr;
        break;
    }
}

// The callbacks of the state's own objects, whose "self" and "container" are the state's fields.
Site fieldSite(const std::weak_ptr<FuzzState>& weakState, int self, int container) {
    return Site{[weakState, self] {
                    if (auto state = weakState.lock()) {
                        replaceField(*state, self, bytes.flag());
                    }
                },
                [weakState, container] {
                    if (auto state = weakState.lock()) {
                        replaceField(*state, container, bytes.flag());
                    }
                },
                {},
                nullptr};
}

void loadArena(FuzzState& state, KrTilemap& map, int pattern) {
    map.loadMap(mapCsv(pattern), tileSheet(), TILE, TILE, KrTilemap::OFF, 0, 1, 1);
    std::weak_ptr<FuzzState> weakState = std::static_pointer_cast<FuzzState>(state.shared_from_this());
    for (int tile = 1; tile <= 2; ++tile) {
        auto calls = std::make_shared<int>(0);
        map.setTileProperties(
            tile, KrObject::ANY,
            [weakState, calls](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&) {
                ++*calls;
                Site site = fieldSite(weakState, 2, 1);
                site.again = [weakState] {
                    auto state = weakState.lock();
                    if (state && state->arena) {
                        loadArena(*state, *state->arena, bytes.next());
                    }
                };
                fire("arena tile callback", site);
                ++*calls;
            });
    }
}

std::shared_ptr<KrButton> makePad(FuzzState& state) {
    auto pad = make<KrButton>(4.0, 4.0, std::string("Pad"));
    std::weak_ptr<FuzzState> weakState = std::static_pointer_cast<FuzzState>(state.shared_from_this());
    auto calls = std::make_shared<int>(0);
    // The pad's press replaces or clears the field that holds the pad, as a menu that rebuilds
    // itself on a click would.
    pad->onDown->callback = [weakState, calls] {
        ++*calls;
        if (auto held = weakState.lock()) {
            switch (bytes.below(3)) {
            case 0:
                held->pad = makePad(*held);
                break;
            case 1:
                held->pad = nullptr;
                break;
            default:
                break;
            }
        }
        fire("pad onDown", fieldSite(weakState, 3, 3));
        ++*calls;
    };
    pad->onUp->callback = [weakState, calls] {
        ++*calls;
        fire("pad onUp", fieldSite(weakState, 3, 0));
        ++*calls;
    };
    return pad;
}

// The game calls the engine itself, through the fields: the field, not a local copy, is what
// the call runs on, so a callback that replaces the field lets go of the object being called.
void directCall(const std::shared_ptr<FuzzState>& state) {
    if (!state) {
        return;
    }
    FuzzState& game = *state;
    std::weak_ptr<FuzzState> weakState = state;
    const int which = bytes.below(7);
    const bool guarded = bytes.flag();
    auto call = [&game, weakState, which] {
        auto calls = std::make_shared<int>(0);
        switch (which) {
        case 0:
            if (!game.squad) {
                game.squad = makeSquad();
            }
            game.squad->forEachAlive([weakState, calls](const std::shared_ptr<KrBasic>& member) {
                ++*calls;
                std::weak_ptr<KrBasic> weak = member;
                Site site = fieldSite(weakState, 0, 0);
                site.destroySelf = [weak] {
                    if (auto held = weak.lock()) {
                        held->destroy();
                    }
                };
                fire("squad forEachAlive", site);
                ++*calls;
            });
            break;
        case 1:
            if (!game.squad) {
                game.squad = makeSquad();
            }
            game.squad->callAll(bytes.flag() ? "kill" : "destroy");
            break;
        case 2:
            if (!game.squad) {
                game.squad = makeSquad();
            }
            game.squad->sort([weakState, calls](std::int32_t order, const std::shared_ptr<KrBasic>& a,
                                                const std::shared_ptr<KrBasic>& b) {
                ++*calls;
                if (*calls < 8) {
                    fire("squad sort", fieldSite(weakState, 0, 0));
                }
                const auto ya = a ? static_cast<const KrObject&>(*a).y : 0.0;
                const auto yb = b ? static_cast<const KrObject&>(*b).y : 0.0;
                return ya < yb ? -order : (ya > yb ? order : 0);
            });
            break;
        case 3:
        case 4:
            if (!game.arena) {
                game.arena = makeArena(game);
            }
            if (!game.hero) {
                game.hero = newActor();
                game.target = game.hero;
            }
            if (which == 3) {
                if (!game.target || bytes.flag()) {
                    game.target = bytes.flag() && game.squad ? std::static_pointer_cast<KrBasic>(game.squad)
                                                             : std::static_pointer_cast<KrBasic>(game.hero);
                }
                game.arena->overlaps(game.target);
            } else {
                game.arena->overlapsWithCallback(
                    game.hero,
                    [weakState, calls](const std::shared_ptr<KrObject>&, const std::shared_ptr<KrObject>&) {
                        ++*calls;
                        fire("arena separation", fieldSite(weakState, 2, 1));
                        ++*calls;
                        return true;
                    });
            }
            break;
        case 5:
            if (!game.pad) {
                game.pad = makePad(game);
            }
            game.pad->update();
            break;
        default:
            if (!game.squad) {
                game.squad = makeSquad();
            }
            game.squad->set_maxSize(std::max(1, game.squad->length - 1 - bytes.below(3)));
            break;
        }
    };
    game.directEveryStep = true;
    if (guarded) {
        caught(call);
    } else {
        call();
    }
}

// Once-handlers that dispatch their own signal again: the game's own alarm, an owner's signal,
// or the game's resize signal through a change of scale mode.
void onceSignal(const std::shared_ptr<FuzzState>& state) {
    std::weak_ptr<FuzzState> weakState = state;
    auto calls = std::make_shared<int>(0);
    switch (bytes.below(3)) {
    case 0: {
        if (!state->alarm) {
            state->alarm = std::make_shared<KrSignal0>();
        }
        state->alarm->addOnce(KrSignal0::Listener([weakState, calls] {
            ++*calls;
            if (auto held = weakState.lock(); held && held->alarm) {
                held->alarm->dispatch();
            }
            fire("alarm once", fieldSite(weakState, 4, 4));
            ++*calls;
        }));
        if (bytes.flag()) {
            // Through the field: the handler may clear it.
            state->alarm->dispatch();
        }
        break;
    }
    case 1: {
        if (state->owners.empty()) {
            break;
        }
        std::weak_ptr<Owner> weakOwner = state->owners[bytes.next() % state->owners.size()];
        weakOwner.lock()->onDeath.addOnce(KrSignal0::Listener([weakOwner, calls] {
            ++*calls;
            if (auto held = weakOwner.lock()) {
                held->onDeath.dispatch();
            }
            fire("owner once", Site{});
            ++*calls;
        }));
        if (bytes.flag()) {
            state->dispatchAll();
        }
        break;
    }
    default: {
        // Sets the scale mode on the first resize, which resizes the game again.
        KrG::signals->gameResized->addOnce(
            KrSignal2<std::int32_t, std::int32_t>::Listener([calls](std::int32_t, std::int32_t) {
                ++*calls;
                KrG::set_scaleMode(make<RatioScaleMode>());
                fire("resized once", Site{});
                ++*calls;
            }));
        if (bytes.flag()) {
            KrG::set_scaleMode(make<RatioScaleMode>());
        } else if (machine != nullptr) {
            machine->resize(WIDTH + 8 * bytes.below(3), HEIGHT + 8 * bytes.below(3));
        }
        break;
    }
    }
}

// Two number tweens of one length, started together, so that they end in the same step; each
// one's completion starts the other again, and may update the tween manager by hand.
void chainTweens() {
    const double duration = 0.05 + bytes.below(3) * 0.05;
    const std::int32_t type = bytes.flag() ? KrTween::ONESHOT : KrTween::PERSIST;
    const bool manual = bytes.flag();
    auto first = std::make_shared<std::weak_ptr<NumTween>>();
    auto second = std::make_shared<std::weak_ptr<NumTween>>();
    auto completion = [manual](std::shared_ptr<std::weak_ptr<NumTween>> other, const char* name) {
        auto calls = std::make_shared<int>(0);
        return [other, name, manual, calls](KrTween* tween) {
            ++*calls;
            if (auto held = other->lock()) {
                held->start();
            }
            if (manual && manualUpdates < 2 && KrTween::manager) {
                const Counting counting(manualUpdates);
                KrTween::manager->update();
            }
            fire(name, Site{[tween] { tween->cancel(); }, {}, [tween] { tween->start(); }, nullptr});
            ++*calls;
        };
    };
    TweenSettings a;
    a.type = type;
    a.complete = completion(second, "chained tween a done");
    TweenSettings b;
    b.type = type;
    b.complete = completion(first, "chained tween b done");
    auto ta = KrTween::num(0, 1, duration, &a, [](double) {});
    auto tb = KrTween::num(0, 1, duration, &b, [](double) {});
    *first = ta;
    *second = tb;
    scene.tweens.push_back(ta);
    scene.tweens.push_back(tb);
}

// Points the state's property tween at another object, of another class, whatever became of
// the one it tweened.
void retargetHeld(FuzzState& state) {
    if (!state.retargeted) {
        return;
    }
    kit::Value values = kit::Value::newRecord();
    std::shared_ptr<kit::Object> target;
    switch (bytes.below(3)) {
    case 0:
        target = pickCamera();
        values.set("zoom", kit::Value(zoomTarget()));
        break;
    case 1:
        for (const auto& weak : scene.sounds) {
            if (auto sound = weak.lock()) {
                target = sound;
                break;
            }
        }
        values.set("volume", kit::Value(0.25));
        break;
    default:
        if (auto group = scene.group.lock(); group && actors < MAX_MEMBERS) {
            auto actor = newActor();
            actor->container = group;
            group->add(actor);
            target = actor;
        }
        values.set("angle", kit::Value(90.0));
        break;
    }
    if (target) {
        state.retargeted->tween(target, values, 0.05 + bytes.below(4) * 0.05);
    }
}

void retargetTween(FuzzState& state) {
    auto calls = std::make_shared<int>(0);
    TweenSettings options;
    options.complete = [calls](KrTween* tween) {
        ++*calls;
        fire("var tween done", Site{[tween] { tween->cancel(); }, {}, {}, nullptr});
        ++*calls;
    };
    options.type = bytes.flag() ? KrTween::PERSIST : KrTween::ONESHOT;
    switch (bytes.below(3)) {
    case 0: {
        // A tween on an actor that is destroyed (and maybe freed) while the tween runs.
        auto group = scene.group.lock();
        if (!group || actors >= MAX_MEMBERS) {
            break;
        }
        auto actor = newActor();
        actor->container = group;
        group->add(actor);
        kit::Value values = kit::Value::newRecord();
        values.set("x", kit::Value(40.0));
        values.set("alpha", kit::Value(0.25));
        state.retargeted = KrTween::tween(actor, values, 0.05 + bytes.below(4) * 0.05, &options);
        scene.tweens.push_back(state.retargeted);
        if (bytes.flag()) {
            actor->destroy();
            if (bytes.flag()) {
                group->remove(actor, true);
            }
            actor.reset();
            if (bytes.flag()) {
                retargetHeld(state);
            }
        }
        break;
    }
    case 1:
        retargetHeld(state);
        break;
    default: {
        // A tween on the volume of a sound that ends before it, is destroyed on its end and is
        // recycled by the next load, perhaps from its own completion.
        auto sound = KrG::sound->load(blip, 1.0, false, true, true, std::nullopt, [calls] {
            ++*calls;
            if (bytes.flag()) {
                scene.sounds.push_back(KrG::sound->load(blip, 0.5, false, true, true));
            }
            fire("tweened sound done", Site{});
            ++*calls;
        });
        if (!sound) {
            break;
        }
        kit::Value values = kit::Value::newRecord();
        values.set("volume", kit::Value(0.0));
        scene.tweens.push_back(KrTween::tween(sound, values, 0.1 + bytes.below(4) * 0.1, &options));
        scene.sounds.push_back(sound);
        break;
    }
    }
}

// Four frames of three pixels square, side by side.
std::shared_ptr<kit::BitmapData> runnerStrip() {
    auto bitmap = std::make_shared<kit::BitmapData>(12, 3, true, 0);
    for (int k = 0; k < 4; ++k) {
        bitmap->fillRect(kit::Rectangle(k * 3, 0, 3, 3), 0xFF40A040u + 0x101010u * k);
    }
    return bitmap;
}

// An actor whose animation runs faster than the step, several frames in one update, and whose
// frame callback pauses, stops or restarts it.
void startFastAnimation() {
    auto group = scene.group.lock();
    if (!group || actors >= MAX_MEMBERS) {
        return;
    }
    auto runner = newActor();
    runner->container = group;
    runner->loadGraphic(runnerStrip(), true, 3, 3);
    if (!runner->animation) {
        return;
    }
    runner->animation->add("run", KrAnimationController::FrameList{0, 1, 2, 3}, 120 + bytes.below(4) * 60,
                           bytes.flag());
    std::weak_ptr<Actor> weak = runner;
    std::weak_ptr<KrGroup> weakGroup = group;
    auto calls = std::make_shared<int>(0);
    runner->animation->callback = [weak, weakGroup, calls](std::optional<std::string_view>, std::int32_t,
                                                           std::int32_t) {
        ++*calls;
        if (auto held = weak.lock(); held && held->animation) {
            switch (bytes.below(4)) {
            case 0:
                held->animation->pause();
                break;
            case 1:
                held->animation->play(std::nullopt);
                break;
            case 2:
                held->animation->play("run", true);
                break;
            default:
                break;
            }
        }
        fire("animation frame", Site{[weak] {
                                         if (auto held = weak.lock()) {
                                             held->destroy();
                                         }
                                     },
                                     [weakGroup] {
                                         if (auto held = weakGroup.lock()) {
                                             held->destroy();
                                         }
                                     },
                                     [weak] {
                                         if (auto held = weak.lock(); held && held->animation) {
                                             held->animation->play("run", true);
                                         }
                                     },
                                     nullptr});
        ++*calls;
    };
    runner->animation->play("run");
    group->add(runner);
}

// Shrinks the squad (the state's field) or the scene's group below its length: the members cut
// off are destroyed, and a crate's destroy changes the group being cut.
void shrinkGroup(const std::shared_ptr<FuzzState>& state) {
    if (bytes.flag()) {
        if (!state->squad) {
            state->squad = makeSquad();
        }
        state->squad->set_maxSize(std::max(1, state->squad->length - 1 - bytes.below(3)));
    } else if (auto group = scene.group.lock()) {
        for (int n = bytes.below(4); n > 0 && actors < MAX_MEMBERS; --n) {
            ++actors;
            auto crate = make<Crate>(static_cast<double>(bytes.below(WIDTH)),
                                     static_cast<double>(bytes.below(HEIGHT)));
            crate->container = group;
            group->add(crate);
        }
        group->set_maxSize(std::max(1, group->length - 1 - bytes.below(3)));
    }
}

// ----- after a caught error, the engine runs on -----------------------------------------------

[[noreturn]] void stopRun(const char* message) {
    std::fprintf(stderr, "EngineCallbackFuzz: %s (frame %d, %d errors caught)\n", message, tick,
                 caughtErrors);
    std::fflush(stderr);
    std::abort();
}

// What the game starts after each error it catches, and what it saw of it since.
struct Probe {
    std::shared_ptr<KrTimer> timer;
    double timerSeen = -1;
    int timerStalls = 0;
    std::shared_ptr<NumTween> tween;
    int tweenCalls = 0;
    int tweenSeen = -1;
    int tweenStalls = 0;
    int errorsSeen = 0;
    // Updates of the watching plugin, and steps in which it was listed but not updated.
    int watchUpdates = 0;
    int walkStalls = 0;
};
Probe probe;

template <class List, class Item>
bool listed(const List& list, const Item& item) {
    return item && std::find(list.begin(), list.end(), item) != list.end();
}

// A plugin that, once the game has caught an error, checks at every update that the timer and
// the tween started after the error advance: three updates in a row without their manager
// moving them, while it is listed and running, mean the engine stopped running them.
class Watch : public KrPlugin {
    KIT_CLASS(Watch, KrPlugin)

public:
    void update() override {
        ++probe.watchUpdates;
        if (probe.errorsSeen != caughtErrors) {
            // Another error since the last look: it may have cut this step short.
            probe.errorsSeen = caughtErrors;
            probe.timerStalls = 0;
            probe.tweenStalls = 0;
            probe.timerSeen = probe.timer ? probe.timer->get_elapsedTime() : -1;
            probe.tweenSeen = probe.tweenCalls;
            return;
        }
        const auto& plugins = KrG::plugins->list;
        auto timers = KrTimer::manager;
        if (probe.timer && probe.timer->active && !probe.timer->finished && timers && timers->exists &&
            timers->active && listed(plugins, std::static_pointer_cast<KrPlugin>(timers)) &&
            listed(timers->timers(), probe.timer)) {
            const double now = probe.timer->get_elapsedTime();
            probe.timerStalls = now == probe.timerSeen ? probe.timerStalls + 1 : 0;
            probe.timerSeen = now;
            if (probe.timerStalls >= 3) {
                stopRun("after a caught error, a timer started since does not advance");
            }
        } else {
            probe.timerStalls = 0;
            probe.timerSeen = -1;
        }
        auto tweens = KrTween::manager;
        if (probe.tween && probe.tween->active && !probe.tween->finished && tweens && tweens->exists &&
            tweens->active && listed(plugins, std::static_pointer_cast<KrPlugin>(tweens)) &&
            listed(tweens->tweens(), std::static_pointer_cast<KrTween>(probe.tween))) {
            probe.tweenStalls = probe.tweenCalls == probe.tweenSeen ? probe.tweenStalls + 1 : 0;
            probe.tweenSeen = probe.tweenCalls;
            if (probe.tweenStalls >= 3) {
                stopRun("after a caught error, a tween started since does not advance");
            }
        } else {
            probe.tweenStalls = 0;
            probe.tweenSeen = -1;
        }
    }
};
KIT_DEFINE_CLASS(Watch, "fuzz.Watch")

// The game caught an error: it starts a fresh timer and tween, which later steps must advance.
void caughtError() {
    ++caughtErrors;
    if (trace) {
        std::fprintf(stderr, "frame %d: error caught\n", tick);
    }
    if (!KrG::plugins || !KrTimer::manager || !KrTween::manager) {
        return;
    }
    bool watching = false;
    for (const auto& plugin : KrG::plugins->list) {
        watching = watching || std::dynamic_pointer_cast<Watch>(plugin) != nullptr;
    }
    if (!watching) {
        KrG::plugins->add(make<Watch>());
    }
    probe.timer = make<KrTimer>();
    probe.timer->start(0.05, nullptr, 1);
    TweenSettings options;
    options.type = KrTween::ONESHOT;
    probe.tween = KrTween::num(0, 1, 0.5, &options, [](double) { ++probe.tweenCalls; });
    probe.timerSeen = -1;
    probe.tweenSeen = -1;
    probe.timerStalls = 0;
    probe.tweenStalls = 0;
}

// The game as the fuzzer runs it: each step and each draw runs inside the game's catch.
class FuzzGame : public KrGame {
public:
    void step() override {
        const int watched = probe.watchUpdates;
        const std::shared_ptr<KrState> before = state();
        const bool watching = watchListed();
        bool failed = false;
        {
            const Counting counting(catching);
            try {
                KrGame::step();
            } catch (const GameError&) {
                failed = true;
            }
        }
        if (failed) {
            caughtError();
            return;
        }
        // The step ran to its end on the same live state, with the watch listed throughout:
        // the plugin walk must have updated it.
        if (caughtErrors > 0 && watching && watchListed() && before && before == state() && before->active &&
            before->exists && probe.watchUpdates == watched) {
            if (++probe.walkStalls >= 3) {
                stopRun("after a caught error, the steps no longer update the plugins");
            }
        } else {
            probe.walkStalls = 0;
        }
    }

    void draw() override {
        bool failed = false;
        {
            const Counting counting(catching);
            try {
                KrGame::draw();
            } catch (const GameError&) {
                failed = true;
            }
        }
        if (failed) {
            caughtError();
        }
    }

private:
    static bool watchListed() {
        if (!KrG::plugins) {
            return false;
        }
        for (const auto& plugin : KrG::plugins->list) {
            if (std::dynamic_pointer_cast<Watch>(plugin) && plugin->exists && plugin->active) {
                return true;
            }
        }
        return false;
    }
};

// ----- the changes -----------------------------------------------------------------------------

std::shared_ptr<KrSprite> pickMember() {
    if (bytes.flag()) {
        if (auto wave = scene.wave.lock(); wave && wave->group) {
            auto list = wave->group->members;
            if (list && !list->empty()) {
                return (*list)[static_cast<std::size_t>(bytes.next()) % list->size()];
            }
        }
    } else if (auto group = scene.group.lock()) {
        auto list = group->members;
        if (list && !list->empty()) {
            return std::dynamic_pointer_cast<KrSprite>(
                (*list)[static_cast<std::size_t>(bytes.next()) % list->size()]);
        }
    }
    return nullptr;
}

void removeCamera(const Site& site) {
    auto& list = *KrG::cameras->list;
    if (list.empty()) {
        return;
    }
    switch (bytes.below(4)) {
    case 0:
        KrG::cameras->remove(KrG::camera);
        break;
    case 1:
        KrG::cameras->remove(list.back());
        break;
    case 2:
        KrG::cameras->remove(list[0]);
        break;
    default:
        if (site.camera) {
            KrG::cameras->remove(site.camera);
        }
        break;
    }
}

void apply(Change change, const Site& site) {
    auto state = scene.state.lock();
    switch (change) {
    case Change::Nothing:
    case Change::Count:
        break;
    case Change::DestroySelf:
        if (site.destroySelf) {
            site.destroySelf();
        }
        break;
    case Change::DestroyContainer:
        if (site.destroyContainer) {
            site.destroyContainer();
        } else if (auto wave = scene.wave.lock()) {
            wave->destroy();
        }
        break;
    case Change::RemoveCamera:
        removeCamera(site);
        break;
    case Change::ResetCameras:
        KrG::cameras->reset();
        break;
    case Change::ReloadMap:
        if (site.again && bytes.flag()) {
            site.again();
        } else if (auto map = scene.map.lock()) {
            loadMap(*map, bytes.next());
        }
        break;
    case Change::DestroyMap:
        if (auto map = scene.map.lock()) {
            map->destroy();
        }
        break;
    case Change::SwitchState:
        KrG::switchState(make<FuzzState>());
        break;
    case Change::ResetState:
        KrG::resetState();
        break;
    case Change::OpenSubState:
        if (state && state->members) {
            state->openFuzzSubState();
        }
        break;
    case Change::CloseSubState:
        if (state && state->subState) {
            if (bytes.flag()) {
                state->subState->close();
            } else {
                state->closeSubState();
            }
        }
        break;
    case Change::AddPlugin:
        addPlugin(bytes.next());
        break;
    case Change::RemovePlugin:
        removePlugin(bytes.next());
        break;
    case Change::EffectAgain:
        if (site.again) {
            site.again();
        } else if (auto camera = pickCamera()) {
            startEffect(camera, bytes.next(), 0.02 + bytes.below(4) * 0.02);
        }
        break;
    case Change::DestroySignalOwner:
        if (state && !state->owners.empty()) {
            state->owners.erase(state->owners.begin() +
                                static_cast<std::ptrdiff_t>(bytes.next() % state->owners.size()));
        }
        break;
    case Change::Kill:
        if (auto member = pickMember()) {
            member->kill();
        }
        break;
    case Change::Revive:
        if (auto member = pickMember()) {
            member->revive();
        }
        break;
    case Change::AddMember:
        if (actors < MAX_MEMBERS) {
            if (bytes.flag()) {
                if (auto wave = scene.wave.lock()) {
                    auto actor = newActor();
                    actor->container = wave;
                    wave->add(actor);
                }
            } else if (auto group = scene.group.lock()) {
                auto actor = newActor();
                actor->container = group;
                group->add(actor);
            }
        }
        break;
    case Change::RemoveMember:
        if (auto member = pickMember()) {
            const bool splice = bytes.flag();
            if (auto wave = scene.wave.lock()) {
                wave->remove(member, splice);
            }
            if (auto group = scene.group.lock()) {
                group->remove(member, splice);
            }
        }
        break;
    case Change::StartTimer:
        startTimer();
        break;
    case Change::StartTween:
        if (bytes.flag()) {
            startNumTween();
        } else {
            startZoomTween(bytes.flag() && state && !state->cameras.empty()
                               ? state->cameras[bytes.next() % state->cameras.size()]
                               : pickCamera());
        }
        break;
    case Change::PlaySound:
        switch (bytes.below(3)) {
        case 0:
            playSound();
            break;
        case 1:
            for (const auto& weak : scene.sounds) {
                if (auto sound = weak.lock()) {
                    sound->destroy();
                    break;
                }
            }
            break;
        default:
            KrG::sound->pause();
            KrG::sound->resume();
            break;
        }
        break;
    case Change::Dispatch:
        if (state) {
            state->dispatchAll();
        }
        break;
    case Change::CollideAgain: {
        auto map = scene.map.lock();
        auto wave = scene.wave.lock();
        if (map && wave && querying == 0) {
            query([&] { KrG::collide(wave, map); });
        }
        break;
    }
    case Change::PokeCamera:
        // The game's own reference to a camera, which may have been removed meanwhile.
        if (state && !state->cameras.empty()) {
            auto camera = state->cameras[bytes.next() % state->cameras.size()];
            switch (bytes.below(4)) {
            case 0:
                camera->set_zoom(zoomTarget());
                break;
            case 1:
                camera->setScale(1, 1);
                break;
            case 2:
                camera->getScale();
                break;
            default:
                camera->focusOn(KrPoint::weak(20, 20));
                break;
            }
        }
        break;
    case Change::ResetGame:
        KrG::resetGame();
        break;
    case Change::Resize:
        // The game's own size now; the window's, which the plugins and the state hear of, at
        // the start of the next frame.
        KrG::resizeGame(WIDTH + bytes.below(3) * 8, HEIGHT);
        if (machine != nullptr) {
            machine->resize(WIDTH + bytes.below(3) * 8, HEIGHT + bytes.below(3) * 8);
        }
        break;
    case Change::DirectCall:
        if (state && state->members) {
            directCall(state);
        }
        break;
    case Change::ReplaceField:
        if (state) {
            replaceField(*state, bytes.next(), bytes.flag());
        }
        break;
    case Change::OnceSignal:
        if (state && state->members) {
            onceSignal(state);
        }
        break;
    case Change::ChainTweens:
        chainTweens();
        break;
    case Change::RetargetTween:
        if (state) {
            retargetTween(*state);
        }
        break;
    case Change::FastAnimation:
        startFastAnimation();
        break;
    case Change::ShrinkGroup:
        if (state && state->members) {
            shrinkGroup(state);
        }
        break;
    case Change::RaiseError:
        // Only where the game catches it, and never while another error unwinds.
        if (catching > 0 && std::uncaught_exceptions() == 0) {
            throw GameError("a game error raised from a callback");
        }
        break;
    }
}

void fire(const char* name, const Site& site) {
    if (depth >= MAX_DEPTH) {
        return;
    }
    // Even bytes change nothing, so that a scene lives long enough for its callbacks to come
    // round; odd ones pick a change.
    const std::uint8_t choice = bytes.next();
    const Change change =
        choice % 2 == 0 ? Change::Nothing : static_cast<Change>(choice / 2 % static_cast<int>(Change::Count));
    if (trace) {
        std::fprintf(stderr, "frame %d:%*s %s -> %s\n", tick, 2 * depth, "", name,
                     CHANGE_NAMES[static_cast<int>(change)]);
    }
    const Counting deeper(depth);
    apply(change, site);
}

// ----- the run ---------------------------------------------------------------------------------

std::string wav(int frames) {
    std::string out;
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto put16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    put32(36 + frames * 2);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(44100);
    put32(44100 * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(frames * 2);
    for (int i = 0; i < frames; ++i) {
        put16(static_cast<std::uint16_t>((i / 50) % 2 ? 4000 : -4000));
    }
    return out;
}

void run() {
    KrStatics::reset();
    registerClass<FuzzState>();
    registerClass<FuzzSubState>();
    registerClass<Actor>();
    registerClass<Crate>();
    tick = 0;
    depth = 0;
    actors = 0;
    querying = 0;
    catching = 0;
    caughtErrors = 0;
    manualUpdates = 0;
    probe = Probe{};
    scene = Scene{};
    auto app = kit::Application::startHeadless();
    app->setExitHandler([](int) {});
    machine = app->headless();
    std::shared_ptr<KrGame> game;
    kit::Lib::create(
        [&game] {
            game = make<FuzzGame>(WIDTH, HEIGHT, &FuzzState::staticClass(), 1.0, 60, 60, true, false);
            kit::Lib::current()->addChild(game);
        },
        WIDTH, HEIGHT, 60.0, 0, 0, "Fuzz");
    // The mouse script: two bits a frame, moved over the button, pressed, released or left alone.
    std::array<std::uint8_t, 16> script{};
    for (auto& entry : script) {
        entry = bytes.next();
    }
    const int frames = 10 + bytes.below(MAX_FRAMES - 9);
    bool running = app->running();
    for (tick = 0; tick < frames && running; ++tick) {
        const int action =
            (script[static_cast<std::size_t>(tick / 4) % script.size()] >> (2 * (tick % 4))) & 3;
        switch (action) {
        case 1:
            machine->mouseMove(8, 8);
            break;
        case 2:
            machine->mouseDown(8, 8);
            break;
        case 3:
            machine->mouseUp(8, 8);
            break;
        default:
            break;
        }
        machine->advanceTime(17);
        running = app->step();
    }
    scene = Scene{};
    probe = Probe{};
    machine = nullptr;
    game.reset();
    app.reset();
    KrStatics::reset();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    KrStatics::init();
    trace = std::getenv("KR_FUZZ_TRACE") != nullptr;
    // Saves go to a folder of the process's own, away from the user's, removed at the end.
    saves = std::filesystem::temp_directory_path() / ("kestrel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(saves);
    kit::SharedObject::setRootDirectory(saves.string());
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(saves, ignored);
    });
    const std::string file = wav(44100 / 20);
    blip = std::make_shared<kit::Sound>();
    blip->loadCompressedDataFromByteArray(kit::ByteArray({file.begin(), file.end()}), file.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bytes.reset(data, size);
    run();
    return 0;
}
