#include "kestrel/system/replay/KrReplay.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrState.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyList.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/system/replay/FrameRecord.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"
#include "support/HeadlessSceneTest.hpp"
#include "support/InputSceneTest.hpp"
#include "kit/BitmapData.hpp"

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

// A scene whose every pixel follows the input: sprites scattered by the random seed, a hero that
// the arrow keys accelerate and SPACE turns around, and a marker that follows the mouse and
// changes colour while its left button is down.
class ReplayScene : public kestrel::KrState {
    KIT_CLASS(ReplayScene, kestrel::KrState)

public:
    static std::int32_t seed;
    // Runs at the start of each update step, before the scene reads the devices.
    static std::function<void()> beforeStep;

    void create() override {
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
    }

    void update() override {
        if (beforeStep) {
            beforeStep();
        }
        const auto& keys = kestrel::KrG::keys;
        hero->acceleration->set((keys->pressed->RIGHT() - keys->pressed->LEFT()) * 600.0,
                                (keys->pressed->DOWN() - keys->pressed->UP()) * 600.0);
        if (keys->justPressed->SPACE()) {
            hero->velocity->set(-hero->velocity->x, -hero->velocity->y);
        }
        if (keys->justReleased->SPACE()) {
            hero->set_color(hero->color == 0xFFFFFF ? 0x88FF88 : 0xFFFFFF);
        }
        const auto& mouse = kestrel::KrG::mouse;
        marker->setPosition(mouse->x, mouse->y);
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
        ReplayScene::beforeStep = nullptr;
        kittest::HeadlessSceneTest<kittest::EngineTest>::TearDown();
    }

    // Boots a fresh game on the scene, runs FRAMES frames of one update step each with the events
    // `inject` sends before each frame, and returns a hash of every frame's pixels.
    std::vector<std::uint64_t> run(const std::function<void(int)>& inject) {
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
            recorder.create(ReplayScene::seed);
        }
        switch (i) {
        case 5: machine->keyDown(KrKey::RIGHT); break;
        case 30: machine->keyDown(KrKey::DOWN); break;
        case 40: machine->keyDown(KrKey::SPACE, ' '); break;
        case 41: machine->keyUp(KrKey::SPACE, ' '); break;
        case 50: machine->keyUp(KrKey::RIGHT); machine->keyDown(KrKey::LEFT); break;
        case 70: machine->keyDown(KrKey::SPACE, ' '); machine->keyUp(KrKey::SPACE, ' '); break;
        case 90: machine->keyUp(KrKey::DOWN); machine->keyDown(KrKey::UP); break;
        case 120: machine->keyUp(KrKey::LEFT); machine->keyUp(KrKey::UP); break;
        default: break;
        }
        // MOUSE-PENDING
    });
    const std::optional<std::string> text = recorder.save();
    ASSERT_TRUE(text);

    KrReplay player;
    player.load(*text);
    ASSERT_EQ(player.seed, 4242);
    ReplayScene::seed = player.seed;
    ReplayScene::beforeStep = [&] { player.playNextFrame(); };
    // Both start counting with the first frame after the boot.
    const std::vector<std::uint64_t> replayed = run([&](int i) {
        if (i == 0) {
            player.rewind();
        }
    });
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
    const std::vector<std::uint64_t> idle = run([](int) {});
    EXPECT_NE(idle, recorded) << "without the replay the frames differ";
}

} // namespace
