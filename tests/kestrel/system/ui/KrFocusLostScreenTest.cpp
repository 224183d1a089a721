/*
 * Boots a headless 640 by 480 scene and checks KrFocusLostScreen. The screen stays hidden while
 * the game has focus. While focus is lost, it dims the game and draws a white triangle and a small
 * logo over it. Its scale is set against the game's scale, so it keeps its size in stage pixels.
 */
#include "kestrel/system/ui/KrFocusLostScreen.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrG;

// An empty state, so the scene shows just the camera background.
class PausedState : public kestrel::KrState {
    KIT_CLASS(PausedState, kestrel::KrState)
};
KIT_DEFINE_CLASS(PausedState, "test.PausedState")

class KrFocusLostScreenTest : public kittest::HeadlessSceneTest<kittest::EngineTest> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        bootScene<PausedState>(640, 480);
        // A known background colour, drawn by one step before any test reads pixels.
        KrG::cameras->set_bgColor(0xFFC86432);
        step();
    }

    std::shared_ptr<kestrel::KrFocusLostScreen> screen() { return game->focusLostScreen(); }
};

TEST_F(KrFocusLostScreenTest, ShownWhileTheFocusIsLostAndHiddenWhenItReturns) {
    ASSERT_TRUE(screen());
    EXPECT_FALSE(screen()->visible);
    EXPECT_EQ(pixel(100, 400), 0xFFC86432u) << "the game, undimmed";

    machine->focusOut();
    step();
    EXPECT_TRUE(screen()->visible);
    // Outside the triangle: the game at half brightness; inside it, white at 0.65 over that.
    EXPECT_EQ(pixel(100, 400), 0xFF643219u);
    EXPECT_EQ(pixel(320, 240), 0xFFC9B7AFu);
    // The triangle's corners are (240, 160), (400, 240) and (240, 320).
    EXPECT_EQ(pixel(245, 165), 0xFFC9B7AFu);
    EXPECT_EQ(pixel(395, 240), 0xFFC9B7AFu);
    EXPECT_EQ(pixel(245, 315), 0xFFC9B7AFu);
    // Points just left of the left edge, right of the right corner and above the top edge stay
    // dimmed.
    EXPECT_EQ(pixel(235, 240), 0xFF643219u);
    EXPECT_EQ(pixel(405, 240), 0xFF643219u);
    EXPECT_EQ(pixel(320, 170), 0xFF643219u);
    // The logo, a fifth of its size at (5, 5): its green peak at (15, 10) in the darkened corner.
    EXPECT_NE(pixel(15, 11), 0xFF643219u);
    EXPECT_EQ(pixel(40, 40), 0xFF643219u);

    machine->focusIn();
    step();
    EXPECT_FALSE(screen()->visible);
    EXPECT_EQ(pixel(100, 400), 0xFFC86432u);
}

TEST_F(KrFocusLostScreenTest, CoversTheGameInStagePixelsAtAnyScale) {
    game->scaleX = 2;
    game->scaleY = 2;
    kestrel::KrCamera::defaultZoom = 1;
    screen()->draw();
    // Game scale 2 gives screen scale 0.5, so the two cancel out.
    EXPECT_EQ(screen()->scaleX, 0.5);
    EXPECT_EQ(screen()->scaleY, 0.5);
    game->scaleX = 1;
    game->scaleY = 1;
    screen()->draw();
    EXPECT_EQ(screen()->scaleX, 1);
}

} // namespace
