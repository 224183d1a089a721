/*
 * Checks KrReplay in two ways. As text, the first line is a seed and every further line is one
 * FrameRecord for a step that had input. Inside the running engine, recordFrame stores each step's
 * keys and mouse, and playNextFrame writes stored ones back before the state reads them. load
 * parses a whole text into _frames, frameCount and _capacity and rewinds frame, _marker and
 * finished; save writes the same text back, or nullopt when there are no records. The last
 * fixtures record a run of a small scene and of mission one, replay it on a fresh game and compare
 * a hash of every frame.
 */
#include "kestrel/system/replay/KrReplay.hpp"

#include "MapOneState.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyList.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/system/frontEnds/PluginFrontEnd.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/AllocationCounter.hpp"
#include "support/EngineTest.hpp"
#include "support/GamePlayTest.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kestrel::CodeValuePair;
using kestrel::FrameRecord;
using kestrel::KrG;
using kestrel::KrKey;
using kestrel::KrReplay;

// The step numbers of the stored records, in storage order.
std::vector<std::int32_t> framesOf(const KrReplay& replay) {
    // Walks the first frameCount entries of _frames, the records in use, and lists their step
    // numbers.
    std::vector<std::int32_t> frames;
    for (std::int32_t i = 0; i < replay.frameCount; ++i) {
        frames.push_back((*replay._frames)[static_cast<std::size_t>(i)]->frame);
    }
    return frames;
}

// The text tests need the engine but no running loop.
class KrReplayTextTest : public kittest::EngineTest {};

TEST_F(KrReplayTextTest, TextsReadBackToTheSameTextAndRecords) {
    struct Case {
        const char* what;
        const char* text;
        std::int32_t seed;
        std::vector<std::int32_t> frames;
    };
    // The seed may be negative or as large as an int allows. A text holding only its seed loads no
    // record, and save then gives nullopt.
    const Case cases[] = {
        {"keys", "7\n3k65:2m\n4k65:1,68:2m\n9k65:-1m\n", 7, {3, 4, 9}},
        {"mouse", "-12\n0km103,250,2,0\n1km104,250,1,0\n2km104,251,-1,-3\n", -12, {0, 1, 2}},
        {"both",
         "2147483647\n12k65:2,68:1m103,250,2,0\n13k65:1m\n14km103,251,0,0\n",
         2147483647,
         {12, 13, 14}},
        {"empty frames", "0\n12km\n100km\n", 0, {12, 100}},
        {"the seed only is no replay text", "42\n", 42, {}},
    };
    for (const Case& c : cases) {
        KrReplay replay;
        replay.load(c.text);
        EXPECT_EQ(replay.seed, c.seed) << c.what;
        EXPECT_EQ(framesOf(replay), c.frames) << c.what;
        // Loading leaves the replay rewound to step 0 and unfinished.
        EXPECT_EQ(replay.frame, 0) << c.what;
        EXPECT_FALSE(replay.finished) << c.what;
        if (c.frames.empty()) {
            EXPECT_EQ(replay.save(), std::nullopt) << c.what;
        } else {
            EXPECT_EQ(replay.save(), std::optional<std::string>(c.text)) << c.what;
        }
    }
}

TEST_F(KrReplayTextTest, TextsWithoutRecordsGiveTheirSeed) {
    struct Case {
        const char* text;
        std::int32_t seed;
    };
    const Case cases[] = {{"42", 42},    {"x", 0},       {"", 0},
                          {"\n\n\n", 0}, {"0x10\n", 16}, {" -3 trailing\n9km\n", -3}};
    for (const Case& c : cases) {
        KrReplay replay;
        // The seed starts at 99, so each 0 below shows that load wrote it.
        replay.seed = 99;
        replay.load(c.text);
        EXPECT_EQ(replay.seed, c.seed) << '"' << c.text << '"';
        EXPECT_EQ(replay.frameCount, 0) << '"' << c.text << '"';
        // The record list is allocated even when it is empty.
        EXPECT_NE(replay._frames, nullptr);
    }
}

