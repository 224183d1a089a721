/*
 * Tests for the array helpers. setLength only ever shortens a list and returns that same list.
 * fastSplice and swapAndPop remove an element by moving the last element into its slot, and they
 * leave the list alone when the value is absent or the index is out of range. clearArray empties a
 * list and, when recursive, every list reachable from it through shared pointers or kit::Value,
 * and it stops on cycles. getRandom must use the shared KrRandom sequence exactly as
 * KrRandom::getObject does, so the test reseeds with staticInit to replay that sequence and again
 * at the end to restore it.
 */
#include "kestrel/util/KrArrayUtil.hpp"

#include "kestrel/util/KrRandom.hpp"
#include "kit/Value.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrArrayUtil;
using kestrel::KrRandom;

namespace {

TEST(KrArrayUtilTest, SetLengthOnlyEverShortens) {
    struct Case {
        std::int32_t length;
        std::vector<int> expected;
    };
    // A length at or above the size, or a negative one, leaves the list as it is; 0 empties it.
    const std::vector<Case> cases = {
        {5, {1, 2, 3}}, {3, {1, 2, 3}}, {2, {1, 2}}, {0, {}}, {-1, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<int> list = {1, 2, 3};
        // Comparing addresses checks that setLength returns the list it was given, by reference.
        EXPECT_EQ(&KrArrayUtil::setLength(list, c.length), &list);
        EXPECT_EQ(list, c.expected) << "length " << c.length;
    }
}

TEST(KrArrayUtilTest, SetLengthKeepsTheCapacity) {
    std::vector<std::string> list = {"a", "b", "c", "d"};
    auto capacity = list.capacity();
    KrArrayUtil::setLength(list, 1);
    EXPECT_EQ(list, std::vector<std::string>{"a"});
    // An unchanged capacity shows the list is shortened in place rather than rebuilt or shrunk.
    EXPECT_EQ(list.capacity(), capacity);
}

TEST(KrArrayUtilTest, FastSpliceMovesTheLastElementIntoTheGap) {
    struct Case {
        std::string remove;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a", {"c", "b"}},      // the first
        {"b", {"a", "c"}},      // a middle one
        {"c", {"a", "b"}},      // the last: no self-move
        {"z", {"a", "b", "c"}}, // absent
    };
    for (const auto& c : cases) {
        std::vector<std::string> list = {"a", "b", "c"};
        KrArrayUtil::fastSplice(list, c.remove);
        EXPECT_EQ(list, c.expected) << "removing " << c.remove;
    }

    // Only the first match, at index 0, goes: the last element 9 moves into slot 0, giving {9, 7,
    // 4}.
    std::vector<int> duplicates = {4, 7, 4, 9};
    KrArrayUtil::fastSplice(duplicates, 4);
    EXPECT_EQ(duplicates, (std::vector<int>{9, 7, 4}));
}

TEST(KrArrayUtilTest, SwapAndPopIgnoresIndicesOutsideTheList) {
    for (std::int32_t index : {-1, 3, 100}) {
        std::vector<int> list = {1, 2, 3};
        KrArrayUtil::swapAndPop(list, index);
        EXPECT_EQ(list, (std::vector<int>{1, 2, 3})) << "index " << index;
    }
    std::vector<int> empty;
    KrArrayUtil::swapAndPop(empty, 0);
    EXPECT_TRUE(empty.empty());

    // Removing index 1, the last slot, must leave the pointer at index 0 untouched and still
    // pointing at 1.
    std::vector<std::shared_ptr<int>> shared = {std::make_shared<int>(1), std::make_shared<int>(2)};
    KrArrayUtil::swapAndPop(shared, 1);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(*shared[0], 1);
}

TEST(KrArrayUtilTest, ClearArrayEmptiesNestedListsWhenRecursive) {
    std::vector<std::vector<int>> nested = {{1, 2}, {3}};
    std::vector<int>& inner = nested[0];
    (void)inner;
    KrArrayUtil::clearArray(nested);
    EXPECT_TRUE(nested.empty());

    auto sharedInner = std::make_shared<std::vector<int>>(std::vector<int>{1, 2, 3});
    std::vector<std::shared_ptr<std::vector<int>>> holders = {sharedInner};
    // Without recursion only the holder list is cleared; the vector it points to keeps its three
    // elements.
    KrArrayUtil::clearArray(holders, false);
    EXPECT_TRUE(holders.empty());
    EXPECT_EQ(sharedInner->size(), 3u);

    holders = {sharedInner};
    KrArrayUtil::clearArray(holders, true);
    EXPECT_TRUE(holders.empty());
    EXPECT_TRUE(sharedInner->empty());

    // The expectation below relies on a copy of a kit::Value list referring to the same list, so
    // clearing through values reaches innerList.
    kit::Value innerList = kit::Value::newList();
    innerList.asList() = {1, 2};
    kit::ValueList values = {innerList, 3};
    KrArrayUtil::clearArray(values, true);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(innerList.asList().empty());

    KrArrayUtil::clearArray(static_cast<std::vector<int>*>(nullptr), true);
}

TEST(KrArrayUtilTest, ClearArrayEndsOnListsThatHoldThemselves) {
    // a holds b and itself, and b holds a; a recursive clear that followed every list without
    // tracking the ones seen would never end.
    kit::Value a = kit::Value::newList();
    kit::Value b = kit::Value::newList();
    a.asList() = {1, b, a};
    b.asList() = {a, 2};
    KrArrayUtil::clearArray(&a.asList(), true);
    EXPECT_TRUE(a.asList().empty());
    EXPECT_TRUE(b.asList().empty());
}

TEST(KrArrayUtilTest, GetRandomDrawsLikeTheGenerator) {
    // Reseeding makes the second loop replay the same draws, so each pick can be matched one for
    // one.
    KrRandom::staticInit();
    std::vector<std::string> list = {"a", "b", "c", "d", "e"};
    std::vector<std::string> picked;
    for (int i = 0; i < 20; ++i) {
        // With bounds 1 and 3 only "b", "c" or "d" can come out, which the NE checks below
        // confirm.
        picked.push_back(KrArrayUtil::getRandom(list, 1, 3));
    }
    KrRandom::staticInit();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(picked[static_cast<std::size_t>(i)], KrRandom::getObject(list, 1, 3));
        EXPECT_NE(picked[static_cast<std::size_t>(i)], "a");
        EXPECT_NE(picked[static_cast<std::size_t>(i)], "e");
    }
    // Nothing to pick from: the default value, and the sequence is untouched.
    std::int32_t before = KrRandom::_internalSeed;
    EXPECT_EQ(KrArrayUtil::getRandom(std::vector<std::string>{}), "");
    EXPECT_EQ(KrRandom::_internalSeed, before);
    // Reseeding again leaves the generator as the next test expects it.
    KrRandom::staticInit();
}

} // namespace
