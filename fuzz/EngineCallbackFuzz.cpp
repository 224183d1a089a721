// Any bytes as a small game on the real engine, headless: the first bytes build a scene (groups, a
// sprite group, a tile map with tile callbacks, cameras with effects, signals, plugins, a button,
// a substate, timers, tweens and sounds), and every callback the engine makes into it takes the
// next byte to choose what the game changes from inside it: destroy itself or its container,
// remove or reset cameras, reload the map, switch or reset the state, close the substate, add or
// remove plugins, start the same effect again, drop a signal's owner, kill, revive, add members.
// Whatever game code does there, the engine must not crash, read freed memory or hang.
//
// An input runs at most MAX_FRAMES frames of the injected clock, so it is as fast and as
// repeatable as the engine: nothing here reads the time. Once the bytes run out the scene runs on
// without changes. An error the engine raises at a misuse ends the input as the game would end.
#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/KrSubState.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/group/KrSpriteGroup.hpp"
#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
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
#include "kestrel/util/KrTimer.hpp"
#include "kit/Application.hpp"
#include "kit/BitmapData.hpp"
#include "kit/ByteArray.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/Object.hpp"
#include "kit/SharedObject.hpp"
#include "kit/Sound.hpp"
#include "kit/Value.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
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

template <class Run>
void query(const Run& run) {
    ++querying;
    run();
    --querying;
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
    Count,
};

const char* const CHANGE_NAMES[] = {
    "nothing",        "destroy self", "destroy container", "remove camera", "reset cameras",
    "reload map",     "destroy map",  "switch state",      "reset state",   "open substate",
    "close substate", "add plugin",   "remove plugin",     "effect again",  "destroy signal owner",
    "kill",           "revive",       "add member",        "remove member", "start timer",
    "start tween",    "play sound",   "dispatch signals",  "collide again", "poke camera",
    "reset game",     "resize game",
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
    Site siteOf() {
        std::weak_ptr<Actor> self = std::static_pointer_cast<Actor>(shared_from_this());
        std::weak_ptr<KrBasic> holder = container;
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
            ++querying;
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
            --querying;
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
    ++depth;
    apply(change, site);
    --depth;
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
    tick = 0;
    depth = 0;
    actors = 0;
    querying = 0;
    scene = Scene{};
    auto app = kit::Application::startHeadless();
    app->setExitHandler([](int) {});
    machine = app->headless();
    std::shared_ptr<KrGame> game;
    kit::Lib::create(
        [&game] {
            game = make<KrGame>(WIDTH, HEIGHT, &FuzzState::staticClass(), 1.0, 60, 60, true, false);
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
