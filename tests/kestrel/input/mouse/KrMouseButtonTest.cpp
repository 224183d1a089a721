/*
 * Checks the per-button state machine: how a down or up event changes each state, which of
 * pressed, just pressed and just released each state reports, and how a step with no mouse to read
 * advances a click. Each table row builds a fresh button, writes its state straight into
 * `current`, then applies one event or query, so rows cannot affect one another.
 */
#include "kestrel/input/mouse/KrMouseButton.hpp"

#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrMouseButton;

class KrMouseButtonTest : public kittest::EngineTest {};

TEST_F(KrMouseButtonTest, DownAndUpEventsFoldIntoTheState) {
    struct Case {
        bool down;
        std::int32_t before;
        std::int32_t after;
    };
    // A down from any released state starts a press, and a down while held settles to PRESSED. An
    // up right after a press becomes FAST_PRESS_RELEASE, so a click shorter than a step is not
    // lost; an up from FAST_PRESS_RELEASE or RELEASED ends at RELEASED.
    const Case cases[] = {
        {true, KrMouseButton::RELEASED, KrMouseButton::JUST_PRESSED},
        {true, KrMouseButton::JUST_RELEASED, KrMouseButton::JUST_PRESSED},
        {true, KrMouseButton::FAST_PRESS_RELEASE, KrMouseButton::JUST_PRESSED},
        {true, KrMouseButton::PRESSED, KrMouseButton::PRESSED},
        {true, KrMouseButton::JUST_PRESSED, KrMouseButton::PRESSED},
        {false, KrMouseButton::JUST_PRESSED, KrMouseButton::FAST_PRESS_RELEASE},
        {false, KrMouseButton::PRESSED, KrMouseButton::JUST_RELEASED},
        {false, KrMouseButton::RELEASED, KrMouseButton::RELEASED},
        {false, KrMouseButton::FAST_PRESS_RELEASE, KrMouseButton::RELEASED},
    };
    for (const auto& c : cases) {
        // The button id does not matter to the transitions; a new button per row keeps one row's
        // state out of the next.
        KrMouseButton button(KrMouseButton::MIDDLE);
        button.current = c.before;
        if (c.down) {
            button.onDown();
        } else {
            button.onUp();
        }
        // The message names the event and the raw starting value, so a failing row can be found in
        // the table.
        EXPECT_EQ(button.current, c.after) << (c.down ? "down" : "up") << " from " << c.before;
    }
}

TEST_F(KrMouseButtonTest, AFastPressReleaseIsJustPressedAndJustReleasedButNotPressed) {
    struct Case {
        std::int32_t state;
        bool pressed, justPressed, justReleased;
    };
    // FAST_PRESS_RELEASE is the only state here that reports both just pressed and just released.
    const Case cases[] = {
        {KrMouseButton::FAST_PRESS_RELEASE, false, true, true},
        {KrMouseButton::JUST_RELEASED, false, false, true},
        {KrMouseButton::RELEASED, false, false, false},
        {KrMouseButton::PRESSED, true, false, false},
        {KrMouseButton::JUST_PRESSED, true, true, false},
    };
    for (const auto& c : cases) {
        KrMouseButton button(KrMouseButton::LEFT);
        button.current = c.state;
        EXPECT_EQ(button.pressed(), c.pressed) << c.state;
        EXPECT_EQ(button.justPressed(), c.justPressed) << c.state;
        EXPECT_EQ(button.justReleased(), c.justReleased) << c.state;
    }
    // Without a mouse to read, a step still promotes the state and makes no swipe.
    KrMouseButton button(KrMouseButton::LEFT);
    // From RELEASED, onDown gives JUST_PRESSED and onUp then turns it into FAST_PRESS_RELEASE, as
    // in the first table.
    button.onDown();
    button.onUp();
    // The first step keeps the click visible as FAST_PRESS_RELEASE; only the second step settles
    // it to RELEASED.
    button.update();
    EXPECT_EQ(button.current, KrMouseButton::FAST_PRESS_RELEASE);
    button.update();
    EXPECT_EQ(button.current, KrMouseButton::RELEASED);
    button.destroy();
    // After destroy the button reports no press position.
    EXPECT_EQ(button.justPressedPosition(), nullptr);
}

} // namespace