TEST_F(KrReplayTextTest, BadLinesAreSkipped) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::int32_t> frames;
    };
    // Lines of three characters or fewer are dropped, ab and 9km among them, while 12km, at four,
    // is kept. A carriage return counts, so 9km followed by one is kept. Step numbers must rise
    // strictly: a 3 after 5, a second 5 and a negative step are all dropped. zzzz reads as step 0
    // and is kept, and kkkk, also step 0, repeats it and is dropped.
    const Case cases[] = {
        {"three characters or fewer", "1\n9km\n12km\nab\n", {12}},
        {"a carriage return counts as a character", "1\n9km\r\n", {9}},
        {"a step number beyond 32 bits", "1\n2k65:2m\n4294967296k65:2m\n5k65:2m\n", {2, 5}},
        {"a negative step number", "1\n-1k65:2m\n0k65:2m\n", {0}},
        {"a step out of order", "1\n5k65:2m\n3k65:1m\n6k65:1m\n", {5, 6}},
        {"the same step twice", "1\n5k65:2m\n5k66:2m\n6k65:1m\n", {5, 6}},
        {"a step number that is no number reads 0", "1\nzzzz\nkkkk\n", {0}},
        {"no line feed at the end", "1\n3k65:2m\n4k65:1m", {3, 4}},
    };
    for (const Case& c : cases) {
        KrReplay replay;
        replay.load(c.text);
        EXPECT_EQ(framesOf(replay), c.frames) << c.what;
    }
}

TEST_F(KrReplayTextTest, ASeedBeyond32BitsIsAnErrorNamingTheLineAndChangesNothing) {
    KrReplay replay;
    replay.load("5\n1k65:2m\n");
    try {
        replay.load("4294967296\n1k65:2m\n");
        FAIL() << "no error";
    } catch (const kit::Error& error) {
        EXPECT_STREQ(error.what(), "Replay text line 1: the seed is outside the 32-bit range");
    }
    EXPECT_EQ(replay.seed, 5);
    EXPECT_EQ(framesOf(replay), (std::vector<std::int32_t>{1}));
}

// Speed is measured in KrReplayBench; this is the size the sanitized build reads in a moment.
TEST_F(KrReplayTextTest, ALongTextLoadsWhole) {
    // Makes 200000 records, each with keys and a full sample, written in the same form that save
    // gives back.
    std::string text = "3\n";
    for (int i = 0; i < 200000; ++i) {
        text += std::to_string(i * 2) + "k65:2,66:-1m" + std::to_string(i % 640) + ",7,1,0\n";
    }
    KrReplay replay;
    replay.load(text);
    ASSERT_EQ(replay.frameCount, 200000);
    EXPECT_EQ((*replay._frames)[199999]->frame, 399998);
    // 204800 is 100 doubled eleven times, the first such size that holds 200000 records; 100 is
    // the room that create starts with in CapacityDoublesAsRecordsArrive.
    EXPECT_EQ(replay._capacity, 204800);
    EXPECT_EQ(replay.save(), std::optional<std::string>(text));
}

TEST_F(KrReplayTextTest, LoadingReplacesTheRecordsAndRewinds) {
    KrReplay replay;
    replay.load("1\n3k65:2m\n4k65:2m\n");
    replay.frame = 17;
    // The playback state is moved away from its start, so the second load has something to rewind.
    replay._marker = 2;
    replay.finished = true;
    replay.load("2\n18km\n");
    EXPECT_EQ(replay.seed, 2);
    EXPECT_EQ(framesOf(replay), (std::vector<std::int32_t>{18}));
    EXPECT_EQ(replay.frame, 0);
    EXPECT_EQ(replay._marker, 0);
    EXPECT_FALSE(replay.finished);
}

TEST_F(KrReplayTextTest, DestroyDropsTheRecordsAndKeepsTheirCount) {
    KrReplay replay;
    // destroy is allowed on a replay that never loaded.
    replay.destroy();
    EXPECT_EQ(replay._frames, nullptr);
    replay.load("1\n3k65:2m\n4km1,2,0,0\n");
    std::shared_ptr<FrameRecord> first = (*replay._frames)[0];
    std::shared_ptr<FrameRecord> second = (*replay._frames)[1];
    replay.destroy();
    EXPECT_EQ(replay._frames, nullptr);
    // The count outlives destroy. The records the test still holds were destroyed too: their keys
    // and sample are gone.
    EXPECT_EQ(replay.frameCount, 2);
    EXPECT_EQ(first->keys, nullptr);
    EXPECT_EQ(second->mouse, nullptr);
    // With no records, save gives nullopt and playNextFrame marks the replay finished.
    EXPECT_EQ(replay.save(), std::nullopt);
    replay.playNextFrame();
    EXPECT_TRUE(replay.finished);
}

