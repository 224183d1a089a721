/*
 * Runs a KrGame on a headless application and checks the order of its loop, its state switches and
 * resets, its focus handling and resizing. It also checks that the game survives when game code
 * removes plugins, replaces devices or takes the game off the stage. Every fake service, state,
 * plugin, device and signal listener appends to the shared trace, so one vector shows the whole
 * order of a frame, and record can raise once at a chosen entry for the error tests. SetUp swaps
 * the sound, bitmap and camera services for fakes and hooks every signal before boot builds the
 * game, so start-up itself is traced. frame moves the headless clock, clears the trace and steps
 * the application, and most tests compare what it leaves against an expected list.
 */
#include "kestrel/KrGame.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/system/frontEnds/BitmapFrontEnd.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/system/frontEnds/VCRFrontEnd.hpp"
#include "kestrel/system/scaleModes/RatioScaleMode.hpp"
#include "kestrel/system/ui/KrFocusLostScreen.hpp"
#include "kestrel/system/ui/KrSoundTray.hpp"
#include "kestrel/text/pxText/PxBitmapFont.hpp"
#include "kit/Application.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/SharedObject.hpp"
#include "kit/Stage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using kestrel::KrG;
using kestrel::KrGame;

// Everything the loop touches writes here, so one vector shows the order of every phase.
std::vector<std::string> trace;
// Told every hook of a recording state after it is recorded ("state.onResize", ...).
std::function<void(const std::string&)> stateHook;
// Where the game code of the fakes raises an error, once: the start of a trace entry ("preUpdate",
// "plugin.onResize"); empty for nowhere.
std::string raiseAt;

// Records what a fake of the game's own did, and raises there when asked to.
void record(const std::string& entry) {
    trace.push_back(entry);
    // rfind from position 0 is a prefix test, so "plugin.onResize" matches "plugin.onResize
    // 800x600"; raiseAt is cleared before the throw, so the error is raised once and later frames
    // run normally.
    if (!raiseAt.empty() && entry.rfind(raiseAt, 0) == 0) {
        raiseAt.clear();
        throw kit::Error("the game code failed at " + entry);
    }
}

// A state whose hooks all land in the trace under its name, so that after a switch the old and the
// new state can be told apart, as in "state.destroy" then "next.create".
class RecordingState : public kestrel::KrState {
    KIT_CLASS(RecordingState, kestrel::KrState)
public:
    std::string name = "state";
    // When set, the state kills itself during its own update, so the following frames find a dead
    // state.
    bool killOnUpdate = false;
    void create() override { record(name + ".create"); }
    // tryUpdate is overridden, so the trace shows whether the game asked the state to update at
    // all.
    void tryUpdate() override {
        record(name + ".update");
        if (killOnUpdate) {
            kill();
        }
        tell("update");
    }
    void draw() override { record(name + ".draw"); }
    void onFocus() override {
        record(name + ".onFocus");
        tell("onFocus");
    }
    void onFocusLost() override {
        record(name + ".onFocusLost");
        tell("onFocusLost");
    }
    void onResize(std::int32_t Width, std::int32_t Height) override {
        record(name + ".onResize " + std::to_string(Width) + "x" + std::to_string(Height));
        tell("onResize");
    }
    void destroy() override {
        // Written straight to the trace rather than through record, so raiseAt can never fire
        // while the state is being destroyed.
        trace.push_back(name + ".destroy");
        KrState::destroy();
    }

private:
    void tell(const std::string& hook) const {
        if (stateHook) {
            // The hook is copied before the call, so the callable stays alive even if the code it
            // runs assigns stateHook anew.
            const std::function<void(const std::string&)> told = stateHook;
            told("state." + hook);
        }
    }
};
KIT_DEFINE_CLASS(RecordingState, "test.RecordingState")

class RecordingDevice : public kestrel::IKrInput {
public:
    void reset() override { record("input.reset"); }
    // The device's calls go through record, so raiseAt can make it fail in its update; destroy
    // below is not traced.
    void update() override { record("input.update"); }
    void onFocus() override { record("input.onFocus"); }
    void onFocusLost() override { record("input.onFocusLost"); }
    void destroy() override {}
};

class RecordingSound : public kestrel::SoundFrontEnd {
public:
    // The two forms of destroy are traced apart: start-up and resets show the forced one, state
    // switches the plain one. Writing straight to the trace means the sound fake never raises.
    void destroy(bool ForceDestroy) override {
        trace.push_back(ForceDestroy ? "sound.destroy(force)" : "sound.destroy");
    }
    void update() override { trace.push_back("sound.update"); }
    void onFocus() override { trace.push_back("sound.onFocus"); }
    void onFocusLost() override { trace.push_back("sound.onFocusLost"); }
};

class RecordingBitmap : public kestrel::BitmapFrontEnd {
public:
    // At start-up this appears twice, once for the game reset and once for the switch to the
    // initial state.
    void clearCache() override { trace.push_back("bitmap.clearCache"); }
};

