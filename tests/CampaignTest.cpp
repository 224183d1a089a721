// The game played end to end, headless, from the real program start with the repository's
// assets: scripted keys and gamepad events, frame by frame. Each scenario checks the screens
// reached, the texts shown, the sounds started and pixels of the frame.
#include "IntroState.hpp"
#include "MapFiveState.hpp"
#include "MapOneState.hpp"
#include "MapTwoState.hpp"
#include "MenuState.hpp"
#include "MissionRules.hpp"
#include "Reg.hpp"
#include "UMapState.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using kestrel::KrG;
using kestrel::KrKey;
using kittest::stepsFor;

std::string textOf(const std::shared_ptr<kestrel::KrText>& text) {
    return text ? text->get_text() : std::string("<none>");
}

bool playing(const std::shared_ptr<kestrel::KrSound>& sound) {
    return sound && sound->get_playing();
}

// Pixels of a region within `tolerance` per channel of an RGB colour.
int countNear(const kit::BitmapData& frame, int x0, int y0, int w, int h, std::uint32_t rgb, int tolerance) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const std::uint32_t p = frame.getPixel32(x, y);
            bool near = true;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = static_cast<int>((p >> shift) & 0xFF);
                const int b = static_cast<int>((rgb >> shift) & 0xFF);
                near = near && std::abs(a - b) <= tolerance;
            }
            n += near ? 1 : 0;
        }
    }
    return n;
}

class CampaignTest : public kittest::GamePlayTest {
protected:
    // Title -> story -> world map with SPACE, as a player does it.
    UMapState* toWorldMap() {
        EXPECT_NE(current<MenuState>(), nullptr);
        tap(KrKey::SPACE, ' ');
        EXPECT_NE(stepUntilState<IntroState>(4), nullptr);
        tap(KrKey::SPACE, ' ');
        return stepUntilState<UMapState>(4);
    }

    template <class Mission>
    Mission* enterMission() {
        KrG::switchState(kestrel::make<Mission>());
        return stepUntilState<Mission>(2);
    }

    // Walks the hero onto every component in turn (the overlap collects it), then onto the exit.
    template <class Mission>
    void collectAll(Mission* mission) {
        for (const auto& member : *mission->coins->members) {
            auto coin = std::dynamic_pointer_cast<kestrel::KrObject>(member);
            if (!coin || !coin->exists) {
                continue;
            }
            mission->player->setPosition(coin->x, coin->y);
            mission->player->velocity->set(0, 0);
            step();
            EXPECT_FALSE(coin->exists) << "component at " << coin->x << ", " << coin->y;
        }
    }

    struct Played {
        bool won = false;
        bool heardCoin = false;
        std::string statusWhenOpened;
    };

    // A scripted win: right held, the jump held where `jumpAt` says (map one: over the crate and
    // the pit; map five: up the tower and across its pits); the components are collected on the
    // way and the opened exit reached. With the keyboard (RIGHT, SPACE) or the gamepad only (the
    // stick, button 10).
    template <class Mission>
    Played playScript(Mission* mission, bool (*jumpAt)(double), bool gamepad) {
        Played played;
        if (gamepad) {
            padAxis(1);
        } else {
            keyDown(KrKey::RIGHT);
        }
        bool jumping = false;
        const auto setJump = [&](bool on) {
            if (gamepad) {
                padButton(10, on);
            } else if (on) {
                keyDown(KrKey::SPACE, ' ');
            } else {
                keyUp(KrKey::SPACE, ' ');
            }
            jumping = on;
        };
        const int frames = stepUntil(
            [&] {
                const bool jump = jumpAt(mission->player->x);
                if (jump != jumping) {
                    setJump(jump);
                }
                played.heardCoin = played.heardCoin || playing(mission->coinSound);
                if (mission->exit->exists && played.statusWhenOpened.empty()) {
                    played.statusWhenOpened = textOf(mission->status);
                }
                return !mission->player->exists;
            },
            1000);
        if (jumping) {
            setJump(false);
        }
        if (gamepad) {
            padAxis(0);
        } else {
            keyUp(KrKey::RIGHT);
        }
        played.won = frames >= 0 && mission->debugText->get_text() == mission->RULES.winMessage;
        return played;
    }

    template <class Mission>
    void reachExit(Mission* mission) {
        ASSERT_TRUE(mission->exit->exists);
        mission->player->setPosition(mission->exit->x, mission->exit->y);
        mission->player->velocity->set(0, 0);
        step();
    }
};

