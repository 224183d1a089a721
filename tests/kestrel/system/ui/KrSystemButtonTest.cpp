/*
 * Drives a system button with pointer events injected into the headless back end, and checks its
 * click count, toggle state, alpha and hit area. Each test places a button on the stage with
 * place(), whose callback counts calls in clicks. The move, press and release helpers each inject
 * their events and then run one frame, so the button has reacted before the next assertion reads
 * it.
 */
#include "kestrel/system/ui/KrSystemButton.hpp"

#include "kestrel/KrMake.hpp"
#include "kit/Bitmap.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Lib.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrSystemButton;
using kestrel::make;

// A system button with an 11 x 11 icon at (100, 100), on top of a running game, worked by the
// pointer through the headless back end's injected events.
class KrSystemButtonTest : public kittest::InputSceneTest {
protected:
    // Passing withIcon false gives a null bitmap, so the button has no icon child that a pointer
    // could hit.
    std::shared_ptr<KrSystemButton> place(bool toggleMode, bool withIcon = true) {
        auto button = make<KrSystemButton>(
            withIcon ? std::make_shared<kit::BitmapData>(11, 11) : nullptr, [this] { ++clicks; }, toggleMode);
        button->x = 100;
        button->y = 100;
        kit::Lib::current()->addChild(button);
        return button;
    }

    void move(double x, double y) {
        machine->mouseMove(x, y);
        frame();
    }
    void press(double x, double y) {
        machine->mouseMove(x, y);
        // Each helper moves the pointer first, so the button event is reported at the point the
        // pointer already stands on.
        machine->mouseDown(x, y);
        frame();
    }
    void release(double x, double y) {
        machine->mouseMove(x, y);
        machine->mouseUp(x, y);
        frame();
    }
    void click(double x, double y) {
        press(x, y);
        release(x, y);
    }

    int clicks = 0;
};

TEST_F(KrSystemButtonTest, ToggleModeShowsTheStateByAlphaAndHoverDimsIt) {
    auto button = place(true);
    ASSERT_TRUE(button->icon());
    move(50, 50);
    EXPECT_EQ(button->alpha, 1.0) << "the pointer is elsewhere";
    // The icon covers 100 to 110 inclusive, so (105, 105) and (110, 110) are both over it.
    move(105, 105);
    EXPECT_NEAR(button->alpha, 0.8, 1e-12);
    move(110, 110);
    EXPECT_NEAR(button->alpha, 0.8, 1e-12) << "moving over it dims it once";
    click(105, 105);
    EXPECT_TRUE(button->toggled);
    // Clicked while hovered, the toggled button reads 0.3, and leaving raises it by the hover's
    // 0.2 to 0.5.
    EXPECT_EQ(button->alpha, 0.3);
    EXPECT_EQ(clicks, 1);
    move(150, 150);
    EXPECT_NEAR(button->alpha, 0.5, 1e-12);
    click(105, 105);
    EXPECT_FALSE(button->toggled);
    EXPECT_EQ(button->alpha, 1.0);
    EXPECT_EQ(clicks, 2);
    move(150, 150);
    EXPECT_NEAR(button->alpha, 1.2, 1e-12);
}

TEST_F(KrSystemButtonTest, AReleaseCompletesAPressMadeEarlierAndDisabledIgnoresIt) {
    auto button = place(false);
    // A release with no press before it makes no click.
    release(105, 105);
    EXPECT_EQ(clicks, 0) << "no press";
    press(105, 105);
    release(150, 150);
    EXPECT_EQ(clicks, 0) << "released elsewhere";
    // The release over the icon completes the press made over it two steps earlier, even though a
    // release and a press elsewhere came in between.
    press(150, 150);
    release(105, 105);
    EXPECT_EQ(clicks, 1) << "the press made earlier still counts";
    EXPECT_TRUE(button->toggled) << "flips without toggle mode";
    EXPECT_NEAR(button->alpha, 0.8, 1e-12) << "the alpha shows the hover only";
    button->enabled = false;
    click(105, 105);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->toggled);
}

TEST_F(KrSystemButtonTest, OnlyTheIconTakesThePointer) {
    auto button = place(false);
    // The icon spans x 100 to 110: 99 and 111 lie one pixel outside its edges, and (110, 110) is
    // its last pixel.
    click(99, 105);
    click(111, 105);
    EXPECT_EQ(clicks, 0) << "just beside the icon";
    click(110, 110);
    EXPECT_EQ(clicks, 1);
    auto bare = place(false, false);
    bare->x = 200;
    click(200, 100);
    EXPECT_EQ(clicks, 1) << "a button without an icon has nothing to click";
}

TEST_F(KrSystemButtonTest, ChangeIconReplacesTheChildAndDestroyStopsListening) {
    auto button = place(false);
    auto first = button->icon();
    button->changeIcon(std::make_shared<kit::BitmapData>(20, 20));
    EXPECT_NE(button->icon(), first);
    EXPECT_EQ(button->numChildren(), 1);
    // (118, 118) lies inside the new 20 x 20 icon, which covers 100 to 119, but outside the old 11
    // x 11 one.
    click(118, 118);
    EXPECT_EQ(clicks, 1) << "the new icon is larger";
    // Moving away before destroy returns the alpha to 1.0, so the last check shows that the later
    // events changed nothing.
    move(150, 150);
    button->destroy();
    EXPECT_FALSE(button->icon());
    click(105, 105);
    move(150, 150);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->alpha, 1.0);
}

} // namespace