class RecordingCameras : public kestrel::CameraFrontEnd {
public:
    // The camera passed to reset is ignored.
    void reset(const std::shared_ptr<kestrel::KrCamera>&) override { trace.push_back("cameras.reset"); }
    void lock() override { trace.push_back("cameras.lock"); }
    void render() override { trace.push_back("cameras.render"); }
    void unlock() override { trace.push_back("cameras.unlock"); }
    void update() override { trace.push_back("cameras.update"); }
};

// A plugin that stays listed throughout; its calls go through record, so the error tests can make
// plugin.update, plugin.draw and plugin.onResize raise.
class RecordingPlugin : public kestrel::KrPlugin {
    KIT_CLASS(RecordingPlugin, kestrel::KrPlugin)
public:
    void update() override { record("plugin.update"); }
    void draw() override { record("plugin.draw"); }
    void onStateSwitch() override { record("plugin.onStateSwitch"); }
    void onResize(std::int32_t Width, std::int32_t Height) override {
        record("plugin.onResize " + std::to_string(Width) + "x" + std::to_string(Height));
    }
};
KIT_DEFINE_CLASS(RecordingPlugin, "test.RecordingPlugin")

// Records its calls as "<name>.<pass>" and, in the pass named `scriptedPass`, runs `script` once,
// then records that its own call went on.
class ScriptedPlugin : public kestrel::KrPlugin {
public:
    std::string name;
    std::string scriptedPass;
    std::function<void()> script;
    void update() override { called("update"); }
    void draw() override { called("draw"); }
    void onStateSwitch() override { called("onStateSwitch"); }
    void onResize(std::int32_t, std::int32_t) override { called("onResize"); }

private:
    // The script is moved out and cleared before it runs, so it runs once even if the pass comes
    // round again. The "went on" entry is pushed only after the script returns, proving the
    // plugin's own call carried on after the removals.
    void called(const std::string& pass) {
        trace.push_back(name + "." + pass);
        if (pass != scriptedPass || !script) {
            return;
        }
        std::function<void()> run = std::move(script);
        script = nullptr;
        run();
        trace.push_back(name + " went on");
    }
};

// A device of the game's own that puts a fresh recording device in its own place in its update.
class SelfReplacingDevice : public kestrel::IKrInput {
public:
    // Held weakly so the device does not own itself; update locks it to name its own entry in the
    // list.
    std::weak_ptr<kestrel::IKrInput> self;
    std::string name = "replacing";
    void reset() override {}
    void update() override {
        KrG::inputs->replace(self.lock(), std::make_shared<RecordingDevice>());
        // By now the list no longer holds the device; this entry shows its update still ran to the
        // end.
        trace.push_back(name + ".update");
    }
    void onFocus() override {}
    void onFocusLost() override {}
    void destroy() override {}
};

// A headless game at the given rates, with every service replaced by a recording fake.
class KrGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        trace.clear();
        raiseAt.clear();
        saves =
            std::filesystem::temp_directory_path() /
            ("KrGameTest-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        // The save directory is emptied for each test, so no saved preferences carry over.
        std::filesystem::remove_all(saves);
        kit::SharedObject::setRootDirectory(saves.string());
        // KrStatics::reset gives fresh services, which are then swapped for fakes before any game
        // exists; the start-up trace shows the game uses the fakes.
        kestrel::KrStatics::reset();
        kestrel::registerClass<RecordingState>();
        KrG::sound = std::make_shared<RecordingSound>();
        KrG::bitmap = std::make_shared<RecordingBitmap>();
        KrG::cameras = std::make_shared<RecordingCameras>();
        // The recording plugin is listed before the game is built; tests append further plugins
        // after it.
        KrG::plugins->list.push_back(kestrel::make<RecordingPlugin>());
        const char* signalNames[] = {"stateSwitched", "gameReset", "gameStarted", "preUpdate", "postUpdate",
                                     "preDraw",       "postDraw",  "focusGained", "focusLost"};
        auto& s = *KrG::signals;
        std::shared_ptr<kestrel::KrSignal0> signalList[] = {s.stateSwitched, s.gameReset,   s.gameStarted,
                                                            s.preUpdate,     s.postUpdate,  s.preDraw,
                                                            s.postDraw,      s.focusGained, s.focusLost};
        // Both arrays list the nine argument-free signals in the same order, so index i pairs each
        // name with its signal.
        for (int i = 0; i < 9; ++i) {
            std::string name = signalNames[i];
            signalList[i]->add([name] { record(name); });
        }
        // gameResized carries the size, so it gets its own listener that takes both arguments.
        s.gameResized->add([](std::int32_t w, std::int32_t h) {
            record("gameResized " + std::to_string(w) + "x" + std::to_string(h));
        });
        app = kit::Application::startHeadless();
        machine = app->headless();
        // The exit handler records codes instead of exiting, and TearDown fails the test if any
        // was recorded.
        app->setExitHandler([this](int code) { exitCodes.push_back(code); });
    }

    void TearDown() override {
        // The hook is cleared first so nothing a test installed runs while the game and
        // application shut down; the game is dropped before the application it was staged on.
        stateHook = nullptr;
        raiseAt.clear();
        game.reset();
        app.reset();
        kestrel::KrStatics::reset();
        kit::SharedObject::setRootDirectory("");
        std::filesystem::remove_all(saves);
        EXPECT_TRUE(exitCodes.empty()) << "an error reached the platform's boundary";
    }

    // `setUp` runs on the game before it goes on the stage.
    void boot(std::int32_t updateRate = 60, std::int32_t drawRate = 60,
              const std::function<void(KrGame&)>& setUp = nullptr) {
        // The callback builds the game with RecordingState as its initial state and the given
        // rates, runs setUp, then lists one recording device behind the devices init made. The
        // game starts up when it is added to the stage, so that device already gets the start-up
        // input.reset calls.
        kit::Lib::create(
            [this, updateRate, drawRate, setUp] {
                game = kestrel::make<KrGame>(640, 480, &RecordingState::staticClass(), 1.0, updateRate,
                                             drawRate, true, false);
                if (setUp) {
                    setUp(*game);
                }
                KrG::inputs->list.push_back(std::make_shared<RecordingDevice>());
                kit::Lib::current()->addChild(game);
            },
            640, 480, 60.0, 0, 0, "Test");
    }

    // One platform frame, `ms` milliseconds after the previous one; returns the update steps run.
    int frame(double ms) {
        machine->advanceTime(ms);
        // The trace is cleared just before the step, so it holds only this frame's calls.
        trace.clear();
        app->step();
        // The name is read after the frame, so when a switch happens within it, the steps counted
        // are the new state's.
        return static_cast<int>(std::count(trace.begin(), trace.end(), currentName() + ".update"));
    }

    std::string currentName() const {
        auto state = std::dynamic_pointer_cast<RecordingState>(game->state());
        // Empty when there is no state or the state is not a recording one.
        return state ? state->name : "";
    }

    std::shared_ptr<RecordingState> newState(const std::string& name) {
        auto state = kestrel::make<RecordingState>();
        state->name = name;
        return state;
    }

    std::filesystem::path saves;
    std::unique_ptr<kit::Application> app;
    kit::HeadlessBackend* machine = nullptr;
    std::shared_ptr<KrGame> game;
    std::vector<int> exitCodes;
};

