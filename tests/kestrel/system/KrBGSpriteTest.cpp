/*
 * Tests the background sprite. Each one gets its own transparent graphic under a numbered cache
 * key and has a scroll factor of zero. Drawing it writes one record of eight values to each
 * visible camera that has draw batches, and that record spans the camera's view. In a headless
 * game, a substate's background colour tints the whole window over the parent scene. The fixture
 * resets the engine's statics around every test and sets a 320 x 240 game with camera zoom 1, so
 * camera sizes pass straight into the draw data.
 */
#include "kestrel/system/KrBGSprite.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/KrSubState.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/layer/DrawStackItem.hpp"
#include "kestrel/system/layer/frames/KrFrame.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"
#include "kit/Application.hpp"
#include "kit/BitmapData.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/SharedObject.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using kestrel::KrBGSprite;
using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::make;

namespace {

class KrBGSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        KrG::width = 320;
        KrG::height = 240;
        KrCamera::defaultZoom = 1;
    }
    void TearDown() override { kestrel::KrStatics::reset(); }
};

TEST_F(KrBGSpriteTest, EveryBackgroundOwnsATransparentPixel) {
    auto first = make<KrBGSprite>();
    auto second = make<KrBGSprite>();
    ASSERT_TRUE(first->cachedGraphics);
    ASSERT_TRUE(second->cachedGraphics);
    EXPECT_EQ(first->cachedGraphics->key, "bg_graphic_");
    // The first key has no suffix and the second gets 0, so two backgrounds never share a cache
    // entry.
    EXPECT_EQ(second->cachedGraphics->key, "bg_graphic_0");
    EXPECT_NE(first->get_pixels(), second->get_pixels());
    EXPECT_EQ(first->get_pixels()->getPixel32(0, 0), 0u);
    EXPECT_EQ(first->scrollFactor->x, 0);
    EXPECT_EQ(first->scrollFactor->y, 0);
}

TEST_F(KrBGSpriteTest, OneRecordPerShownCameraCoversItsView) {
    auto shown = KrG::cameras->add(make<KrCamera>(0, 0, 100, 60));
    auto hidden = KrG::cameras->add(make<KrCamera>(0, 0, 50, 50));
    hidden->set_visible(false);
    auto background = make<KrBGSprite>();
    background->alpha = 0.5;
    background->draw();
    const kestrel::DrawStackItem& item = *shown->headOfDrawStack();
    // Records are eight values long, so position 8 means exactly one record was written.
    ASSERT_EQ(item.position, 8);
    EXPECT_EQ(item.graphics, background->cachedGraphics);
    // The centre (50, 30) is half of the 100 x 60 view; the view's 100 and 60 sit on the diagonal
    // of the four values after the tile id, and 0.5 is the alpha.
    const std::vector<double> expected{50, 30, double(background->frame->tileID), 100, 0, 0, 60, 0.5};
    EXPECT_EQ(std::vector<double>(item.drawData.begin(), item.drawData.begin() + 8), expected);
    EXPECT_EQ(hidden->headOfDrawStack()->position, 0);
}

// A destroyed camera brought back with revive stays in the list without batches: the background
// passes over it as sprites do.
TEST_F(KrBGSpriteTest, ARevivedDestroyedCameraIsSkipped) {
    auto dead = KrG::cameras->add(make<KrCamera>(0, 0, 40, 40));
    auto shown = KrG::cameras->add(make<KrCamera>(0, 0, 100, 60));
    dead->destroy();
    dead->revive();
    auto background = make<KrBGSprite>();
    background->draw();
    EXPECT_EQ(shown->headOfDrawStack()->position, 8);
}

class SceneState : public kestrel::KrState {
    KIT_CLASS(SceneState, kestrel::KrState)
};
KIT_DEFINE_CLASS(SceneState, "test.BGSceneState")

// A substate tinted half-transparent black darkens the whole window over its parent's scene.
TEST_F(KrBGSpriteTest, ASubstateBackgroundTintsTheCameraView) {
    // The process id keeps the save directory apart from other runs, and clearing it first removes
    // anything left over.
    const auto saves =
        std::filesystem::temp_directory_path() / ("KrBGSpriteTest-" + std::to_string(::getpid()));
    std::filesystem::remove_all(saves);
    kit::SharedObject::setRootDirectory(saves.string());
    kestrel::registerClass<SceneState>();
    auto app = kit::Application::startHeadless();
    std::shared_ptr<kestrel::KrGame> game;
    kit::Lib::create(
        [&] {
            game = make<kestrel::KrGame>(32, 24, &SceneState::staticClass(), 1.0, 60, 60, true, false);
            kit::Lib::current()->addChild(game);
        },
        32, 24, 60.0, 0, 0, "Test");
    // Each step moves the headless clock 17 ms and runs one frame.
    auto step = [&] {
        app->headless()->advanceTime(17);
        app->step();
    };
    step();
    KrG::camera->bgColor = 0xFFFF0000;
    step();
    ASSERT_EQ(app->frame().getPixel32(5, 5), 0xFFFF0000u);

    game->state()->openSubState(make<kestrel::KrSubState>());
    step();
    step();
    EXPECT_EQ(app->frame().getPixel32(5, 5), 0xFFFF0000u) << "a substate's default background is clear";

    // Black at alpha 0x80 over red leaves a red channel near 255 * (1 - 128/255) = 127, with a
    // tolerance of 2 for rounding; green and blue stay 0. Pixel (31, 23) is the bottom-right
    // corner of the 32 x 24 window, so this shows the tint reaches the window's far edge.
    game->state()->subState->set_bgColor(0x80000000);
    step();
    const std::uint32_t pixel = app->frame().getPixel32(31, 23);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 127, 2) << std::hex << pixel;
    EXPECT_EQ(pixel & 0xFFFF, 0u);

    // The game and app are released before the save root is reset and its directory removed.
    game.reset();
    app.reset();
    kit::SharedObject::setRootDirectory("");
    std::filesystem::remove_all(saves);
}

} // namespace
