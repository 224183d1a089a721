/*
 * Tests for KrSound: loading, playing, pausing and resuming, loop completions, auto-destroy,
 * proximity volume and pan, global volume and mute, fades, volume clamping, focus loss, kill and
 * destroy, and streamed loading. Time never passes by itself: mix advances the shared AudioMixer
 * singleton by a number of milliseconds and then runs the sound's update, and each
 * KrTween::manager->update() moves every fade one 0.016 s step. The mixer, KrG::sound and the
 * tween manager are shared by all tests, so their state carries over between them.
 */
#include "kestrel/system/KrSound.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kit/AudioMixer.hpp"
#include "kit/Error.hpp"
#include "kit/Sound.hpp"
#include "support/EngineTest.hpp"
#include "support/SoundFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrSound;
using kestrel::make;

class KrSoundTest : public kittest::EngineTest {
protected:
    // KrG::sound is shared, and one test lowers its volume to 0.5; setting it back to 1 keeps the
    // heard levels in every other test independent of test order.
    void SetUp() override {
        EngineTest::SetUp();
        KrG::sound->set_volume(1);
    }

    // The audio thread's share of `ms` milliseconds, then the sound's update step.
    static void mix(double ms, const std::shared_ptr<KrSound>& sound = nullptr) {
        // The mixer advances first so that update sees the time and amplitude of the block that
        // was just mixed.
        kit::AudioMixer::instance().advance(ms);
        if (sound) {
            sound->update();
        }
    }

    // Builds a sound of constant level that lasts ms milliseconds; by default it is neither looped
    // nor auto-destroyed.
    static std::shared_ptr<KrSound> loaded(int ms, double level = 0.5, bool looped = false,
                                           bool autoDestroy = false) {
        auto sound = make<KrSound>();
        sound->loadEmbedded(kittest::constantSound(ms, level), looped, autoDestroy);
        return sound;
    }
};

// Fades run on the tween manager, one step of 0.016 s at a time, without starting playback.
TEST_F(KrSoundTest, FadesTweenTheVolumeOverTheirDuration) {
    auto sound = loaded(1000);
    // 0.064 s is four steps of 0.016 s, so each step adds 0.25: one update gives 0.25 and three
    // more reach 1.
    sound->fadeIn(0.064, 0, 1);
    EXPECT_FALSE(sound->get_playing());
    kestrel::KrTween::manager->update();
    EXPECT_DOUBLE_EQ(sound->get_volume(), 0.25);
    for (int i = 0; i < 3; ++i) {
        kestrel::KrTween::manager->update();
    }
    EXPECT_DOUBLE_EQ(sound->get_volume(), 1);
    // 0.032 s is two steps, so from 1 the volume goes to 0.5 and then to 0, after which the
    // finished tweens are gone from the manager.
    sound->fadeOut(0.032);
    kestrel::KrTween::manager->update();
    EXPECT_DOUBLE_EQ(sound->get_volume(), 0.5);
    kestrel::KrTween::manager->update();
    EXPECT_DOUBLE_EQ(sound->get_volume(), 0);
    EXPECT_TRUE(kestrel::KrTween::manager->tweens().empty());

    // A fade does not keep a sound alive.
    std::weak_ptr<KrSound> gone = sound;
    // The weak pointer expires although a fade is still pending, and the later update must
    // tolerate the released target.
    sound->fadeIn(1);
    sound.reset();
    EXPECT_TRUE(gone.expired());
    kestrel::KrTween::manager->update();
}

TEST_F(KrSoundTest, ANewObjectIsUnloadedAndALoadMakesItExist) {
    auto sound = make<KrSound>();
    EXPECT_FALSE(sound->exists);
    EXPECT_FALSE(sound->active);
    EXPECT_FALSE(sound->visible);
    sound->play();
    EXPECT_FALSE(sound->get_playing()) << "an unloaded object plays nothing";
    // Loading sets exists but not active; only play sets active.
    sound->loadEmbedded(kittest::constantSound(100, 0.5));
    EXPECT_TRUE(sound->exists);
    EXPECT_FALSE(sound->active);
    sound->play();
    EXPECT_TRUE(sound->active);
    EXPECT_TRUE(sound->get_playing());
}