using Trace = std::vector<std::string>;

TEST_F(KrGameTest, StartUpResetsThenCreatesTheInitialStateBeforeTheFirstFrame) {
    boot();
    ASSERT_TRUE(game->state());
    EXPECT_EQ(KrG::game, game.get());
    EXPECT_EQ(game->state(), game->requestedState());
    // The first four entries are the game reset, with the forced sound destroy; the next eight are
    // the switch to the initial state, ending with its create and then gameStarted.
    Trace expected{
        "gameReset",     "bitmap.clearCache", "input.reset",   "sound.destroy(force)", "bitmap.clearCache",
        "cameras.reset", "input.reset",       "sound.destroy", "plugin.onStateSwitch", "stateSwitched",
        "state.create",  "gameStarted"};
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_EQ(kit::Lib::stage()->frameRate(), 60.0);
    EXPECT_EQ(game->stepMilliseconds(), 16);
    EXPECT_EQ(game->maxAccumulation(), 32);
    // The accumulator starts holding one step, 16 ms, so a first 16 ms frame tops it up to 32 and
    // runs exactly one step.
    EXPECT_EQ(game->accumulator(), 16);
    // The platform's focus-in on showing the window is the first one: ignored.
    EXPECT_TRUE(game->focusSeenOnce());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "focusGained"), 0);
}

TEST_F(KrGameTest, OneStepRunsEveryPhaseInOrderThenOneDraw) {
    boot();
    EXPECT_EQ(frame(16), 1);
    // The update runs devices, sound, plugins, state and cameras between the pre and post signals;
    // the draw locks the cameras before plugins and state draw, and renders before unlocking.
    EXPECT_EQ(trace, (Trace{"preUpdate", "input.update", "sound.update", "plugin.update", "state.update",
                            "cameras.update", "postUpdate", "preDraw", "cameras.lock", "plugin.draw",
                            "state.draw", "cameras.render", "cameras.unlock", "postDraw"}));
    // elapsed is the 16 ms step in seconds.
    EXPECT_DOUBLE_EQ(KrG::elapsed, 0.016);
}

// One row of the table: the two rates, the milliseconds each successive frame moves the clock, and
// the update steps expected from each frame.
struct StepCase {
    const char* name;
    std::int32_t updateRate;
    std::int32_t drawRate;
    std::vector<double> frameMs;
    std::vector<int> steps;
};

class KrGameStepTest : public KrGameTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(KrGameStepTest, StepsPerFrame) {
    const StepCase& c = GetParam();
    boot(c.updateRate, c.drawRate);
    std::vector<int> steps;
    for (double ms : c.frameMs) {
        steps.push_back(frame(ms));
    }
    EXPECT_EQ(steps, c.steps);
}

