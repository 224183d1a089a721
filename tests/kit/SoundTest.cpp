/*
 * Exercises the sound API: how URL strings map to local file paths, how other schemes and missing
 * files surface as errors, when tag events arrive relative to loading and frames, and how playback
 * channels advance with the application's headless clock. Tests that need a frame loop start a
 * headless application and create the library context before loading or playing anything. They
 * then drive time by calling advanceTime and then step, once per frame.
 */
#include "kit/Sound.hpp"

#include "kit/Application.hpp"
#include "kit/AudioMixer.hpp"
#include "kit/ByteArray.hpp"
#include "kit/Error.hpp"
#include "kit/HeadlessBackend.hpp"
#include "kit/Lib.hpp"
#include "kit/SoundChannel.hpp"
#include "support/SoundFixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pairs an input URL with the path localPath must return for it.
struct UrlCase {
    const char* url;
    const char* path;
};

class SoundLocalPath : public testing::TestWithParam<UrlCase> {};

TEST_P(SoundLocalPath, NamesTheLocalFile) {
    EXPECT_EQ(kit::Sound::localPath(GetParam().url), GetParam().path);
}

// Plain relative and absolute paths pass through unchanged, spaces included; file URLs have
// percent escapes decoded; the scheme matches in any case and a localhost host is dropped; the
// host-less "file:" form keeps a relative path; a drive-letter path is not read as a scheme.
INSTANTIATE_TEST_SUITE_P(Cases, SoundLocalPath,
                         testing::Values(UrlCase{"assets/music/a.wav", "assets/music/a.wav"},
                                         UrlCase{"/tmp/a b.ogg", "/tmp/a b.ogg"},
                                         UrlCase{"file:///tmp/a%20b.ogg", "/tmp/a b.ogg"},
                                         UrlCase{"FILE://localhost/srv/x.wav", "/srv/x.wav"},
                                         UrlCase{"file:assets/x.ogg", "assets/x.ogg"},
                                         UrlCase{"C:/games/x.wav", "C:/games/x.wav"}));

TEST(SoundTest, OtherSchemesAndMissingFilesRaiseErrorsNamingThem) {
    // Only file URLs are accepted; each other scheme must throw a kit::Error whose message
    // contains the whole URL.
    for (const char* url : {"http://example.com/a.ogg", "https://x/y.wav", "ftp://h/f.wav"}) {
        try {
            kit::Sound::localPath(url);
            FAIL() << url;
        } catch (const kit::Error& error) {
            EXPECT_NE(std::string(error.what()).find(url), std::string::npos);
        }
    }
    kit::Sound sound;
    try {
        sound.load("no/such/file.ogg");
        FAIL();
    } catch (const kit::Error& error) {
        EXPECT_NE(std::string(error.what()).find("no/such/file.ogg"), std::string::npos);
    }
    // A failed load leaves the sound unloaded, so play returns null rather than a channel.
    EXPECT_FALSE(sound.loaded());
    EXPECT_EQ(sound.play(), nullptr) << "nothing loaded, no channel";
}

TEST(SoundTest, TagsArriveOnTheGameThreadBeforeTheNextFrameAndOnlyWhenThereAreAny) {
    auto app = kit::Application::startHeadless();
    kit::Lib::create([] {}, 64, 48, 60.0, 0, 0, "Tags");
    auto tagged = std::make_shared<kit::Sound>();
    int tagEvents = 0;
    tagged->addEventListener(kit::Event::ID3, [&](kit::Event&) { ++tagEvents; });
    tagged->load("assets/sounds/kestrel.ogg");
    // Tag events are queued, not fired from inside load, so the count stays zero until a frame
    // runs.
    EXPECT_EQ(tagEvents, 0) << "not from inside the load";
    auto plain = std::make_shared<kit::Sound>();
    int plainEvents = 0;
    plain->addEventListener(kit::Event::ID3, [&](kit::Event&) { ++plainEvents; });
    plain->load("assets/sounds/beep.ogg");
    // One 16 ms tick and one step deliver the queued event; the file without tags must produce
    // none.
    app->headless()->advanceTime(16);
    app->step();
    EXPECT_EQ(tagEvents, 1);
    EXPECT_EQ(tagged->id3().songName, "Kestrel");
    EXPECT_EQ(tagged->id3().artist, "Grovetide");
    EXPECT_EQ(plainEvents, 0);
    EXPECT_GT(tagged->length(), 1500);
}

TEST(SoundTest, ChannelsFollowTheApplicationClockAndCompleteInItsFrames) {
    auto app = kit::Application::startHeadless();
    kit::Lib::create([] {}, 64, 48, 60.0, 0, 0, "Clock");
    auto sound = kittest::constantSound(100, 0.5);
    auto channel = sound->play();
    int completions = 0;
    channel->addEventListener(kit::Event::SOUND_COMPLETE, [&](kit::Event&) { ++completions; });
    // With no audio device in headless mode, mixing is driven by the application's steps.
    EXPECT_FALSE(kit::AudioMixer::instance().hasDevice()) << "headless: mixed on demand";
    for (int frame = 0; frame < 5; ++frame) {
        app->headless()->advanceTime(16);
        app->step();
    }
    // Five 16 ms frames put the position at 80; the tolerance is one sample period at 44100 Hz, in
    // milliseconds.
    EXPECT_NEAR(channel->position(), 80, 1000.0 / 44100);
    // A further 30 carries past the 100 end: completion fires exactly once in that step and the
    // position stops at the length rather than reaching 110.
    app->headless()->advanceTime(30);
    app->step();
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(channel->position(), 100, 1e-9);
}

} // namespace
