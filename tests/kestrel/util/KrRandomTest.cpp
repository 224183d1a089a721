/*
 * Tests KrRandom, a static generator whose current state is `_internalSeed` and whose seed is
 * `globalSeed`. From seed 1 the first draw is 48271, and `float_` divides the state by 2147483647.
 * Every ranged helper draws from that one state and leaves its last results in static fields
 * (`_intHelper`, `_floatHelper`, `_red`, `_blue`, `_alpha`, `_intHelper2`, `_intHelper3`), which
 * the tests read. The fixture resets the statics around each test. `stepsTaken` measures how many
 * draws a call consumed, which pins down when helpers draw, skip or redraw.
 */
#include "kestrel/util/KrRandom.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrRandom;

namespace {

class KrRandomTest : public ::testing::Test {
protected:
    // Runs both before and after each test, so every test starts at seed 1 and none leaves a
    // changed seed behind.
    void SetUp() override { KrRandom::staticInit(); }
    void TearDown() override { KrRandom::staticInit(); }

    /// Runs `call` and returns how many generator steps it took, measured by replaying the
    /// sequence from the state before the call until it reaches the state after it.
    template <typename F>
    static int stepsTaken(F&& call) {
        // The state before the call is kept, so the sequence can be replayed from it afterwards.
        std::int32_t before = KrRandom::_internalSeed;
        call();
        std::int32_t after = KrRandom::_internalSeed;
        // `globalSeed` is saved and restored so the replay leaves the visible seed as the call
        // left it.
        std::int32_t saved = KrRandom::globalSeed;
        KrRandom::_internalSeed = before;
        int steps = 0;
        // The loop is capped at 1000 steps, so a state the replay never reaches gives 1000 instead
        // of hanging. It ends with the state equal to `after`, so later draws continue as if no
        // replay happened.
        while (KrRandom::_internalSeed != after && steps < 1000) {
            KrRandom::generate();
            ++steps;
        }
        KrRandom::globalSeed = saved;
        return steps;
    }
};

TEST_F(KrRandomTest, StartsFromSeedOne) {
    EXPECT_EQ(KrRandom::globalSeed, 1);
    EXPECT_EQ(KrRandom::_internalSeed, 1);
}

TEST_F(KrRandomTest, IntReproducesKnownSequences) {
    struct Case {
        std::int32_t seed;
        std::vector<std::int32_t> expected;
    };
    const std::vector<Case> cases = {
        // The second value differs from the exact 64-bit product (182605794): the step wraps.
        {1, {48271, 182605793, 1291342511, 1533981633, 1591223503, 902075297}},
        {2147483647, {2147435377, 1964877855}},
        // 1622613393 leads to the fixed point 0.
        {1622613393, {0, 0, 0}},
    };
    // `set_globalSeed` restarts the sequence from the given seed before each case.
    for (const auto& c : cases) {
        KrRandom::set_globalSeed(c.seed);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(KrRandom::int_(), c.expected[i]) << "seed " << c.seed << ", draw " << i;
        }
    }
}

TEST_F(KrRandomTest, GenerateAndIntShareOneSequence) {
    EXPECT_EQ(KrRandom::generate(), 48271);
    EXPECT_EQ(KrRandom::int_(), 182605793);
    EXPECT_EQ(KrRandom::generate(), 1291342511);
}

TEST_F(KrRandomTest, FloatIsStateOverModulus) {
    // From seed 1 the first value is 48271 / 2147483647, about 0.0000225. A state of 0 gives 0,
    // and any state below the modulus gives a value below 1.
    EXPECT_DOUBLE_EQ(KrRandom::float_(), 48271.0 / 2147483647.0);
    EXPECT_DOUBLE_EQ(KrRandom::float_(), 182605793.0 / 2147483647.0);
}

TEST_F(KrRandomTest, ZeroStateStaysZero) {
    KrRandom::set_globalSeed(1622613393);
    KrRandom::int_();
    EXPECT_EQ(KrRandom::float_(), 0.0);
    // At state 0 every ranged draw lands on the lower bound, and reversed bounds (9, 4) are
    // exchanged first.
    EXPECT_EQ(KrRandom::intRanged(4, 9), 4);
    EXPECT_EQ(KrRandom::intRanged(9, 4), 4);
    EXPECT_EQ(KrRandom::int_(), 0);
}

