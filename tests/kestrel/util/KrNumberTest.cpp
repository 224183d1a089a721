/*
 * Pins KrNumber's conversions between doubles, 32-bit integers and text. toInt is checked against
 * the ECMAScript ToInt32 rule: truncate, then keep the low 32 bits. floorInt must agree with toInt
 * of std::floor at every range boundary. The wrapping operators, the ten-significant-digit text
 * forms and leading-number parsing are checked by example. parseFloat is compared with strtod in
 * the C locale.
 */
#include "kestrel/util/KrNumber.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using kestrel::KrNumber;

TEST(KrNumberTest, ToIntTruncatesAndKeepsTheLow32Bits) {
    // 2^31 wraps to INT32_MIN and -2^31 - 1 to INT32_MAX, and 3e9 becomes 3000000000 - 2^32. NaN,
    // the infinities and 5e-324 give 0. 1e300 gives 0 too, since a double that large is a multiple
    // of 2^32.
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
        {2147483647.5, 2147483647},
        {2147483648.0, -2147483647 - 1},
        {-2147483648.5, -2147483647 - 1},
        {-2147483649.0, 2147483647},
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
    // Halves round toward positive infinity: -1.5 goes to -1 and 2.5 to 3.
    EXPECT_EQ(KrNumber::roundInt(-1.5), -1);
    EXPECT_EQ(KrNumber::roundInt(2.5), 3);
    // NaN gives 0.
    EXPECT_EQ(KrNumber::floorInt(std::nan("")), 0);
}

// floorInt takes a short way for values within 32 bits; at and around both ends of that range,
// and beyond it, it must give what rounding down and then converting gives.
TEST(KrNumberTest, FloorIntIsTheFloorConvertedAtEveryBoundary) {
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,           -0.0,          0.25,          -0.25,         1.0,
                             -1.0,          -1.5,          2147483647.0,  2147483647.5,  2147483648.0,
                             2147483648.5,  -2147483647.0, -2147483647.5, -2147483648.0, -2147483648.5,
                             -2147483649.0, -2147483649.5, 4294967296.5,  -4294967297.5, 1e300,
                             -1e300,        5e-324,        -5e-324,       inf,           -inf,
                             std::nan("")};
    for (const double v : values) {
        EXPECT_EQ(KrNumber::floorInt(v), KrNumber::toInt(std::floor(v))) << v;
    }
}

TEST(KrNumberTest, WrappingArithmetic) {
    // The expected value is the product in unsigned 32-bit arithmetic, read back as signed.
    EXPECT_EQ(KrNumber::mulWrap(48271, 2147483647), static_cast<std::int32_t>(48271u * 2147483647u));
    // INT32_MAX + 1 wraps to INT32_MIN, and subtracting 1 from INT32_MIN wraps back.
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
    // 1/3 shows the ten-digit cut. 3e9 prints in full while 1e21 switches to exponent form. NaN
    // and infinity use the words NaN and Infinity.
    for (const Case& c : cases) {
        EXPECT_EQ(KrNumber::toString(c.in), c.out);
    }
    EXPECT_EQ(KrNumber::toString(true), "true");
    EXPECT_EQ(KrNumber::toString(std::int32_t{-7}), "-7");
}

TEST(KrNumberTest, ParsingLeadingNumbers) {
    std::int32_t value = 0;
    // Leading whitespace is skipped and trailing text ignored. A sign before 0x is honoured,
    // giving -31.
    EXPECT_TRUE(KrNumber::parseInt("  42px", value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(KrNumber::parseInt("-0x1F", value));
    EXPECT_EQ(value, -31);
    // The call returns false when no digits lead.
    EXPECT_FALSE(KrNumber::parseInt("px", value));
    EXPECT_EQ(KrNumber::parseFloat("2.5e1x"), 25.0);
    EXPECT_TRUE(std::isnan(KrNumber::parseFloat("abc")));
}

TEST(KrNumberTest, DecimalsReadWhatTheCLocaleReads) {
    // Whatever locale the program sets, decimals read as strtod reads them in the C locale,
    // which is the locale tests run in: strtod is the reference here.
    const char* texts[] = {"  -1.5e2", "+.5",       "\t7px",      "1,5",
                           "0x1A",     "0X1.8p1",   "0x",         "0xg",
                           "0x-1",     "+-1",       "-",          "",
                           ".",        "1e",        "1e+",        "-0",
                           "1e999",    "-1e999",    "1e-999",     "0.000001e-400",
                           "1e-320",   "inf",       "-Infinity",  "nan",
                           "-nan(1)",  "0x1p99999", "0x1p-99999", "123456789012345678901234567890"};
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);
        char* end = nullptr;
        // strtod runs a second time only to get the end pointer, which tells whether anything was
        // read.
        std::strtod(text, &end);
        const double actual = KrNumber::parseFloat(text);
        // Text that reads as nothing, or as NaN, must come back as NaN. This is checked with
        // isnan, since NaN never equals itself.
        if (end == text || std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual)) << text << " read as " << actual;
        } else {
            EXPECT_EQ(actual, expected) << text;
            // signbit separates -0 from 0, which compare equal.
            EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << text;
        }
    }
}