// Steps run only while the accumulator holds more than one step, and the accumulator is capped by
// maxAccumulation. Worked for ThirtyUpdatesSixtyDraws: step 33, cap 34; 33 + 17 = 50 is capped to
// 34 and runs one step, leaving 1; then 1 + 17 = 18 runs none.
INSTANTIATE_TEST_SUITE_P(
    Table, KrGameStepTest,
    ::testing::Values(
        // The accumulator starts at one step; each 16 ms frame tops it up to 32 and runs one step.
        StepCase{"Steady60", 60, 60, {16, 16, 16}, {1, 1, 1}},
        // An accumulator of exactly one step runs none but still draws.
        StepCase{"ExactlyOneStepRunsNone", 60, 60, {1, 15, 1}, {1, 0, 1}},
        StepCase{"NoTimeNoStep", 60, 60, {0, 0}, {0, 0}},
        // A hitch is capped at 32 ms: one step, never a burst.
        StepCase{"HitchIsCapped", 60, 60, {1000, 16}, {1, 1}},
        // 30 updates with 60 draws: the cap must exceed the 33 ms step or nothing ever updates.
        StepCase{"ThirtyUpdatesSixtyDraws", 30, 60, {17, 17, 17, 17}, {1, 0, 1, 0}},
        // 60 updates with 120 draws: the 15 ms cap is raised above the 16 ms step.
        StepCase{"SixtyUpdatesOneTwentyDraws", 60, 120, {8, 8, 8, 8}, {1, 0, 1, 0}},
        // More than 1000 updates a second run 1 ms steps; the frame still ends.
        StepCase{"UpdateRateAboveOneThousand", 2000, 60, {16}, {16}}),
    [](const ::testing::TestParamInfo<StepCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(KrGameTest, RatesOfZeroAreRejected) {
    boot();
    EXPECT_THROW(KrG::set_updateFramerate(0), kit::Error);
    EXPECT_THROW(KrG::set_drawFramerate(0), kit::Error);
    // The failed calls leave the 16 ms step, and the next frame still runs one step.
    EXPECT_EQ(game->stepMilliseconds(), 16);
    EXPECT_EQ(frame(16), 1);
}

TEST_F(KrGameTest, VariableTimeStepRunsOneCappedStepPerFrame) {
    boot();
    KrG::fixedTimestep = false;
    // With a variable step each frame runs one step: 250 ms is capped at maxElapsed, 0.1 s.
    EXPECT_EQ(frame(250), 1);
    EXPECT_DOUBLE_EQ(KrG::elapsed, 0.1);
    KrG::timeScale = 2;
    EXPECT_EQ(frame(250), 1);
    // timeScale multiplies after the cap: 0.1 × 2 = 0.2 s.
    EXPECT_DOUBLE_EQ(KrG::elapsed, 0.2);
    EXPECT_EQ(frame(20), 1);
    // 20 ms is under the cap: 0.02 × 2 = 0.04 s.
    EXPECT_DOUBLE_EQ(KrG::elapsed, 0.04);
}

TEST_F(KrGameTest, SwitchResetsEveryServiceBeforeTheOldStateIsDestroyed) {
    boot();
    frame(16);
    // A planted font shows that applying a switch empties PxBitmapFont's store.
    kestrel::PxBitmapFont::_storedFonts["font"] = std::make_shared<kestrel::PxBitmapFont>();
    KrG::switchState(newState("next"));
    EXPECT_EQ(currentName(), "state") << "a switch never acts at once";
    EXPECT_EQ(frame(16), 1);
    // Every service is reset and the plugins and listeners are told before the old state is
    // destroyed and the new one created, all ahead of preUpdate in the same step.
    Trace expected{"bitmap.clearCache", "cameras.reset",        "input.reset",
                   "sound.destroy",     "plugin.onStateSwitch", "stateSwitched",
                   "state.destroy",     "next.create",          "preUpdate"};
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_TRUE(kestrel::PxBitmapFont::_storedFonts.empty()) << "the bitmap fonts are dropped";
    // gameStarted follows start-up and resets, not a plain switch.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "gameStarted"), 0);
}

TEST_F(KrGameTest, ResetRequestedDuringAStepAppliesWithinTheNextStepBeforeItsUpdate) {
    boot();
    frame(16);
    auto first = game->state();
    KrG::resetGame();
    EXPECT_EQ(frame(16), 1);
    // The reset replays start-up inside the step, before preUpdate: the reset entries, a full
    // switch to a new instance of the initial state class, then gameStarted.
    Trace expected{"gameReset",
                   "bitmap.clearCache",
                   "input.reset",
                   "sound.destroy(force)",
                   "bitmap.clearCache",
                   "cameras.reset",
                   "input.reset",
                   "sound.destroy",
                   "plugin.onStateSwitch",
                   "stateSwitched",
                   "state.destroy",
                   "state.create",
                   "gameStarted",
                   "preUpdate"};
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_NE(game->state(), first);
    EXPECT_FALSE(game->resetRequested());
}

TEST_F(KrGameTest, AnInactiveOrDeadStateStillGetsReplaced) {
    boot();
    frame(16);
    game->state()->set_active(false);
    // An inactive state stops the whole step, signals included, yet it is still drawn.
    EXPECT_EQ(frame(16), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "preUpdate"), 0) << "a paused state stops the step";
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "state.draw"), 1) << "but is still drawn";

    KrG::switchState(newState("next"));
    EXPECT_EQ(frame(16), 1);
    EXPECT_EQ(currentName(), "next");

    // A state that kills itself, then a reset: the reset is applied in full.
    std::dynamic_pointer_cast<RecordingState>(game->state())->killOnUpdate = true;
    EXPECT_EQ(frame(16), 1);
    EXPECT_FALSE(game->state()->exists);
    // A dead state is neither stepped nor drawn, and nothing else is traced in that frame.
    EXPECT_EQ(frame(16), 0);
    EXPECT_TRUE(trace.empty()) << "neither stepped nor drawn";
    // The reset still replaces the dead state with a fresh, existing instance of the initial
    // class.
    KrG::resetGame();
    EXPECT_EQ(frame(16), 1);
    EXPECT_EQ(currentName(), "state");
    EXPECT_TRUE(game->state()->exists);
}