TEST_F(KrRandomTest, SeedIsClampedAndRestartsTheSequence) {
    struct Case {
        std::int32_t given;
        std::int32_t stored;
    };
    for (const Case& c :
         std::vector<Case>{{0, 1}, {-5, 1}, {INT32_MIN, 1}, {2147483647, 2147483647}, {42, 42}}) {
        // Seeds below 1, INT32_MIN included, are stored as 1. The state is reset to the stored
        // seed as well.
        EXPECT_EQ(KrRandom::set_globalSeed(c.given), c.stored) << c.given;
        EXPECT_EQ(KrRandom::globalSeed, c.stored);
        EXPECT_EQ(KrRandom::_internalSeed, c.stored);
    }
    KrRandom::set_globalSeed(7);
    std::vector<std::int32_t> first = {KrRandom::int_(), KrRandom::int_(), KrRandom::int_()};
    KrRandom::set_globalSeed(7);
    std::vector<std::int32_t> again = {KrRandom::int_(), KrRandom::int_(), KrRandom::int_()};
    EXPECT_EQ(first, again);
    EXPECT_EQ(KrRandom::globalSeed, 7); // drawing leaves the seed alone
}

TEST_F(KrRandomTest, ResetGlobalSeedStoresAValidSeed) {
    // Only the range of the chosen seed is checked, since its value is not fixed.
    std::int32_t seed = KrRandom::resetGlobalSeed();
    EXPECT_GE(seed, 1);
    EXPECT_EQ(KrRandom::globalSeed, seed);
    EXPECT_EQ(KrRandom::_internalSeed, seed);
}

TEST_F(KrRandomTest, IntRangedReproducesKnownSequence) {
    std::vector<std::int32_t> got;
    for (int i = 0; i < 6; ++i) {
        got.push_back(KrRandom::intRanged(0, 9));
    }
    // From seed 1 the third draw's float is about 0.601, which lands on 6 of the ten values 0..9.
    // `_intHelper` keeps the last result, 4.
    EXPECT_EQ(got, (std::vector<std::int32_t>{0, 0, 6, 7, 7, 4}));
    EXPECT_EQ(KrRandom::_intHelper, 4);
}

TEST_F(KrRandomTest, IntRangedEqualBoundsDrawNothing) {
    // Equal bounds return the bound without drawing, even when that bound is in the exclusion
    // list.
    EXPECT_EQ(stepsTaken([] { EXPECT_EQ(KrRandom::intRanged(5, 5, {5}), 5); }), 0);
    EXPECT_EQ(KrRandom::_intHelper, 5);
}

TEST_F(KrRandomTest, IntRangedStaysWithinBoundsInEitherOrder) {
    struct Case {
        std::int32_t min, max, low, high;
    };
    // Reversed bounds are exchanged. For the full ranges the highest value is never drawn, so the
    // upper limit checked is one below `max`.
    const std::vector<Case> cases = {
        {9, 3, 3, 9},
        {3, 9, 3, 9},
        {-4, 4, -4, 4},
        {0, 2147483647, 0, 2147483646},
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1},
    };
    for (const auto& c : cases) {
        KrRandom::set_globalSeed(12345);
        bool sawLow = false;
        for (int i = 0; i < 500; ++i) {
            std::int32_t value = KrRandom::intRanged(c.min, c.max);
            ASSERT_GE(value, c.low) << c.min << ".." << c.max;
            ASSERT_LE(value, c.high) << c.min << ".." << c.max;
            sawLow = sawLow || value == c.low;
        }
        // The difference is taken in 64 bits because INT32_MAX - INT32_MIN overflows 32 bits. Only
        // small ranges must hit their low bound within 500 draws.
        if (c.high - static_cast<std::int64_t>(c.low) < 10) {
            EXPECT_TRUE(sawLow) << c.min << ".." << c.max;
        }
    }
}

TEST_F(KrRandomTest, IntRangedRedrawsExcludedValues) {
    // Seed 1 with (0, 9) draws 0, 0, 6, ...: excluding 0 costs two extra steps.
    int steps = stepsTaken([] { EXPECT_EQ(KrRandom::intRanged(0, 9, {0}), 6); });
    EXPECT_EQ(steps, 3);

    // Across 300 draws from seed 99, the excluded middle value of 0..2 never comes back.
    KrRandom::set_globalSeed(99);
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(KrRandom::intRanged(0, 2, {1}), 1);
    }
    // An empty exclusion list never redraws.
    KrRandom::set_globalSeed(1);
    // Seed 1 again, so the single draw is the same one the first case started from.
    EXPECT_EQ(stepsTaken([] { KrRandom::intRanged(0, 9, {}); }), 1);
}

