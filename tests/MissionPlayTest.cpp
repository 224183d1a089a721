// The step that the five missions share, played on each mission's real map.
#include "MapFiveState.hpp"
#include "MapFourState.hpp"
#include "MapOneState.hpp"
#include "MapThreeState.hpp"
#include "MapTwoState.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/input/gamepad/KrGamepad.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrG;

template <class Mission>
class MissionPlayTest : public kittest::GamePlayTest {
protected:
    Mission* start() {
        KrG::switchState(kestrel::make<Mission>());
        return stepUntilState<Mission>(2);
    }
};

using Missions = ::testing::Types<MapOneState, MapTwoState, MapThreeState, MapFourState, MapFiveState>;
TYPED_TEST_SUITE(MissionPlayTest, Missions);

// The step takes the pad made last, so a second pad plugged in takes over from the first.
TYPED_TEST(MissionPlayTest, EachStepTakesTheLastActiveGamepad) {
    auto* mission = this->start();
    ASSERT_NE(mission, nullptr);
    this->step();
    EXPECT_EQ(mission->_gamePad.get(), nullptr) << "no pad has sent an event yet";

    this->machine->joystickAxis(0, {0.0, 0.0});
    this->step();
    const auto first = KrG::gamepads->lastActive;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mission->_gamePad.get(), first.get());

    this->machine->joystickAxis(1, {0.0, 0.0});
    this->step();
    const auto second = KrG::gamepads->lastActive;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(mission->_gamePad.get(), second.get());
}

} // namespace
