/*
 * Checks KrMath's numeric helpers case by case: constants, decimal rounding, clamping, parity,
 * containment, clamped and wrapped integer addition, decimal counts, tolerance comparisons and
 * distances. Rectangle and point helpers draw from pools, so tests call staticInit first and put
 * back what they got. Tests that read the mouse swap a fresh KrMouse into the global KrG::mouse
 * and restore the saved one afterwards. Distance helpers put weak points back into the pool after
 * measuring and leave points got with get alone. The sprite fixture resets statics and centres
 * each sprite through its origin.
 */
#include "kestrel/util/KrMath.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kit/Rectangle.hpp"

using kestrel::KrG;
using kestrel::KrMath;
using kestrel::KrMouse;
using kestrel::KrPoint;
using kestrel::KrRect;
using kestrel::KrSprite;
using kestrel::KrTouch;

namespace {

TEST(KrMathTest, Constants) {
    EXPECT_EQ(KrMath::MIN_VALUE, std::numeric_limits<double>::denorm_min());
    std::uint64_t bits = 0;
    // MIN_VALUE is the smallest positive subnormal double, so its bit pattern read as an integer
    // is 1.
    std::memcpy(&bits, &KrMath::MIN_VALUE, sizeof bits);
    EXPECT_EQ(bits, 1u);
    EXPECT_LT(KrMath::MAX_VALUE, std::numeric_limits<double>::max());
    // This pins only that the constant is not the library's sqrt(2.0) value.
    EXPECT_NE(KrMath::SQUARE_ROOT_OF_TWO, std::sqrt(2.0));
}

TEST(KrMathTest, RoundDecimal) {
    struct Case {
        double value;
        std::int32_t precision;
        double expected;
    };
    // 2.5 rounds to 3 and -2.5 to -2, so halves go toward positive infinity. -0.5 at one decimal
    // stays -0.5.
    const std::vector<Case> cases = {
        {3.14159, 2, 3.14}, {2.5, 0, 3}, {-2.5, 0, -2}, {1.005, -3, 1}, {0.12346, 4, 0.1235}, {-0.5, 1, -0.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(KrMath::roundDecimal(c.value, c.precision), c.expected)
            << c.value << " @" << c.precision;
    }
    // Beyond the integer range the result wraps instead of aborting.
    EXPECT_TRUE(std::isfinite(KrMath::roundDecimal(1e300, 2)));
    // NaN gives 0 rather than NaN.
    EXPECT_EQ(KrMath::roundDecimal(std::nan(""), 2), 0.0);
    EXPECT_EQ(KrMath::roundDecimal(0.5, INT32_MAX), 0.0); // returns at once; no value survives
}

TEST(KrMathTest, BoundLerpAndComparisons) {
    EXPECT_EQ(KrMath::bound(5, 0, 10), 5);
    EXPECT_EQ(KrMath::bound(-5, 0, 10), 0);
    EXPECT_EQ(KrMath::bound(15, 0, 10), 10);
    // Traced: min raises 5 to 10, then max lowers it to 0.
    EXPECT_EQ(KrMath::bound(5, 10, 0), 0); // max wins
    EXPECT_EQ(KrMath::lerp(10, 20, 0.25), 12.5);
    // inBounds excludes both ends; only values strictly between them pass.
    EXPECT_FALSE(KrMath::inBounds(1, 1, 2));
    EXPECT_FALSE(KrMath::inBounds(2, 1, 2));
    EXPECT_TRUE(KrMath::inBounds(1.5, 1, 2));
    EXPECT_EQ(KrMath::numericComparison(1, 2), -1);
    EXPECT_EQ(KrMath::numericComparison(2, 1), 1);
    EXPECT_EQ(KrMath::numericComparison(2, 2), 0);
    // 1*3 + 2*4 = 11.
    EXPECT_EQ(KrMath::dotProduct(1, 2, 3, 4), 11);
    EXPECT_EQ(KrMath::vectorLength(3, 4), 5);
}

TEST(KrMathTest, Parity) {
    struct Case {
        double value;
        bool odd;
    };
    // Parity comes from the integer part toward zero. -3.5 and 3.9 are odd through -3 and 3, and
    // -2.5 is even. 4294967297 (2^32 + 1) keeps its odd parity past 32 bits. NaN and infinity
    // count as even.
    const std::vector<Case> cases = {
        {-3.5, true},  {3.9, true},          {-2.5, false},         {0, false},
        {-0.5, false}, {4294967297.0, true}, {std::nan(""), false}, {INFINITY, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(KrMath::isOdd(c.value), c.odd) << c.value;
        EXPECT_EQ(KrMath::isEven(c.value), !c.odd) << c.value;
    }
}

TEST(KrMathTest, PointInRectanglesIncludesEdges) {
    // Edges count: (10,10) is the far corner of the 10 by 10 square at the origin.
    EXPECT_TRUE(KrMath::pointInCoordinates(10, 10, 0, 0, 10, 10));
    EXPECT_TRUE(KrMath::pointInCoordinates(0, 0, 0, 0, 10, 10));
    EXPECT_FALSE(KrMath::pointInCoordinates(10.01, 5, 0, 0, 10, 10));
    EXPECT_FALSE(KrMath::pointInCoordinates(5, -0.01, 0, 0, 10, 10));

    KrRect::staticInit();
    // x spans 10 to 20 and y spans 0 to 10. Both passing points lie on edges.
    KrRect* rect = KrRect::get(10, 0, 10, 10);
    EXPECT_TRUE(KrMath::pointInKrRect(10, 5, rect));
    EXPECT_TRUE(KrMath::pointInKrRect(20, 10, rect));
    EXPECT_FALSE(KrMath::pointInKrRect(9.5, 5, rect));
    rect->put();

    kit::Rectangle platform(0, 0, 10, 10);
    EXPECT_TRUE(KrMath::pointInRectangle(10, 10, platform));
    EXPECT_FALSE(KrMath::pointInRectangle(10, 10.5, platform));
}

TEST(KrMathTest, MouseInKrRect) {
    KrRect::staticInit();
    auto mouse = std::make_shared<KrMouse>();
    mouse->x = 9.7; // world position, rounded down for the test
    mouse->y = -0.5;
    mouse->screenX = 30;
    mouse->screenY = 40;
    const auto saved = KrG::mouse;
    KrG::mouse = mouse;

    // With no rectangle the mouse counts as inside, whether world or screen position is asked for.
    EXPECT_TRUE(KrMath::mouseInKrRect(true, nullptr));
    EXPECT_TRUE(KrMath::mouseInKrRect(false, nullptr));
    KrRect* world = KrRect::get(0, -1, 9, 9);
    EXPECT_TRUE(KrMath::mouseInKrRect(true, world)); // (9, -1): on two edges
    // The screen position (30,40) lies outside the world rectangle, so the flag decides which
    // position is tested.
    EXPECT_FALSE(KrMath::mouseInKrRect(false, world));
    KrRect* screen = KrRect::get(30, 40, 1, 1);
    EXPECT_TRUE(KrMath::mouseInKrRect(false, screen));
    // The world position (9,-1) lies outside the 1 by 1 screen rectangle.
    EXPECT_FALSE(KrMath::mouseInKrRect(true, screen));
    world->put();
    screen->put();
    // Restores the global mouse so later tests see what they had.
    KrG::mouse = saved;
}

TEST(KrMathTest, MaxAdd) {
    struct Case {
        std::int32_t value, amount, max, min, expected;
    };
    // The sum is clamped into [min, max]. 5+3=8 falls to 7, 1-3=-2 rises to 0, and 4+2=6 stays
    // inside [5,10].
    const std::vector<Case> cases = {
        {5, 3, 7, 0, 7},
        {1, -3, 10, 0, 0},
        {1, -1, 10, 0, 0},
        {1, 1, 10, 0, 2},
        {4, 2, 10, 5, 6},
        // The sum is judged before it could wrap.
        {INT32_MAX, 1, INT32_MAX, 0, INT32_MAX},
        {INT32_MIN, -1, 0, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrMath::maxAdd(c.value, c.amount, c.max, c.min), c.expected)
            << c.value << " + " << c.amount;
    }
    // Without a min the lower bound is 0, so -2 becomes 0.
    EXPECT_EQ(KrMath::maxAdd(1, -3, 10), 0); // default min
}

TEST(KrMathTest, WrapValue) {
    struct Case {
        std::int32_t value, amount, max, expected;
    };
    // 350+20=370 comes back as 11, and 359+0 comes back as 0, so max itself wraps to 0. The
    // INT32_MIN case expects 2^32 modulo 359, so the sum is not wrapped to 32 bits first.
    const std::vector<Case> cases = {
        {350, 20, 359, 11},
        {-10, 5, 359, 15},
        {10, -5, -359, 15},
        {0, 0, 359, 0},
        {359, 0, 359, 0},
        {INT32_MIN, INT32_MIN, 359, static_cast<std::int32_t>(4294967296LL % 359)},
        // Nothing to wrap into: a defined 0 rather than a division by zero.
        {5, 7, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KrMath::wrapValue(c.value, c.amount, c.max), c.expected)
            << c.value << ", " << c.amount << ", " << c.max;
    }
}

TEST(KrMathTest, GetDecimals) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    // 1/3 gives ten decimals and 1e21 gives none. 1.5e-7 counts the five characters after the
    // point in its exponent text.
    const std::vector<Case> cases = {{0.125, 3}, {5, 0},    {1.0 / 3.0, 10},
                                     {-2.5, 1},  {1e21, 0}, {1.5e-7, 5} /* "1.5e-07" */};
    for (const auto& c : cases) {
        EXPECT_EQ(KrMath::getDecimals(c.value), c.expected) << c.value;
    }
}

TEST(KrMathTest, EqualAndSigns) {
    // The default tolerance lies between 0.000009 and 0.00002. A third argument replaces it, and a
    // difference equal to it, here 0.5, still counts as equal.
    EXPECT_TRUE(KrMath::equal(1, 1.000009));
    EXPECT_FALSE(KrMath::equal(1, 1.00002));
    EXPECT_TRUE(KrMath::equal(1, 1.5, 0.5));
    // Zero counts as positive: signOf(0) is 1, so 0 shares a sign with 5 but not with -5.
    EXPECT_EQ(KrMath::signOf(0), 1);
    EXPECT_EQ(KrMath::signOf(-0.1), -1);
    EXPECT_EQ(KrMath::signOf(3), 1);
    EXPECT_TRUE(KrMath::sameSign(0, 5));
    EXPECT_FALSE(KrMath::sameSign(0, -5));
    EXPECT_TRUE(KrMath::sameSign(-1, -5));
}

TEST(KrMathTest, GetDistanceReleasesOnlyWeakPoints) {
    KrPoint::staticInit();
    KrPoint* kept = KrPoint::get(0, 0);
    KrPoint* temp = KrPoint::weak(3, 4);
    // The distance from (0,0) to (3,4) is 5. Only the weak point goes back to the pool.
    EXPECT_EQ(KrMath::getDistance(kept, temp), 5);
    EXPECT_FALSE(kittest::pooled(kept));
    EXPECT_TRUE(kittest::pooled(temp));

    // The same weak point on both sides is measured first and put back once.
    KrPoint* twice = KrPoint::weak(1, 1);
    EXPECT_EQ(KrMath::getDistance(twice, twice), 0);
    EXPECT_TRUE(kittest::pooled(twice));
    // Had twice been put back once per side, these two gets would return the same point.
    KrPoint* next = KrPoint::get();
    KrPoint* after = KrPoint::get();
    EXPECT_NE(next, after); // it went back only once
    next->put();
    after->put();
    kept->put();
}

/// Sprites whose centres are placed through both the position and the origin.
class KrMathSpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        savedMouse = KrG::mouse;
        KrG::mouse = std::make_shared<KrMouse>();
    }
    void TearDown() override { KrG::mouse = savedMouse; }