// The records of one text share their memory; a record kept by someone else must stay whole
// when the replay loads another text and when the replay itself is gone.
TEST_F(KrReplayTextTest, ARecordKeptOutlivesItsReplay) {
    // The kept record must read back whole after its replay loaded another text and then went out
    // of scope.
    std::shared_ptr<FrameRecord> kept;
    {
        KrReplay replay;
        replay.load("1\n3k65:2,66:-1m10,20,1,0\n4km1,2,0,0\n");
        kept = (*replay._frames)[0];
        replay.load("2\n5k67:1m\n");
        EXPECT_EQ(framesOf(replay), (std::vector<std::int32_t>{5}));
    }
    ASSERT_NE(kept->keys, nullptr);
    EXPECT_EQ(*kept->keys, (FrameRecord::KeyList{CodeValuePair(65, 2), CodeValuePair(66, -1)}));
    ASSERT_NE(kept->mouse, nullptr);
    EXPECT_EQ(kept->mouse->x, 10);
    EXPECT_EQ(kept->mouse->button, 1);
    // save on the kept record writes its original line.
    EXPECT_EQ(kept->save(), "3k65:2,66:-1m10,20,1,0");
}

// A key list read from a text takes its room from the text's records, yet it is the caller's like
// any other: it grows past that room, and copied, moved out or swapped it outlives the records.
TEST_F(KrReplayTextTest, AKeyListReadFromATextOutlivesItsRecords) {
    std::shared_ptr<FrameRecord> kept;
    {
        KrReplay replay;
        replay.load("1\n3k65:2m\n4k66:1,67:-1m\n");
        kept = (*replay._frames)[0];
    }
    ASSERT_NE(kept->keys, nullptr);
    for (std::int32_t code = 70; code < 80; ++code) {
        // Ten more pairs grow the list past the single pair its text held.
        kept->keys->emplace_back(code, 1);
    }
    const FrameRecord::KeyList copy = *kept->keys;
    FrameRecord::KeyList moved = std::move(*kept->keys);
    FrameRecord::KeyList swapped{CodeValuePair(1, 1)};
    moved.swap(swapped);
    // Dropping the record leaves the copy and the swapped list to stand on their own.
    kept = nullptr;
    swapped.emplace_back(80, 2);
    // The copy holds the original pair and the ten added ones, 11 in all.
    ASSERT_EQ(copy.size(), 11u);
    EXPECT_EQ(copy.front(), CodeValuePair(65, 2));
    EXPECT_EQ(copy.back(), CodeValuePair(79, 1));
    // The record's list went to moved and then through the swap, so swapped holds those 11 pairs
    // and the one added after.
    ASSERT_EQ(swapped.size(), 12u);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), swapped.begin()));
    EXPECT_EQ(swapped.back(), CodeValuePair(80, 2));
    // moved ends with the one-pair list it was swapped for.
    EXPECT_EQ(moved, (FrameRecord::KeyList{CodeValuePair(1, 1)}));
}

// The real loop, the real keyboard: what the replay records and plays in the update steps.
class KrReplayTest : public kittest::InputSceneTest {};

TEST_F(KrReplayTest, RecordingWritesOnlyTheStepsWithInput) {
    KrReplay replay;
    // create(7) sets the seed, and with no records save gives nullopt.
    replay.create(7);
    EXPECT_EQ(replay.save(), std::nullopt);
    look = [&] { replay.recordFrame(); };
    frame();
    frame();
    frame();
    machine->keyDown(KrKey::A, 'a');
    frame();
    look = nullptr;
    // Each recordFrame advances the step counter, four times here. Only the fourth step, with A
    // down, wrote a line: step 3, code 65, value 2.
    EXPECT_EQ(replay.frame, 4);
    EXPECT_EQ(replay.save(), std::optional<std::string>("7\n3k65:2m\n"));
}

TEST_F(KrReplayTest, RecordingFollowsAKeyThroughItsStates) {
    KrReplay replay;
    replay.create(1);
    look = [&] { replay.recordFrame(); };
    // A key goes through these values: 2 on its first step down, 1 while held and -1 on the step
    // it comes up. Step 5, with both keys up again, writes no line. LEFT is code 37 and UP is 38
    // in the expected text.
    machine->keyDown(KrKey::LEFT);
    frame();
    machine->keyDown(KrKey::UP);
    frame();
    machine->keyUp(KrKey::LEFT);
    frame();
    frame();
    machine->keyUp(KrKey::UP);
    frame();
    frame();
    look = nullptr;
    EXPECT_EQ(replay.save(),
              std::optional<std::string>("1\n0k37:2m\n1k37:1,38:2m\n2k37:-1,38:1m\n3k38:1m\n4k38:-1m\n"));
}

TEST_F(KrReplayTest, CapacityDoublesAsRecordsArrive) {
    KrReplay replay;
    replay.create(0);
    // create starts with room for 100 records.
    EXPECT_EQ(replay._capacity, 100);
    // With A held, every call stores a record even without the loop running.
    KrG::keys->_keyList[KrKey::A]->current = KrKey::PRESSED;
    for (int i = 0; i < 250; ++i) {
        replay.recordFrame();
    }
    EXPECT_EQ(replay.frameCount, 250);
    // 250 records pass 100 and then 200, doubling the room twice to 400.
    EXPECT_EQ(replay._capacity, 400);
}

