#include "kestrel/system/replay/KrReplay.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyList.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"
#include "support/InputSceneTest.hpp"

#include <gtest/gtest.h>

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
    std::vector<std::int32_t> frames;
    for (std::int32_t i = 0; i < replay.frameCount; ++i) {
        frames.push_back((*replay._frames)[static_cast<std::size_t>(i)]->frame);
    }
    return frames;
}

class KrReplayTextTest : public kittest::EngineTest {};

TEST_F(KrReplayTextTest, TextsReadBackToTheSameTextAndRecords) {
    struct Case {
        const char* what;
        const char* text;
        std::int32_t seed;
        std::vector<std::int32_t> frames;
    };
    const Case cases[] = {
        {"keys", "7\n3k65:2m\n4k65:1,68:2m\n9k65:-1m\n", 7, {3, 4, 9}},
        {"mouse", "-12\n0km103,250,2,0\n1km104,250,1,0\n2km104,251,-1,-3\n", -12, {0, 1, 2}},
        {"both", "2147483647\n12k65:2,68:1m103,250,2,0\n13k65:1m\n14km103,251,0,0\n", 2147483647, {12, 13, 14}},
        {"empty frames", "0\n12km\n100km\n", 0, {12, 100}},
        {"the seed only is no replay text", "42\n", 42, {}},
    };
    for (const Case& c : cases) {
        KrReplay replay;
        replay.load(c.text);
        EXPECT_EQ(replay.seed, c.seed) << c.what;
        EXPECT_EQ(framesOf(replay), c.frames) << c.what;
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
    const Case cases[] = {{"42", 42}, {"x", 0}, {"", 0}, {"\n\n\n", 0}, {"0x10\n", 16}, {" -3 trailing\n9km\n", -3}};
    for (const Case& c : cases) {
        KrReplay replay;
        replay.seed = 99;
        replay.load(c.text);
        EXPECT_EQ(replay.seed, c.seed) << '"' << c.text << '"';
        EXPECT_EQ(replay.frameCount, 0) << '"' << c.text << '"';
        EXPECT_NE(replay._frames, nullptr);
    }
}

TEST_F(KrReplayTextTest, BadLinesAreSkipped) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::int32_t> frames;
    };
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
    std::string text = "3\n";
    for (int i = 0; i < 200000; ++i) {
        text += std::to_string(i * 2) + "k65:2,66:-1m" + std::to_string(i % 640) + ",7,1,0\n";
    }
    KrReplay replay;
    replay.load(text);
    ASSERT_EQ(replay.frameCount, 200000);
    EXPECT_EQ((*replay._frames)[199999]->frame, 399998);
    EXPECT_EQ(replay._capacity, 204800);
    EXPECT_EQ(replay.save(), std::optional<std::string>(text));
}

TEST_F(KrReplayTextTest, LoadingReplacesTheRecordsAndRewinds) {
    KrReplay replay;
    replay.load("1\n3k65:2m\n4k65:2m\n");
    replay.frame = 17;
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
    replay.destroy();
    EXPECT_EQ(replay._frames, nullptr);
    replay.load("1\n3k65:2m\n4km1,2,0,0\n");
    std::shared_ptr<FrameRecord> first = (*replay._frames)[0];
    std::shared_ptr<FrameRecord> second = (*replay._frames)[1];
    replay.destroy();
    EXPECT_EQ(replay._frames, nullptr);
    EXPECT_EQ(replay.frameCount, 2);
    EXPECT_EQ(first->keys, nullptr);
    EXPECT_EQ(second->mouse, nullptr);
    EXPECT_EQ(replay.save(), std::nullopt);
    replay.playNextFrame();
    EXPECT_TRUE(replay.finished);
}

// The real loop, the real keyboard: what the replay records and plays in the update steps.
class KrReplayTest : public kittest::InputSceneTest {};

TEST_F(KrReplayTest, RecordingWritesOnlyTheStepsWithInput) {
    KrReplay replay;
    replay.create(7);
    EXPECT_EQ(replay.save(), std::nullopt);
    look = [&] { replay.recordFrame(); };
    frame();
    frame();
    frame();
    machine->keyDown(KrKey::A, 'a');
    frame();
    look = nullptr;
    EXPECT_EQ(replay.frame, 4);
    EXPECT_EQ(replay.save(), std::optional<std::string>("7\n3k65:2m\n"));
}

TEST_F(KrReplayTest, RecordingFollowsAKeyThroughItsStates) {
    KrReplay replay;
    replay.create(1);
    look = [&] { replay.recordFrame(); };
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
    EXPECT_EQ(replay.save(), std::optional<std::string>("1\n0k37:2m\n1k37:1,38:2m\n2k37:-1,38:1m\n3k38:1m\n4k38:-1m\n"));
}

TEST_F(KrReplayTest, CapacityDoublesAsRecordsArrive) {
    KrReplay replay;
    replay.create(0);
    EXPECT_EQ(replay._capacity, 100);
    KrG::keys->_keyList[KrKey::A]->current = KrKey::PRESSED;
    for (int i = 0; i < 250; ++i) {
        replay.recordFrame();
    }
    EXPECT_EQ(replay.frameCount, 250);
    EXPECT_EQ(replay._capacity, 400);
}

TEST_F(KrReplayTest, PlaybackWaitsForEachRecordsStep) {
    KrReplay replay;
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
        seen.push_back({replay.frame, replay._marker, replay.finished, KrG::keys->_keyList[KrKey::A]->current});
    }
    const std::vector<Step> expected = {
        {1, 1, false, 2}, {2, 2, false, 1}, {3, 2, false, 0}, {4, 2, false, 0},
        {5, 2, false, 0}, {6, 3, false, -1}, {6, 3, true, 0}, {6, 3, true, 0},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].frame, expected[i].frame) << "call " << i;
        EXPECT_EQ(seen[i].marker, expected[i].marker) << "call " << i;
        EXPECT_EQ(seen[i].finished, expected[i].finished) << "call " << i;
        EXPECT_EQ(seen[i].a, expected[i].a) << "call " << i;
    }
    replay.rewind();
    EXPECT_FALSE(replay.finished);
    replay.playNextFrame();
    EXPECT_EQ(KrG::keys->_keyList[KrKey::A]->current, KrKey::JUST_PRESSED);
}

TEST_F(KrReplayTest, PlaybackSkipsKeyCodesTheKeyboardDoesNotHave) {
    KrReplay replay;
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
    look = [&] {
        recorder.recordFrame();
        recorded.push_back(std::to_string(KrG::keys->pressed->get_SPACE()) +
                           std::to_string(KrG::keys->justPressed->get_SPACE()) +
                           std::to_string(KrG::keys->justReleased->get_SPACE()));
    };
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
    EXPECT_EQ(played, recorded);
    EXPECT_EQ(player.seed, 3);
}

} // namespace
