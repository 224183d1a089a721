// Mission one on its real map: the controls, the walking frames, the components and the exit,
// the hints and the status line.
#include "MapOneState.hpp"
#include "Reg.hpp"
#include "UMapState.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/animation/KrAnimationController.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using kestrel::KrG;
using kestrel::KrKey;
using kestrel::KrObject;

class MapOneStateTest : public kittest::GamePlayTest {
protected:
    // Switches to a new mission, then steps until the hero touches the floor, for at most 120
    // steps, so each test starts with a grounded hero.
    MapOneState* start() {
        KrG::switchState(kestrel::make<MapOneState>());
        auto* mission = stepUntilState<MapOneState>(2);
        // Let the hero land on the ground.
        stepUntil([&] { return (mission->player->touching & KrObject::FLOOR) != 0; }, 120);
        return mission;
    }

    // Reads a component by its index in the coins group's members; collected ones stay in the
    // list, so an index keeps pointing at the same component after a pickup.
    std::shared_ptr<KrObject> coin(MapOneState* mission, int index) {
        return std::dynamic_pointer_cast<KrObject>((*mission->coins->members)[static_cast<std::size_t>(index)]);
    }

    // Puts the hero on the target with no velocity and runs one step, so the mission's overlap
    // checks see the contact.
    void touch(MapOneState* mission, const std::shared_ptr<KrObject>& target) {
        mission->player->setPosition(target->x, target->y);
        mission->player->velocity->set(0, 0);
        step();
    }
};

TEST_F(MapOneStateTest, BothArrowKeysWalkRightAndAKeyOverridesTheStick) {
    auto* mission = start();
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->facing, 0);
    // Whichever source drives the walk, the acceleration is 640 to the right or -640 to the left;
    // with both arrows held, RIGHT wins.
    keyDown(KrKey::LEFT);
    keyDown(KrKey::RIGHT);
    step();
    EXPECT_EQ(mission->player->acceleration->x, 640);
    EXPECT_EQ(mission->facing, KrObject::RIGHT);
    keyUp(KrKey::RIGHT);
    step();
    EXPECT_EQ(mission->player->acceleration->x, -640);
    padAxis(1);
    step();
    EXPECT_EQ(mission->player->acceleration->x, -640) << "the key wins over the stick";
    keyUp(KrKey::LEFT);
    step();
    EXPECT_EQ(mission->player->acceleration->x, 640) << "the stick alone";
    padAxis(0);
    step();
    EXPECT_EQ(mission->player->acceleration->x, 0);
}

TEST_F(MapOneStateTest, SpaceJumpsFromTheFloorOnly) {
    auto* mission = start();
    ASSERT_NE(mission, nullptr);
    keyDown(KrKey::SPACE, ' ');
    step();
    // A jump sets the vertical velocity to -200, and one 0.016 step of gravity at 400 leaves
    // -193.6 at the check.
    EXPECT_NEAR(mission->player->velocity->y, -200 + 400 * 0.016, 1e-9);
    step(3);
    EXPECT_LT(mission->player->velocity->y, 0);
    EXPECT_GT(mission->player->velocity->y, -200 + 400 * 0.016) << "no second jump in the air";
    keyUp(KrKey::SPACE, ' ');
    step();
}

TEST_F(MapOneStateTest, TheWalkKeepsCyclingAndStopsOnItsLastFrame) {
    auto* mission = start();
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(mission->player->animation->frameIndex, 3) << "idle";
    keyDown(KrKey::LEFT);
    step(30);
    keyUp(KrKey::LEFT);
    // Waits for drag to stop the walk, then runs 30 more steps so the animation can reach its last
    // frame.
    stepUntil([&] { return mission->player->velocity->x == 0; }, 60);
    step(30);
    EXPECT_EQ(mission->player->animation->frameIndex, 0) << "the last frame of the left walk";
    keyDown(KrKey::RIGHT);
    step(30);
    keyUp(KrKey::RIGHT);
    stepUntil([&] { return mission->player->velocity->x == 0; }, 60);
    step(30);
    EXPECT_EQ(mission->player->animation->frameIndex, 3) << "the last frame of the right walk";
}

TEST_F(MapOneStateTest, TheExitIsInertUntilTheLastComponentAndTheStatusKeepsItsText) {
    auto* mission = start();
    ASSERT_NE(mission, nullptr);
    const int total = mission->coins->countLiving();
    // The real map holds four components, and the exit appears only once the last of them is
    // taken.
    ASSERT_EQ(total, 4);
    // Touching the exit while it is still inert must neither win the mission nor remove the hero.
    touch(mission, mission->exit);
    EXPECT_EQ(Reg::mapOneStatus, 0);
    EXPECT_TRUE(mission->player->exists);
    for (int i = 0; i < total; ++i) {
        EXPECT_FALSE(mission->exit->exists);
        touch(mission, coin(mission, i));
        EXPECT_FALSE(coin(mission, i)->exists);
        EXPECT_TRUE(mission->coinSound->get_playing());
    }
    EXPECT_TRUE(mission->exit->exists);
    EXPECT_EQ(mission->status->get_text(), "Find  the  portal");
    // Collected within the first 7 s: the hints go, the status keeps its text.
    ASSERT_GE(stepUntil([&] { return !mission->hintText->visible; }, 500), 0);
    EXPECT_FALSE(mission->hintTextFour->visible);
    EXPECT_EQ(mission->status->get_text(), "Find  the  portal");
    // Calling the status timer's callback directly, with no timer, must not overwrite the text
    // either.
    mission->setStatusFromTimer(nullptr);
    EXPECT_EQ(mission->status->get_text(), "Find  the  portal");
}

TEST_F(MapOneStateTest, AWinAndTheKillZoneInOneStepIsAWin) {
    auto* mission = start();
    ASSERT_NE(mission, nullptr);
    // The bound shrinks as countLiving drops with each pickup: 0 < 7, 1 < 6, 2 < 5 and 3 < 4
    // collect all four components, and 4 < 3 ends the loop.
    for (int i = 0; i < mission->coins->countLiving() + 3; ++i) {
        auto c = coin(mission, i % 4);
        if (c->exists) {
            touch(mission, c);
        }
    }
    ASSERT_TRUE(mission->exit->exists);
    // The kill zone moved under the exit: both overlap in the same step.
    mission->floor->setPosition(mission->exit->x, mission->exit->y);
    touch(mission, mission->exit);
    // When both overlaps happen in one step, the win is taken: the status reads SUCCESS,
    // availableMap becomes 2 and beamSound is not playing.
    EXPECT_EQ(mission->status->get_text(), "SUCCESS");
    EXPECT_FALSE(mission->beamSound->get_playing());
    EXPECT_EQ(Reg::availableMap, 2);
    // ESCAPE during the win delay leaves at once; the win stays recorded.
    tap(KrKey::ESCAPE);
    EXPECT_NE(stepUntilState<UMapState>(2), nullptr);
    EXPECT_EQ(Reg::mapOneStatus, 1);
}

} // namespace
