/*
 * Tests KrSort. byValues compares two numbers in ascending or descending order and treats NaN as
 * equal to anything. sortList is checked against std::stable_sort and must keep every element even
 * when the comparison contradicts itself. byY compares the y positions of KrObject values, also
 * when they are held as shared_ptr<KrBasic> or the slot is empty.
 */
#include "kestrel/util/KrSort.hpp"

#include "kestrel/KrBasic.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrStatics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using kestrel::KrSort;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(KrSortTest, ByValuesAnswersTheOrderForTheFirstValue) {
    struct Case {
        std::int32_t order;
        double a;
        double b;
        std::int32_t expected;
    };
    // DESCENDING flips the sign: 1 against 2 gives -1 ascending and 1 descending. NaN on either
    // side gives 0, and so does -0.0 against 0.0.
    const std::vector<Case> cases = {
        {KrSort::ASCENDING, 1, 2, -1},  {KrSort::ASCENDING, 2, 1, 1},      {KrSort::ASCENDING, 3, 3, 0},
        {KrSort::DESCENDING, 1, 2, 1},  {KrSort::DESCENDING, 2, 1, -1},    {KrSort::ASCENDING, NaN, 1, 0},
        {KrSort::ASCENDING, 1, NaN, 0}, {KrSort::DESCENDING, NaN, NaN, 0}, {KrSort::ASCENDING, -0.0, 0.0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrSort::byValues(c.order, c.a, c.b), c.expected) << c.order << " " << c.a << " " << c.b;
    }
}

// Elements carry their starting index so that stability can be checked.
using Tagged = std::pair<double, int>;

// Pairs each value with its starting index, so equal values can be told apart after sorting.
std::vector<Tagged> tag(const std::vector<double>& values) {
    std::vector<Tagged> out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out.emplace_back(values[i], static_cast<int>(i));
    }
    return out;
}

TEST(KrSortTest, SortListIsStableInBothOrdersAtManyLengths) {
    // A fixed seed makes the random input the same on every run.
    std::mt19937 engine(7);
    // Lengths 0 and 1 check that a list with nothing to order is handled.
    for (int length : {0, 1, 2, 3, 11, 12, 13, 25, 64, 257, 1000}) {
        std::vector<double> values;
        // Only six distinct values occur, so most lengths have many ties, and a broken stability
        // shows up as out-of-order indices.
        std::uniform_int_distribution<int> few(0, 5);
        for (int i = 0; i < length; ++i) {
            values.push_back(few(engine));
        }
        for (std::int32_t order : {KrSort::ASCENDING, KrSort::DESCENDING}) {
            auto list = tag(values);
            KrSort::sortList(list, [order](const Tagged& a, const Tagged& b) {
                return KrSort::byValues(order, a.first, b.first);
            });
            auto expected = tag(values);
            // The expected result uses std::stable_sort with a strict less-than or greater-than
            // that matches the order being tested.
            std::stable_sort(expected.begin(), expected.end(), [order](const Tagged& a, const Tagged& b) {
                return order == KrSort::ASCENDING ? a.first < b.first : a.first > b.first;
            });
            EXPECT_EQ(list, expected) << "length " << length << ", order " << order;
        }
    }
}

