// The campaign played with scripted keys gives the same frames every time: a hash of every frame's
// pixels, the same in two runs of this process and, when asked, the same as another build's (CI
// compares the Debug build with the hashes the Release build wrote).
//
//   KR_CAMPAIGN_HASHES_OUT=file       writes one hash per frame, one per line
//   KR_CAMPAIGN_HASHES_EXPECTED=file  compares every frame with that file's hashes
//   KR_CAMPAIGN_LOWEST_ISA=1          draws with the scalar kernels, as a processor without AVX2
#include "MapOneState.hpp"
#include "MapTwoState.hpp"
#include "MenuState.hpp"
#include "UMapState.hpp"

#include "support/GamePlayTest.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/util/KrRandom.hpp"
#include "kit/Blit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using kestrel::KrG;
using kestrel::KrKey;

class CampaignDeterminismTest : public kittest::GamePlayTest {
protected:
    std::vector<std::uint64_t> hashes;

    // One frame, and the hash of its pixels (64-bit multiply-xor over the rows).
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            step();
            const kit::BitmapData& shown = app->frame();
            std::uint64_t hash = 0x9E3779B97F4A7C15ull;
            for (int y = 0; y < shown.height(); ++y) {
                const std::uint32_t* row = shown.pixels() + std::size_t(y) * std::size_t(shown.width());
                for (int x = 0; x + 1 < shown.width(); x += 2) {
                    std::uint64_t word;
                    std::memcpy(&word, row + x, sizeof word);
                    hash = (hash ^ word) * 0x100000001B3ull;
                    hash ^= hash >> 29;
                }
            }
            hashes.push_back(hash);
        }
    }

    void press(int key, int charCode = 0) {
        keyDown(key, charCode);
        frame();
        keyUp(key, charCode);
        frame();
    }

    // Title, story, world map; mission one won by its scripted route; back on the map, mission
    // two entered and played with the arrows and jumps, and left with ESCAPE.
    void playCampaign() {
        hashes.clear();
        // A fixed seed, then the title anew, so nothing of the boot's random seed shows.
        kestrel::KrRandom::set_globalSeed(20140823);
        KrG::switchState(kestrel::make<MenuState>());
        frame(120);
        press(KrKey::SPACE, ' ');
        frame(90);
        press(KrKey::SPACE, ' ');
        frame(30);
        ASSERT_NE(current<UMapState>(), nullptr);
        press(KrKey::SPACE, ' ');
        frame(50);
        auto* mission = current<MapOneState>();
        ASSERT_NE(mission, nullptr);

        keyDown(KrKey::RIGHT);
        bool jumping = false;
        for (int i = 0; i < 700 && mission->player->exists; ++i) {
            const bool jump = kittest::mapOneJumpAt(mission->player->x);
            if (jump != jumping) {
                jump ? keyDown(KrKey::SPACE, ' ') : keyUp(KrKey::SPACE, ' ');
                jumping = jump;
            }
            frame();
        }
        if (jumping) {
            keyUp(KrKey::SPACE, ' ');
        }
        keyUp(KrKey::RIGHT);
        ASSERT_FALSE(mission->player->exists) << "mission one is won";
        frame(260);
        ASSERT_NE(current<UMapState>(), nullptr);

        press(KrKey::SPACE, ' ');
        frame(50);
        ASSERT_NE(current<MapTwoState>(), nullptr);
        keyDown(KrKey::RIGHT);
        for (int i = 0; i < 300; ++i) {
            if (i % 45 == 0) {
                keyDown(KrKey::SPACE, ' ');
            } else if (i % 45 == 20) {
                keyUp(KrKey::SPACE, ' ');
            }
            frame();
        }
        keyUp(KrKey::SPACE, ' ');
        keyUp(KrKey::RIGHT);
        press(KrKey::ESCAPE);
        frame(10);
        EXPECT_NE(current<UMapState>(), nullptr);
    }
};

TEST_F(CampaignDeterminismTest, TheSameScriptGivesTheSameFramesInEveryRunAndBuild) {
    if (std::getenv("KR_CAMPAIGN_LOWEST_ISA") != nullptr) {
        kit::Blit::limitIsa(kit::Blit::Isa::Sse2);
    }
    playCampaign();
    const std::vector<std::uint64_t> first = hashes;
    ASSERT_GT(first.size(), 1000u);

    // A second run from a fresh program start.
    TearDown();
    SetUp();
    playCampaign();
    ASSERT_EQ(hashes.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(hashes[i], first[i]) << "frame " << i << " differs between two runs";
    }

    if (const char* out = std::getenv("KR_CAMPAIGN_HASHES_OUT")) {
        std::ofstream file(out);
        for (std::uint64_t hash : hashes) {
            file << hash << '\n';
        }
    }
    if (const char* expectedPath = std::getenv("KR_CAMPAIGN_HASHES_EXPECTED")) {
        std::ifstream file(expectedPath);
        ASSERT_TRUE(file) << "no hashes at " << expectedPath;
        std::vector<std::uint64_t> expected;
        for (std::uint64_t hash; file >> hash;) {
            expected.push_back(hash);
        }
        ASSERT_EQ(expected.size(), hashes.size()) << "the other build ran a different number of frames";
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            ASSERT_EQ(hashes[i], expected[i]) << "frame " << i << " differs from the other build's";
        }
    }
}

} // namespace
