// The title screen on the real assets: its cycles of credits, demonstrations and prompt, counted
// in update steps, and the ways on to the story.
#include "MenuState.hpp"
#include "IntroState.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/ui/KrButton.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kestrel::KrKey;
using kittest::stepsFor;

class MenuStateTest : public kittest::GamePlayTest {};

TEST_F(MenuStateTest, CreditsChangeEveryTenSecondsAndTheMusicCreditStaysTwenty) {
    // The fixture leaves the title screen current, so this test needs no switch.
    auto* menu = current<MenuState>();
    ASSERT_NE(menu, nullptr);
    const char* expected[] = {"MUSIC  BY  Tordle", "MUSIC  BY  Tordle", "HOPE  YOU  ENJOY  THIS",
                              "TARNWELL  GAMES", "MUSIC  BY  Tordle"};
    // The first frame ran one step already, and it counted for the first timer. Each later timer
    // is started by the one before, in the same pass, and counts that step too.
    int stepsRun = 1;
    for (int change = 1; change <= 5; ++change) {
        // Change n falls on step 1 + n * (stepsFor(10) - 1), because the first frame's step counts
        // once and each later timer counts the step that started it. The text is checked one step
        // before that step and again on it.
        const int due = 1 + change * (stepsFor(10.0) - 1);
        step(due - 1 - stepsRun);
        stepsRun = due - 1;
        // Before the first change the footer still shows its opening credit, and before each later
        // change it shows the previous change's text. The music credit comes twice in a row, so it
        // stays for twenty seconds.
        EXPECT_EQ(menu->footerText->get_text(), change == 1 ? "TARNWELL  GAMES" : expected[change - 2])
            << change;
        step();
        ++stepsRun;
        EXPECT_EQ(menu->footerText->get_text(), expected[change - 1]) << change;
    }
}

TEST_F(MenuStateTest, TheDemonstrationChangesAtFiveSecondsThenEveryTen) {
    auto* menu = current<MenuState>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->demoText->get_text(), "FIND  THE  COMPONENTS");
    EXPECT_FALSE(kestrel::KrG::mouse->visible) << "the cursor is hidden from the title on";
    // Another stepsFor(5) - 1 steps land on the first demonstration change, because the first
    // frame already ran one step.
    step(stepsFor(5.0) - 1);
    EXPECT_EQ(menu->demoText->get_text(), "SAVE  THE  CHEE  UMM  UNIVERSE");
    EXPECT_EQ(menu->demoComponent->x, 310);
    EXPECT_EQ(menu->demoComponent->y, 320);
    EXPECT_EQ(menu->demoText->y, 370) << "the caption does not move";
    step(stepsFor(10.0) - 1);
    EXPECT_EQ(menu->demoText->get_text(), "TRAVEL  TO  DISTANCE  WORLDS");
    EXPECT_EQ(menu->demoComponent->y, 325);
    step(stepsFor(10.0) - 1);
    EXPECT_EQ(menu->demoText->get_text(), "FIND  THE  COMPONENTS");
    EXPECT_EQ(menu->demoComponent->x, 320);
    EXPECT_EQ(menu->demoComponent->y, 340);
    // After two more changes the caption is back to the first one, with the component at 320, 340
    // and hintsStatus at 1.
    EXPECT_EQ(menu->hintsStatus, 1);
}

TEST_F(MenuStateTest, ThePromptBlinksEveryPointNineSecondsStartingShown) {
    auto* menu = current<MenuState>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->flashtext->get_text(), "PRESS  SPACE  OR  A");
    // The prompt is shown from the start and goes blank after stepsFor(0.9) - 1 steps, counting
    // the title's first step; it comes back after the same number of steps again.
    step(stepsFor(0.9) - 2);
    EXPECT_EQ(menu->flashtext->get_text(), "PRESS  SPACE  OR  A");
    step();
    EXPECT_EQ(menu->flashtext->get_text(), "");
    step(stepsFor(0.9) - 2);
    EXPECT_EQ(menu->flashtext->get_text(), "");
    step();
    EXPECT_EQ(menu->flashtext->get_text(), "PRESS  SPACE  OR  A");
}

TEST_F(MenuStateTest, SpaceEnterAOrButtonTenGoOnToTheStory) {
    struct Case {
        const char* what;
        int key;
        int charCode;
        int button;
    };
    const Case cases[] = {{"SPACE", KrKey::SPACE, ' ', -1},
                          {"ENTER", KrKey::ENTER, '\r', -1},
                          {"A", KrKey::A, 'a', -1},
                          {"button 10", -1, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new title and waits one step before the press. The press is
        // released once the story opens, so it cannot carry into the next case.
        kestrel::KrG::switchState(kestrel::make<MenuState>());
        ASSERT_NE(stepUntilState<MenuState>(2), nullptr);
        step();
        // A key of -1 marks a gamepad case, which uses its button instead.
        if (c.key >= 0) {
            keyDown(c.key, c.charCode);
        } else {
            padButton(c.button, true);
        }
        step();
        EXPECT_NE(stepUntilState<IntroState>(2), nullptr);
        if (c.key >= 0) {
            keyUp(c.key, c.charCode);
        } else {
            padButton(c.button, false);
        }
        step();
    }
}

// The play button is built with its label but never shown: a click where it would stand
// changes nothing.
TEST_F(MenuStateTest, ThePlayButtonIsBuiltButNeitherShownNorClickable) {
    kestrel::KrG::switchState(kestrel::make<MenuState>());
    auto menu = stepUntilState<MenuState>(2);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->btnPlay());
    EXPECT_EQ(menu->btnPlay()->get_text(), " PLAY ");
    EXPECT_EQ(menu->btnPlay()->x, 290);
    EXPECT_EQ(menu->btnPlay()->y, 270);
    // The button is not among the state's members; the click below must then leave the title
    // current.
    EXPECT_EQ(menu->members->end(), std::find(menu->members->begin(), menu->members->end(), menu->btnPlay()));
    step(2);
    machine->mouseMove(350, 290);
    machine->mouseDown(350, 290);
    step();
    machine->mouseUp(350, 290);
    step(3);
    EXPECT_NE(stepUntilState<MenuState>(1), nullptr) << "still on the title";
}

TEST_F(MenuStateTest, TheGamepadSymbolTurnsOnWhenAGamepadIsActive) {
    auto* menu = current<MenuState>();
    ASSERT_NE(menu, nullptr);
    // The icon's cached graphics are kept for comparison, because a different picture after a pad
    // event shows the symbol turned on.
    const auto offPicture = menu->gamepadIcon->cachedGraphics;
    EXPECT_EQ(menu->gamePad(), nullptr);
    // Any axis event makes a gamepad active, and gamePad() then returns it.
    padAxis(0.5);
    step();
    EXPECT_NE(menu->gamePad(), nullptr);
    EXPECT_NE(menu->gamepadIcon->cachedGraphics, offPicture);
}

} // namespace