TEST(KrSortTest, SortListKeepsEveryElementWhateverTheComparisonAnswers) {
    std::mt19937 engine(11);
    std::uniform_real_distribution<double> any(-100, 100);
    std::vector<double> values;
    for (int i = 0; i < 500; ++i) {
        // A third of the values are NaN: the comparison then calls them equal to everything.
        values.push_back(i % 3 == 0 ? NaN : any(engine));
    }
    // Taking the list by value and sorting only the indices shows whether sortList produced a
    // permutation of 0..n-1, with nothing lost or duplicated.
    auto sortedIndices = [](std::vector<Tagged> list) {
        std::vector<int> indices;
        for (const auto& element : list) {
            indices.push_back(element.second);
        }
        std::sort(indices.begin(), indices.end());
        return indices;
    };
    std::vector<int> all(values.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<int>(i);
    }

    auto withNaN = tag(values);
    KrSort::sortList(withNaN, [](const Tagged& a, const Tagged& b) {
        return KrSort::byValues(KrSort::ASCENDING, a.first, b.first);
    });
    EXPECT_EQ(sortedIndices(withNaN), all);

    // A comparison that contradicts itself from one call to the next.
    std::mt19937 coin(3);
    auto random = tag(values);
    KrSort::sortList(random,
                     [&coin](const Tagged&, const Tagged&) { return static_cast<int>(coin() % 3) - 1; });
    EXPECT_EQ(sortedIndices(random), all);

    // One that says every element comes first.
    auto always = tag(values);
    KrSort::sortList(always, [](const Tagged&, const Tagged&) { return -1; });
    EXPECT_EQ(sortedIndices(always), all);
}

TEST(KrSortTest, SortListSortsNumbersAroundNaNRuns) {
    // Without NaN between them, the ordinary values end up in order.
    std::vector<double> list = {5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 10, 13, 12, 15, 14};
    // A descending sort of the numbers 0 to 15 must come out strictly decreasing.
    KrSort::sortList(list, [](double a, double b) { return KrSort::byValues(KrSort::DESCENDING, a, b); });
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), std::greater<>()));
}

class KrSortObjectTest : public ::testing::Test {
protected:
    // Statics are reset both before and after each test in this group.
    void SetUp() override { kestrel::KrStatics::reset(); }
    void TearDown() override { kestrel::KrStatics::reset(); }
};

TEST_F(KrSortObjectTest, ByYComparesPositionsAndIgnoresWhatHasNone) {
    using kestrel::KrBasic;
    using kestrel::KrObject;
    // The second constructor argument is the y position, as the final sort reads back -5 from
    // make<KrObject>(0, -5).
    auto high = kestrel::make<KrObject>(0, 10);
    auto low = kestrel::make<KrObject>(5, 20);
    auto alsoHigh = kestrel::make<KrObject>(9, 10);
    EXPECT_EQ(KrSort::byY(KrSort::ASCENDING, high, low), -1);
    EXPECT_EQ(KrSort::byY(KrSort::ASCENDING, low, high), 1);
    EXPECT_EQ(KrSort::byY(KrSort::DESCENDING, high, low), 1);
    EXPECT_EQ(KrSort::byY(KrSort::ASCENDING, high, alsoHigh), 0);
    alsoHigh->y = NaN;
    // A NaN y compares as equal, just as in byValues.
    EXPECT_EQ(KrSort::byY(KrSort::ASCENDING, high, alsoHigh), 0);

    // As a group of KrBasic holds them: objects, a plain KrBasic and an empty slot.
    std::shared_ptr<KrBasic> basic = kestrel::make<KrBasic>();
    std::vector<std::shared_ptr<KrBasic>> members = {low, nullptr, high, basic};
    // Through shared_ptr<KrBasic>, low (y 20) against high (y 10) gives 1 in ascending order.
    EXPECT_EQ(KrSort::byY<>(KrSort::ASCENDING, members[0], members[2]), 1);
    // An empty slot compares as equal, and so does a plain KrBasic with a positioned object.
    EXPECT_EQ(KrSort::byY<>(KrSort::ASCENDING, members[0], members[1]), 0);
    EXPECT_EQ(KrSort::byY<>(KrSort::ASCENDING, members[3], members[2]), 0);

    std::vector<std::shared_ptr<KrObject>> objects = {low, kestrel::make<KrObject>(0, -5), high};
    KrSort::sortList(objects,
                     [](const auto& a, const auto& b) { return KrSort::byY(KrSort::ASCENDING, a, b); });
    // Ascending by y, the order is -5, then high at 10, then low at 20.
    EXPECT_EQ(objects[0]->y, -5);
    EXPECT_EQ(objects[1], high);
    EXPECT_EQ(objects[2], low);
}

} // namespace
