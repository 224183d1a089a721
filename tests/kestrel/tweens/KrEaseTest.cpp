/*
 * Checks the static easing functions of KrEase, which map a progress ratio to an eased value. One
 * table samples every function at 0, 0.25, 0.5, 0.75 and 1, and a second pins the ends where the
 * expo, back and elastic functions do not land exactly on 0 or 1. The last test shows that the
 * tunable statics ELASTIC_PERIOD and B1 are read on each call, and that KrStatics::reset restores
 * them.
 */
#include "kestrel/tweens/KrEase.hpp"

#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using kestrel::KrEase;

namespace {

// Fixture for the TEST_F cases; the quadOut test below uses plain TEST and so runs without it.
class KrEaseTest : public kittest::EngineTest {};

TEST(KrEaseQuadOutTest, QuadOutStartsFastAndEndsOnTheTarget) {
    struct Case {
        double t;
        double expected;
    };
    // Values fit t * (2 - t): at 0.25 that is 0.25 * 1.75 = 0.4375, and at 1.5 it is 1.5 * 0.5 =
    // 0.75, so input past 1 is not clamped and the curve falls back.
    for (const Case& c : {Case{0, 0}, Case{0.25, 0.4375}, Case{0.5, 0.75}, Case{1, 1}, Case{1.5, 0.75}}) {
        EXPECT_DOUBLE_EQ(kestrel::KrEase::quadOut(c.t), c.expected) << "t = " << c.t;
    }
}

// Each function at the quarter points, as the easing equations give them for a start of 0, a
// change of 1 and a duration of 1.
TEST_F(KrEaseTest, EveryFunctionAtTheQuarterPoints) {
    struct Case {
        const char* name;
        double (*ease)(double);
        std::array<double, 5> expected;
    };
    // Expected values are absolute, so sign and overshoot matter: backIn dips below 0 near the
    // start and backOut rises above 1 near the end.
    const Case cases[] = {
        {"quadIn", KrEase::quadIn, {0, 0.0625, 0.25, 0.5625, 1}},
        {"quadOut", KrEase::quadOut, {0, 0.4375, 0.75, 0.9375, 1}},
        {"quadInOut", KrEase::quadInOut, {0, 0.125, 0.5, 0.875, 1}},
        {"cubeIn", KrEase::cubeIn, {0, 0.015625, 0.125, 0.421875, 1}},
        {"cubeOut", KrEase::cubeOut, {0, 0.578125, 0.875, 0.984375, 1}},
        {"cubeInOut", KrEase::cubeInOut, {0, 0.0625, 0.5, 0.9375, 1}},
        {"quartIn", KrEase::quartIn, {0, 0.00390625, 0.0625, 0.31640625, 1}},
        {"quartOut", KrEase::quartOut, {0, 0.68359375, 0.9375, 0.99609375, 1}},
        {"quartInOut", KrEase::quartInOut, {0, 0.03125, 0.5, 0.96875, 1}},
        {"quintIn", KrEase::quintIn, {0, 0.0009765625, 0.03125, 0.2373046875, 1}},
        {"quintOut", KrEase::quintOut, {0, 0.7626953125, 0.96875, 0.9990234375, 1}},
        {"quintInOut", KrEase::quintInOut, {0, 0.015625, 0.5, 0.984375, 1}},
        {"sineIn",
         KrEase::sineIn,
         {0, 0.076120467488713262, 0.29289321881345243, 0.61731656763491016, 0.99999999999999989}},
        {"sineOut", KrEase::sineOut, {0, 0.38268343236508978, 0.70710678118654746, 0.92387953251128674, 1}},
        {"sineInOut",
         KrEase::sineInOut,
         {0, 0.14644660940672621, 0.49999999999999994, 0.85355339059327373, 1}},
        {"bounceIn", KrEase::bounceIn, {0, 0.02734375, 0.234375, 0.52734375, 1}},
        {"bounceOut", KrEase::bounceOut, {0, 0.47265625, 0.765625, 0.97265625, 1}},
        {"bounceInOut", KrEase::bounceInOut, {0, 0.1171875, 0.5, 0.8828125, 1}},
        {"circIn", KrEase::circIn, {-0, 0.031754163448145745, 0.1339745962155614, 0.33856217223385232, 1}},
        {"circOut", KrEase::circOut, {0, 0.66143782776614768, 0.8660254037844386, 0.96824583655185426, 1}},
        {"circInOut", KrEase::circInOut, {-0, 0.066987298107780702, 0.5, 0.9330127018922193, 1}},
        {"expoIn", KrEase::expoIn, {0.0009765625, 0.0055242717280199029, 0.03125, 0.17677669529663689, 1}},
        {"expoOut", KrEase::expoOut, {0, 0.82322330470336313, 0.96875, 0.99447572827198005, 0.9990234375}},
        {"expoInOut", KrEase::expoInOut, {0.00048828125, 0.015625, 0.5, 0.984375, 0.99951171875}},
        {"backIn",
         KrEase::backIn,
         {-0, -0.064136562500000008, -0.087697500000000039, 0.18259031249999991, 0.99999999999999978}},
        {"backOut",
         KrEase::backOut,
         {2.2204460492503131e-16, 0.81740968750000009, 1.0876975, 1.0641365625000001, 1}},
        {"backInOut", KrEase::backInOut, {-0, -0.04384875000000002, 0.50000000000000011, 1.04384875, 1}},
        {"elasticIn",
         KrEase::elasticIn,
         {-0.0009765625, 0.0039062499999999952, 1.1481063742006436e-17, -0.12500000000000003, 1}},
        {"elasticOut", KrEase::elasticOut, {0, 1.125, 1, 0.99609375, 1.0009765625}},
        {"elasticInOut",
         KrEase::elasticInOut,
         {5.7405318710032178e-18, -0.062500000000000014, 0.5, 1.0625, 1}},
    };
    // The same five sample ratios index every expected array, so each array must hold exactly five
    // values in this order.
    const std::array<double, 5> at = {0, 0.25, 0.5, 0.75, 1};
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < at.size(); ++i) {
            // The 1e-12 tolerance absorbs rounding, such as sineIn(1) coming out as
            // 0.99999999999999989 rather than 1.
            EXPECT_NEAR(c.ease(at[i]), c.expected[i], 1e-12) << c.name << "(" << at[i] << ")";
        }
    }
    // Counts the table rows, so adding or removing a function must also change this number.
    EXPECT_EQ(std::size(cases), 30u);
}

