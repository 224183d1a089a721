/*
 * Checks SoundFrontEnd, the engine's `KrG::sound`. It covers volume clamping and the volume
 * handler, reading volume and mute from the save slot, and playing, recycling, caching and
 * streaming sounds. It also covers music that survives state switches and pausing everything. Each
 * fixture test starts from a set of temporary sound assets, and `mix` moves the audio clock
 * forward and then runs the front end's update. GameSound logs every hook into `hooks`, and the
 * OPERATIONS table pairs each front-end call with the hooks it should reach. Two tests use these
 * to rerun every operation while game code swaps `KrG::sound` or throws in the middle of it.
 */
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/group/KrTypedGroup.hpp"
#include "kestrel/system/KrAssets.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/util/KrSave.hpp"
#include "kit/AudioMixer.hpp"
#include "kit/Error.hpp"
#include "kit/Sound.hpp"
#include "support/EngineTest.hpp"
#include "support/SoundFixtures.hpp"
#include "support/TempAssets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrSound;
using kestrel::make;

class SoundFrontEndTest : public kittest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        assets = std::make_unique<kittest::TempAssets>();
        // long.wav and song.wav are built alike but registered under different kinds, SOUND and
        // MUSIC.
        assets->addFile("short.wav", kittest::constantWav(44100, 1, 16, 4410, 0.5), "SOUND");
        assets->addFile("long.wav", kittest::constantWav(44100, 1, 16, 44100, 0.5), "SOUND");
        assets->addFile("song.wav", kittest::constantWav(44100, 1, 16, 44100, 0.5), "MUSIC");
        // Text that starts like a RIFF header but holds no audio, so decoding it fails.
        assets->addFile("broken.wav", "RIFF not really", "SOUND");
    }
    void TearDown() override {
        // The temporary assets are released before the engine's own teardown runs.
        assets.reset();
        EngineTest::TearDown();
    }

    // Advancing the mixer first lets update see sounds that ended within `ms` in the same call,
    // which the auto destroy test relies on.
    static void mix(double ms) {
        kit::AudioMixer::instance().advance(ms);
        KrG::sound->update();
    }

    std::unique_ptr<kittest::TempAssets> assets;
};

// The volume passed in and the value the front end should keep. The cases expect clamping to 0 to
// 1, with NaN read as 0 and infinity as 1.
struct VolumeCase {
    double given;
    double stored;
};

class SoundFrontEndVolume : public SoundFrontEndTest, public testing::WithParamInterface<VolumeCase> {};

TEST_P(SoundFrontEndVolume, IsClampedAndToldToTheHandler) {
    std::vector<double> told;
    // Records each value the front end reports to the game.
    KrG::sound->volumeHandler = [&](double value) { told.push_back(value); };
    KrG::sound->set_volume(GetParam().given);
    EXPECT_EQ(KrG::sound->volume, GetParam().stored);
    KrG::sound->muted = true;
    // The second set stores the same clamped volume, but the handler is told 0 because muted is
    // on.
    KrG::sound->set_volume(GetParam().given);
    EXPECT_EQ(told, (std::vector<double>{GetParam().stored, 0.0})) << "0 while muted";
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundFrontEndVolume,
                         testing::Values(VolumeCase{1.3, 1.0}, VolumeCase{-0.2, 0.0}, VolumeCase{0.45, 0.45},
                                         VolumeCase{std::nan(""), 0.0}, VolumeCase{HUGE_VAL, 1.0}));

struct PrefsCase {
    const char* label;
    // A None value here means the key is not written to the slot at all.
    kit::Value volume;
    kit::Value mute;
    double expectedVolume;
    bool expectedMute;
};

class SoundFrontEndPrefs : public SoundFrontEndTest, public testing::WithParamInterface<PrefsCase> {};

