/*
 * Checks how a gamepad button's state moves on press and release. A press from 0 or -1 gives 2,
 * and from 1 or 2 gives 1. A release from 1 or 2 gives -1, and from 0 or -1 gives 0.
 */
#include "kestrel/input/gamepad/KrGamepadButton.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrGamepadButton;

TEST(KrGamepadButtonTest, PressAndReleaseKeepTheReplacedStateInLast) {
    struct Case {
        bool press;
        std::int32_t before;
        std::int32_t after;
    };
    const Case cases[] = {
        {true, 0, 2},   {true, -1, 2},  {true, 1, 1},  {true, 2, 1},
        {false, 1, -1}, {false, 2, -1}, {false, 0, 0}, {false, -1, 0},
    };
    for (const auto& c : cases) {
        KrGamepadButton button(4, c.before, 7);
        if (c.press) {
            button.press();
        } else {
            button.release();
        }
        EXPECT_EQ(button.current, c.after) << (c.press ? "press" : "release") << " from " << c.before;
        // The replaced state must land in last.
        EXPECT_EQ(button.last, c.before);
        // reset zeroes both fields, whatever state the case left.
        button.reset();
        EXPECT_EQ(button.current, 0);
        EXPECT_EQ(button.last, 0);
    }
}

} // namespace