// The ends where these functions part from the published forms, and the overshoots.
TEST_F(KrEaseTest, TheEndsAndOvershootsOfTheExpoBackAndElasticFunctions) {
    struct Case {
        const char* name;
        double value;
        double expected;
    };
    // 2^-10 = 0.0009765625 is the offset the expo and elastic ends carry, for example expoIn(0) =
    // 2^-10 and expoInOut(0) = 2^-11.
    const double tenth = std::pow(2, -10);
    // Each value is computed when the table is built, under the default statics, before any test
    // changes them.
    const Case cases[] = {
        {"bounceOut(1)", KrEase::bounceOut(1), 1},
        {"backIn(1)", KrEase::backIn(1), 1},
        {"backIn(0.3)", KrEase::backIn(0.3), -0.08019954},
        {"elasticOut(1)", KrEase::elasticOut(1), 1 + tenth},
        {"elasticIn(0)", KrEase::elasticIn(0), -tenth},
        {"expoIn(0)", KrEase::expoIn(0), tenth},
        {"expoOut(1)", KrEase::expoOut(1), 1 - tenth},
        {"expoInOut(0)", KrEase::expoInOut(0), tenth / 2},
        {"expoInOut(1)", KrEase::expoInOut(1), 1 - tenth / 2},
        {"quadOut(1.5) past the end", KrEase::quadOut(1.5), 0.75},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.value, c.expected, 1e-12) << c.name;
    }
}

// The statics are read at every call, so a change takes effect at once; a statics reset puts
// them back.
TEST_F(KrEaseTest, TheElasticShapeFollowsItsStatics) {
    // The reference is taken before any static changes, so the comparison at the end shows the
    // reset fully restored the elastic shape.
    const double before = KrEase::elasticOut(0.3);
    KrEase::ELASTIC_PERIOD = 0.8;
    EXPECT_NE(KrEase::elasticOut(0.3), before);
    // With B1 at 0.5, the input 0.45 lies below it, so bounceOut takes its first segment and gives
    // 7.5625 * 0.45 * 0.45.
    KrEase::B1 = 0.5;
    EXPECT_DOUBLE_EQ(KrEase::bounceOut(0.45), 7.5625 * 0.45 * 0.45);
    // Resetting here keeps the changed statics from leaking into later tests that share them.
    kestrel::KrStatics::reset();
    EXPECT_DOUBLE_EQ(KrEase::elasticOut(0.3), before);
    EXPECT_DOUBLE_EQ(KrEase::B1, 1 / 2.75);
}

} // namespace
