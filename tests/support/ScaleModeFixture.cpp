/*
 * Sets up scale-mode tests and checks a mode's layout. SetUp resets the engine statics and
 * installs a fresh 640 x 480 game as the global game, with no camera and a zoom of 1. expectLayout
 * measures one window size, then checks the mode's device size, game size, scale and offset, and
 * the game object's scale and position.
 */
#include "support/ScaleModeFixture.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <string>

namespace kittest {

using kestrel::KrG;

void ScaleModeTest::SetUp() {
    kestrel::KrStatics::reset();
    _game = std::make_shared<kestrel::KrGame>();
    KrG::game = _game.get();
    KrG::width = 640;
    KrG::height = 480;
    KrG::camera = nullptr;
    kestrel::KrCamera::defaultZoom = 1;
}

void ScaleModeTest::TearDown() {
    // The fixture owns the game, so the global raw pointer is cleared before the game is destroyed
    // with the fixture.
    KrG::game = nullptr;
    KrG::camera = nullptr;
}

void expectLayout(kestrel::BaseScaleMode& mode, const kestrel::KrGame& game, const Layout& c) {
    // Each failure is labelled with the window size, such as "800 x 600".
    SCOPED_TRACE(std::to_string(c.windowWidth) + " x " + std::to_string(c.windowHeight));
    mode.onMeasure(c.windowWidth, c.windowHeight);
    EXPECT_EQ(mode.deviceSize->x, c.windowWidth);
    EXPECT_EQ(mode.deviceSize->y, c.windowHeight);
    EXPECT_EQ(mode.gameSize->x, c.gameWidth);
    EXPECT_EQ(mode.gameSize->y, c.gameHeight);
    EXPECT_DOUBLE_EQ(mode.scale->x, c.scaleX);
    EXPECT_DOUBLE_EQ(mode.scale->y, c.scaleY);
    EXPECT_EQ(mode.offset->x, c.offsetX);
    EXPECT_EQ(mode.offset->y, c.offsetY);
    EXPECT_DOUBLE_EQ(game.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(game.scaleY, c.scaleY);
    EXPECT_EQ(game.x, c.offsetX);
    EXPECT_EQ(game.y, c.offsetY);
}

} // namespace kittest