TEST_F(KrRandomTest, ExclusionsThatCannotBeSatisfiedDoNotHang) {
    // Every value excluded: one draw, and its value.
    std::int32_t value = 0;
    // Duplicates in the list still cover all of 0, 1 and 2. The helper then keeps its first draw
    // rather than redrawing forever.
    EXPECT_EQ(stepsTaken([&] { value = KrRandom::intRanged(0, 2, {2, 0, 1, 1}); }), 1);
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 2);
    // At the generator's fixed point every draw repeats the lower bound.
    KrRandom::set_globalSeed(1622613393);
    EXPECT_EQ(KrRandom::intRanged(4, 9, {4}), 4);
    EXPECT_EQ(KrRandom::floatRanged(4, 9, {4.0}), 4.0);
    // The fixed point persists: the state is still 0 after both calls.
    EXPECT_EQ(KrRandom::_internalSeed, 0);
}

TEST_F(KrRandomTest, FloatRanged) {
    // Equal bounds return the bound without a draw, and `_floatHelper` records it.
    EXPECT_EQ(stepsTaken([] { EXPECT_EQ(KrRandom::floatRanged(3, 3), 3.0); }), 0);
    EXPECT_EQ(KrRandom::_floatHelper, 3.0);

    KrRandom::set_globalSeed(1);
    // The first float from seed 1, scaled by the width 10 and shifted by the lower bound 2.
    EXPECT_DOUBLE_EQ(KrRandom::floatRanged(2, 12), 48271.0 / 2147483647.0 * 10 + 2);
    EXPECT_DOUBLE_EQ(KrRandom::_floatHelper, 48271.0 / 2147483647.0 * 10 + 2);

    // Reversed bounds are exchanged; the top of the range is never reached.
    KrRandom::set_globalSeed(2147483647);
    // Seed 2147483647 gives a state just below the modulus, so the result is just under 1 but
    // never 1.
    double top = KrRandom::floatRanged(1, -1);
    EXPECT_DOUBLE_EQ(top, 2147435377.0 / 2147483647.0 * 2 - 1);
    KrRandom::set_globalSeed(5);
    for (int i = 0; i < 300; ++i) {
        double value = KrRandom::floatRanged(1, -1);
        ASSERT_GE(value, -1.0);
        ASSERT_LT(value, 1.0);
    }
}

TEST_F(KrRandomTest, FloatRangedRedrawsExcludedValues) {
    KrRandom::set_globalSeed(1);
    double first = KrRandom::floatRanged(0, 10);
    KrRandom::set_globalSeed(1);
    double value = 0;
    // Excluding the exact first value from seed 1 forces one redraw, two steps in all.
    EXPECT_EQ(stepsTaken([&] { value = KrRandom::floatRanged(0, 10, {first}); }), 2);
    EXPECT_NE(value, first);
}

TEST_F(KrRandomTest, ChanceRollAndSignAlwaysDrawOnce) {
    for (double chance : {-10.0, 0.0, 50.0, 100.0, 250.0}) {
        KrRandom::set_globalSeed(31);
        for (int i = 0; i < 50; ++i) {
            bool rolled = false;
            // Exactly one draw for every chance, even where the result is already certain, so the
            // sequence stays aligned. A chance at or below 0 never rolls true, and one at or above
            // 100 always does.
            EXPECT_EQ(stepsTaken([&] { rolled = KrRandom::chanceRoll(chance); }), 1);
            if (chance <= 0) {
                ASSERT_FALSE(rolled);
            }
            if (chance >= 100) {
                ASSERT_TRUE(rolled);
            }
            std::int32_t s = 0;
            // `sign` follows the same rule, returning -1 for chances at or below 0 and 1 at or
            // above 100.
            EXPECT_EQ(stepsTaken([&] { s = KrRandom::sign(chance); }), 1);
            ASSERT_TRUE(s == 1 || s == -1);
            if (chance <= 0) {
                ASSERT_EQ(s, -1);
            }
            if (chance >= 100) {
                ASSERT_EQ(s, 1);
            }
        }
    }
    // Seed 1: the first roll is about 0.002, below these chances.
    KrRandom::set_globalSeed(1);
    EXPECT_TRUE(KrRandom::chanceRoll(0.01));
}