    static std::shared_ptr<KrSprite> spriteCentredAt(double x, double y) {
        // Subtracting 2 and 5 cancels the origin set below.
        auto sprite = kestrel::make<KrSprite>(x - 2, y - 5);
        sprite->origin->set(2, 5);
        return sprite;
    }

    std::shared_ptr<KrMouse> savedMouse;
};

TEST_F(KrMathSpriteTest, DistanceBetweenCentres) {
    auto a = spriteCentredAt(10, 10);
    EXPECT_EQ(KrMath::distanceBetween(a, spriteCentredAt(13, 14)), 5);
    // Differences of 3.9 and -3.9 both give 3, so the distance is truncated toward zero, not
    // floored.
    EXPECT_EQ(KrMath::distanceBetween(a, spriteCentredAt(13.9, 10)), 3); // truncated
    EXPECT_EQ(KrMath::distanceBetween(a, spriteCentredAt(6.1, 10)), 3);

    auto b = spriteCentredAt(13, 14);
    // The bound is strict by default: a distance of exactly 5 is not within 5. The fourth argument
    // makes it inclusive.
    EXPECT_FALSE(KrMath::isDistanceWithin(a, b, 5));
    EXPECT_TRUE(KrMath::isDistanceWithin(a, b, 5, true));
    EXPECT_TRUE(KrMath::isDistanceWithin(a, b, 5.01));
    EXPECT_FALSE(KrMath::isDistanceWithin(a, b, 4.99, true));
}