// 1. Title, story, world map, mission one won, back on the map with mission two open.
TEST_F(CampaignTest, TitleStoryWorldMapMissionOneWonOpensMissionTwo) {
    auto* menu = current<MenuState>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(textOf(menu->flashtext), "PRESS  SPACE  OR  A");
    EXPECT_EQ(textOf(menu->footerText), "TARNWELL  GAMES");
    EXPECT_EQ(textOf(menu->demoText), "FIND  THE  COMPONENTS");
    EXPECT_TRUE(playing(KrG::sound->music)) << "the music starts with the program";
    step();
    saveFrame("title");
    // "Quelvar" in red with a white outline at the top; the prompt in white under the title.
    EXPECT_GT(countNear(app->frame(), 0, 30, 640, 60, 0xF2192A, 8), 300);
    EXPECT_GT(countNear(app->frame(), 28, 250, 600, 30, 0xFFFFFF, 0), 100);

    tap(KrKey::SPACE, ' ');
    auto* intro = stepUntilState<IntroState>(4);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(textOf(intro->introtext), "");
    EXPECT_EQ(textOf(intro->flashtext), "");
    // The typewriter: the first character 0.5 s in, then one per 0.1 s, a blank typed as two.
    ASSERT_GE(
        stepUntil([&] { return textOf(intro->introtext) == "My  n"; }, stepsFor(0.5) + 4 * stepsFor(0.1) + 2),
        0);
    tap(KrKey::SPACE, ' ');

    auto* map = stepUntilState<UMapState>(4);
    ASSERT_NE(map, nullptr);
    step();
    saveFrame("worldmap");
    EXPECT_EQ(map->selectedMap, 1);
    EXPECT_EQ(textOf(map->debugText), "MISSION  ONE");
    EXPECT_EQ(textOf(map->mapextraHeading), "Earth");
    EXPECT_EQ(textOf(map->mapextraInfo), "Get  your  feet  wet  with  the  first  level  tutorial");
    EXPECT_GT(countNear(app->frame(), 334, 303, 250, 25, 0x17ED0F, 8), 20) << "the green planet name";
    // Only mission one is open: RIGHT changes nothing and ticks nothing.
    tap(KrKey::RIGHT);
    EXPECT_EQ(map->selectedMap, 1);
    EXPECT_FALSE(playing(map->tickSound));

    tap(KrKey::SPACE, ' ');
    EXPECT_TRUE(playing(map->warpSound));
    auto* mission = stepUntilState<MapOneState>(stepsFor(0.7) + 3);
    ASSERT_NE(mission, nullptr);
    step();
    saveFrame("missionone");
    EXPECT_EQ(textOf(mission->introtext), "EARTH");
    EXPECT_EQ(textOf(mission->status), "");
    EXPECT_EQ(textOf(mission->hintText), "FIND  THE  COMPONENTS");
    EXPECT_EQ(textOf(mission->hintTextTwo), "  SAVE  THE  UNIVERSE");
    EXPECT_EQ(textOf(mission->hintTextThree), "ARROW  KEYS");
    EXPECT_EQ(textOf(mission->hintTextFour), "SPACE  FOR  JUMP  OR  GAMEPAD");
    EXPECT_GT(countNear(app->frame(), 4, 2, 120, 24, 0xFFFFFF, 0), 30) << "the mission's name in white";
    EXPECT_FALSE(mission->exit->exists);

    const auto played = playScript(mission, kittest::mapOneJumpAt, false);
    ASSERT_TRUE(played.won) << "the hero never reached the portal; it stands at " << mission->player->x;
    EXPECT_TRUE(played.heardCoin);
    EXPECT_EQ(mission->coins->countLiving(), 0);
    EXPECT_EQ(played.statusWhenOpened, "Find  the  portal");
    EXPECT_TRUE(playing(mission->warpSound));
    EXPECT_EQ(textOf(mission->debugText), "CONNECTING  TO  HOMEWORLD");
    EXPECT_EQ(textOf(mission->status), "SUCCESS");
    EXPECT_EQ(Reg::availableMap, 2);
    EXPECT_EQ(Reg::mapOneStatus, 1);
    EXPECT_FALSE(mission->player->exists);

    // Back on the world map 4 s after the win, with mission two open and selected.
    step(stepsFor(4.0) - 1);
    EXPECT_EQ(current<MapOneState>(), mission);
    auto* mapAgain = stepUntilState<UMapState>(2);
    ASSERT_NE(mapAgain, nullptr);
    EXPECT_EQ(mapAgain->selectedMap, 2);
    EXPECT_EQ(textOf(mapAgain->debugText), "MISSION  TWO");
    EXPECT_EQ(textOf(mapAgain->mapextraHeading), "Methuselah");
    tap(KrKey::LEFT);
    EXPECT_EQ(mapAgain->selectedMap, 1);
    EXPECT_TRUE(playing(mapAgain->tickSound));
}

