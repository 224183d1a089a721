/*
 * Tests the splash a game can show before its first state, driving a headless application one
 * frame at a time. The fixture boots a game with or without the splash. Each step advances the
 * backend clock and then runs one application step. Helpers read the current state, frame pixels
 * and the stage's child count. The tests check that skipping goes straight to the first state,
 * that the five logo parts appear on schedule and fade before the hand-over with the global
 * settings restored, that replacing the splash early still cleans up, and that a resize keeps the
 * logo centred.
 */
#include "kestrel/system/KrSplash.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kit/Application.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Keyboard.hpp"
#include "kit/Lib.hpp"
#include "kit/SharedObject.hpp"
#include "kit/Sprite.hpp"
#include "kit/Stage.hpp"
#include "kit/TextField.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

namespace {

using kestrel::KrG;
using kestrel::KrSplash;

// A first state that can be recognised: its background colour shows in the frame pixels once the
// splash has handed over.
class FirstState : public kestrel::KrState {
    KIT_CLASS(FirstState, kestrel::KrState)
public:
    void create() override { set_bgColor(0xFF204060); }
};
KIT_DEFINE_CLASS(FirstState, "test.SplashFirstState")

class OtherState : public kestrel::KrState {
    // An empty state, switched to by hand to replace the splash before it ends.
    KIT_CLASS(OtherState, kestrel::KrState)
};
KIT_DEFINE_CLASS(OtherState, "test.SplashOtherState")

constexpr std::uint32_t GREEN = 0xFF3FA34D;
// Expected colours of the splash's five parts in drawing order; the probes below pair each one
// with a point inside that part.
constexpr std::uint32_t YELLOW = 0xFFE9B949;
constexpr std::uint32_t RED = 0xFFD64550;
constexpr std::uint32_t BLUE = 0xFF2F4B9C;
constexpr std::uint32_t LIGHT_BLUE = 0xFF5BC0EB;

class KrSplashTest : public kittest::EngineTest {
protected:
    void boot(bool skipSplash) {
        // A saves directory named after the process id and emptied before and after the run, so
        // shared objects start from nothing and parallel test processes do not share files.
        saves = std::filesystem::temp_directory_path() / ("KrSplashTest-saves-" + std::to_string(::getpid()));
        std::filesystem::remove_all(saves);
        kit::SharedObject::setRootDirectory(saves.string());
        kestrel::registerClass<FirstState>();
        kestrel::registerClass<OtherState>();
        app = kit::Application::startHeadless();
        machine = app->headless();
        // The callback builds the game on a 640 x 480 stage and adds it to the current root;
        // skipSplash decides whether the splash runs before FirstState.
        kit::Lib::create(
            [this, skipSplash] {
                game = kestrel::make<kestrel::KrGame>(640, 480, &FirstState::staticClass(), 1.0, 60, 60,
                                                      skipSplash, false);
                kit::Lib::current()->addChild(game);
            },
            640, 480, 60.0, 0, 0, "Splash");
        // One boot step; the splash test counts this frame as the splash's first 16 ms.
        step();
    }

    // The game is released before the application that hosts it, then the shared-object root is
    // reset and the saves directory deleted.
    void TearDown() override {
        game.reset();
        app.reset();
        EngineTest::TearDown();
        kit::SharedObject::setRootDirectory("");
        std::filesystem::remove_all(saves);
    }

    // The clock moves first, so the step sees exactly ms milliseconds elapse; the default of 16 is
    // about one frame at 60 fps.
    void step(int ms = 16) {
        machine->advanceTime(ms);
        app->step();
    }

    // Null once the current state is no longer a splash, which the tests use to detect the
    // hand-over.
    std::shared_ptr<KrSplash> splash() { return std::dynamic_pointer_cast<KrSplash>(game->state()); }
    std::uint32_t pixel(int x, int y) { return app->frame().getPixel32(x, y); }
    int stageChildren() { return kit::Lib::stage()->numChildren(); }

