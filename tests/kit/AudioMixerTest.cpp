/*
 * Exercises the process-wide audio mixer through sounds and the channels that play them. The tests
 * cover position tracking, looping and completion, stopping, volume and pan, stereo summing with
 * clamping, the voice limit, and clock-driven mixing. Time moves in three ways: advance takes
 * milliseconds, render fills an interleaved left/right float buffer frame by frame, and pump takes
 * an absolute clock. Completion events from render wait until deliver runs on the calling thread,
 * while advance sends them itself. Each test starts and ends with shutdown, so no voice or clock
 * state carries over from one test to the next.
 */
#include "kit/AudioMixer.hpp"

#include "kit/ByteArray.hpp"
#include "kit/Sound.hpp"
#include "kit/SoundChannel.hpp"
#include "kit/SoundTransform.hpp"
#include "support/SoundFixtures.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kit::AudioMixer;

using kittest::constantSound;

class AudioMixerTest : public testing::Test {
protected:
    // Shutting down in TearDown as well as SetUp means a test that fails halfway still leaves no
    // playing voice behind.
    void SetUp() override { AudioMixer::shutdown(); }
    void TearDown() override { AudioMixer::shutdown(); }

    AudioMixer& mixer() { return AudioMixer::instance(); }
};

TEST_F(AudioMixerTest, WithoutAnApplicationItMixesOnDemandAtTheOutputRate) {
    EXPECT_FALSE(mixer().hasDevice());
    EXPECT_EQ(mixer().rate(), 44100);
}

// The position grows by exactly the milliseconds advanced: 0, then 250, then 250 + 500 = 750.
TEST_F(AudioMixerTest, PositionFollowsTheMixedTime) {
    auto sound = constantSound(1000, 0.5);
    auto channel = sound->play();
    ASSERT_TRUE(channel);
    EXPECT_DOUBLE_EQ(channel->position(), 0);
    mixer().advance(250);
    EXPECT_DOUBLE_EQ(channel->position(), 250);
    mixer().advance(500);
    EXPECT_DOUBLE_EQ(channel->position(), 750);
}

// Starting at 400 ms and advancing 100 gives 500, so the start offset adds to the mixed time.
TEST_F(AudioMixerTest, StartsAtTheStartPosition) {
    auto sound = constantSound(1000, 0.5);
    auto channel = sound->play(400);
    EXPECT_DOUBLE_EQ(channel->position(), 400);
    mixer().advance(100);
    EXPECT_DOUBLE_EQ(channel->position(), 500);
}

// loops counts plays after the first, and each one restarts at start rather than at zero. For
// example, {1, 60, 60, 80, 0} plays 60→100 (40 ms), then restarts at 60 and runs 20 ms more to 80.
// {3, 100, 10, 100, 1} starts at the very end, so all four plays last zero time and one completion
// follows.
struct LoopCase {
    int loops;
    double start;
    double afterMs;
    double position;
    int completions;
};

class AudioMixerLoops : public AudioMixerTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(AudioMixerLoops, LoopsBackToTheStartAndCompletesOnceAfterTheLast) {
    const LoopCase& c = GetParam();
    auto sound = constantSound(100, 0.5);
    auto channel = sound->play(c.start, c.loops);
    int completions = 0;
    // The listener captures completions by reference, so the test can count how many times
    // SOUND_COMPLETE was sent.
    channel->addEventListener(kit::Event::SOUND_COMPLETE, [&](kit::Event&) { ++completions; });
    mixer().advance(c.afterMs);
    // Within one frame: the time is mixed in whole frames.
    EXPECT_NEAR(channel->position(), c.position, 1000.0 / 44100);
    EXPECT_EQ(completions, c.completions);
    // A channel reports playing exactly while it has sent no completion.
    EXPECT_EQ(channel->playing(), c.completions == 0);
}

// A 100 ms sound; the position is within the sound and goes back to the start at each loop.
INSTANTIATE_TEST_SUITE_P(Cases, AudioMixerLoops,
                         testing::Values(LoopCase{0, 0, 50, 50, 0}, LoopCase{0, 0, 100, 100, 1},
                                         LoopCase{0, 0, 300, 100, 1}, LoopCase{2, 0, 250, 50, 0},
                                         LoopCase{2, 0, 299, 99, 0}, LoopCase{2, 0, 300, 100, 1},
                                         LoopCase{1, 60, 60, 80, 0}, LoopCase{1, 60, 80, 100, 1},
                                         LoopCase{3, 100, 10, 100, 1}));

