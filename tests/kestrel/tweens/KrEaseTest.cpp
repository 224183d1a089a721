#include "kestrel/tweens/KrEase.hpp"

#include <gtest/gtest.h>

namespace {

TEST(KrEaseTest, QuadOutStartsFastAndEndsOnTheTarget) {
    struct Case {
        double t;
        double expected;
    };
    for (const Case& c : {Case{0, 0}, Case{0.25, 0.4375}, Case{0.5, 0.75}, Case{1, 1}, Case{1.5, 0.75}}) {
        EXPECT_DOUBLE_EQ(kestrel::KrEase::quadOut(c.t), c.expected) << "t = " << c.t;
    }
}

} // namespace
