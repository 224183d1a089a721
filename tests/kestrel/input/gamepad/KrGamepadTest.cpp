/*
 * Checks KrGamepad's queries against state set up by hand. Buttons are pressed and released
 * through getButton, while the axis list, ball and hat are written directly, and update() moves
 * every button one step. Each test makes its own pad with id 0 under the EngineTest fixture, so no
 * pad state carries from one test to the next. The cases cover a pad with no input, which button
 * the first-button queries pick, anyInput over axes, ball and hat, axis ids outside the list, and
 * queries after destroy().
 */
#include "kestrel/input/gamepad/KrGamepad.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/input/gamepad/KrGamepadButton.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kestrel::KrGamepad;

class KrGamepadTest : public kittest::EngineTest {};

TEST_F(KrGamepadTest, AQueryForAButtonWithoutEventsIsFalse) {
    auto pad = kestrel::make<KrGamepad>(0);
    // No status, -1 included, matches a button id that getButton never created.
    for (std::int32_t status : {-1, 0, 1, 2}) {
        EXPECT_FALSE(pad->checkStatus(4, status));
    }
    EXPECT_FALSE(pad->pressed(4));
    EXPECT_EQ(pad->firstPressedButtonID(), -1);
    EXPECT_EQ(pad->firstJustPressedButtonID(), -1);
    EXPECT_EQ(pad->firstJustReleasedButtonID(), -1);
    EXPECT_FALSE(pad->anyInput());
    // A new pad starts with six zeroed axis slots and a dead zone of 0.15; a second constructor
    // argument replaces the dead zone.
    EXPECT_EQ(pad->axis.size(), 6u);
    EXPECT_DOUBLE_EQ(pad->deadZone, 0.15);
    EXPECT_DOUBLE_EQ(kestrel::make<KrGamepad>(0, 0.4)->deadZone, 0.4);
}

TEST_F(KrGamepadTest, ButtonQueriesReadTheStoredButtons) {
    auto pad = kestrel::make<KrGamepad>(0);
    pad->getButton(7)->press();
    pad->getButton(3)->press();
    // The step after a press still sees it just pressed; the one after that, held.
    pad->update();
    // Buttons 7 and 3 were both pressed before this step, 7 first, yet the query answers 3, the
    // lower id.
    EXPECT_EQ(pad->firstJustPressedButtonID(), 3);
    pad->update();
    pad->getButton(9)->press();
    pad->getButton(3)->release();
    // getButton(9) grew the list to ten slots, ids 0 to 9; ids never asked for stay null, as slot
    // 0 shows.
    ASSERT_EQ(pad->buttons.size(), 10u);
    EXPECT_EQ(pad->buttons[0], nullptr);
    // After the second step 7 is held, 9 has just been pressed and 3 just released, so each
    // first-query finds a different button.
    EXPECT_EQ(pad->firstPressedButtonID(), 7);
    EXPECT_EQ(pad->firstJustPressedButtonID(), 9);
    EXPECT_EQ(pad->firstJustReleasedButtonID(), 3);
    // One matching id is enough for the list queries, and id 1 with no button is skipped. 9 counts
    // for anyPressed even though checkStatus with PRESSED rejects it below. Neither 7 (held) nor 3
    // (released) is just pressed.
    EXPECT_TRUE(pad->anyPressed({1, 9}));
    EXPECT_FALSE(pad->anyJustPressed({7, 3}));
    EXPECT_TRUE(pad->anyJustReleased({3}));
    EXPECT_TRUE(pad->anyButton());
    EXPECT_TRUE(pad->checkStatus(7, KrGamepad::PRESSED));
    EXPECT_FALSE(pad->checkStatus(9, KrGamepad::PRESSED));
    // A released button that never got a step keeps -1 until one.
    pad->getButton(9)->release();
    EXPECT_EQ(pad->getButton(9)->current, KrGamepad::JUST_RELEASED);
}

TEST_F(KrGamepadTest, AnyInputSeesEveryAxisTheBallAndTheHat) {
    struct Case {
        const char* what;
        std::vector<double> axis;
        double ballX, ballY, hatX, hatY;
        bool expected;
    };
    // Each case moves one input source on a fresh pad. The empty axis lists show that the ball or
    // the hat alone counts, and the eight-entry list shows that anyInput reads past the default
    // six.
    const Case cases[] = {
        {"at rest", {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, false},
        {"the second axis", {0, 0.01, 0, 0, 0, 0}, 0, 0, 0, 0, true},
        {"the last of eight axes", {0, 0, 0, 0, 0, 0, 0, -0.2}, 0, 0, 0, 0, true},
        {"the ball", {}, 0, 0.5, 0, 0, true},
        {"the hat", {}, 0, 0, -1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto pad = kestrel::make<KrGamepad>(0);
        pad->axis = c.axis;
        pad->ball->set(c.ballX, c.ballY);
        pad->hat->set(c.hatX, c.hatY);
        EXPECT_EQ(pad->anyInput(), c.expected);
        // reset() zeroes axes, ball and hat but keeps the axis list's length, which the size check
        // below relies on.
        pad->reset();
        EXPECT_FALSE(pad->anyInput());
        EXPECT_EQ(pad->axis.size(), c.axis.size());
    }
}

TEST_F(KrGamepadTest, AxisIdsOutsideTheListReadZero) {
    auto pad = kestrel::make<KrGamepad>(0);
    pad->axis = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    // getAxis, getXAxis(0) and getYAxis(1) read the same list that getAxisValue reads.
    EXPECT_DOUBLE_EQ(pad->getAxisValue(5), 0.5);
    EXPECT_DOUBLE_EQ(pad->getAxis(5), 0.5);
    EXPECT_DOUBLE_EQ(pad->getXAxis(0), 0.5);
    EXPECT_DOUBLE_EQ(pad->getYAxis(1), 0.5);
    // An id past the end, a negative id, or any id into an empty list reads 0 instead of indexing
    // outside the list.
    EXPECT_DOUBLE_EQ(pad->getAxisValue(6), 0);
    EXPECT_DOUBLE_EQ(pad->getAxisValue(-1), 0);
    pad->axis.clear();
    EXPECT_DOUBLE_EQ(pad->getAxisValue(0), 0);
}

TEST_F(KrGamepadTest, DestroyGivesThePointsBackAndLeavesQueriesSafe) {
    auto pad = kestrel::make<KrGamepad>(0);
    pad->getButton(1)->press();
    // destroy() gives back the hat and ball points and leaves both null. The queries after it must
    // cope with those nulls, and a further reset and destroy must not fail.
    pad->destroy();
    EXPECT_EQ(pad->hat, nullptr);
    EXPECT_EQ(pad->ball, nullptr);
    EXPECT_FALSE(pad->pressed(1));
    EXPECT_FALSE(pad->anyInput());
    EXPECT_FALSE(pad->dpadUp());
    EXPECT_DOUBLE_EQ(pad->getAxisValue(0), 0);
    pad->reset();
    pad->destroy();
}

} // namespace