TEST_F(KrGameTest, FocusLossPausesWithoutSimulatingThePausedTime) {
    boot();
    frame(16);
    machine->focusOut();
    EXPECT_EQ(frame(16), 0);
    // With autoPause on, focus loss tells the signal, then sound, then the devices, and the frame
    // runs no step.
    EXPECT_EQ(trace, (Trace{"focusLost", "sound.onFocusLost", "input.onFocusLost"}));
    // The stage's frame rate drops to 10 while paused.
    EXPECT_EQ(kit::Lib::stage()->frameRate(), 10.0);
    ASSERT_TRUE(game->focusLostScreen());
    EXPECT_TRUE(game->focusLostScreen()->visible);
    // Even 5000 ms of paused time traces nothing.
    EXPECT_EQ(frame(5000), 0);
    EXPECT_TRUE(trace.empty());

    machine->focusIn();
    EXPECT_EQ(frame(16), 1);
    // Regaining focus tells the signal, sound and devices in that order, and the step resumes in
    // the same frame.
    Trace expected{"focusGained", "sound.onFocus", "input.onFocus", "preUpdate"};
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 4), expected);
    EXPECT_EQ(kit::Lib::stage()->frameRate(), 60.0);
    EXPECT_FALSE(game->focusLostScreen()->visible);
    // The 5000 ms paused frame was never added to the accumulator, so only this 16 ms frame
    // counts.
    EXPECT_EQ(game->elapsedMilliseconds(), 16) << "the paused time is not simulated";
    EXPECT_EQ(frame(16), 1);
}

TEST_F(KrGameTest, WithoutAutoPauseTheStateGetsTheFocusChangesAndKeepsRunning) {
    boot();
    KrG::autoPause = false;
    machine->focusOut();
    // Without autoPause the loss reaches the state's own hook instead of the sound, the stage
    // keeps 60 frames a second, and the step runs.
    EXPECT_EQ(frame(16), 1);
    EXPECT_EQ(trace.front(), "focusLost");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "state.onFocusLost"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "sound.onFocusLost"), 0);
    EXPECT_EQ(kit::Lib::stage()->frameRate(), 60.0);

    trace.clear();
    machine->focusIn();
    EXPECT_EQ(frame(16), 1);
    EXPECT_EQ(trace.front(), "focusGained");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "state.onFocus"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "sound.onFocus"), 0);
}

TEST_F(KrGameTest, VcrPauseHoldsFramesButNotAPendingSwitch) {
    boot();
    KrG::vcr->paused = true;
    // A VCR pause holds the whole frame, the draw included.
    EXPECT_EQ(frame(16), 0);
    EXPECT_TRUE(trace.empty());
    KrG::vcr->stepRequested = true;
    // stepRequested lets exactly one step through and is then cleared.
    EXPECT_EQ(frame(16), 1);
    EXPECT_FALSE(KrG::vcr->stepRequested);
    KrG::switchState(newState("next"));
    // A switch requested while paused is still applied in the next frame.
    frame(16);
    EXPECT_EQ(currentName(), "next");
}

TEST_F(KrGameTest, ResizeSendsTheStageSizeToStatePluginsAndSignal) {
    boot();
    trace.clear();
    machine->resize(800, 600);
    app->step();
    std::vector<std::string> resizes;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(resizes),
                 [](const std::string& entry) { return entry.find("800x600") != std::string::npos; });
    // The size is told to the state, then the plugins, then the signal.
    EXPECT_EQ(resizes, (std::vector<std::string>{"state.onResize 800x600", "plugin.onResize 800x600",
                                                 "gameResized 800x600"}));
    // The game is scaled up to the window; the input container undoes it, so that pointer
    // positions read in game pixels.
    EXPECT_DOUBLE_EQ(game->scaleX, 1.25);
    // 0.8 is 1 / 1.25.
    EXPECT_DOUBLE_EQ(game->inputContainer()->scaleX, 0.8);
    EXPECT_DOUBLE_EQ(game->inputContainer()->scaleY, 0.8);
}