// Winning mission one twice opens mission two, not mission three.
TEST_F(CampaignTest, WinningMissionOneAgainNeverSkipsMissionTwo) {
    for (int round = 0; round < 2; ++round) {
        auto* mission = enterMission<MapOneState>();
        ASSERT_NE(mission, nullptr);
        collectAll(mission);
        reachExit(mission);
        EXPECT_EQ(Reg::availableMap, 2);
    }
}

// 2. A death in the kill zone, the restart with "You   died"; ESCAPE during the restart delay.
TEST_F(CampaignTest, DeathRestartsTheMissionAndEscapeLeavesDuringTheDelay) {
    auto* mission = enterMission<MapOneState>();
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->floor, nullptr);
    const auto coins = mission->coins->countLiving();
    collectAll(mission);
    (void)coins;
    mission->player->setPosition(mission->floor->x + mission->floor->width / 2, mission->floor->y);
    mission->player->velocity->set(0, 0);
    step();
    EXPECT_FALSE(mission->player->exists);
    EXPECT_TRUE(playing(mission->beamSound));

    // The timer fires 0.4 s after the death; the switch comes at the start of the next step.
    step(stepsFor(0.4));
    EXPECT_EQ(current<MapOneState>(), mission) << "still the dying instance";
    step();
    auto* again = current<MapOneState>();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, mission);
    EXPECT_EQ(textOf(again->status), "You   died");
    EXPECT_FALSE(MapOneState::youDied);
    EXPECT_GT(again->coins->countLiving(), 0) << "every component is back";
    EXPECT_FALSE(again->exit->exists);
    EXPECT_EQ(Reg::availableMap, 1);
    step();
    saveFrame("youdied");
    EXPECT_GT(countNear(app->frame(), 318, 4, 320, 20, 0xFFFFFF, 0), 20) << "the status line";

    // "You   died" for 7 s, then the after-hints text. The hint timer counts the step that
    // created the mission.
    step(stepsFor(7.0) - 3);
    EXPECT_EQ(textOf(again->status), "You   died");
    EXPECT_TRUE(again->hintText->visible);
    step();
    EXPECT_EQ(textOf(again->status), "Find   the   component");
    EXPECT_FALSE(again->hintText->visible);

    // Dying again and pressing ESCAPE within the 0.4 s leaves for the world map.
    again->player->setPosition(again->floor->x + again->floor->width / 2, again->floor->y);
    step();
    ASSERT_FALSE(again->player->exists);
    tap(KrKey::ESCAPE);
    EXPECT_NE(stepUntilState<UMapState>(2), nullptr);
    step(stepsFor(0.4));
    EXPECT_NE(current<UMapState>(), nullptr) << "the restart timer died with the mission";
}