TEST_F(KrRandomTest, WeightedPick) {
    KrRandom::set_globalSeed(3);
    for (int i = 0; i < 100; ++i) {
        // Zero weights are never picked, so only index 1 can win.
        ASSERT_EQ(KrRandom::weightedPick({0, 1, 0}), 1);
    }
    // [1, 3]: a roll below 1 picks 0, any other picks 1.
    for (std::int32_t seed : {1, 2, 17, 1000, 99999, 2147483647}) {
        KrRandom::set_globalSeed(seed);
        // The weights sum to 4, so replaying `floatRanged(0, 4)` from the same seed predicts the
        // roll the pick will use.
        double roll = KrRandom::floatRanged(0, 4);
        KrRandom::set_globalSeed(seed);
        EXPECT_EQ(KrRandom::weightedPick({1, 3}), roll < 1 ? 0 : 1) << seed;
        EXPECT_EQ(KrRandom::_intHelper, roll < 1 ? 0 : 1);
    }
    // Seed 1 rolls about 0.0000899 of 4: the first weight wins.
    KrRandom::set_globalSeed(1);
    EXPECT_EQ(KrRandom::weightedPick({1, 3}), 0);
}

TEST_F(KrRandomTest, WeightedPickWithNothingToPick) {
    // An empty list or all-zero weights return -1 without drawing.
    EXPECT_EQ(stepsTaken([] { EXPECT_EQ(KrRandom::weightedPick({}), -1); }), 0);
    EXPECT_EQ(stepsTaken([] { EXPECT_EQ(KrRandom::weightedPick({0, 0}), -1); }), 0);
}

TEST_F(KrRandomTest, ColorAlphaRuleAndDraws) {
    struct Case {
        std::int32_t alpha;
        std::uint32_t alphaByte;
    };
    for (const Case& c :
         std::vector<Case>{{1, 255}, {0, 0}, {2, 2}, {255, 255}, {300, 255}, {-4, 0}, {128, 128}}) {
        std::uint32_t color = 0;
        // Three draws, one per channel. An alpha of 1 becomes 255, and other values are clamped to
        // 0..255, so 300 gives 255 and -4 gives 0.
        EXPECT_EQ(stepsTaken([&] { color = KrRandom::color(0, 255, c.alpha); }), 3);
        EXPECT_EQ(color >> 24, c.alphaByte) << c.alpha;
    }
    // Equal bounds draw nothing: each channel is 7 and alpha defaults to opaque.
    EXPECT_EQ(stepsTaken([] { EXPECT_EQ(KrRandom::color(7, 7), 0xFF070707u); }), 0);
    // The grey flag draws once and uses that value for all three channels.
    EXPECT_EQ(stepsTaken([] { KrRandom::color(0, 255, 255, true); }), 1);
}

TEST_F(KrRandomTest, ColorChannelsFollowTheSequence) {
    // Seed 1: channels are intRanged(0, 255) drawn red, green, blue.
    std::uint32_t color = KrRandom::color();
    KrRandom::set_globalSeed(1);
    std::uint32_t red = KrRandom::intRanged(0, 255);
    std::uint32_t green = KrRandom::intRanged(0, 255);
    std::uint32_t blue = KrRandom::intRanged(0, 255);
    // Channels pack as alpha << 24 | red << 16 | green << 8 | blue, and `_blue` keeps the last
    // blue drawn.
    EXPECT_EQ(color, 0xFF000000u | red << 16 | green << 8 | blue);
    EXPECT_EQ(static_cast<std::uint32_t>(KrRandom::_blue), blue);

    KrRandom::set_globalSeed(1);
    std::uint32_t grey = KrRandom::color(0, 255, 255, true);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
}

TEST_F(KrRandomTest, ColorClampsOutOfRangeBounds) {
    KrRandom::set_globalSeed(77);
    bool sawHigh = false;
    for (int i = 0; i < 400; ++i) {
        // Bounds (300, -5) are clamped to 0..255 and exchanged. `_red` staying at most 255 while
        // exceeding 250 shows the upper clamp is 255.
        std::uint32_t color = KrRandom::color(300, -5);
        ASSERT_EQ(color >> 24, 0xFFu);
        ASSERT_LE(static_cast<std::uint32_t>(KrRandom::_red), 255u);
        sawHigh = sawHigh || KrRandom::_red > 250;
    }
    EXPECT_TRUE(sawHigh);
}

TEST_F(KrRandomTest, ColorExt) {
    std::uint32_t color = 0;
    // The default alpha is 255 without a draw, so only the three channels cost steps.
    EXPECT_EQ(stepsTaken([&] { color = KrRandom::colorExt(); }), 3);
    EXPECT_EQ(color >> 24, 0xFFu);
    EXPECT_EQ(KrRandom::_alpha, 255);

    // Bounds are min/max pairs for red, green, blue and alpha, and equal pairs draw nothing. An
    // alpha pair of (1, 1) gives 255, as in `color`, while (2, 2) keeps 2.
    EXPECT_EQ(stepsTaken([&] { color = KrRandom::colorExt(10, 10, 20, 20, 30, 30, 1, 1); }), 0);
    EXPECT_EQ(color, 0xFF0A141Eu);
    EXPECT_EQ(stepsTaken([&] { color = KrRandom::colorExt(10, 10, 20, 20, 30, 30, 2, 2); }), 0);
    EXPECT_EQ(color, 0x020A141Eu);
    // A full alpha range adds a fourth draw.
    EXPECT_EQ(stepsTaken([&] { color = KrRandom::colorExt(0, 255, 0, 255, 0, 255, 0, 255); }), 4);
}