TEST_F(KrGameTest, APluginThatRemovesItselfOrAnotherSkipsNoPluginStillListed) {
    boot();
    frame(16);
    struct Action {
        int actor;
        std::vector<int> removed;
        std::vector<std::string> walked;
    };
    // Each row gives which of P1 to P3 acts (counting from 1), which plugins it removes, and which
    // plugins the pass then walked. A plugin removed after its own turn, or by itself, was already
    // walked; one removed before its turn is skipped.
    const Action actions[] = {
        {1, {1}, {"P1", "P2", "P3"}},
        {2, {1}, {"P1", "P2", "P3"}},
        {2, {2}, {"P1", "P2", "P3"}},
        {3, {1, 2}, {"P1", "P2", "P3"}},
        // Removed before its turn: not walked.
        {1, {2}, {"P1", "P3"}},
        {2, {1, 3}, {"P1", "P2"}},
    };
    // Each row runs once for each of the four passes over the plugin list.
    const std::string passes[] = {"update", "draw", "onStateSwitch", "onResize"};
    auto& list = KrG::plugins->list;
    int resizes = 0;
    for (const std::string& pass : passes) {
        for (const Action& action : actions) {
            SCOPED_TRACE(pass + ": P" + std::to_string(action.actor) + " removes " +
                         std::to_string(action.removed.size()) + " plugins");
            // Held by the list alone, so that a removal drops the plugin.
            std::vector<std::weak_ptr<kestrel::KrPlugin>> plugins;
            for (const char* name : {"P1", "P2", "P3"}) {
                auto plugin = kestrel::make<ScriptedPlugin>();
                plugin->name = name;
                // plugins.size() + 1 is the index, counting from 1, of the plugin being built, so
                // only the actor runs the script.
                if (plugins.size() + 1 == static_cast<std::size_t>(action.actor)) {
                    plugin->scriptedPass = pass;
                }
                list.push_back(plugin);
                plugins.push_back(plugin);
            }
            auto actor = std::static_pointer_cast<ScriptedPlugin>(plugins[action.actor - 1].lock());
            // The script captures these locals by reference; it runs within this iteration's
            // frame, while they are still alive.
            actor->script = [&plugins, &action] {
                for (int removed : action.removed) {
                    KrG::plugins->remove(plugins[removed - 1].lock());
                }
            };
            // The local strong reference is dropped so the list is the only owner.
            actor.reset();

            if (pass == "onStateSwitch") {
                // onStateSwitch is walked when a switch is applied.
                KrG::switchState(newState("state"));
                frame(16);
            } else if (pass == "onResize") {
                trace.clear();
                // Each iteration resizes to a width not used before: 701, then 702, and so on.
                machine->resize(700 + ++resizes, 500);
                app->step();
            } else {
                frame(16);
            }
            std::vector<std::string> walked;
            bool wentOn = false;
            for (const std::string& entry : trace) {
                // Picks entries such as "P2.update": a "P", one digit, then the pass name; "P2
                // went on" fails the suffix test.
                if (entry.size() > 3 && entry.compare(0, 1, "P") == 0 && entry.substr(2) == "." + pass) {
                    walked.push_back(entry.substr(0, 2));
                }
                wentOn = wentOn || entry == "P" + std::to_string(action.actor) + " went on";
            }
            EXPECT_EQ(walked, action.walked);
            // The actor's call always carries on after its script, even when it removed itself.
            EXPECT_TRUE(wentOn);
            // The scripted plugins are removed so the next row starts with only the recording
            // plugin listed.
            std::erase_if(list, [](const std::shared_ptr<kestrel::KrPlugin>& plugin) {
                return std::dynamic_pointer_cast<ScriptedPlugin>(plugin) != nullptr;
            });
        }
    }
}

TEST_F(KrGameTest, AnInputDeviceThatReplacesItselfInItsUpdateIsHeldAndItsReplacementUpdated) {
    boot();
    // Apart from its control block, so that the device is freed as soon as the list lets it go.
    std::shared_ptr<SelfReplacingDevice> device(new SelfReplacingDevice());
    device->self = device;
    KrG::inputs->list.push_back(device);
    // Watches whether the device is freed.
    std::weak_ptr<SelfReplacingDevice> replaced = device;
    device.reset();
    auto inputs = [] {
        Trace seen;
        std::copy_if(trace.begin(), trace.end(), std::back_inserter(seen), [](const std::string& entry) {
            return entry == "input.update" || entry == "replacing.update";
        });
        return seen;
    };
    EXPECT_EQ(frame(16), 1);
    // The replacement is listed when its turn comes, so this step updates it too.
    EXPECT_EQ(inputs(), (Trace{"input.update", "replacing.update", "input.update"}));
    // Once the list has let it go, the device is freed.
    EXPECT_TRUE(replaced.expired());
    EXPECT_EQ(frame(16), 1);
    // From the next frame on, only the boot device and the replacement are updated.
    EXPECT_EQ(inputs(), (Trace{"input.update", "input.update"}));
}