// ESCAPE released around the step in which the restart timer fires: the world map's request may
// replace the restart in that very step, and then the news of the death goes with it. Whatever
// the step, the next visit starts without "You   died"; a real restart still shows it.
TEST_F(CampaignTest, TheNewsOfADeathReachesOnlyTheRestartedMission) {
    // The timer fires in this step after the death's.
    const int timerStep = stepsFor(0.4);
    struct Case {
        const char* what;
        // The step after the death in which ESCAPE is seen released; 0: never pressed.
        int release;
        const char* statusOfTheNextVisit;
    };
    const Case cases[] = {
        {"released two steps before the timer fires", timerStep - 2, ""},
        {"released the step before the timer fires", timerStep - 1, ""},
        {"released in the step the timer fires", timerStep, ""},
        {"not pressed: the mission restarts", 0, "You   died"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrG::switchState(kestrel::make<UMapState>());
        ASSERT_NE(stepUntilState<UMapState>(2), nullptr);
        auto* mission = enterMission<MapOneState>();
        ASSERT_NE(mission, nullptr);
        mission->player->setPosition(mission->floor->x + mission->floor->width / 2, mission->floor->y);
        mission->player->velocity->set(0, 0);
        step();
        ASSERT_FALSE(mission->player->exists) << "died";
        if (c.release == 0) {
            step(timerStep + 1);
            auto* restarted = current<MapOneState>();
            ASSERT_NE(restarted, nullptr);
            ASSERT_NE(restarted, mission);
            EXPECT_EQ(textOf(restarted->status), c.statusOfTheNextVisit);
            continue;
        }
        keyDown(KrKey::ESCAPE);
        step(c.release - 1);
        keyUp(KrKey::ESCAPE);
        step();
        ASSERT_NE(stepUntilState<UMapState>(1), nullptr);
        // Later, after another mission.
        ASSERT_NE(enterMission<MapTwoState>(), nullptr);
        step(60);
        auto* visit = enterMission<MapOneState>();
        ASSERT_NE(visit, nullptr);
        EXPECT_EQ(textOf(visit->status), c.statusOfTheNextVisit);
        EXPECT_FALSE(MapOneState::youDied);
    }
}

// 3. Back through every screen with ESCAPE; the music switch on every screen that has it.
TEST_F(CampaignTest, EscapeLeadsBackThroughEveryScreenAndMTogglesTheMusic) {
    ASSERT_NE(current<MenuState>(), nullptr);
    EXPECT_EQ(Reg::musicOn, 0);
    tap(KrKey::M, 'm');
    EXPECT_EQ(Reg::musicOn, 1);
    EXPECT_FALSE(playing(KrG::sound->music));

    auto* map = toWorldMap();
    ASSERT_NE(map, nullptr);
    tap(KrKey::M, 'm');
    EXPECT_EQ(Reg::musicOn, 0);
    EXPECT_TRUE(playing(KrG::sound->music));

    tap(KrKey::SPACE, ' ');
    auto* mission = stepUntilState<MapOneState>(stepsFor(0.7) + 3);
    ASSERT_NE(mission, nullptr);
    // No music switch in a mission.
    tap(KrKey::M, 'm');
    EXPECT_EQ(Reg::musicOn, 0);

    tap(KrKey::ESCAPE);
    ASSERT_NE(stepUntilState<UMapState>(2), nullptr);
    tap(KrKey::ESCAPE);
    auto* intro = stepUntilState<IntroState>(2);
    ASSERT_NE(intro, nullptr);
    tap(KrKey::M, 'm');
    EXPECT_EQ(Reg::musicOn, 1);
    EXPECT_FALSE(playing(KrG::sound->music));
    tap(KrKey::M, 'm');
    EXPECT_EQ(Reg::musicOn, 0);
    EXPECT_TRUE(playing(KrG::sound->music));
    tap(KrKey::ESCAPE);
    EXPECT_NE(stepUntilState<MenuState>(2), nullptr);
}

// 4. Mission two's teleporter puts the hero at (440, 30) with its sound.
TEST_F(CampaignTest, MissionTwoTeleporterMovesTheHero) {
    auto* mission = enterMission<MapTwoState>();
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->teleport, nullptr);
    EXPECT_EQ(textOf(mission->introtext), "Methuselah");
    EXPECT_EQ(textOf(mission->hintTextTwo), "USE  THE  TELEPORTOR");
    mission->player->setPosition(mission->teleport->x + mission->teleport->width / 2 - 16,
                                 mission->teleport->y + mission->teleport->height / 2 - 16);
    mission->player->velocity->set(0, 0);
    step();
    EXPECT_TRUE(playing(mission->teleportSound));
    EXPECT_EQ(mission->player->x, 440);
    EXPECT_EQ(mission->player->y, 30);
    step();
    saveFrame("teleported");
    // The camera followed: the hero's white coat is on screen where the hero now stands.
    const int screenX = static_cast<int>(mission->player->x - KrG::camera->scroll->x);
    const int screenY = static_cast<int>(mission->player->y - KrG::camera->scroll->y);
    ASSERT_GE(screenX, 0);
    ASSERT_LE(screenX, 640 - 32);
    EXPECT_GT(countNear(app->frame(), screenX, screenY, 32, 32, 0xFFFFFF, 40), 20);
}

// Mission five's teleporter moves the hero to (120, 30) without a sound.
TEST_F(CampaignTest, MissionFiveTeleportsSilently) {
    auto* mission = enterMission<MapFiveState>();
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(mission->teleport, nullptr);
    mission->player->setPosition(mission->teleport->x, mission->teleport->y);
    mission->player->velocity->set(0, 0);
    step();
    EXPECT_EQ(mission->player->x, 120);
    EXPECT_EQ(mission->player->y, 30);
    EXPECT_FALSE(playing(mission->teleportSound));
}

