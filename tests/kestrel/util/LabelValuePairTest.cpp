/*
 * Checks that pooled label-value pairs carry the label and value they were made with and go back
 * to the pool only once, however often they are put. In the pool they are emptied, and the next
 * weak call reuses them. It also checks that create sets both fields and returns the pair.
 */
#include "kestrel/util/LabelValuePair.hpp"

#include "kestrel/KrStatics.hpp"
#include "kestrel/util/KrPool.hpp"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

class LabelValuePairTest : public ::testing::Test {
protected:
    // Resetting the statics gives each test a fresh pool.
    void SetUp() override { KrStatics::reset(); }
};

TEST_F(LabelValuePairTest, WeakPairsCarryTheirFieldsAndGoBackOnceWithoutThem) {
    LabelValuePair* pair = LabelValuePair::weak("x", 1.5);
    EXPECT_EQ(pair->label, "x");
    EXPECT_EQ(pair->value, kit::Value(1.5));

    pair->put();
    // A second put of the same pair adds nothing, so the pool length stays 1.
    pair->put();
    EXPECT_EQ(LabelValuePair::_pool->get_length(), 1);
    LabelValuePair* emptied = LabelValuePair::_pool->get();
    EXPECT_EQ(emptied, pair);
    EXPECT_EQ(emptied->label, "");
    EXPECT_TRUE(emptied->value.isNone());
    emptied->put();

    LabelValuePair* again = LabelValuePair::weak("visible", true);
    EXPECT_EQ(again, pair);
    EXPECT_EQ(again->label, "visible");
    EXPECT_EQ(again->value, kit::Value(true));
    EXPECT_EQ(LabelValuePair::_pool->get_length(), 0);
}

TEST_F(LabelValuePairTest, CreateSetsBothFields) {
    LabelValuePair* pair = LabelValuePair::weak("a", 1);
    EXPECT_EQ(pair->create("name", "text"), pair);
    EXPECT_EQ(pair->label, "name");
    EXPECT_EQ(pair->value, kit::Value("text"));
}

} // namespace
} // namespace kestrel
