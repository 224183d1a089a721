/*
 * Tests the layout that BaseScaleMode and RatioScaleMode compute from a window size, using the
 * ScaleModeTest fixture's game object and expectLayout. It also checks the static zoom the base
 * mode publishes, which comes from the default camera zoom or from the current camera.
 */
#include "kestrel/system/scaleModes/BaseScaleMode.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/system/scaleModes/BaseScaleMode.hpp"
#include "kestrel/system/scaleModes/RatioScaleMode.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "support/ScaleModeFixture.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::BaseScaleMode;
using kestrel::KrG;
using kestrel::RatioScaleMode;
using kittest::expectLayout;
using kittest::Layout;
using kittest::ScaleModeTest;

// The base mode scales each axis on its own, as the cases show: a 1280 by 720 window over the 640
// by 480 game gives 2 across and 1.5 down, with no offset.
TEST_F(ScaleModeTest, BaseModeStretchesOverTheWholeWindow) {
    auto mode = kestrel::make<BaseScaleMode>();
    const Layout cases[] = {
        {640, 480, 640, 480, 1, 1, 0, 0},
        {1280, 720, 1280, 720, 2, 1.5, 0, 0},
        {320, 960, 320, 960, 0.5, 2, 0, 0},
    };
    for (const auto& c : cases)
        expectLayout(*mode, *_game, c);
}

// Before any camera exists the default camera zoom stands for the cameras' own scaling; the game
// object supplies only the rest.
TEST_F(ScaleModeTest, TheGameScaleLeavesOutTheCameraZoom) {
    // With zoom 2 and a 320 by 240 game, 720 rows give 720 / 240 = 3, of which the game keeps 3 /
    // 2 = 1.5. With the zoom 4 camera added below, 960 rows give 960 / 240 / 4 = 1.
    kestrel::KrCamera::defaultZoom = 2;
    KrG::width = 320;
    KrG::height = 240;
    auto mode = kestrel::make<RatioScaleMode>();
    expectLayout(*mode, *_game, {1280, 720, 960, 720, 1.5, 1.5, 160, 0});
    EXPECT_EQ(BaseScaleMode::zoom->x, 2);
    EXPECT_EQ(BaseScaleMode::zoom->y, 2);

    // With a camera, its display's scale is used instead.
    KrG::camera = kestrel::make<kestrel::KrCamera>(0, 0, 320, 240, 4.0);
    expectLayout(*mode, *_game, {1280, 960, 1280, 960, 1, 1, 0, 0});
    EXPECT_EQ(BaseScaleMode::zoom->x, 4);
}

TEST_F(ScaleModeTest, WithoutAGameOnlyTheFieldsChange) {
    KrG::game = nullptr;
    auto mode = kestrel::make<RatioScaleMode>();
    // onMeasure still sets the mode's own offset (160 for 1280 by 720), but with KrG::game null it
    // moves no game.
    mode->onMeasure(1280, 720);
    EXPECT_EQ(mode->offset->x, 160);
    EXPECT_EQ(_game->x, 0);
}

} // namespace