TEST_F(KrSoundTest, TimeFollowsThePlaybackAndPlayWithoutRestartChangesNothing) {
    auto sound = loaded(1000);
    sound->play();
    mix(250, sound);
    EXPECT_DOUBLE_EQ(sound->time, 250);
    // A plain play while already playing keeps the position: 250 + 100 = 350. play(true) restarts
    // from 0.
    sound->play();
    mix(100, sound);
    EXPECT_DOUBLE_EQ(sound->time, 350);
    sound->play(true);
    EXPECT_DOUBLE_EQ(sound->time, 0);
    mix(50, sound);
    EXPECT_DOUBLE_EQ(sound->time, 50);
}

TEST_F(KrSoundTest, PauseKeepsThePositionAndResumeGoesOnFromIt) {
    auto sound = loaded(1000);
    sound->play();
    mix(300, sound);
    // Pause clears active and freezes time at 300 even while another 500 ms are mixed; play then
    // continues from there: 300 + 100 = 400.
    sound->pause();
    EXPECT_FALSE(sound->get_playing());
    EXPECT_FALSE(sound->active);
    EXPECT_DOUBLE_EQ(sound->time, 300);
    mix(500, sound);
    EXPECT_DOUBLE_EQ(sound->time, 300) << "kept while paused";
    sound->play();
    EXPECT_TRUE(sound->get_playing());
    mix(100, sound);
    EXPECT_DOUBLE_EQ(sound->time, 400);
}

TEST_F(KrSoundTest, ALoopedSoundResumedLatePlaysToTheEndThenRestartsAtZero) {
    int completions = 0;
    auto sound = make<KrSound>();
    // A 100 ms looped sound with a completion counter. The first 250 ms from 0 loop twice on the
    // platform, giving time 50 (250 mod 100) and no completion.
    sound->loadEmbedded(kittest::constantSound(100, 0.5), true, false, [&] { ++completions; });
    sound->play();
    mix(250, sound);
    EXPECT_EQ(completions, 0) << "started at 0, the platform loops it";
    EXPECT_NEAR(sound->time, 50, 0.05);
    sound->pause();
    sound->resume();
    // Resumed at 50, the sound reaches its end 50 ms into this 60 ms block. The leftover 10 ms are
    // not counted, so after the next 30 ms the time reads 30.
    mix(60, sound);
    EXPECT_EQ(completions, 1) << "resumed at 50 it plays once to the end";
    EXPECT_TRUE(sound->get_playing()) << "and the handler restarts it";
    mix(30, sound);
    EXPECT_NEAR(sound->time, 30, 0.05);
    // Once restarted, the platform loops it again, so 500 ms more add no completion.
    mix(500, sound);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(sound->get_playing());
}

TEST_F(KrSoundTest, AnUnloopedSoundStopsAtItsEndAndRunsOnCompleteOnce) {
    int completions = 0;
    auto sound = make<KrSound>();
    sound->loadEmbedded(kittest::constantSound(100, 0.5), false, false, [&] { ++completions; });
    sound->play();
    // 150 ms run past the 100 ms end: one completion, the sound stays loaded but inactive, and its
    // time returns to 0.
    mix(150, sound);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(sound->get_playing());
    EXPECT_TRUE(sound->exists);
    EXPECT_FALSE(sound->active);
    EXPECT_DOUBLE_EQ(sound->time, 0);
    sound->play();
    EXPECT_TRUE(sound->get_playing()) << "a stopped sound starts again from 0";
}

