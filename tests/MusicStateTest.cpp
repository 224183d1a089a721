// The music holder and the music switch: the track starts with the program, M pauses it on its
// release and starts it again from the beginning, and the missions leave it as it is.
#include "MapOneState.hpp"
#include "MusicState.hpp"
#include "Reg.hpp"
#include "UMapState.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"

#include <gtest/gtest.h>

namespace {

using kestrel::KrG;
using kestrel::KrKey;

class MusicStateTest : public kittest::GamePlayTest {
protected:
    // Returns true only when a music track exists and is playing; a null track counts as silent.
    static bool musicPlaying() { return KrG::sound->music && KrG::sound->music->get_playing(); }
};

TEST_F(MusicStateTest, TheProgramStartsWithMissionOneOpenAndTheMusicPlaying) {
    // The fixture boots the program as it starts up, so the registry shows the first mission open,
    // no mission finished, and musicOn at 0 while the track plays.
    EXPECT_EQ(Reg::availableMap, 1);
    EXPECT_EQ(Reg::mapOneStatus + Reg::mapTwoStatus + Reg::mapThreeStatus + Reg::mapFourStatus + Reg::mapFiveStatus,
              0);
    ASSERT_NE(Reg::musicState, nullptr);
    EXPECT_EQ(Reg::musicOn, 0);
    EXPECT_TRUE(musicPlaying());
}

TEST_F(MusicStateTest, TheSwitchActsOnceOnTheKeysRelease) {
    keyDown(KrKey::M, 'm');
    step(5);
    EXPECT_EQ(Reg::musicOn, 0) << "nothing while the key is down";
    EXPECT_TRUE(musicPlaying());
    keyUp(KrKey::M, 'm');
    step();
    EXPECT_EQ(Reg::musicOn, 1);
    EXPECT_FALSE(musicPlaying());
    // Five more steps after the release change nothing: one release gives one switch.
    step(5);
    EXPECT_EQ(Reg::musicOn, 1) << "once per release";

    // Thirty steps pass first, so a track time below 100 can only come from starting the track
    // again.
    step(30);
    tap(KrKey::M, 'm');
    EXPECT_EQ(Reg::musicOn, 0);
    EXPECT_TRUE(musicPlaying());
    EXPECT_LT(KrG::sound->music->time, 100) << "the track starts again from its beginning";
}

TEST_F(MusicStateTest, MusicSwitchedOffStaysOffThroughAMission) {
    tap(KrKey::M, 'm');
    ASSERT_FALSE(musicPlaying());
    // The mission is entered with the music off and must not restart it, and neither must leaving
    // for the map screen; M then brings it back with musicOn at 0.
    KrG::switchState(kestrel::make<MapOneState>());
    ASSERT_NE(stepUntilState<MapOneState>(2), nullptr);
    step(30);
    EXPECT_FALSE(musicPlaying());
    tap(KrKey::ESCAPE);
    ASSERT_NE(stepUntilState<UMapState>(2), nullptr);
    EXPECT_FALSE(musicPlaying());
    tap(KrKey::M, 'm');
    EXPECT_TRUE(musicPlaying());
    EXPECT_EQ(Reg::musicOn, 0);
}

} // namespace