// 5. The campaign's end: mission five won by its script (its one component on top of the tower)
// returns to the title after its 10 s.
TEST_F(CampaignTest, MissionFiveWonReturnsToTheTitleAfterTenSeconds) {
    Reg::availableMap = 5;
    auto* map = toWorldMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->selectedMap, 5);
    EXPECT_EQ(textOf(map->debugText), "MISSION  FIVE");
    EXPECT_EQ(textOf(map->mapextraHeading), "Final Level");
    tap(KrKey::SPACE, ' ');
    auto* mission = stepUntilState<MapFiveState>(stepsFor(0.7) + 3);
    ASSERT_NE(mission, nullptr);
    EXPECT_TRUE(playing(mission->sirenSound));
    EXPECT_EQ(textOf(mission->hintText), "THIS  IS  IT");
    EXPECT_EQ(mission->coins->countLiving(), 1) << "one last component";
    const auto played = playScript(mission, kittest::mapFiveJumpAt, false);
    ASSERT_TRUE(played.won) << "the hero never reached the connector; it stands at " << mission->player->x;
    EXPECT_TRUE(played.heardCoin);
    EXPECT_EQ(played.statusWhenOpened, "connect  it  up");
    EXPECT_EQ(textOf(mission->debugText), "YOU  HAVE  SAVED  EARTH  AND  THE  UNIVERSE");
    EXPECT_EQ(textOf(mission->status), "WINNER");
    EXPECT_EQ(Reg::mapFiveStatus, 1);
    EXPECT_EQ(Reg::availableMap, 4);
    step();
    saveFrame("winner");
    EXPECT_GT(countNear(app->frame(), 28, 170, 600, 50, 0xFFFFFF, 0), 200) << "the win message";

    step(stepsFor(10.0) - 1);
    EXPECT_EQ(current<MapFiveState>(), mission);
    EXPECT_NE(stepUntilState<MenuState>(2), nullptr);
}

// 6. The first scenario with a gamepad only.
TEST_F(CampaignTest, TheFirstScenarioWithAGamepadOnly) {
    auto* menu = current<MenuState>();
    ASSERT_NE(menu, nullptr);
    padAxis(0);
    step();
    EXPECT_NE(menu->gamePad(), nullptr);
    padButton(10, true);
    step();
    padButton(10, false);
    auto* intro = stepUntilState<IntroState>(3);
    ASSERT_NE(intro, nullptr);
    step(3);
    padButton(10, true);
    step();
    padButton(10, false);
    auto* map = stepUntilState<UMapState>(3);
    ASSERT_NE(map, nullptr);
    step(3);
    padButton(10, true);
    step();
    padButton(10, false);
    auto* mission = stepUntilState<MapOneState>(stepsFor(0.7) + 4);
    ASSERT_NE(mission, nullptr);
    step();

    // The stick walks the hero to the right, button 10 jumps from the floor.
    ASSERT_GE(stepUntil([&] { return (mission->player->touching & kestrel::KrObject::FLOOR) != 0; }, 120), 0);
    const double startX = mission->player->x;
    padAxis(1);
    step(20);
    EXPECT_GT(mission->player->x, startX);
    EXPECT_EQ(mission->facing, kestrel::KrObject::RIGHT);
    padAxis(0);
    padButton(10, true);
    step(2);
    EXPECT_LT(mission->player->velocity->y, 0);
    padButton(10, false);

    const auto played = playScript(mission, kittest::mapOneJumpAt, true);
    ASSERT_TRUE(played.won) << "the hero never reached the portal; it stands at " << mission->player->x;
    EXPECT_TRUE(played.heardCoin);
    EXPECT_EQ(textOf(mission->status), "SUCCESS");
    EXPECT_EQ(Reg::availableMap, 2);
    auto* mapAgain = stepUntilState<UMapState>(stepsFor(4.0) + 2);
    ASSERT_NE(mapAgain, nullptr);
    EXPECT_EQ(mapAgain->selectedMap, 2);
    // The stick moves the selection once, then locks it for 0.5 s.
    step();
    padAxis(-1);
    step();
    EXPECT_EQ(mapAgain->selectedMap, 1);
    EXPECT_EQ(mapAgain->selectedMapDontTouch, 1);
    padAxis(1);
    step(stepsFor(0.5) - 2);
    EXPECT_EQ(mapAgain->selectedMap, 1);
    step(3);
    EXPECT_EQ(mapAgain->selectedMap, 2);
}

} // namespace