TEST_F(KrReplayTest, PlaybackWaitsForEachRecordsStep) {
    KrReplay replay;
    // Records at steps 0, 1 and 5, so playback must wait through steps 2 to 4 without advancing
    // _marker.
    replay.load("0\n0k65:2m\n1k65:1m\n5k65:-1m\n");
    struct Step {
        std::int32_t frame;
        std::int32_t marker;
        bool finished;
        std::int32_t a;
    };
    std::vector<Step> seen;
    for (int i = 0; i < 8; ++i) {
        KrG::keys->_keyList[KrKey::B]->current = KrKey::PRESSED;
        replay.playNextFrame();
        EXPECT_EQ(KrG::keys->_keyList[KrKey::B]->current, KrKey::RELEASED) << "every step starts released";
        seen.push_back(
            {replay.frame, replay._marker, replay.finished, KrG::keys->_keyList[KrKey::A]->current});
    }
    // Call 1 plays step 0 and A reads 2; call 2 plays step 1 and A reads 1; calls 3 to 5 find no
    // record and A reads 0. Call 6 plays step 5 with -1, and _marker reaches 3. Call 7 finds
    // nothing left, sets finished and leaves frame at 6, as does call 8.
    const std::vector<Step> expected = {
        {1, 1, false, 2}, {2, 2, false, 1},  {3, 2, false, 0}, {4, 2, false, 0},
        {5, 2, false, 0}, {6, 3, false, -1}, {6, 3, true, 0},  {6, 3, true, 0},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frame, expected[i].frame) << "call " << i;
        EXPECT_EQ(seen[i].marker, expected[i].marker) << "call " << i;
        EXPECT_EQ(seen[i].finished, expected[i].finished) << "call " << i;
        EXPECT_EQ(seen[i].a, expected[i].a) << "call " << i;
    }
    // rewind clears finished, so the next call plays step 0 again.
    replay.rewind();
    EXPECT_FALSE(replay.finished);
    replay.playNextFrame();
    EXPECT_EQ(KrG::keys->_keyList[KrKey::A]->current, KrKey::JUST_PRESSED);
}

