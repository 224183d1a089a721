/*
 * Checks the static facade KrG against one KrGame built with make and never put on a stage. It
 * covers the defaults before any game, what building a game stores, the sound preferences read
 * from the "kestrel" save slot, and the timing reset. It also covers how frame rates map to the
 * step and the accumulation cap, pending state and reset requests, and replacing the mouse inside
 * the input list. A headless scene test covers a scale mode set from a resize listener, and
 * openURL is checked against the headless backend's list of opened addresses. Each fixture test
 * gets its own save directory and fresh statics, so no test sees another's saved data.
 */
#include "kestrel/KrG.hpp"

#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouchManager.hpp"
#include "kestrel/system/KrVersion.hpp"
#include "kestrel/system/frontEnds/DebuggerFrontEnd.hpp"
#include "kestrel/system/frontEnds/InputFrontEnd.hpp"
#include "kestrel/system/frontEnds/SignalFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/system/scaleModes/RatioScaleMode.hpp"
#include "kestrel/text/pxText/PxBitmapFont.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/Application.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/SharedObject.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using kestrel::KrG;

// A second state class, registered under a class name in SetUp, so that resetState has an exact
// class to build a fresh instance of.
class OtherState : public kestrel::KrState {
    KIT_CLASS(OtherState, kestrel::KrState)
};
KIT_DEFINE_CLASS(OtherState, "test.OtherState")

class CountingMouse : public kestrel::KrMouse {
public:
    // Counts destroy calls, so a test can tell that a replaced mouse was destroyed exactly once
    // and a mouse set again never.
    int destroyed = 0;
    void destroy() override {
        ++destroyed;
        KrMouse::destroy();
    }
};