TEST_F(KrRandomTest, GetObjectIndexRanges) {
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    struct Case {
        std::int32_t start, end;
        std::vector<std::string> allowed;
    };
    const std::vector<Case> cases = {
        {0, 0, {"a", "b", "c", "d", "e"}},
        {3, 10, {"d", "e"}},
        {2, 0, {"a", "b", "c"}}, // the default end is exchanged with the start
        {-3, 1, {"a", "b"}},
        {4, 4, {"e"}},
    };
    for (const auto& c : cases) {
        KrRandom::set_globalSeed(2024);
        std::vector<bool> seen(c.allowed.size(), false);
        for (int i = 0; i < 300; ++i) {
            std::string got = KrRandom::getObject(five, c.start, c.end);
            auto it = std::find(c.allowed.begin(), c.allowed.end(), got);
            ASSERT_NE(it, c.allowed.end()) << got << " for " << c.start << ".." << c.end;
            seen[static_cast<std::size_t>(it - c.allowed.begin())] = true;
        }
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_TRUE(seen[i]) << c.allowed[i] << " never drawn for " << c.start << ".." << c.end;
        }
    }
}

TEST_F(KrRandomTest, GetObjectWithoutAChoice) {
    const std::vector<std::shared_ptr<int>> empty;
    // An empty list gives a null element, and a single-element list gives that element, both
    // without drawing.
    EXPECT_EQ(stepsTaken([&] { EXPECT_EQ(KrRandom::getObject(empty), nullptr); }), 0);

    auto only = std::make_shared<int>(7);
    const std::vector<std::shared_ptr<int>> one = {only};
    EXPECT_EQ(stepsTaken([&] { EXPECT_EQ(KrRandom::getObject(one), only); }), 0);

    // A start past the end can draw an index outside the list: no object, never a bad read.
    const std::vector<std::shared_ptr<int>> three = {only, only, only};
    KrRandom::set_globalSeed(5);
    int none = 0;
    for (int i = 0; i < 200; ++i) {
        if (KrRandom::getObject(three, 6, 8) == nullptr) {
            ++none;
        }
    }
    EXPECT_GT(none, 0);
}

TEST_F(KrRandomTest, ShuffleArray) {
    std::vector<int> list = {1, 2, 3, 4, 5, 6};
    const std::vector<int> original = list;
    // A swap count of zero or less draws nothing and leaves the list unchanged.
    EXPECT_EQ(stepsTaken([&] { KrRandom::shuffleArray(list, 0); }), 0);
    EXPECT_EQ(stepsTaken([&] { KrRandom::shuffleArray(list, -3); }), 0);
    EXPECT_EQ(list, original);

    std::vector<int>* returned = nullptr;
    // Each swap draws two indices, so 10 swaps take 20 steps. The returned reference is the list
    // itself, and the result is a permutation of the original.
    EXPECT_EQ(stepsTaken([&] { returned = &KrRandom::shuffleArray(list, 10); }), 20);
    EXPECT_EQ(returned, &list);
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, original);

    // Replaying the seed replays the swaps, the last of which is readable afterwards.
    KrRandom::set_globalSeed(8);
    std::vector<int> a = original;
    KrRandom::shuffleArray(a, 1);
    KrRandom::set_globalSeed(8);
    // Each swap draws i then j with `intRanged(0, size - 1)`, so replaying those two draws
    // rebuilds the single swap.
    std::int32_t i = KrRandom::intRanged(0, 5);
    std::int32_t j = KrRandom::intRanged(0, 5);
    std::vector<int> b = original;
    std::swap(b[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(j)]);
    EXPECT_EQ(a, b);
    EXPECT_EQ(KrRandom::_intHelper2, i);
    EXPECT_EQ(KrRandom::_intHelper3, j);

    std::vector<int> single = {9};
    // Lists of one or zero elements are left alone without drawing.
    EXPECT_EQ(stepsTaken([&] { KrRandom::shuffleArray(single, 4); }), 0);
    std::vector<int> empty;
    EXPECT_EQ(stepsTaken([&] { KrRandom::shuffleArray(empty, 4); }), 0);
    EXPECT_TRUE(empty.empty());
}

} // namespace