// 4410 frames is 100 ms at 44100 Hz, twice the 50 ms sound, so the render on the second thread
// passes the end. Only deliver, run on the test thread, calls the listener.
TEST_F(AudioMixerTest, CompletionIsSentOnTheGameThreadNeverFromTheMixingThread) {
    auto sound = constantSound(50, 0.5);
    auto channel = sound->play();
    std::vector<std::thread::id> threads;
    channel->addEventListener(kit::Event::SOUND_COMPLETE,
                              [&](kit::Event&) { threads.push_back(std::this_thread::get_id()); });
    // The audio thread's part: mixing past the end only marks the voice.
    std::thread audio([&] {
        std::vector<float> out(2 * 4410);
        mixer().render(out.data(), 4410);
    });
    audio.join();
    EXPECT_TRUE(threads.empty());
    mixer().deliver();
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_DOUBLE_EQ(channel->position(), 50);
    // Once the completion is delivered the voice is free again, and the position stays clamped at
    // the sound's 50 ms length.
    EXPECT_EQ(mixer().busyVoices(), 0);
}

// After stop at 40 ms the peaks read zero, the rendered output is silent, and a later 200 ms
// advance neither moves the position nor sends a completion.
TEST_F(AudioMixerTest, StopSilencesAtOnceWithoutCompletion) {
    auto sound = constantSound(100, 0.5);
    auto channel = sound->play();
    int completions = 0;
    channel->addEventListener(kit::Event::SOUND_COMPLETE, [&](kit::Event&) { ++completions; });
    mixer().advance(40);
    channel->stop();
    EXPECT_DOUBLE_EQ(channel->position(), 40);
    EXPECT_EQ(channel->leftPeak(), 0);
    std::vector<float> out(2 * 441);
    mixer().render(out.data(), 441);
    // out[100] is the left sample of frame 50, well inside the rendered block.
    EXPECT_EQ(out[100], 0.0f);
    mixer().advance(200);
    EXPECT_EQ(completions, 0);
    EXPECT_DOUBLE_EQ(channel->position(), 40);
}

// left and right are the expected gains on each side, multiplied by the 0.8 sample value of the
// sound.
struct LevelCase {
    double volume;
    double pan;
    float left;
    float right;
};

class AudioMixerLevels : public AudioMixerTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(AudioMixerLevels, VolumeAndPanScaleTheOutputAndThePeaks) {
    const LevelCase& c = GetParam();
    auto sound = constantSound(500, 0.8);
    const kit::SoundTransform transform(c.volume, c.pan);
    auto channel = sound->play(0, 0, &transform);
    std::vector<float> out(2 * 441);
    mixer().render(out.data(), 441);
    EXPECT_NEAR(out[200], 0.8f * c.left, 1e-4);
    EXPECT_NEAR(out[201], 0.8f * c.right, 1e-4);
    EXPECT_NEAR(channel->leftPeak(), 0.8 * c.left, 1e-4);
    EXPECT_NEAR(channel->rightPeak(), 0.8 * c.right, 1e-4);
}

// Volume scales both sides, and pan scales down only the far side, by 1 - |pan|. For example,
// volume 0.5 with pan 0.5 gives left 0.5 × 0.5 = 0.25 and right 0.5. Pan 3 behaves like pan 1 and
// gives left 0, not a negative gain.
INSTANTIATE_TEST_SUITE_P(Cases, AudioMixerLevels,
                         testing::Values(LevelCase{1, 0, 1, 1}, LevelCase{0.5, 0, 0.5, 0.5},
                                         LevelCase{1, -1, 1, 0}, LevelCase{1, 1, 0, 1},
                                         LevelCase{0.5, 0.5, 0.25, 0.5}, LevelCase{1, -0.25, 1, 0.75},
                                         LevelCase{0, 0, 0, 0}, LevelCase{1, 3, 0, 1}));

