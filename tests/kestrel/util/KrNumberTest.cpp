#include "kestrel/util/KrNumber.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kestrel::KrNumber;

TEST(KrNumberTest, ToIntTruncatesAndKeepsTheLow32Bits) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        std::int32_t out;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483647.0, 2147483647},
        {2147483648.0, -2147483647 - 1},
        {4294967296.0 + 5, 5},
        {-4294967296.0 - 5, -5},
        {3e9, static_cast<std::int32_t>(3000000000u)},
        {1e300, 0},
        {std::nan(""), 0},
        {inf, 0},
        {-inf, 0},
        {5e-324, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KrNumber::toInt(c.in), c.out) << c.in;
    }
}

TEST(KrNumberTest, RoundingConversions) {
    EXPECT_EQ(KrNumber::floorInt(-1.5), -2);
    EXPECT_EQ(KrNumber::ceilInt(-1.5), -1);
    EXPECT_EQ(KrNumber::roundInt(-1.5), -1);
    EXPECT_EQ(KrNumber::roundInt(2.5), 3);
    EXPECT_EQ(KrNumber::floorInt(std::nan("")), 0);
}

TEST(KrNumberTest, WrappingArithmetic) {
    EXPECT_EQ(KrNumber::mulWrap(48271, 2147483647), static_cast<std::int32_t>(48271u * 2147483647u));
    EXPECT_EQ(KrNumber::addWrap(2147483647, 1), -2147483647 - 1);
    EXPECT_EQ(KrNumber::subWrap(-2147483647 - 1, 1), 2147483647);
}

TEST(KrNumberTest, TextFormsFollowTenSignificantDigits) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {16, "16"},
        {-10, "-10"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333"},
        {2.5e6, "2500000"},
        {3000000000.0, "3000000000"},
        {1e21, "1e+21"},
        {std::nan(""), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KrNumber::toString(c.in), c.out);
    }
    EXPECT_EQ(KrNumber::toString(true), "true");
    EXPECT_EQ(KrNumber::toString(std::int32_t{-7}), "-7");
}

TEST(KrNumberTest, ParsingLeadingNumbers) {
    std::int32_t value = 0;
    EXPECT_TRUE(KrNumber::parseInt("  42px", value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(KrNumber::parseInt("-0x1F", value));
    EXPECT_EQ(value, -31);
    EXPECT_FALSE(KrNumber::parseInt("px", value));
    EXPECT_EQ(KrNumber::parseFloat("2.5e1x"), 25.0);
    EXPECT_TRUE(std::isnan(KrNumber::parseFloat("abc")));
}
