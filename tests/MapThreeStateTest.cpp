// Mission three on its real map, played: the way down the shaft at the map's left edge.
#include "MapThreeState.hpp"
#include "TiledLevelThree.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/util/KrPoint.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrG;
using kestrel::KrKey;
using kittest::stepsFor;

class MapThreeStateTest : public kittest::GamePlayTest {};

// A player who comes down the shaft and holds LEFT, jumping or not, stays inside the map; a hero
// that falls into the kill zone starts the mission again.
TEST_F(MapThreeStateTest, HoldingLeftAtTheFootOfTheShaftNeverLeavesTheMap) {
    struct Case {
        const char* what;
        double x;
        double y;
        bool jumping;
    };
    const Case cases[] = {
        {"walking off the shaft's lowest platform", 200, 672, false},
        {"jumping off the shaft's lowest platform", 200, 672, true},
        {"falling out of the shaft against its wall", 96, 740, false},
        {"falling out of the shaft, jumping on every landing", 96, 740, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrG::switchState(kestrel::make<MapThreeState>());
        step(2);
        auto* mission = current<MapThreeState>();
        ASSERT_NE(mission, nullptr);
        const double mapWidth = mission->level->fullWidth;
        mission->player->setPosition(c.x, c.y);
        mission->player->velocity->set(0, 0);
        keyDown(KrKey::LEFT);
        if (c.jumping) {
            keyDown(KrKey::SPACE);
        }
        bool restarted = false;
        for (int frame = 0; frame < stepsFor(15) && !restarted; ++frame) {
            step();
            restarted = current<MapThreeState>() != mission;
            if (!restarted) {
                const auto& hero = *mission->player;
                ASSERT_GE(hero.x, 0) << "frame " << frame << ", y " << hero.y;
                ASSERT_LE(hero.x + hero.width, mapWidth) << "frame " << frame;
            }
        }
        keyUp(KrKey::LEFT);
        if (c.jumping) {
            keyUp(KrKey::SPACE);
        }
        step();
        if (!restarted) {
            EXPECT_TRUE(mission->player->exists) << "alive at the end";
            EXPECT_LE(mission->player->y + mission->player->height, mission->floor->y)
                << "above the kill zone";
        }
    }
}

} // namespace