TEST_F(KrSoundTest, OnCompleteMayDropTheLastReferenceToItsSound) {
    auto sound = make<KrSound>();
    std::shared_ptr<KrSound>* holder = &sound;
    // The handler resets the test's own shared_ptr through a pointer, so the last reference is
    // dropped from inside the completion.
    sound->loadEmbedded(kittest::constantSound(50, 0.5), true, false, [holder] { holder->reset(); });
    sound->play();
    mix(20, sound);
    sound->pause();
    sound->resume(); // from 20 ms: played once to the end, then completed
    // This is a mixer advance with no update call: the completion fires during the advance itself,
    // and 100 ms cover the remaining 30.
    kit::AudioMixer::instance().advance(100);
    EXPECT_EQ(sound, nullptr);
}

TEST_F(KrSoundTest, AutoDestroyResetsTheObjectAtItsEnd) {
    // With autoDestroy set, the end of an unlooped sound clears both exists and active.
    auto sound = loaded(100, 0.5, false, true);
    sound->play();
    mix(150, sound);
    EXPECT_FALSE(sound->exists);
    EXPECT_FALSE(sound->active);
}

// One proximity case: the source position, the radius, the expected volume factor and the expected
// pan, for a target at (100, 100).
struct ProximityCase {
    const char* label;
    double sourceX;
    double sourceY;
    double radius;
    double factor;
    double pan;
};

class KrSoundProximity : public KrSoundTest, public testing::WithParamInterface<ProximityCase> {};

TEST_P(KrSoundProximity, DistanceSetsVolumeAndOffsetSetsPan) {
    const ProximityCase& c = GetParam();
    auto target = make<kestrel::KrObject>(100, 100);
    auto sound = loaded(1000, 0.8);
    // The factor falls with distance and the pan follows the horizontal offset. For example, 25
    // right in a radius of 50 gives factor 0.5 and pan 25/50 = 0.5, 100 right gives pan 1, and a
    // purely vertical offset gives pan 0.
    sound->proximity(c.sourceX, c.sourceY, target, c.radius, true);
    sound->play();
    mix(20, sound);
    EXPECT_DOUBLE_EQ(sound->getActualVolume(), c.factor);
    // With radius 0 the pan must still be a number: 0 on the target, and 1 when the source is 30
    // to the right.
    EXPECT_FALSE(std::isnan(sound->get_pan()));
    EXPECT_DOUBLE_EQ(sound->get_pan(), c.pan);
    // The next block is mixed at the new volume: the amplitude is what the sound plays, 0.8,
    // whenever it is heard at all.
    mix(20, sound);
    // For pan p the expected amplitude is 0.8 × (1 − |p|/2). Pan 0.5 gives 0.8 × 0.75 = 0.6, and a
    // factor of 0 gives 0.
    EXPECT_NEAR(sound->amplitude,
                c.factor > 0 ? 0.8 * (c.pan > 0 || c.pan < 0 ? 1 - std::fabs(c.pan) / 2 : 1) : 0, 1e-3);
}