TEST_F(KrGameTest, OverlayFactoriesThatReplaceThemselvesAreHeldThroughTheirCall) {
    std::vector<std::string> made;
    boot(60, 60, [&made](KrGame& booting) {
        // Each factory clears the member that stores it, which would destroy its captures unless
        // the game holds the callable through the call; name is a captured value read after the
        // clear.
        booting._customSoundTray = [&made, &booting, name = std::string("the game's own sound tray")] {
            booting._customSoundTray = nullptr;
            made.push_back(name);
            return kestrel::make<kestrel::KrSoundTray>();
        };
        booting._customFocusLostScreen = [&made, &booting,
                                          name = std::string("the game's own pause screen")] {
            booting._customFocusLostScreen = nullptr;
            made.push_back(name);
            return kestrel::make<kestrel::KrFocusLostScreen>();
        };
    });
    // Both factories ran exactly once, the sound tray's first.
    EXPECT_EQ(made, (std::vector<std::string>{"the game's own sound tray", "the game's own pause screen"}));
    EXPECT_TRUE(game->soundTray);
    EXPECT_TRUE(game->focusLostScreen());
}

// Game code that takes the game off the stage from any event, so that the display list lets go
// of the game's last reference, in a state's hook or a signal's listener.
struct TakeOffCase {
    // The name given to the generated test.
    const char* what;
    // The state's hook ("state.onResize") or the signal whose listener takes the game off.
    std::string where;
    // The focus-hook rows turn autoPause off, since only then is the state told about focus
    // changes.
    bool autoPause;
    // Raises the event.
    std::function<void(kit::HeadlessBackend&, kit::Application&)> event;
};

class KrGameTakeOffTest : public KrGameTest, public ::testing::WithParamInterface<TakeOffCase> {};

void resize(kit::HeadlessBackend& machine, kit::Application& app) {
    machine.resize(800, 600);
    app.step();
}

void loseFocus(kit::HeadlessBackend& machine, kit::Application& app) {
    machine.focusOut();
    app.step();
}

void regainFocus(kit::HeadlessBackend& machine, kit::Application& app) {
    machine.focusIn();
    app.step();
}

// The frame's walk holds the display list; the game's own method is public, and holds it too.
void enterFrameDirectly(kit::HeadlessBackend& machine, kit::Application&) {
    machine.advanceTime(16);
    ASSERT_NE(KrG::game, nullptr);
    KrG::game->onEnterFrame();
}

TEST_P(KrGameTakeOffTest, TheGameIsHeldThroughTheEventThatTakesItOff) {
    const TakeOffCase& c = GetParam();
    boot();
    frame(16);
    KrG::autoPause = c.autoPause;
    // A focus gain needs a focus loss before it, so those rows lose focus first.
    if (c.where == "focusGained" || c.where == "state.onFocus") {
        loseFocus(*machine, *app);
    }
    std::weak_ptr<KrGame> watched = game;
    // The test's own reference is dropped, so the stage holds the only one and removing the game
    // from its parent can free it in the middle of the event.
    game.reset();
    auto takeOff = [watched] {
        // takeOff locks the weak pointer, so it holds the game only for the removal itself and
        // does nothing once the game is gone or already off the stage.
        if (std::shared_ptr<KrGame> held = watched.lock(); held && held->parent() != nullptr) {
            held->parent()->removeChild(held);
        }
    };
    stateHook = [&c, takeOff](const std::string& hook) {
        if (hook == c.where) {
            takeOff();
        }
    };
    auto& signals = *KrG::signals;
    const std::pair<const char*, std::shared_ptr<kestrel::KrSignal0>> byName[] = {
        {"focusLost", signals.focusLost},
        {"focusGained", signals.focusGained},
        {"preUpdate", signals.preUpdate},
        {"postDraw", signals.postDraw}};
    for (const auto& [name, signal] : byName) {
        if (c.where == name) {
            // addOnce, so the listener takes the game off only once.
            signal->addOnce(takeOff);
        }
    }
    if (c.where == "gameResized") {
        // gameResized passes the size, so its listener is wrapped to take both arguments.
        signals.gameResized->addOnce([takeOff](std::int32_t, std::int32_t) { takeOff(); });
    }
    c.event(*machine, *app);
    // After the event the game is freed and KrG::game no longer points at it.
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(KrG::game, nullptr);
    // The stage goes on without the game.
    for (int i = 0; i < 3; ++i) {
        machine->advanceTime(16);
        app->step();
    }
}