    std::filesystem::path saves;
    std::unique_ptr<kit::Application> app;
    kit::HeadlessBackend* machine = nullptr;
    std::shared_ptr<kestrel::KrGame> game;
};

TEST_F(KrSplashTest, TheGameThatSkipsItStartsItsFirstStateDirectly) {
    boot(true);
    EXPECT_TRUE(std::dynamic_pointer_cast<FirstState>(game->state()));
    EXPECT_EQ(KrSplash::nextState, nullptr);
}

TEST_F(KrSplashTest, DrawsFivePartsInTurnThenFadesAndHandsOver) {
    // One stage child before the splash adds its logo and name, and one again after it removes
    // them.
    const int childrenBefore = 1;
    boot(false);
    auto shown = splash();
    ASSERT_TRUE(shown);
    EXPECT_EQ(KrSplash::nextState, &FirstState::staticClass());
    EXPECT_EQ(stageChildren(), childrenBefore + 2) << "logo and name on the stage";
    // While the splash runs, the keyboard, fixed time step and auto pause are all off and the
    // cameras clear to opaque black.
    EXPECT_FALSE(KrG::keys->enabled);
    EXPECT_FALSE(KrG::fixedTimestep);
    EXPECT_FALSE(KrG::autoPause);
    EXPECT_EQ(KrG::cameras->get_bgColor(), 0xFF000000u);
    // Centred on the 640 x 480 window but raised: 480 / 2 - 20 = 220, with the name 80 below at
    // 300 and as wide as the window.
    EXPECT_EQ(shown->logo()->x, 320);
    EXPECT_EQ(shown->logo()->y, 220);
    EXPECT_EQ(shown->nameText()->y, 300);
    EXPECT_EQ(shown->nameText()->width(), 640);

    // Points well inside each part, on the stage: the logo's origin is at (320, 220).
    struct Probe {
        int x;
        int y;
        std::uint32_t color;
    };
    const Probe probes[5] = {
        {320, 200, GREEN}, {284, 205, YELLOW}, {356, 205, RED}, {320, 250, BLUE}, {320, 235, LIGHT_BLUE}};
    // Game time runs with the frames while the splash holds the time step variable; each part
    // shows in the first frame whose time has reached the part's.
    double seconds = 0.016; // the boot frame ran the splash's first step
    std::vector<int> partsAt;
    // At most 60 frames, stopping as soon as all five parts are drawn.
    for (int frame = 0; frame < 60 && shown->partsDrawn() < 5; ++frame) {
        const int before = shown->partsDrawn();
        step();
        seconds += 0.016;
        // A part that is new in this frame must have a time in (seconds - 0.016, seconds]: reached
        // now but not one frame earlier. The 1e-9 absorbs rounding in the summed frame times.
        for (int part = before; part < shown->partsDrawn(); ++part) {
            partsAt.push_back(frame);
            EXPECT_GE(seconds + 1e-9, KrSplash::TIMES[part]) << part;
            EXPECT_LT(seconds - 0.016, KrSplash::TIMES[part] + 1e-9) << part;
        }
        // The fade starts with the fifth part, in the same step: exact colours before it.
        for (int part = 0; part < 5 && shown->partsDrawn() < 5; ++part) {
            const std::uint32_t seen = pixel(probes[part].x, probes[part].y);
            if (part < shown->partsDrawn()) {
                EXPECT_EQ(seen, probes[part].color) << "part " << part << " at frame " << frame;
            } else {
                EXPECT_EQ(seen, 0xFF000000u) << "part " << part << " at frame " << frame;
            }
        }
        if (shown->partsDrawn() > 0) {
            EXPECT_EQ(shown->nameText()->defaultTextFormat().color,
                      KrSplash::COLORS[static_cast<std::size_t>(shown->partsDrawn() - 1)])
                << "the name takes the newest part's colour";
        }
    }
    // All five parts appeared within the 60 frames.
    ASSERT_EQ(partsAt.size(), 5u);

    // The fade: three seconds, eased out; the keyboard stays off until the hand-over.
    step();
    // After one fade step both alphas have only just left 1, and the name fades with the logo.
    const double early = shown->logo()->alpha;
    EXPECT_LT(early, 1);
    EXPECT_GT(early, 0.97);
    EXPECT_EQ(shown->nameText()->alpha, early);
    // Counts fade steps; the cap of 400 ends the loop if the splash never hands over.
    int frames = 1;
    while (std::dynamic_pointer_cast<KrSplash>(game->state()) && frames < 400) {
        step();
        ++frames;
        // The keyboard check runs only while no other state is requested, because the hand-over is
        // what turns the keys back on.
        if (std::dynamic_pointer_cast<KrSplash>(game->state()) && game->requestedState() == game->state()) {
            EXPECT_FALSE(KrG::keys->enabled) << "frame " << frames;
        }
    }
    // Three seconds is about 187 frames of 16 ms; the 0.05 s tolerance allows about three frames
    // either way.
    EXPECT_NEAR(frames * 0.016, 3.0, 0.05) << "handed over about three seconds after the last part";
    EXPECT_TRUE(std::dynamic_pointer_cast<FirstState>(game->state()));
    EXPECT_EQ(stageChildren(), childrenBefore) << "logo and name off the stage";
    EXPECT_TRUE(KrG::keys->enabled);
    EXPECT_TRUE(KrG::fixedTimestep);
    EXPECT_TRUE(KrG::autoPause);
    // One more frame so that the first state draws its own background.
    step();
    EXPECT_EQ(pixel(320, 220), 0xFF204060u) << "the first state's background, no logo";

    // A reset starts the first state again without a second splash.
    KrG::resetGame();
    step();
    EXPECT_TRUE(std::dynamic_pointer_cast<FirstState>(game->state())) << "shown once only";
}

TEST_F(KrSplashTest, ReplacedBeforeItsEndItStillCleansUp) {
    boot(false);
    for (int i = 0; i < 10; ++i) {
        step();
    }
    ASSERT_TRUE(splash());
    EXPECT_GT(splash()->partsDrawn(), 0);
    // Replaces the splash by hand while its parts are still being drawn.
    KrG::switchState(kestrel::make<OtherState>());
    step();
    EXPECT_TRUE(std::dynamic_pointer_cast<OtherState>(game->state()));
    // The replaced splash took its logo and name off the stage and restored the keys, time step
    // and pause.
    EXPECT_EQ(stageChildren(), 1);
    EXPECT_TRUE(KrG::keys->enabled);
    EXPECT_TRUE(KrG::fixedTimestep);
    EXPECT_TRUE(KrG::autoPause);
    // 300 steps is about 4.8 s, longer than the splash's own run, so a fade left over from the
    // replaced splash would have requested a switch by now.
    for (int i = 0; i < 300; ++i) {
        step();
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<OtherState>(game->state()))
        << "the old splash's fade requests nothing";
}

TEST_F(KrSplashTest, KeepsTheLogoCentredWhenTheWindowIsResized) {
    boot(false);
    // The window grows from 640 x 480 to 800 x 600.
    machine->resize(800, 600);
    step();
    ASSERT_TRUE(splash());
    // The state hears of a resize before the scale mode rescales the game, so the splash scales
    // like the game as it was; it is centred in the new window all the same.
    const double gx = splash()->logo()->scaleX;
    const double gy = splash()->logo()->scaleY;
    // Centred in the new window: x = 800 / 2 and y = 600 / 2 less 20 at the logo's scale.
    EXPECT_EQ(splash()->logo()->x, 400);
    EXPECT_EQ(splash()->logo()->y, 300 - 20 * gy);
    EXPECT_EQ(splash()->nameText()->x, 0);
    // The unscaled width is 800 / gx, so once scaled the name spans the whole window.
    EXPECT_EQ(splash()->nameText()->width(), 800 / gx);
    EXPECT_EQ(splash()->nameText()->y, splash()->logo()->y + 80 * gy);
    EXPECT_EQ(splash()->nameText()->scaleX, gx);
    EXPECT_EQ(splash()->nameText()->scaleY, gy);
}

} // namespace
