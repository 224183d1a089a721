// The story screen on the real assets: the typewriter, the late prompt and the ways out.
#include "IntroState.hpp"
#include "MenuState.hpp"
#include "UMapState.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/text/KrText.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestrel::KrG;
using kestrel::KrKey;
using kittest::stepsFor;

class IntroStateTest : public kittest::GamePlayTest {
protected:
    // Switches to a new IntroState and steps at most twice until it is current; the tests treat a
    // null result as the screen not having opened, so each asserts it first.
    IntroState* open() {
        KrG::switchState(kestrel::make<IntroState>());
        return stepUntilState<IntroState>(2);
    }
};

TEST_F(IntroStateTest, TheStoryIsTypedOneCharacterAStepOfPointOneSecondsWithBlanksDoubled) {
    auto* intro = open();
    ASSERT_NE(intro, nullptr);
    // The step that created the screen counts for the first timer; each later one is started by
    // the one before and counts that step too.
    step(stepsFor(0.5) - 2);
    EXPECT_EQ(intro->introtext->get_text(), "");
    step();
    EXPECT_EQ(intro->introtext->get_text(), "M");
    // Each later character takes one step fewer than stepsFor(0.1), because its timer also counts
    // the step that started it.
    step(stepsFor(0.1) - 1);
    EXPECT_EQ(intro->introtext->get_text(), "My");
    step(stepsFor(0.1) - 1);
    // The story's third character is a blank, and it is typed as two spaces, so the text goes from
    // two to four characters on one tick.
    EXPECT_EQ(intro->introtext->get_text(), "My  ");

    // Builds the finished text by the screen's own rule: every blank of STORY is doubled and every
    // other character is kept.
    std::string typed;
    for (const char c : std::string(IntroState::STORY)) {
        typed += c == ' ' ? std::string("  ") : std::string(1, c);
    }
    const int length = static_cast<int>(std::string(IntroState::STORY).size());
    // Three characters are already typed, and each remaining one costs stepsFor(0.1) - 1 steps, so
    // this lands exactly on the last tick.
    step((length - 3) * (stepsFor(0.1) - 1));
    EXPECT_EQ(intro->introtext->get_text(), typed);
    // introcurrent counts the characters of STORY, not those of the doubled text.
    EXPECT_EQ(intro->introcurrent, length);
    step(20);
    EXPECT_EQ(intro->introtext->get_text(), typed) << "the story is complete";
}

TEST_F(IntroStateTest, ThePromptIsEmptyForFourSecondsThenBlinks) {
    auto* intro = open();
    ASSERT_NE(intro, nullptr);
    // The four-second timer also counts the step that created the screen, hence minus two; the
    // prompt appears on the next step.
    step(stepsFor(4.0) - 2);
    EXPECT_EQ(intro->flashtext->get_text(), "");
    step();
    EXPECT_EQ(intro->flashtext->get_text(), "PRESS  SPACE  OR  A");
    step(stepsFor(0.9) - 1);
    EXPECT_EQ(intro->flashtext->get_text(), "");
}

TEST_F(IntroStateTest, TheAKeyDoesNothingEscapeAndButtonElevenGoBackSpaceGoesOn) {
    ASSERT_NE(open(), nullptr);
    // A goes on from the title but not from the story, so the screen stays.
    tap(KrKey::A, 'a');
    step(3);
    EXPECT_NE(current<IntroState>(), nullptr);
    tap(KrKey::ESCAPE);
    EXPECT_NE(stepUntilState<MenuState>(2), nullptr);

    ASSERT_NE(open(), nullptr);
    // Button 11 is held across a step so the state sees it pressed, then released so the next
    // opening starts with it up.
    padButton(11, true);
    step();
    EXPECT_NE(stepUntilState<MenuState>(2), nullptr);
    padButton(11, false);

    ASSERT_NE(open(), nullptr);
    tap(KrKey::ENTER, '\r');
    EXPECT_NE(stepUntilState<UMapState>(2), nullptr);
}

} // namespace