// Each instance is named by its label.
INSTANTIATE_TEST_SUITE_P(Cases, KrSoundProximity,
                         testing::Values(ProximityCase{"AtTheTarget", 100, 100, 50, 1, 0},
                                         ProximityCase{"HalfTheRadiusRight", 125, 100, 50, 0.5, 0.5},
                                         ProximityCase{"AtTheRadiusBelow", 100, 150, 50, 0, 0},
                                         ProximityCase{"TwoRadiiRight", 200, 100, 50, 0, 1},
                                         ProximityCase{"TwoRadiiLeft", 0, 100, 50, 0, -1},
                                         ProximityCase{"RadiusZeroOnTheTarget", 100, 100, 0, 0, 0},
                                         ProximityCase{"RadiusZeroRight", 130, 100, 0, 0, 1}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(KrSoundTest, TheHeardVolumeIsGlobalTimesOwnAndMuteSilences) {
    auto sound = loaded(1000, 0.8);
    sound->set_volume(0.5);
    KrG::sound->set_volume(0.5);
    sound->play();
    // Two blocks are mixed because a volume change reaches the channel only at the next block.
    mix(20, sound);
    mix(20, sound);
    auto voicePeak = [] { return kit::AudioMixer::instance().leftPeak(0); };
    // The channel peak is the level 0.8 times the own volume 0.5 times the global volume 0.5,
    // which is 0.2. The sound's amplitudes still report the 0.8 it plays.
    EXPECT_NEAR(voicePeak(), 0.8 * 0.25, 1e-4);
    EXPECT_NEAR(sound->amplitudeLeft, 0.8, 1e-4);
    EXPECT_NEAR(sound->amplitude, 0.8, 1e-4);
    // Muting the global sound silences the channel and also zeroes the reported amplitude.
    KrG::sound->muted = true;
    mix(20, sound);
    mix(20, sound);
    EXPECT_EQ(voicePeak(), 0);
    EXPECT_EQ(sound->amplitude, 0) << "nothing heard, no amplitude";
}

TEST_F(KrSoundTest, FadesChangeTheVolumeStepByStep) {
    auto sound = loaded(5000, 0.8);
    sound->play();
    sound->set_volume(0.8);
    // Each step subtracts 0.8 × 0.016 / 0.5 = 0.0256, so the first step gives 0.7744.
    sound->fadeOut(0.5);
    std::vector<double> volumes;
    for (int step = 0; step < 5; ++step) {
        kestrel::KrTween::manager->update();
        volumes.push_back(sound->get_volume());
    }
    for (int step = 0; step < 5; ++step) {
        EXPECT_NEAR(volumes[static_cast<std::size_t>(step)], 0.8 - 0.8 * 0.016 * (step + 1) / 0.5, 1e-9)
            << step;
    }
    // Reaches the channel at the next block.
    mix(20, sound);
    mix(20, sound);
    // The global volume is 1 from SetUp, so the channel peak is the level 0.8 times the current
    // volume.
    EXPECT_NEAR(kit::AudioMixer::instance().leftPeak(0), 0.8 * sound->get_volume(), 1e-3);
    // 0.5 s is 31.25 steps. Forty more steps cover the rest, and the volume ends at exactly 0.
    for (int step = 0; step < 40; ++step) {
        kestrel::KrTween::manager->update();
    }
    EXPECT_EQ(sound->get_volume(), 0);
    EXPECT_TRUE(sound->get_playing()) << "a fade out does not stop the sound";
}

TEST_F(KrSoundTest, FadeInSetsTheVolumeButPlaysNothing) {
    auto sound = loaded(1000);
    // Ten steps are 0.16 of the 1 s fade, so the volume is 0.2 + 0.4 × 0.16 = 0.264, and the sound
    // still does not start.
    sound->fadeIn(1, 0.2, 0.6);
    for (int step = 0; step < 10; ++step) {
        kestrel::KrTween::manager->update();
    }
    EXPECT_NEAR(sound->get_volume(), 0.2 + 0.4 * 0.16, 1e-9);
    EXPECT_FALSE(sound->get_playing());
    sound.reset();
    kestrel::KrTween::manager->update(); // the tween outlives the object harmlessly
}

// A sound destroyed mid-fade is recycled for another sound: the old fades end with it, the
// latest and an earlier one alike.
TEST_F(KrSoundTest, DestroyingASoundEndsItsFades) {
    // KrG::sound->load hands out a pooled sound. Destroying it and loading again returns the same
    // object.
    auto sound = KrG::sound->load(kittest::constantSound(5000, 0.5));
    sound->fadeOut(1);
    sound->fadeIn(2, 1, 0);
    kestrel::KrTween::manager->update();
    sound->destroy();
    // Only the later fadeIn is removed from the manager. The earlier fadeOut is still listed, but
    // ten steps of it leave the recycled sound's volume at 1.
    EXPECT_EQ(kestrel::KrTween::manager->tweens().size(), 1u) << "the latest fade is cancelled";
    auto recycled = KrG::sound->load(kittest::constantSound(5000, 0.5));
    ASSERT_EQ(recycled, sound);
    for (int step = 0; step < 10; ++step) {
        kestrel::KrTween::manager->update();
    }
    EXPECT_EQ(recycled->get_volume(), 1);
}

TEST_F(KrSoundTest, VolumeIsClampedAndTheGivenValueReturned) {
    auto sound = loaded(100);
    // The return value is the argument as given, while the stored volume is clamped into 0..1. NaN
    // is stored as 0.
    EXPECT_EQ(sound->set_volume(1.5), 1.5);
    EXPECT_EQ(sound->get_volume(), 1);
    sound->set_volume(-3);
    EXPECT_EQ(sound->get_volume(), 0);
    sound->set_volume(std::nan(""));
    EXPECT_EQ(sound->get_volume(), 0);
}

TEST_F(KrSoundTest, FocusLossPausesOnlyPlayingSoundsAndFocusResumesOnlyThose) {
    auto playing = loaded(1000);
    auto paused = loaded(1000);
    playing->play();
    paused->play();
    mix(100, playing);
    paused->update();
    paused->pause();
    // Focus loss pauses only the sound that was playing. onFocus resumes only what focus loss
    // paused, and the position is kept: 100 + 50 = 150.
    playing->onFocusLost();
    paused->onFocusLost();
    EXPECT_FALSE(playing->get_playing());
    playing->onFocus();
    paused->onFocus();
    EXPECT_TRUE(playing->get_playing());
    EXPECT_FALSE(paused->get_playing()) << "paused before the focus loss, it stays paused";
    mix(50, playing);
    EXPECT_DOUBLE_EQ(playing->time, 150);
}

TEST_F(KrSoundTest, KillStopsAndDestroyDropsEverything) {
    auto sound = loaded(1000);
    sound->play();
    // kill stops the sound and clears exists, and revive lets it play again.
    sound->kill();
    EXPECT_FALSE(sound->get_playing());
    EXPECT_FALSE(sound->exists);
    sound->revive();
    sound->play();
    EXPECT_TRUE(sound->get_playing());
    sound->destroy();
    EXPECT_FALSE(sound->get_playing());
    // deliver passes the pending commands to the mixer, after which no voice is busy.
    kit::AudioMixer::instance().deliver();
    EXPECT_EQ(kit::AudioMixer::instance().busyVoices(), 0) << "the voices are handed back";
    // A second destroy, and setting pan or the transform on a destroyed sound, are expected to run
    // without error.
    sound->destroy();
    sound->set_pan(0.5);
    sound->updateTransform();
}

TEST_F(KrSoundTest, AStreamedOggSendsItsTagsAndAMissingFileNamesItself) {
    auto sound = make<KrSound>();
    // A "file:" stream fills name and artist from the Ogg tags. A file without those tags leaves
    // name empty.
    sound->loadStream("file:assets/sounds/kestrel.ogg");
    EXPECT_EQ(sound->name, "Kestrel");
    EXPECT_EQ(sound->artist, "Grovetide");
    auto beep = make<KrSound>();
    beep->loadStream("assets/sounds/beep.ogg");
    EXPECT_TRUE(beep->name.empty());
    try {
        // A missing file throws kit::Error with the path in its message, and an http URL also
        // throws kit::Error.
        beep->loadStream("assets/sounds/none.ogg");
        FAIL();
    } catch (const kit::Error& error) {
        EXPECT_NE(std::string(error.what()).find("assets/sounds/none.ogg"), std::string::npos);
    }
    EXPECT_THROW(beep->loadStream("http://example.com/a.ogg"), kit::Error);
}

} // namespace