// A game that is never put on a stage: enough for KrG's own operations.
class KrGTest : public ::testing::Test {
protected:
    // The directory name joins the test's name and the process id, so tests and concurrent runs
    // never share save files. It is emptied first so a slot left behind earlier cannot feed saved
    // preferences into this test. KrStatics::reset then gives every KrG field its default before
    // the test touches it.
    void SetUp() override {
        saves = std::filesystem::temp_directory_path() /
                ("KrGTest-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(saves);
        kit::SharedObject::setRootDirectory(saves.string());
        kestrel::KrStatics::reset();
        kestrel::registerClass<OtherState>();
    }
    // The game is dropped before the statics are reset, so its own teardown, which clears
    // KrG::game, runs against the statics it was built with; then the save root is unset and the
    // directory deleted.
    void TearDown() override {
        game.reset();
        kestrel::KrStatics::reset();
        kit::SharedObject::setRootDirectory("");
        std::filesystem::remove_all(saves);
    }
    // Builds a game with no initial state class and update and draw rates of 60; making it is
    // enough to fill KrG, as the next tests check.
    void makeGame(std::int32_t width = 640, std::int32_t height = 480) {
        game = kestrel::make<kestrel::KrGame>(width, height, nullptr, 1.0, 60, 60, true, false);
    }

    std::filesystem::path saves;
    std::shared_ptr<kestrel::KrGame> game;
};

TEST_F(KrGTest, StaticDefaultsBeforeAnyGame) {
    EXPECT_EQ(KrG::game, nullptr);
    EXPECT_EQ(KrG::VERSION->toString(), "Grovetide 3.3.5");
    EXPECT_EQ(KrG::timeScale, 1.0);
    EXPECT_EQ(KrG::maxElapsed, 0.1);
    EXPECT_TRUE(KrG::autoPause);
    EXPECT_TRUE(KrG::fixedTimestep);
    EXPECT_EQ(KrG::worldDivisions, 6);
    ASSERT_NE(KrG::worldBounds, nullptr);
    // The bounds object exists but stays empty until a reset gives it the game's size padded on
    // each side.
    EXPECT_EQ(KrG::worldBounds->width, 0);
    ASSERT_TRUE(KrG::save);
    EXPECT_TRUE(KrG::save->data.isNone()) << "bound only by init";
    EXPECT_EQ(KrG::debugger->precision, 3);
    EXPECT_TRUE(KrG::inputs->list.empty());
    EXPECT_TRUE(KrG::signals && KrG::log && KrG::console && KrG::watch && KrG::bitmapLog && KrG::vcr &&
                KrG::bitmap && KrG::cameras && KrG::plugins && KrG::sound);
    // Operations that need the game say so instead of crashing.
    EXPECT_THROW(KrG::resetGame(), kit::Error);
    // set_updateFramerate throws too, because the step length it sets is kept on the game.
    EXPECT_THROW(KrG::set_updateFramerate(60), kit::Error);
}

TEST_F(KrGTest, InitStoresTheSizeAddsTheDevicesInOrderAndBindsTheSlot) {
    // A negative width is stored as its absolute value: -640 gives KrG::width 640.
    makeGame(-640, 480);
    EXPECT_EQ(KrG::game, game.get());
    EXPECT_EQ(KrG::width, 640);
    EXPECT_EQ(KrG::height, 480);
    // Init lists exactly four devices, the keyboard first and the gamepads last.
    ASSERT_EQ(KrG::inputs->list.size(), 4u);
    EXPECT_EQ(KrG::inputs->list[0], KrG::keys);
    EXPECT_EQ(KrG::inputs->list[1], KrG::mouse);
    EXPECT_EQ(KrG::inputs->list[2], KrG::touches);
    EXPECT_EQ(KrG::inputs->list[3], KrG::gamepads);
    EXPECT_TRUE(KrG::save->checkBinding());
    // With no saved value the volume defaults to 0.5 and sound is unmuted.
    EXPECT_EQ(KrG::sound->volume, 0.5) << "no saved volume";
    EXPECT_FALSE(KrG::sound->muted);
    // Destroying the game clears KrG::game, so code that compares it with nullptr sees that no
    // game exists.
    game.reset();
    EXPECT_EQ(KrG::game, nullptr) << "a dead game leaves no dangling pointer";
}

TEST_F(KrGTest, SavedSoundPreferencesAreLoadedAndDamagedOnesIgnored) {
    // The slot is written and flushed before the game exists, so init finds it in the save
    // directory as an earlier run would have left it.
    auto slot = kit::SharedObject::getLocal("kestrel");
    slot->data.set("volume", 0.25);
    slot->data.set("mute", true);
    slot->flush();
    makeGame();
    EXPECT_EQ(KrG::sound->volume, 0.25);
    EXPECT_TRUE(KrG::sound->muted);

    // Values of the wrong type are dropped one by one: a string volume falls back to 0.5, and the
    // integer 1 is not taken as a boolean, so mute falls back to false.
    KrG::save->data.set("volume", "loud");
    KrG::save->data.set("mute", 1);
    // loadSavedPrefs rereads the bound slot's data, so values changed in memory count without a
    // flush.
    KrG::sound->loadSavedPrefs();
    EXPECT_EQ(KrG::sound->volume, 0.5);
    EXPECT_FALSE(KrG::sound->muted);
}

TEST_F(KrGTest, ResetRestoresTheTimingDefaultsAndTheWorldBounds) {
    makeGame();
    KrG::timeScale = 3;
    KrG::autoPause = false;
    KrG::fixedTimestep = false;
    KrG::maxElapsed = 1;
    KrG::elapsed = 5;
    KrG::worldDivisions = 2;
    // The draw rate is changed here only to show below that reset leaves it alone.
    KrG::set_drawFramerate(30);
    // A stored font is planted so the test can see reset empty PxBitmapFont's store.
    kestrel::PxBitmapFont::_storedFonts["font"] = std::make_shared<kestrel::PxBitmapFont>();
    KrG::reset();
    EXPECT_TRUE(kestrel::PxBitmapFont::_storedFonts.empty());
    EXPECT_EQ(KrG::timeScale, 1.0);
    EXPECT_TRUE(KrG::autoPause);
    EXPECT_TRUE(KrG::fixedTimestep);
    EXPECT_EQ(KrG::maxElapsed, 0.1);
    EXPECT_EQ(KrG::elapsed, 0);
    EXPECT_EQ(KrG::worldDivisions, 6);
    // The world bounds are the 640 by 480 game padded by 10 on each side: x and y are -10, the
    // width 640 + 20 = 660 and the height 480 + 20 = 500.
    EXPECT_EQ(KrG::worldBounds->x, -10);
    EXPECT_EQ(KrG::worldBounds->y, -10);
    EXPECT_EQ(KrG::worldBounds->width, 660);
    EXPECT_EQ(KrG::worldBounds->height, 500);
    EXPECT_EQ(KrG::drawFramerate, 30) << "frame rates are not reset";
}

TEST_F(KrGTest, FrameRatesSetTheStepAndAlwaysLeaveRoomForOneStep) {
    makeGame();
    // An update rate of 60 gives 1000 / 60 = 16.67, truncated to a 16 ms step; the rate read back
    // is 1000 / 16 = 62.5, truncated to 62.
    EXPECT_EQ(game->stepMilliseconds(), 16);
    EXPECT_DOUBLE_EQ(game->stepSeconds(), 0.016);
    EXPECT_EQ(KrG::get_updateFramerate(), 62);
    // The accumulation cap follows the draw rate: at 60 draws it is two draw frames, 2000 / 60 =
    // 33, less one, so 32 ms.
    EXPECT_EQ(game->maxAccumulation(), 32);
    // The setter returns its argument as given but stores the absolute value.
    EXPECT_EQ(KrG::set_drawFramerate(-200), -200);
    EXPECT_EQ(KrG::drawFramerate, 200);
    // At 200 draws the same rule gives 10 - 1 = 9 ms, below the 16 ms step, so the cap is raised
    // to one more than the step, 17 ms.
    EXPECT_EQ(game->maxAccumulation(), 17) << "9 ms would never let a 16 ms step run";
    KrG::set_drawFramerate(10);
    // At 10 draws: 2000 / 10 - 1 = 199 ms.
    EXPECT_EQ(game->maxAccumulation(), 199);
    KrG::set_updateFramerate(5000);
    // 1000 / 5000 truncates to 0, and the step never goes below 1 ms, which reads back as 1000
    // updates a second.
    EXPECT_EQ(game->stepMilliseconds(), 1);
    EXPECT_EQ(KrG::get_updateFramerate(), 1000);
    KrG::set_updateFramerate(-30);
    // A negative rate counts by its absolute value: 1000 / 30 = 33.3, so 33 ms.
    EXPECT_EQ(game->stepMilliseconds(), 33);
    // A rate of zero is rejected and the previous step stays in force.
    EXPECT_THROW(KrG::set_updateFramerate(0), kit::Error);
    EXPECT_EQ(game->stepMilliseconds(), 33);
}

TEST_F(KrGTest, RequestsOnlyWriteTheGamesPendingFields) {
    makeGame();
    auto next = kestrel::make<OtherState>();
    // switchState only stores the request; the current state changes when the game applies it,
    // here through the game's own switchState further down.
    KrG::switchState(next);
    EXPECT_EQ(game->requestedState(), next);
    EXPECT_EQ(KrG::get_state(), nullptr);
    EXPECT_THROW(KrG::resetState(), kit::Error) << "no current state yet";
    game->switchState();
    // resetState requests a new instance of the current state's exact class, not the current
    // object itself.
    KrG::resetState();
    ASSERT_TRUE(game->requestedState());
    EXPECT_NE(game->requestedState(), next);
    EXPECT_TRUE(game->requestedState()->isExactly(OtherState::staticClass()));
    // resetGame only raises the flag that the game acts on later.
    KrG::resetGame();
    EXPECT_TRUE(game->resetRequested());
}

TEST_F(KrGTest, SettingTheMouseReplacesItInPlaceAndDestroysTheOldOne) {
    makeGame();
    auto first = std::make_shared<CountingMouse>();
    // The list is rebuilt by hand with no current mouse, so the first set_mouse has nothing to
    // replace.
    KrG::inputs->list.clear();
    KrG::mouse = nullptr;
    KrG::inputs->add(KrG::keys);
    // With no current mouse the new one is appended, here after the keyboard, so the touch manager
    // added next lands at index 2.
    EXPECT_EQ(KrG::set_mouse(first), first);
    KrG::inputs->add(KrG::touches);
    ASSERT_EQ(KrG::inputs->list.size(), 3u);
    EXPECT_EQ(KrG::inputs->list[1], KrG::mouse);

    auto second = std::make_shared<CountingMouse>();
    // A different mouse takes the old one's index, and the old one is destroyed.
    EXPECT_EQ(KrG::set_mouse(second), second);
    EXPECT_EQ(KrG::mouse, second);
    EXPECT_EQ(KrG::inputs->list[1], second) << "same position";
    EXPECT_EQ(first->destroyed, 1);

    EXPECT_EQ(KrG::set_mouse(second), second);
    EXPECT_EQ(second->destroyed, 0) << "setting the same mouse again keeps it alive";

    // A current mouse that is not listed cannot be replaced: nothing changes.
    KrG::inputs->list.erase(KrG::inputs->list.begin() + 1);
    auto third = std::make_shared<CountingMouse>();
    // set_mouse returns whichever mouse is current afterwards, so a refused replacement returns
    // the old one.
    EXPECT_EQ(KrG::set_mouse(third), second);
    EXPECT_EQ(KrG::mouse, second);
}

// The game on a headless stage, for what needs the stage's resize events.
class KrGOnStageTest : public kittest::HeadlessSceneTest<kittest::EngineTest> {};

// Setting a scale mode lays the game out again, which tells `gameResized` once more: a listener
// added for one call that sets it runs once, and the layout is the new mode's.
TEST_F(KrGOnStageTest, AOnceResizeListenerMaySetTheScaleMode) {
    // bootScene builds and stages a game at 640 by 480 whose initial state is OtherState.
    bootScene<OtherState>(640, 480);
    std::vector<std::string> heard;
    const auto mode = kestrel::make<kestrel::RatioScaleMode>();
    // addOnce removes the listener after its first call, even though that call makes the game tell
    // gameResized again.
    KrG::signals->gameResized->addOnce([&heard, mode](std::int32_t Width, std::int32_t Height) {
        heard.push_back(std::to_string(Width) + "x" + std::to_string(Height));
        KrG::set_scaleMode(mode);
    });
    machine->resize(800, 600);
    app->step();
    EXPECT_EQ(heard, (std::vector<std::string>{"800x600"}));
    EXPECT_EQ(KrG::_scaleMode, mode);
    // 800 / 640 = 1.25: the layout left after the listener is the ratio mode's.
    EXPECT_DOUBLE_EQ(game->scaleX, 1.25);
    // The next resize no longer reaches the once listener, yet the ratio mode still lays out: 1280
    // / 640 = 2.
    machine->resize(1280, 960);
    app->step();
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_DOUBLE_EQ(game->scaleX, 2.0);
}

} // namespace

namespace {

TEST(KrGOpenURLTest, PutsHttpInFrontOfAnAddressWithoutAScheme) {
    // The headless application records each URL it is asked to open instead of opening it, and the
    // loop reads that record back.
    auto application = kit::Application::startHeadless();
    struct Case {
        const char* url;
        const char* opened;
    };
    const Case cases[] = {
        {"example.com/page", "http://example.com/page"},
        {"http://example.com", "http://example.com"},
        {"https://example.com", "https://example.com"},
        // The scheme test is case-sensitive.
        {"HTTP://example.com", "http://HTTP://example.com"},
        {"ftp://example.com", "http://ftp://example.com"},
    };
    for (const auto& c : cases) {
        KrG::openURL(c.url);
        ASSERT_FALSE(application->headless()->openedURLs.empty());
        EXPECT_EQ(application->headless()->openedURLs.back(), c.opened);
    }
    // Each call opened exactly one URL.
    EXPECT_EQ(application->headless()->openedURLs.size(), std::size(cases));
}

} // namespace
