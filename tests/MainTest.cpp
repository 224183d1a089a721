/*
 * Checks the sizing Main does once it is added to a headless stage. Each run builds a fresh
 * Application with a HeadlessBackend, resets the engine statics and calls GameStatics::init, then
 * creates Main inside the window-creation callback. Only adding Main to the stage starts the game;
 * after that KrG::width and KrG::height hold Main's game size, and the first state is a MenuState.
 * Every case in the table matches a zoom of min(stage width / 640, stage height / 480), with the
 * game size equal to the stage divided by that zoom.
 */
#include "Main.hpp"

#include "GameStatics.hpp"
#include "MenuState.hpp"
#include "Reg.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kit/Application.hpp"
#include "kit/DisplayObjectContainer.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Main on stages of various sizes: the zoom keeps game pixels square and the game size fills
// the window.
TEST(MainTest, ZoomAndGameSizeFollowTheStage) {
    struct Case {
        int stageWidth;
        int stageHeight;
        double zoom;
        int gameWidth;
        int gameHeight;
    };
    // For 1920 x 1080, min(3, 2.25) gives 2.25, and 1920 / 2.25 = 853.3 is expected as 854. For
    // 320 x 240 the zoom drops to 0.5 and the game stays 640 x 480.
    const Case cases[] = {
        {640, 480, 1.0, 640, 480},   {641, 480, 1.0, 641, 480},    {960, 960, 1.5, 640, 640},
        {800, 600, 1.25, 640, 480},  {1920, 1080, 2.25, 854, 480}, {1280, 960, 2.0, 640, 480},
        {1000, 480, 1.0, 1000, 480}, {700, 480, 1.0, 700, 480},    {320, 240, 0.5, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stageWidth) + " x " + std::to_string(c.stageHeight));
        kit::Application application(std::make_unique<kit::HeadlessBackend>());
        // The statics are reset for every case so one case's game and state cannot carry into the
        // next.
        kestrel::KrStatics::reset();
        GameStatics::init();
        kit::WindowRequest request;
        request.width = c.stageWidth;
        request.height = c.stageHeight;
        std::shared_ptr<Main> main;
        application.create(request, [&] {
            main = kestrel::make<Main>();
            EXPECT_EQ(kestrel::KrG::game, nullptr) << "nothing happens before Main is on the stage";
            kit::Lib::current()->addChild(main);
        });
        ASSERT_NE(main, nullptr);
        EXPECT_DOUBLE_EQ(main->zoom, c.zoom);
        EXPECT_EQ(main->gameWidth, c.gameWidth);
        EXPECT_EQ(main->gameHeight, c.gameHeight);
        EXPECT_EQ(kestrel::KrG::width, c.gameWidth);
        EXPECT_EQ(kestrel::KrG::height, c.gameHeight);
        ASSERT_NE(kestrel::KrG::get_state(), nullptr);
        EXPECT_TRUE(kestrel::KrG::get_state()->isExactly(MenuState::staticClass()));
        EXPECT_EQ(Reg::musicOn, 0);
    }
}

// A fixed zoom (anything but -1) keeps the requested size and zoom, whatever the stage.
TEST(MainTest, AFixedZoomIsUsedUnchanged) {
    kit::Application application(std::make_unique<kit::HeadlessBackend>());
    kestrel::KrStatics::reset();
    GameStatics::init();
    kit::WindowRequest request;
    request.width = 1000;
    request.height = 700;
    std::shared_ptr<Main> main;
    application.create(request, [&] {
        main = kestrel::make<Main>();
        // These are set before addChild, so they are already in place when Main sizes the game.
        main->zoom = 2;
        main->gameWidth = 320;
        main->gameHeight = 240;
        kit::Lib::current()->addChild(main);
    });
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->zoom, 2.0);
    EXPECT_EQ(kestrel::KrG::width, 320);
    EXPECT_EQ(kestrel::KrG::height, 240);
}

} // namespace