// From the cases, volume is used only when it is a finite number, clamped so that 7.0 gives 1.0,
// and is 0.5 otherwise. Mute is taken only from a real boolean, so 1 and "true" both give false.
TEST_P(SoundFrontEndPrefs, ReadFromTheSlotWithHalfVolumeForAnythingUnusable) {
    const PrefsCase& c = GetParam();
    KrG::save = make<kestrel::KrSave>();
    // An empty record, so only the keys the case writes are present.
    KrG::save->data = kit::Value::newRecord();
    if (!c.volume.isNone()) {
        KrG::save->data.set("volume", c.volume);
    }
    if (!c.mute.isNone()) {
        KrG::save->data.set("mute", c.mute);
    }
    KrG::sound->loadSavedPrefs();
    EXPECT_EQ(KrG::sound->volume, c.expectedVolume);
    EXPECT_EQ(KrG::sound->muted, c.expectedMute);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundFrontEndPrefs,
                         testing::Values(PrefsCase{"Missing", kit::Value(), kit::Value(), 0.5, false},
                                         PrefsCase{"Stored", kit::Value(0.3), kit::Value(true), 0.3, true},
                                         PrefsCase{"Text", kit::Value("0.3"), kit::Value(false), 0.5, false},
                                         PrefsCase{"NaN", kit::Value(std::nan("")), kit::Value(1), 0.5,
                                                   false},
                                         PrefsCase{"Huge", kit::Value(7.0), kit::Value("true"), 1.0, false},
                                         PrefsCase{"List", kit::Value::newList(), kit::Value(), 0.5, false}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(SoundFrontEndTest, AnUnboundSlotReadsAsNoValues) {
    // With no save bound, loading falls back to the same defaults as missing keys.
    KrG::save = nullptr;
    KrG::sound->loadSavedPrefs();
    EXPECT_EQ(KrG::sound->volume, 0.5);
    EXPECT_FALSE(KrG::sound->muted);
}

// The volume handler is the game's: it may replace itself, and still runs to its end.
TEST_F(SoundFrontEndTest, AVolumeHandlerMayReplaceItself) {
    std::vector<std::string> told;
    // The first handler overwrites `volumeHandler`, the very function now running, and then still
    // uses its own captured name. The front end has to keep it alive to the end of the call.
    KrG::sound->volumeHandler = [&told, name = std::string("first")](double) {
        KrG::sound->volumeHandler = [&told](double) { told.push_back("second"); };
        told.push_back(name);
    };
    KrG::sound->set_volume(0.5);
    KrG::sound->set_volume(0.5);
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
}

// Shared log of GameSound hooks, cleared by each test before the operation it checks.
std::vector<std::string> hooks;

// A sound of the game's own class: records its hooks as "<name>.<hook>" and runs `script`, when
// set, in each of them.
class GameSound : public KrSound {
public:
    std::string name;
    std::function<void()> script;
    KrSound* pause() override {
        called("pause");
        return KrSound::pause();
    }
    KrSound* resume() override {
        called("resume");
        return KrSound::resume();
    }
    void destroy() override {
        called("destroy");
        KrSound::destroy();
    }
    void update() override {
        called("update");
        KrSound::update();
    }
    void onFocus() override {
        called("onFocus");
        KrSound::onFocus();
    }
    void onFocusLost() override {
        called("onFocusLost");
        KrSound::onFocusLost();
    }

private:
    // Runs a copy of `script`, so a script that drops the front end or the sound holding it does
    // not destroy the callable mid-run.
    void called(const std::string& hook) {
        hooks.push_back(name + "." + hook);
        if (script) {
            const std::function<void()> run = script;
            run();
        }
    }
};

struct Operation {
    const char* name;
    std::function<void(kestrel::SoundFrontEnd&)> run;
    // The hooks the operation reaches: the music's, then the listed sound's.
    std::vector<std::string> hooks;
};

// set_volume and loadSavedPrefs reach no sound hook, only the volume handler. onFocus and
// onFocusLost are expected to reach resume and pause through the sound's own overrides, music
// before the listed sound.
const Operation OPERATIONS[] = {
    {"set_volume", [](kestrel::SoundFrontEnd& sound) { EXPECT_EQ(sound.set_volume(0.25), 0.25); }, {}},
    {"loadSavedPrefs", [](kestrel::SoundFrontEnd& sound) { sound.loadSavedPrefs(); }, {}},
    {"pause", [](kestrel::SoundFrontEnd& sound) { sound.pause(); }, {"music.pause", "listed.pause"}},
    {"resume", [](kestrel::SoundFrontEnd& sound) { sound.resume(); }, {"music.resume", "listed.resume"}},
    {"destroy",
     [](kestrel::SoundFrontEnd& sound) { sound.destroy(true); },
     {"music.destroy", "listed.destroy"}},
    {"update", [](kestrel::SoundFrontEnd& sound) { sound.update(); }, {"music.update", "listed.update"}},
    {"onFocus",
     [](kestrel::SoundFrontEnd& sound) { sound.onFocus(); },
     {"music.onFocus", "music.resume", "listed.onFocus", "listed.resume"}},
    {"onFocusLost",
     [](kestrel::SoundFrontEnd& sound) { sound.onFocusLost(); },
     {"music.onFocusLost", "music.pause", "listed.onFocusLost", "listed.pause"}},
};

// A front end with a music and a listed sound of the game's own class, both playing, held by
// `KrG::sound` alone.
std::shared_ptr<GameSound> gameSoundsIn(kestrel::SoundFrontEnd& sound) {
    // Returns the music so the caller can script it. The listed sound is owned only through the
    // list.
    auto music = make<GameSound>();
    music->name = "music";
    sound.music = music;
    auto listed = make<GameSound>();
    listed->name = "listed";
    sound.list->add(listed);
    // Playing, so that every operation reaches them.
    for (const std::shared_ptr<GameSound>& playing : {music, listed}) {
        playing->loadEmbedded(std::string("long.wav"), true);
        playing->play();
    }
    return music;
}

// The volume handler and the hooks of the game's own sounds may give the game another sound
// front end: the operation that ran them finishes on its own front end.
TEST_F(SoundFrontEndTest, GameCodeMayReplaceTheSoundFrontEndDuringAnOperation) {
    for (const Operation& operation : OPERATIONS) {
        SCOPED_TRACE(operation.name);
        KrG::sound = make<kestrel::SoundFrontEnd>();
        const std::shared_ptr<GameSound> music = gameSoundsIn(*KrG::sound);
        // Held weakly to check that the old front end is freed once the operation that replaced it
        // returns.
        const std::weak_ptr<kestrel::SoundFrontEnd> replaced = KrG::sound;
        bool once = true;
        // Replaces `KrG::sound` on its first call only. The handler and the music each hold a copy
        // of this lambda, and the copies share `once` by reference, so one operation swaps the
        // front end at most once.
        auto replace = [&once] {
            if (once) {
                once = false;
                KrG::sound = make<kestrel::SoundFrontEnd>();
            }
        };
        KrG::sound->volumeHandler = [replace](double) { replace(); };
        music->script = replace;
        hooks.clear();
        // Runs on the old front end. The first handler or music hook replaces it, yet the expected
        // log still ends with the listed sound's hooks.
        operation.run(*KrG::sound);
        EXPECT_EQ(hooks, operation.hooks);
        EXPECT_TRUE(replaced.expired());
        // Clears the script before any later hook can run it, because its captured flag goes out
        // of scope at the end of this iteration.
        music->script = nullptr;
    }
}

// An error raised by the volume handler or a sound's hook reaches the caller; the front end stays
// as it was, and its next operations run normally.
TEST_F(SoundFrontEndTest, AnErrorFromGameCodeLeavesTheFrontEndWorking) {
    for (const Operation& operation : OPERATIONS) {
        SCOPED_TRACE(operation.name);
        KrG::sound = make<kestrel::SoundFrontEnd>();
        const std::shared_ptr<GameSound> music = gameSoundsIn(*KrG::sound);
        bool raise = true;
        // Throws once. The handler's copy and the music's copy share `raise` by reference, so the
        // rerun below goes through.
        auto failOnce = [&raise] {
            if (raise) {
                raise = false;
                throw kit::Error("the game code failed");
            }
        };
        KrG::sound->volumeHandler = [failOnce](double) { failOnce(); };
        music->script = failOnce;
        hooks.clear();
        EXPECT_THROW(operation.run(*KrG::sound), kit::Error);
        // `destroy` lets go of the music before its hook runs: it is listed again for the rerun.
        if (!KrG::sound->music) {
            KrG::sound->music = music;
        }
        // Drops the partial log of the failing run, so only the rerun is compared with the full
        // expected hooks.
        hooks.clear();
        operation.run(*KrG::sound);
        EXPECT_EQ(hooks, operation.hooks);
        music->script = nullptr;
    }
}

TEST_F(SoundFrontEndTest, LoadWithoutSoundOrUrlGivesNothing) {
    // Neither a call with no arguments nor a null sound creates a list member.
    EXPECT_EQ(KrG::sound->load(), nullptr);
    EXPECT_EQ(KrG::sound->load(std::shared_ptr<kit::Sound>()), nullptr);
    EXPECT_EQ(KrG::sound->list->length, 0);
}

TEST_F(SoundFrontEndTest, PlayedSoundsAreResetAtTheirEndAndRecycled) {
    auto first = KrG::sound->play("short.wav");
    EXPECT_TRUE(first->get_playing());
    // 150 ms outlasts short.wav, and the update inside `mix` then destroys the finished sound.
    mix(150);
    EXPECT_FALSE(first->exists) << "auto destroy by default";
    auto second = KrG::sound->play("long.wav", 0.5);
    // The dead object is reset for long.wav at volume 0.5 rather than replaced, so the list still
    // holds one member.
    EXPECT_EQ(second, first) << "the finished object is reused";
    EXPECT_EQ(KrG::sound->list->length, 1);
    EXPECT_EQ(second->get_volume(), 0.5);
    // second is still playing, so this call needs a new object.
    auto third = KrG::sound->play("short.wav");
    EXPECT_NE(third, second);
    // Caching the same asset twice gives the same loaded sound.
    EXPECT_EQ(KrG::sound->cache("short.wav"), KrG::sound->cache("short.wav"));
}

TEST_F(SoundFrontEndTest, ABrokenSoundAssetRaisesAnErrorNamingTheFile) {
    try {
        KrG::sound->play("broken.wav");
        // Reached only if play did not throw.
        FAIL();
    } catch (const kit::Error& error) {
        EXPECT_NE(std::string(error.what()).find("broken.wav"), std::string::npos) << error.what();
    }
}

TEST_F(SoundFrontEndTest, AMissingAssetLoadsNoSoundAndPlaysNothing) {
    // A missing file still gives an object, but it is neither playing nor existing.
    auto sound = KrG::sound->play("missing.wav");
    ASSERT_TRUE(sound);
    EXPECT_FALSE(sound->get_playing());
    EXPECT_FALSE(sound->exists);
}

TEST_F(SoundFrontEndTest, StateSwitchesKeepTheMusicAndGameResetsDestroyIt) {
    KrG::sound->playMusic(std::string("song.wav"), 0.7);
    auto music = KrG::sound->music;
    ASSERT_TRUE(music);
    // Music is marked persistent, which destroy(false) relies on to keep it.
    EXPECT_TRUE(music->persist);
    EXPECT_TRUE(music->get_playing());
    EXPECT_EQ(music->get_volume(), 0.7);
    auto effect = KrG::sound->play("long.wav");
    // destroy(false) stops and destroys the effect but keeps the persistent music playing.
    KrG::sound->destroy(false);
    EXPECT_EQ(KrG::sound->music, music);
    EXPECT_TRUE(music->get_playing());
    EXPECT_FALSE(effect->exists);
    EXPECT_FALSE(effect->get_playing());
    EXPECT_EQ(KrG::sound->list->length, 1) << "destroyed members stay for recycling";

    // Playing music again reuses the same music object.
    KrG::sound->playMusic(std::string("song.wav"));
    EXPECT_EQ(KrG::sound->music, music) << "one music object, reused";
    // destroy(true) also stops the music and drops it from the front end.
    KrG::sound->destroy(true);
    EXPECT_EQ(KrG::sound->music, nullptr);
    EXPECT_FALSE(music->get_playing());
}

TEST_F(SoundFrontEndTest, LoopedMusicKeepsPlayingPastItsEnd) {
    KrG::sound->playMusic(std::string("song.wav"));
    mix(2500);
    EXPECT_TRUE(KrG::sound->music->get_playing());
    // The song loops, so after 2500 ms its time is what remains past the last full loop.
    EXPECT_NEAR(KrG::sound->music->time, 500, 0.05);
}

TEST_F(SoundFrontEndTest, PauseAndResumeEverything) {
    KrG::sound->playMusic(std::string("song.wav"));
    auto effect = KrG::sound->play("long.wav");
    auto loadedOnly = KrG::sound->load(std::string("long.wav"));
    // Timeline for the effect: 100 ms before the pause, then 300 ms paused that do not count, then
    // 50 ms after the resume, for 150 ms in all.
    mix(100);
    KrG::sound->pause();
    EXPECT_FALSE(KrG::sound->music->get_playing());
    EXPECT_FALSE(effect->get_playing());
    mix(300);
    KrG::sound->resume();
    EXPECT_TRUE(KrG::sound->music->get_playing());
    EXPECT_TRUE(effect->get_playing());
    // Loaded but never played, so it is not a paused sound and resume leaves it stopped.
    EXPECT_FALSE(loadedOnly->get_playing()) << "resume starts only paused sounds";
    mix(50);
    EXPECT_DOUBLE_EQ(effect->time, 150);
}

// A game may destroy the list of sounds, or drop it: every operation then leaves the list
// alone, and the music still works.
TEST_F(SoundFrontEndTest, EveryOperationTakesADestroyedOrMissingList) {
    for (bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "destroyed");
        // Both rounds share the fixture's front end and start by calling construct on it.
        KrG::sound->construct();
        KrG::sound->playMusic(std::string("song.wav"));
        auto effect = KrG::sound->play("long.wav");
        if (dropped) {
            // Dropped leaves `list` null, while destroyed keeps the object but destroys it.
            KrG::sound->list = nullptr;
        } else {
            KrG::sound->list->destroy();
        }
        KrG::sound->pause();
        EXPECT_FALSE(KrG::sound->music->get_playing());
        KrG::sound->resume();
        EXPECT_TRUE(KrG::sound->music->get_playing());
        KrG::sound->onFocusLost();
        KrG::sound->onFocus();
        KrG::sound->update();
        mix(20);
        // Without a usable list, play, load and stream return null instead of creating a sound.
        EXPECT_EQ(KrG::sound->play("short.wav"), nullptr);
        EXPECT_EQ(KrG::sound->load(std::string("short.wav")), nullptr);
        EXPECT_EQ(KrG::sound->stream(assets->pathOf("long.wav").string()), nullptr);
        KrG::sound->set_volume(0.5);
        KrG::sound->destroy(false);
        // destroy(false) keeps the persistent music even with no list.
        EXPECT_TRUE(KrG::sound->music->get_playing()) << "persistent";
        KrG::sound->destroy(true);
        EXPECT_EQ(KrG::sound->music, nullptr);
    }
}

TEST_F(SoundFrontEndTest, StreamPlaysALocalFile) {
    // Takes a path on disk rather than an asset name and plays it at once at volume 0.25.
    auto sound = KrG::sound->stream(assets->pathOf("long.wav").string(), 0.25);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->get_playing());
    EXPECT_EQ(sound->get_volume(), 0.25);
    mix(100);
    EXPECT_DOUBLE_EQ(sound->time, 100);
}

TEST_F(SoundFrontEndTest, CacheSoundsLoadsEverySoundOfTheManifest) {
    // The fixture's assets are released before the new set is made, so the manifest holds only
    // these three files.
    assets.reset();
    assets = std::make_unique<kittest::TempAssets>();
    assets->addFile("a.wav", kittest::constantWav(22050, 1, 8, 2205, 0.5), "SOUND");
    assets->addFile("b.wav", kittest::constantWav(22050, 2, 16, 2205, 0.5), "MUSIC");
    assets->addFile("c.txt", "text", "TEXT");
    // Loads every SOUND and MUSIC entry into the cache. The text file is not a sound.
    kestrel::KrAssets::cacheSounds();
    EXPECT_TRUE(KrG::sound->cache("a.wav")->loaded());
    EXPECT_TRUE(KrG::sound->cache("b.wav")->loaded());
    // The front end's cache and the asset lookup return the same sound object.
    EXPECT_EQ(KrG::sound->cache("a.wav"), kestrel::KrAssets::getSoundAsset("a.wav"));
}

} // namespace