// The first 64-frame block plays at full level. The new transform (volume 0.2, pan -1) holds for
// the next block: left 0.5 × 0.2 = 0.1 and right 0.
TEST_F(AudioMixerTest, ChangingTheTransformReachesTheNextBlock) {
    auto sound = constantSound(500, 0.5);
    auto channel = sound->play();
    std::vector<float> out(2 * 64);
    mixer().render(out.data(), 64);
    EXPECT_NEAR(out[10], 0.5f, 1e-4);
    channel->setSoundTransform(kit::SoundTransform(0.2, -1));
    mixer().render(out.data(), 64);
    EXPECT_NEAR(out[10], 0.1f, 1e-4);
    EXPECT_EQ(out[11], 0.0f);
}

TEST_F(AudioMixerTest, StereoSourcesKeepTheirSidesAndVoicesAddUpClamped) {
    std::vector<double> samples;
    // Each loop pushes one frame as a left and right pair, giving 4410 frames (100 ms) with left
    // 0.25 and right -0.5.
    for (int i = 0; i < 4410; ++i) {
        samples.push_back(0.25);
        samples.push_back(-0.5);
    }
    // The samples are stored as 16-bit PCM, which is why the checks below allow a 1e-4 tolerance.
    const std::string bytes = kittest::wavBytes(44100, 2, 16, samples);
    auto stereo = std::make_shared<kit::Sound>();
    stereo->loadCompressedDataFromByteArray(kit::ByteArray({bytes.begin(), bytes.end()}), bytes.size());
    auto mono = constantSound(100, 0.9);
    auto a = stereo->play();
    auto b = mono->play();
    std::vector<float> out(2 * 100);
    mixer().render(out.data(), 100);
    EXPECT_EQ(out[50], 1.0f); // 0.25 + 0.9, clamped
    // The right side sums -0.5 + 0.9 = 0.4 without clamping. The peaks are magnitudes, so the -0.5
    // right side reads 0.5.
    EXPECT_NEAR(out[51], 0.4f, 1e-4);
    EXPECT_NEAR(a->leftPeak(), 0.25, 1e-4);
    EXPECT_NEAR(a->rightPeak(), 0.5, 1e-4);
}

// Once MAX_VOICES channels are playing, play returns an empty pointer. Here deliver runs between
// the stop and the next play, and after it play succeeds again.
TEST_F(AudioMixerTest, AllVoicesBusyGivesNoChannel) {
    auto sound = constantSound(100, 0.1);
    std::vector<std::shared_ptr<kit::SoundChannel>> channels;
    for (int i = 0; i < AudioMixer::MAX_VOICES; ++i)
        channels.push_back(sound->play());
    EXPECT_TRUE(channels.back());
    EXPECT_FALSE(sound->play());
    channels[3]->stop();
    mixer().deliver();
    EXPECT_TRUE(sound->play());
}

// Dropping both the returned channel and the sound leaves the voice busy and audible. The voice
// frees itself once advancing passes the sound's 100 ms end.
TEST_F(AudioMixerTest, ADroppedChannelPlaysOnAndItsSoundStaysAlive) {
    auto sound = constantSound(100, 0.5);
    sound->play();
    sound.reset();
    EXPECT_EQ(mixer().busyVoices(), 1);
    std::vector<float> out(2 * 100);
    mixer().render(out.data(), 100);
    EXPECT_NEAR(out[20], 0.5f, 1e-4);
    mixer().advance(200);
    EXPECT_EQ(mixer().busyVoices(), 0);
}

// The first pump only sets the clock to 5000. Pumps to 5100 and then 5350 mix 100 and 250 more
// milliseconds, and repeating the same clock value mixes nothing.
TEST_F(AudioMixerTest, PumpMixesUpToTheClock) {
    auto sound = constantSound(1000, 0.5);
    mixer().pump(5000);
    auto channel = sound->play();
    mixer().pump(5100);
    EXPECT_DOUBLE_EQ(channel->position(), 100);
    mixer().pump(5100);
    EXPECT_DOUBLE_EQ(channel->position(), 100);
    mixer().pump(5350);
    EXPECT_DOUBLE_EQ(channel->position(), 350);
}

} // namespace