TEST_F(KrMathSpriteTest, DistanceToPointPutsBackOnlyWeakPoints) {
    auto sprite = spriteCentredAt(0, 0);
    KrPoint* kept = KrPoint::get(3, 4);
    EXPECT_EQ(KrMath::distanceToPoint(sprite, kept), 5);
    EXPECT_FALSE(kittest::pooled(kept));
    EXPECT_TRUE(KrMath::isDistanceToPointWithin(sprite, kept, 5, true));
    EXPECT_FALSE(kittest::pooled(kept));
    kept->put();

    KrPoint* temp = KrPoint::weak(-3.5, 0);
    // The centre is at (0,0). A distance of 3.5 truncates to 3, and the weak point is pooled
    // afterwards.
    EXPECT_EQ(KrMath::distanceToPoint(sprite, temp), 3);
    EXPECT_TRUE(kittest::pooled(temp));
    temp = KrPoint::weak(0, 2);
    // The distance is exactly 2, which fails the strict default.
    EXPECT_FALSE(KrMath::isDistanceToPointWithin(sprite, temp, 2));
    EXPECT_TRUE(kittest::pooled(temp));
}

TEST_F(KrMathSpriteTest, DistanceToMouseUsesItsScreenPosition) {
    KrG::mouse->x = 1000; // the world position plays no part
    KrG::mouse->screenX = 16;
    KrG::mouse->screenY = 18;
    auto sprite = spriteCentredAt(10, 10);
    // (16,18) minus the centre (10,10) is (6,8), a distance of 10.
    EXPECT_EQ(KrMath::distanceToMouse(sprite), 10);
    EXPECT_TRUE(KrMath::isDistanceToMouseWithin(sprite, 10, true));
    EXPECT_FALSE(KrMath::isDistanceToMouseWithin(sprite, 10));
}

TEST_F(KrMathSpriteTest, DistanceToTouchUsesItsScreenPosition) {
    auto touch = kestrel::make<KrTouch>();
    touch->set_x(1000); // the world position plays no part
    touch->screenX = 16;
    touch->screenY = 18;
    auto sprite = spriteCentredAt(10, 10);
    EXPECT_EQ(KrMath::distanceToTouch(sprite, *touch), 10);
    EXPECT_TRUE(KrMath::isDistanceToTouchWithin(sprite, *touch, 10, true));
    EXPECT_FALSE(KrMath::isDistanceToTouchWithin(sprite, *touch, 10));
}

} // namespace