// Steps with keys, with a sample, without a record and past the end all play from what the
// text left in memory.
TEST_F(KrReplayTest, PlayingAllocatesNothingPerStep) {
    // Allocations can be counted only in the sanitized build; elsewhere the test is skipped.
    if (!kittest::AllocationCounter::available()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    // Records at every even step from 0 to 598, each with an A value and a sample whose x is the
    // record's index.
    std::string text = "1\n";
    for (int i = 0; i < 300; ++i) {
        text += std::to_string(i * 2) + "k65:" + std::to_string(i % 2 + 1) + "m" + std::to_string(i) +
                ",20,1,0\n";
    }
    KrReplay replay;
    replay.load(text);
    // The first sample is copied to where the mouse is held between samples: made once per play.
    replay.playNextFrame();
    kittest::AllocationCounter counter;
    // 620 more calls play every remaining record, the steps between them and the calls past the
    // end, and must make no allocation.
    for (int i = 0; i < 620; ++i) {
        replay.playNextFrame();
    }
    EXPECT_TRUE(replay.finished);
    // The last sample, from record 299, put the mouse at x 299.
    EXPECT_EQ(KrG::mouse->screenX, 299);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(KrReplayTest, PlaybackSkipsKeyCodesTheKeyboardDoesNotHave) {
    KrReplay replay;
    // A and PRINTSCREEN come out JUST_PRESSED. Codes such as -1 and 2147483647 are passed over
    // without stopping the rest of the record.
    replay.load("0\n0k-1:2,0:2,65:2,300:2,301:2,2147483647:2m\n");
    replay.playNextFrame();
    EXPECT_EQ(KrG::keys->_keyList[KrKey::A]->current, KrKey::JUST_PRESSED);
    EXPECT_EQ(KrG::keys->_keyList[KrKey::PRINTSCREEN]->current, KrKey::JUST_PRESSED);
    EXPECT_EQ(KrG::keys->firstJustPressed(), "A");
}

TEST_F(KrReplayTest, APlayedTextIsSeenByTheStateAsTheRecordedKeys) {
    KrReplay recorder;
    recorder.create(3);
    std::vector<std::string> recorded;
    // Each step records, then notes SPACE's pressed, justPressed and justReleased flags as three
    // digits.
    look = [&] {
        recorder.recordFrame();
        recorded.push_back(std::to_string(KrG::keys->pressed->get_SPACE()) +
                           std::to_string(KrG::keys->justPressed->get_SPACE()) +
                           std::to_string(KrG::keys->justReleased->get_SPACE()));
    };
    // One entry per frame: d sends SPACE down and u sends it up before that frame, so du is a
    // press and a release within one step.
    const char* script[] = {"", "d", "", "", "u", "", "du", "", "d", "u"};
    for (const char* events : script) {
        for (const char* e = events; *e != '\0'; ++e) {
            if (*e == 'd') {
                machine->keyDown(KrKey::SPACE, ' ');
            } else {
                machine->keyUp(KrKey::SPACE, ' ');
            }
        }
        frame();
    }
    const std::optional<std::string> text = recorder.save();
    ASSERT_TRUE(text);

    KrReplay player;
    player.load(*text);
    std::vector<std::string> played;
    // The player runs where the recorder ran, so each frame's flags come from the played record,
    // not from any real key.
    look = [&] {
        player.playNextFrame();
        played.push_back(std::to_string(KrG::keys->pressed->get_SPACE()) +
                         std::to_string(KrG::keys->justPressed->get_SPACE()) +
                         std::to_string(KrG::keys->justReleased->get_SPACE()));
    };
    for (std::size_t i = 0; i < std::size(script); ++i) {
        frame();
    }
    look = nullptr;
    // The played flags match the recorded ones step for step, and the seed came through the text.
    EXPECT_EQ(played, recorded);
    EXPECT_EQ(player.seed, 3);
}

// A scene whose every pixel follows the input: sprites scattered by the random seed, a hero that
// the arrow keys accelerate and SPACE turns around, and a marker that follows the mouse.
class ReplayScene : public kestrel::KrState {
    // A scene whose pixels depend only on the seed and on what the devices report in each step.
    KIT_CLASS(ReplayScene, kestrel::KrState)

public:
    // Read by create to seed the random layout, so two boots with one seed scatter the blocks
    // alike.
    static std::int32_t seed;
    // Runs at the start of each update step, before the scene reads the devices.
    static std::function<void()> beforeStep;

    void create() override {
        // The seed is set before the twelve blocks draw their positions and colours, which makes
        // the layout follow from the seed alone.
        kestrel::KrRandom::set_globalSeed(seed);
        for (int i = 0; i < 12; ++i) {
            auto block = kestrel::make<kestrel::KrSprite>(kestrel::KrRandom::intRanged(0, WIDTH - 8),
                                                          kestrel::KrRandom::intRanged(0, HEIGHT - 8));
            block->makeGraphic(8, 8, kestrel::KrRandom::color(64, 255));
            add(block);
        }
        hero = kestrel::make<kestrel::KrSprite>(WIDTH / 2, HEIGHT / 2);
        hero->makeGraphic(10, 14, 0xFFFFCC00);
        hero->drag->set(200, 200);
        hero->maxVelocity->set(150, 150);
        add(hero);
        marker = kestrel::make<kestrel::KrSprite>(0, 0);
        marker->makeGraphic(4, 4, 0xFFFFFFFF);
        add(marker);
        // The cursor picture follows the real pointer, which a replay does not move; the game
        // hides it on its mission screens as well.
        kestrel::KrG::mouse->set_visible(false);
    }

    void update() override {
        // The recorder or the player runs here, before the keys and mouse are read below.
        if (beforeStep) {
            beforeStep();
        }
        const auto& keys = kestrel::KrG::keys;
        // Each axis is the difference of two arrow keys times 600: RIGHT alone gives 600 in x, and
        // RIGHT with LEFT gives 0.
        hero->acceleration->set((keys->pressed->RIGHT() - keys->pressed->LEFT()) * 600.0,
                                (keys->pressed->DOWN() - keys->pressed->UP()) * 600.0);
        // Reversing the velocity on a press and switching the colour on a release make both SPACE
        // edges show in the pixels.
        if (keys->justPressed->SPACE()) {
            hero->velocity->set(-hero->velocity->x, -hero->velocity->y);
        }
        if (keys->justReleased->SPACE()) {
            hero->set_color(hero->color == 0xFFFFFF ? 0x88FF88 : 0xFFFFFF);
        }
        const auto& mouse = kestrel::KrG::mouse;
        // The marker follows KrG::mouse, so a played sample moves it.
        marker->setPosition(mouse->x, mouse->y);
        // The base update runs last and moves the sprites with the acceleration just set.
        kestrel::KrState::update();
    }

    std::shared_ptr<kestrel::KrSprite> hero;
    std::shared_ptr<kestrel::KrSprite> marker;
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 120;
};

KIT_DEFINE_CLASS(ReplayScene, "test.ReplayScene")
std::int32_t ReplayScene::seed = 0;
std::function<void()> ReplayScene::beforeStep;

class KrReplayRunTest : public kittest::HeadlessSceneTest<kittest::EngineTest> {
protected:
    static constexpr int FRAMES = 150;

    void TearDown() override {
        // beforeStep is static, so a test that set it must not leave it for the next test.
        ReplayScene::beforeStep = nullptr;
        kittest::HeadlessSceneTest<kittest::EngineTest>::TearDown();
    }

    // Boots a fresh game on the scene, runs FRAMES frames of one update step each with the events
    // `inject` sends before each frame, and returns a hash of every frame's pixels.
    std::vector<std::uint64_t> run(const std::function<void(int)>& inject) {
        // Game, app and statics are reset and elapsed is fixed at 0.016, so every run starts from
        // the same engine state. Each frame then advances the machine clock by 16 ms and runs one
        // step.
        game.reset();
        app.reset();
        kestrel::KrStatics::reset();
        KrG::elapsed = 0.016;
        bootScene<ReplayScene>(ReplayScene::WIDTH, ReplayScene::HEIGHT);
        std::vector<std::uint64_t> hashes;
        for (int i = 0; i < FRAMES; ++i) {
            inject(i);
            machine->advanceTime(16);
            app->step();
            hashes.push_back(hashOf(app->frame()));
        }
        return hashes;
    }

    static std::uint64_t hashOf(const kit::BitmapData& frame) {
        // Each pixel, in row order, is folded in with an xor and a multiply, so a changed pixel is
        // expected to change the hash.
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                hash = (hash ^ frame.getPixel32(x, y)) * 1099511628211ull;
            }
        }
        return hash;
    }
};

