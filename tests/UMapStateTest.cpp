// The world map on the real assets: the selection within the missions opened so far, the keys'
// and the stick's rules, the icons and the way back.
#include "UMapState.hpp"
#include "IntroState.hpp"
#include "MapTwoState.hpp"
#include "Reg.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/util/loaders/CachedGraphics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestrel::KrG;
using kestrel::KrKey;
using kittest::stepsFor;

class UMapStateTest : public kittest::GamePlayTest {
protected:
    // Switches to a fresh UMapState and waits up to two steps for it to become current. It then
    // runs one more step so the map's first update has run before a test reads it. The pointer
    // comes from stepUntilState, and callers check it against nullptr before using it.
    UMapState* open() {
        KrG::switchState(kestrel::make<UMapState>());
        auto* map = stepUntilState<UMapState>(2);
        step();
        return map;
    }

    // Reduces a sprite to the cross picture its cached graphic key names; for example, a key
    // containing "crossOFF.png" gives "crossOFF". Matching the name with ".png" keeps one cross
    // name from matching inside another. A sprite without cached graphics gives an empty key, and
    // any other key comes back whole so a failing expectation shows it.
    static std::string iconOf(const std::shared_ptr<kestrel::KrSprite>& icon) {
        const std::string key = icon->cachedGraphics ? icon->cachedGraphics->key : "";
        for (const char* name : {"crossON", "crossOFF", "crossNA"}) {
            if (key.find(std::string(name) + ".png") != std::string::npos) {
                return name;
            }
        }
        return key;
    }
};

// Nothing is set in Reg here, so only mission one is open: neither arrow moves the selection, no
// tick starts, and mission two's icon is the unavailable cross.
TEST_F(UMapStateTest, WithOnlyMissionOneOpenNothingMovesAndNothingTicks) {
    auto* map = open();
    ASSERT_NE(map, nullptr);
    tap(KrKey::RIGHT);
    tap(KrKey::LEFT);
    EXPECT_EQ(map->selectedMap, 1);
    EXPECT_FALSE(map->tickSound->get_playing());
    EXPECT_EQ(iconOf(map->map1), "crossON");
    EXPECT_EQ(iconOf(map->map2), "crossNA");
}

TEST_F(UMapStateTest, ThreeOpenMissionsOpenOnTheThirdAndTheSelectionMovesOnRelease) {
    // With three missions open, the selection starts on the highest one; mapTwoStatus 1 turns
    // mission two's icon into the off cross even though it is not selected.
    Reg::availableMap = 3;
    Reg::mapTwoStatus = 1;
    auto* map = open();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->selectedMap, 3);
    EXPECT_EQ(map->debugText->get_text(), "MISSION  THREE");
    EXPECT_EQ(map->mapextraHeading->get_text(), "EUROPA");
    // The label's expected place is written as a base point plus an offset so both parts stay
    // readable.
    EXPECT_EQ(map->map1label->x, 240 - 18);
    EXPECT_EQ(map->map1label->y, 100 + 45);
    EXPECT_EQ(map->map1text->get_text(), "3");
    EXPECT_EQ(iconOf(map->map1), "crossOFF");
    EXPECT_EQ(iconOf(map->map2), "crossOFF") << "won";
    EXPECT_EQ(iconOf(map->map3), "crossON");
    EXPECT_EQ(iconOf(map->map4), "crossNA");

    // RIGHT at the highest open mission leaves the selection where it is, yet the tick still
    // plays.
    tap(KrKey::RIGHT);
    EXPECT_EQ(map->selectedMap, 3);
    EXPECT_TRUE(map->tickSound->get_playing()) << "a tick even when nothing changes";

    // The selection follows the key's release, not its press: five held steps leave it on 3, and
    // the step after keyUp moves it to 2 exactly once.
    keyDown(KrKey::LEFT);
    step(5);
    EXPECT_EQ(map->selectedMap, 3) << "nothing while the key is held";
    keyUp(KrKey::LEFT);
    step();
    EXPECT_EQ(map->selectedMap, 2);
    step(3);
    EXPECT_EQ(map->selectedMap, 2) << "once per release";
    EXPECT_EQ(iconOf(map->map3), "crossNA");
    EXPECT_EQ(map->mapextraInfo->get_text(),
              "One  of  the  oldest  planets  in  the  galaxy  over  13  billion  years   old");
}

TEST_F(UMapStateTest, SpaceStartsTheSelectedMissionAfterTheWarp) {
    Reg::availableMap = 2;
    auto* map = open();
    ASSERT_NE(map, nullptr);
    keyDown(KrKey::SPACE, ' ');
    step();
    EXPECT_TRUE(map->warpSound->get_playing());
    // Together with the first step this makes one step fewer than stepsFor(0.7), so the map must
    // still be current; the following step reaches the warp's length and MapTwoState follows.
    step(stepsFor(0.7) - 1);
    EXPECT_EQ(current<UMapState>(), map) << "held: every step restarts the sound and starts another timer";
    step();
    EXPECT_NE(stepUntilState<MapTwoState>(1), nullptr);
    keyUp(KrKey::SPACE, ' ');
    step();
}

TEST_F(UMapStateTest, EscapeAndButtonElevenGoBackToTheStory) {
    auto* map = open();
    ASSERT_NE(map, nullptr);
    // Escape and pad button 11 both lead back to IntroState; the map is reopened in between so the
    // button starts from the same state.
    tap(KrKey::ESCAPE);
    EXPECT_NE(stepUntilState<IntroState>(2), nullptr);
    open();
    padButton(11, true);
    step();
    EXPECT_NE(stepUntilState<IntroState>(2), nullptr);
    padButton(11, false);
    step();
}

TEST_F(UMapStateTest, ThePromptBlinksStartingShown) {
    auto* map = open();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->flashtext->get_text(), "PRESS  SPACE  OR  A  FOR  WORLD  JUMP");
    // The prompt starts shown and must go blank within one phase of stepsFor(0.9) steps; the
    // second wait allows one extra step, and the hidden phase must last one step fewer than a
    // phase.
    ASSERT_GE(stepUntil([&] { return map->flashtext->get_text().empty(); }, stepsFor(0.9)), 0);
    const int hidden = stepUntil([&] { return !map->flashtext->get_text().empty(); }, stepsFor(0.9) + 1);
    EXPECT_EQ(hidden, stepsFor(0.9) - 1) << "each phase is 0.9 s rounded up to whole steps";
}

} // namespace