// The rows cover resizes from the platform and from setting a scale mode, focus changes, and a
// frame entered directly.
INSTANTIATE_TEST_SUITE_P(
    Events, KrGameTakeOffTest,
    ::testing::Values(TakeOffCase{"ResizeStateHook", "state.onResize", true, resize},
                      TakeOffCase{"ResizeListener", "gameResized", true, resize},
                      TakeOffCase{"ScaleModeSetStateHook", "state.onResize", true,
                                  [](kit::HeadlessBackend&, kit::Application&) {
                                      KrG::set_scaleMode(kestrel::make<kestrel::RatioScaleMode>());
                                  }},
                      TakeOffCase{"FocusLostListener", "focusLost", true, loseFocus},
                      TakeOffCase{"FocusLostStateHook", "state.onFocusLost", false, loseFocus},
                      TakeOffCase{"FocusGainedListener", "focusGained", true, regainFocus},
                      TakeOffCase{"FocusGainedStateHook", "state.onFocus", false, regainFocus},
                      TakeOffCase{"EnterFrameStateUpdate", "state.update", true, enterFrameDirectly},
                      TakeOffCase{"EnterFramePreUpdateListener", "preUpdate", true, enterFrameDirectly},
                      TakeOffCase{"EnterFramePostDrawListener", "postDraw", true, enterFrameDirectly}),
    [](const ::testing::TestParamInfo<TakeOffCase>& param) { return std::string(param.param.what); });

// An error raised by game code that the loop runs reaches the caller of the game's method, and
// leaves nothing behind: the next frames run as frames did before it, a reset or game start is
// not done again, and a later switch announces no game start.
struct ErrorCase {
    // The name given to the generated test.
    const char* what;
    // The start of the trace entry where the game code raises.
    const char* raiseAt;
    // Focus-lost rows turn autoPause off; with it on, the loss would pause the game and the later
    // frames could not match the normal trace.
    bool autoPause;
    // Asks for what the call then does (a reset, a start); may be empty.
    std::function<void(KrGameTest&)> arrange;
    // The game's method that runs the game code.
    std::function<void(KrGame&)> call;
};

class KrGameErrorTest : public KrGameTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(KrGameErrorTest, AnErrorFromGameCodeReachesTheCallerAndTheNextFramesRunNormally) {
    const ErrorCase& c = GetParam();
    boot();
    KrG::autoPause = c.autoPause;
    // The second frame after boot is the normal trace that the later frames are checked against.
    frame(16);
    ASSERT_EQ(frame(16), 1);
    const Trace normal = trace;
    if (c.arrange) {
        c.arrange(*this);
    }
    raiseAt = c.raiseAt;
    EXPECT_THROW(c.call(*game), kit::Error);
    // An empty raiseAt shows the chosen entry was reached and the error thrown.
    EXPECT_TRUE(raiseAt.empty()) << "the game code ran and raised";
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(frame(16), 1);
        EXPECT_EQ(trace, normal);
    }
    KrG::switchState(newState("next"));
    EXPECT_EQ(frame(16), 1);
    EXPECT_EQ(currentName(), "next");
    // A reset or start asked for by arrange is not done again by later frames, so neither signal
    // reappears.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "gameStarted"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "gameReset"), 0);
}

// Each wrapper calls one of the game's methods directly, so the error reaches the test rather than
// the stage.
void step(KrGame& game) {
    game.step();
}

void draw(KrGame& game) {
    game.draw();
}

void onResize(KrGame& game) {
    game.onResize();
}

void onFocusLost(KrGame& game) {
    game.onFocusLost();
}

// A pending reset makes the next step run the reset, which tells gameReset.
void requestReset(KrGameTest&) {
    KrG::resetGame();
}

// The GameStartedListener row asks the game for a start state, so the step's start tells
// gameStarted; every other row raises in a pass that its call runs.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, KrGameErrorTest,
    ::testing::Values(
        ErrorCase{"GameResetListener", "gameReset", true, requestReset, step},
        ErrorCase{"GameStartedListener", "gameStarted", true,
                  [](KrGameTest&) { KrG::game->requestStartState(kestrel::make<RecordingState>()); }, step},
        ErrorCase{"PreUpdateListener", "preUpdate", true, nullptr, step},
        ErrorCase{"DeviceUpdate", "input.update", true, nullptr, step},
        ErrorCase{"PluginUpdate", "plugin.update", true, nullptr, step},
        ErrorCase{"StateUpdate", "state.update", true, nullptr, step},
        ErrorCase{"PostUpdateListener", "postUpdate", true, nullptr, step},
        ErrorCase{"PreDrawListener", "preDraw", true, nullptr, draw},
        ErrorCase{"PluginDraw", "plugin.draw", true, nullptr, draw},
        ErrorCase{"StateDraw", "state.draw", true, nullptr, draw},
        ErrorCase{"PostDrawListener", "postDraw", true, nullptr, draw},
        ErrorCase{"StateOnResize", "state.onResize", true, nullptr, onResize},
        ErrorCase{"PluginOnResize", "plugin.onResize", true, nullptr, onResize},
        ErrorCase{"GameResizedListener", "gameResized", true, nullptr, onResize},
        ErrorCase{"FocusLostListener", "focusLost", false, nullptr, onFocusLost},
        ErrorCase{"StateOnFocusLost", "state.onFocusLost", false, nullptr, onFocusLost}),
    [](const ::testing::TestParamInfo<ErrorCase>& param) { return std::string(param.param.what); });

} // namespace