TEST_F(KrReplayRunTest, ARecordedRunReplaysToTheSameFrames) {
    ReplayScene::seed = 4242;
    KrReplay recorder;
    ReplayScene::beforeStep = [&] { recorder.recordFrame(); };
    const std::vector<std::uint64_t> recorded = run([&](int i) {
        if (i == 0) {
            // The recorder is created on the first run frame, after the boot, so its step 0 is
            // that frame; the playing run rewinds at the same point.
            recorder.create(ReplayScene::seed);
        }
        switch (i) {
        case 5:
            machine->keyDown(KrKey::RIGHT);
            break;
        case 30:
            machine->keyDown(KrKey::DOWN);
            break;
        case 40:
            machine->keyDown(KrKey::SPACE, ' ');
            break;
        case 41:
            machine->keyUp(KrKey::SPACE, ' ');
            break;
        case 50:
            machine->keyUp(KrKey::RIGHT);
            machine->keyDown(KrKey::LEFT);
            break;
        case 70:
            machine->keyDown(KrKey::SPACE, ' ');
            machine->keyUp(KrKey::SPACE, ' ');
            break;
        case 90:
            machine->keyUp(KrKey::DOWN);
            machine->keyDown(KrKey::UP);
            break;
        case 120:
            machine->keyUp(KrKey::LEFT);
            machine->keyUp(KrKey::UP);
            break;
        default:
            break;
        }
        // The pointer wanders, then rests from frame 100 on, away from where a fresh game has it.
        const int at = std::min(i, 100);
        machine->mouseMove(10 + at % 97, 20 + (at * 7) % 80);
        if (i == 60) {
            machine->mouseDown(10 + at % 97, 20 + (at * 7) % 80);
        } else if (i == 75) {
            machine->mouseUp(10 + at % 97, 20 + (at * 7) % 80);
        } else if (i == 110) {
            machine->mouseWheel(2);
        }
    });
    const std::optional<std::string> text = recorder.save();
    ASSERT_TRUE(text);

    KrReplay player;
    player.load(*text);
    // The seed comes back from the text and is given to the scene, so the blocks land where they
    // did while recording.
    ASSERT_EQ(player.seed, 4242);
    ReplayScene::seed = player.seed;
    ReplayScene::beforeStep = [&] { player.playNextFrame(); };
    // Both start counting with the first frame after the boot.
    const std::vector<std::uint64_t> replayed = run([&](int i) {
        if (i == 0) {
            player.rewind();
        }
    });
    // finished comes from a call after the last record has played (call 7 in
    // PlaybackWaitsForEachRecordsStep), so either condition means every record was played.
    EXPECT_TRUE(player.finished || player._marker == player.frameCount);

    ASSERT_EQ(replayed.size(), recorded.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(replayed[i], recorded[i]) << "frame " << i;
    }
    // The run moved: a replay that played nothing would not match it.
    std::vector<std::uint64_t> distinct = recorded;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(distinct.size(), 50u);

    ReplayScene::beforeStep = nullptr;
    // The same seed with nothing played must give other frames, so the match above came from the
    // replay.
    const std::vector<std::uint64_t> idle = run([](int) {});
    EXPECT_NE(idle, recorded) << "without the replay the frames differ";
}

