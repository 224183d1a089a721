#include "kestrel/system/scaleModes/RatioScaleMode.hpp"

#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/scaleModes/BaseScaleMode.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "support/ScaleModeFixture.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::BaseScaleMode;
using kestrel::RatioScaleMode;
using kittest::expectLayout;
using kittest::Layout;
using kittest::ScaleModeTest;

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
