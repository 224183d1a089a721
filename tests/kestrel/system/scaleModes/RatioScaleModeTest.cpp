#include "kestrel/system/scaleModes/RatioScaleMode.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/scaleModes/BaseScaleMode.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kestrel::BaseScaleMode;
using kestrel::KrG;
using kestrel::RatioScaleMode;

// A game object that has not been put on a stage: scale modes only set its scale and position.
class ScaleModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        _game = std::make_shared<kestrel::KrGame>();
        KrG::game = _game.get();
        KrG::width = 640;
        KrG::height = 480;
        KrG::camera = nullptr;
        kestrel::KrCamera::defaultZoom = 1;
    }
    void TearDown() override {
        KrG::game = nullptr;
        KrG::camera = nullptr;
    }

    std::shared_ptr<kestrel::KrGame> _game;
};

struct Layout {
    int windowWidth;
    int windowHeight;
    double gameWidth;
    double gameHeight;
    double scaleX;
    double scaleY;
    double offsetX;
    double offsetY;
};

void expectLayout(BaseScaleMode& mode, const kestrel::KrGame& game, const Layout& c) {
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

TEST_F(ScaleModeTest, RatioModeKeepsTheProportionsAndCentres) {
    auto mode = kestrel::make<RatioScaleMode>();
    EXPECT_EQ(mode->gameSize->x, 0);
    EXPECT_EQ(mode->scale->x, 0);
    const Layout cases[] = {
        {640, 480, 640, 480, 1, 1, 0, 0},
        {800, 600, 800, 600, 1.25, 1.25, 0, 0},
        {1280, 720, 960, 720, 1.5, 1.5, 160, 0},
        {641, 480, 640, 480, 1, 1, 1, 0},
        {640, 500, 640, 480, 1, 1, 0, 10},
        {1920, 1080, 1440, 1080, 2.25, 2.25, 240, 0},
        // Odd leftovers round the offset up: the picture sits half a pixel right or low.
        {643, 480, 640, 480, 1, 1, 2, 0},
        {640, 481, 640, 480, 1, 1, 0, 1},
        // Taller: the height is the width over the ratio, rounded down.
        {641, 900, 641, 480, 641.0 / 640, 1, 0, 210},
    };
    for (const auto& c : cases)
        expectLayout(*mode, *_game, c);
    EXPECT_EQ(BaseScaleMode::zoom->x, 1);
    EXPECT_EQ(BaseScaleMode::zoom->y, 1);
}

} // namespace