// Drives a replay from inside the update step: plugins run after the input devices and before the
// state, so a recording sees what the state will see and a playback sets it just before.
class ReplayDriver : public kestrel::KrPlugin {
    KIT_CLASS(ReplayDriver, kestrel::KrPlugin)

public:
    // Set by the mission test to record or to play, and cleared after each run.
    std::function<void()> onStep;

    void update() override {
        if (onStep) {
            onStep();
        }
    }
};

KIT_DEFINE_CLASS(ReplayDriver, "test.ReplayDriver")

class KrReplayMissionTest : public kittest::GamePlayTest {
protected:
    static constexpr int FRAMES = 420;

    // Mission one from its start, the hero landed, with the driver in the plugin list; then
    // FRAMES frames with the events `inject` sends before each, and a hash of every frame.
    std::vector<std::uint64_t> playMission(std::int32_t seed, const std::function<void()>& step,
                                           const std::function<void(int)>& inject) {
        // The mission starts with a switch to MapOneState and steps until the player touches the
        // floor, so the driver is added at the same point in both runs.
        KrG::switchState(kestrel::make<MapOneState>());
        MapOneState* mission = stepUntilState<MapOneState>(2);
        if (mission == nullptr) {
            return {};
        }
        stepUntil([&] { return (mission->player->touching & kestrel::KrObject::FLOOR) != 0; }, 120);
        auto driver = kestrel::make<ReplayDriver>();
        driver->onStep = step;
        // The driver joins the plugins only after the landing, so steps spent booting are never
        // recorded or played.
        KrG::plugins->add(driver);
        // The seed is set after the landing, so both runs draw the same random numbers from here
        // on.
        kestrel::KrRandom::set_globalSeed(seed);
        std::vector<std::uint64_t> hashes;
        for (int i = 0; i < FRAMES; ++i) {
            inject(i);
            machine->advanceTime(16);
            app->step();
            hashes.push_back(hashOf(app->frame()));
        }
        // A death restarts the mission with a new state: ask for the current one.
        MapOneState* now = current<MapOneState>();
        // The hero's x after the run, or -1 when there is no mission or player, is compared
        // between recording and playback.
        start = now != nullptr && now->player ? now->player->x : -1;
        // The driver stays in the plugin list, so onStep is cleared before the replay it captured
        // goes away.
        driver->onStep = nullptr;
        return hashes;
    }

    static std::uint64_t hashOf(const kit::BitmapData& frame) {
        std::uint64_t hash = 1469598103934665603ull;
        const std::uint32_t* pixels = frame.pixels();
        // Width times height is taken in size_t, and the pixel array is read in one pass.
        for (std::size_t i = 0, n = std::size_t(frame.width()) * std::size_t(frame.height()); i < n; ++i) {
            hash = (hash ^ pixels[i]) * 1099511628211ull;
        }
        return hash;
    }

    double start = 0;
};

TEST_F(KrReplayMissionTest, ARecordedRunOfMissionOneReplaysToTheSameFrames) {
    KrReplay recorder;
    // The recorder is created before the mission, but recordFrame runs only through the driver, so
    // its step 0 is the first frame after the landing.
    recorder.create(77);
    const std::vector<std::uint64_t> recorded = playMission(
        77, [&] { recorder.recordFrame(); },
        [&](int i) {
            switch (i) {
            case 10:
                machine->keyDown(KrKey::RIGHT);
                break;
            case 60:
                machine->keyDown(KrKey::SPACE, ' ');
                break;
            case 64:
                machine->keyUp(KrKey::SPACE, ' ');
                break;
            case 130:
                machine->keyUp(KrKey::RIGHT);
                machine->keyDown(KrKey::LEFT);
                break;
            case 150:
                machine->keyDown(KrKey::SPACE, ' ');
                machine->keyUp(KrKey::SPACE, ' ');
                break;
            case 200:
                machine->keyUp(KrKey::LEFT);
                machine->keyDown(KrKey::RIGHT);
                break;
            case 230:
                machine->keyDown(KrKey::UP);
                break;
            case 240:
                machine->keyUp(KrKey::UP);
                break;
            case 300:
                machine->keyDown(KrKey::SPACE, ' ');
                break;
            case 330:
                machine->keyUp(KrKey::SPACE, ' ');
                break;
            case 380:
                machine->keyUp(KrKey::RIGHT);
                break;
            default:
                break;
            }
            // The pointer moves on each frame before 200 and then rests.
            if (i < 200) {
                machine->mouseMove(100 + i, 300 - i / 2);
            }
            if (i == 90) {
                machine->mouseDown(190, 255);
            } else if (i == 95) {
                machine->mouseUp(190, 255);
            }
        });
    ASSERT_EQ(recorded.size(), std::size_t(FRAMES));
    const double recordedEnd = start;
    const std::optional<std::string> text = recorder.save();
    ASSERT_TRUE(text);
    // The move sent before frame 0, to (100, 300) with no button, must appear as a sample.
    EXPECT_NE(text->find("m100,300,0,0\n"), std::string::npos) << "the mouse was recorded";

    // A fresh game, with the same seed and no events of its own.
    TearDown();
    // TearDown then SetUp gives a fresh game. The player gets no events of its own, only the
    // text's.
    SetUp();
    KrReplay player;
    player.load(*text);
    const std::vector<std::uint64_t> replayed = playMission(
        player.seed, [&] { player.playNextFrame(); }, [](int) {});
    ASSERT_EQ(replayed.size(), recorded.size());
    int differing = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        // Only the first five differing frames are reported, but every one is counted.
        if (replayed[i] != recorded[i] && differing++ < 5) {
            ADD_FAILURE() << "frame " << i << " differs";
        }
    }
    EXPECT_EQ(differing, 0);
    // The hero ends at the same x.
    EXPECT_EQ(start, recordedEnd);

    std::vector<std::uint64_t> distinct = recorded;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // More than 100 different frames out of 420.
    EXPECT_GT(distinct.size(), 100u) << "the hero moved";
}

// The mouse's own samples, through the real loop.
TEST_F(KrReplayTest, TheMouseRecordsChangesAndEveryStepOfAPress) {
    // A sample is written on the step the mouse moves, while a button changes or is held, and when
    // the wheel changes. That gives step 0 for the move to (30, 40), step 2 for the press with 2,
    // step 3 held with 1, step 4 released with -1, step 6 for wheel 3, step 7 for the wheel going
    // back to 0, and step 8 for the move to (31, 40). Steps 1 and 5 change nothing and write no
    // line.
    KrReplay replay;
    replay.create(5);
    look = [&] { replay.recordFrame(); };
    machine->mouseMove(30, 40);
    frame();
    frame();
    machine->mouseDown(30, 40);
    frame();
    frame();
    machine->mouseUp(30, 40);
    frame();
    frame();
    machine->mouseWheel(3);
    frame();
    frame();
    machine->mouseMove(31, 40);
    frame();
    look = nullptr;
    EXPECT_EQ(replay.save(), std::optional<std::string>(
                                 "5\n0km30,40,0,0\n2km30,40,2,0\n3km30,40,1,0\n4km30,40,-1,0\n6km30,40,0,3\n"
                                 "7km30,40,0,0\n8km31,40,0,0\n"));
}

TEST_F(KrReplayTest, PlayedMouseSamplesAreWhatTheStateSeesAndAStillMouseStaysPut) {
    KrReplay replay;
    // Three samples, at steps 0 to 2; steps 3 and 4 have none.
    replay.load("0\n0km30,40,2,0\n1km35,41,1,0\n2km35,41,-1,4\n");
    std::vector<std::string> seen;
    look = [&] {
        replay.playNextFrame();
        const auto& mouse = KrG::mouse;
        seen.push_back(std::to_string(mouse->screenX) + "," + std::to_string(mouse->screenY) + " " +
                       std::to_string(mouse->pressed()) + std::to_string(mouse->justPressed()) +
                       std::to_string(mouse->justReleased()) + " " + std::to_string(mouse->wheel));
    };
    // The real pointer wanders meanwhile: the replay wins.
    for (int i = 0; i < 5; ++i) {
        machine->mouseMove(200 + i, 100);
        frame();
    }
    look = nullptr;
    // Each entry is the screen position, then pressed, justPressed and justReleased, then the
    // wheel. After the last sample the mouse keeps (35, 41) and wheel 4, its buttons read 000, and
    // the real pointer at x 200 and beyond never shows.
    EXPECT_EQ(seen, (std::vector<std::string>{"30,40 110 0", "35,41 100 0", "35,41 001 4", "35,41 000 4",
                                              "35,41 000 4"}));
}

} // namespace
