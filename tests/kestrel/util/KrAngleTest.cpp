/*
 * Tests the angle helpers: rotating a point with the fast sine, measuring angles clockwise from
 * up, building sine and cosine tables, wrapping and clamping, unit conversions, and angles from an
 * object to a touch, the mouse or a point. Before each test the fixture reinitialises KrPoint and
 * KrAngle statics, so the tables start empty. Several tests use kittest::pooled to check which
 * calls return points to the pool and which leave them with the caller.
 */
#include "kestrel/util/KrAngle.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/util/KrPoint.hpp"

using kestrel::KrAngle;
using kestrel::KrG;
using kestrel::KrMouse;
using kestrel::KrObject;
using kestrel::KrPoint;
using kestrel::KrSprite;

namespace {

constexpr double PI = std::numbers::pi;

class KrAngleTest : public ::testing::Test {
protected:
    void SetUp() override {
        KrPoint::staticInit();
        KrAngle::staticInit();
    }
};

TEST_F(KrAngleTest, RotatePointWithTheFastSine) {
    struct Case {
        double x, y, pivotX, pivotY, angle, expectedX, expectedY;
    };
    const std::vector<Case> cases = {
        // An angle of 0 mirrors the vertical offset about the pivot.
        {3, 7, 1, 2, 0, 3, -3},
        {1, 0, 0, 0, 90, 0, 1},
        {1, 0, 0, 0, -90, 0, -1},
        {0, 1, 0, 0, 180, 0, 1},
        // Whole turns are reduced before the approximation.
        {1, 0, 0, 0, 450, 0, 1},
        {1, 0, 0, 0, -630, 0, 1},
    };
    for (const auto& c : cases) {
        // The tolerance of 0.002 allows for the approximate sine; the returned point is out of the
        // pool and the caller must put it back.
        KrPoint* p = KrAngle::rotatePoint(c.x, c.y, c.pivotX, c.pivotY, c.angle);
        EXPECT_NEAR(p->x, c.expectedX, 0.002) << c.angle;
        EXPECT_NEAR(p->y, c.expectedY, 0.002) << c.angle;
        EXPECT_FALSE(kittest::pooled(p));
        p->put();
    }
}

TEST_F(KrAngleTest, RotatePointWritesIntoAGivenPoint) {
    KrPoint* target = KrPoint::get(100, 100);
    // With a target given, the result is written into it and the same pointer comes back.
    EXPECT_EQ(KrAngle::rotatePoint(1, 0, 0, 0, 90, target), target);
    EXPECT_NEAR(target->x, 0, 0.002);
    target->put();
}

TEST_F(KrAngleTest, RotatePointWithExtremeAnglesReturns) {
    // A huge finite angle still gives a point near the unit circle, while an infinite one, either
    // sign, gives NaN.
    KrPoint* p = KrAngle::rotatePoint(1, 0, 0, 0, 1e300);
    EXPECT_TRUE(std::isfinite(p->x));
    EXPECT_LE(std::hypot(p->x, p->y), 1.01);
    KrAngle::rotatePoint(1, 0, 0, 0, INFINITY, p);
    EXPECT_TRUE(std::isnan(p->x));
    KrAngle::rotatePoint(1, 0, 0, 0, -INFINITY, p);
    EXPECT_TRUE(std::isnan(p->y));
    p->put();
}

TEST_F(KrAngleTest, GetAngleMeasuresFromUp) {
    struct Case {
        double x, y, expected;
    };
    // Angles are in degrees, clockwise from up (negative y): right is 90, down is 180, (-10, 10)
    // is -135, and a zero offset gives 0.
    const std::vector<Case> cases = {
        {0, -10, 0}, {10, 0, 90}, {-10, 0, -90}, {0, 10, 180}, {0, 0, 0}, {10, -10, 45}, {-10, 10, -135},
    };
    for (const auto& c : cases) {
        KrPoint* origin = KrPoint::get(0, 0);
        KrPoint* target = KrPoint::get(c.x, c.y);
        EXPECT_NEAR(KrAngle::getAngle(origin, target), c.expected, 1e-9) << c.x << ", " << c.y;
        origin->put();
        target->put();
    }
}

TEST_F(KrAngleTest, GetAngleReleasesWeakPoints) {
    // The weak origin goes back to the pool after the call, while the point taken with get stays
    // with the caller.
    KrPoint* origin = KrPoint::weak(5, 5);
    KrPoint* kept = KrPoint::get(5, 15);
    EXPECT_NEAR(KrAngle::getAngle(origin, kept), 180, 1e-9);
    EXPECT_TRUE(kittest::pooled(origin));
    EXPECT_FALSE(kittest::pooled(kept));
    kept->put();
}

TEST_F(KrAngleTest, SinCosGeneratorReplacesTheTables) {
    EXPECT_TRUE(KrAngle::cosTable.empty());
    // Four entries are made in each table, and each sine entry is built from the cosine just
    // computed: sin[0] = 1 + (1 - π/4)·π/4.
    KrAngle::sinCosGenerator(4);
    ASSERT_EQ(KrAngle::cosTable.size(), 4u);
    ASSERT_EQ(KrAngle::sinTable.size(), 4u);
    double c = 1 - PI / 4;
    EXPECT_DOUBLE_EQ(KrAngle::cosTable[0], c);
    EXPECT_DOUBLE_EQ(KrAngle::sinTable[0], 1 + c * PI / 4); // the new cosine feeds the sine

    KrAngle::sinCosGenerator(2, 3, 5, 2);
    ASSERT_EQ(KrAngle::cosTable.size(), 2u);
    EXPECT_DOUBLE_EQ(KrAngle::cosTable[0], 5 - 3 * PI);

    // A length of zero or below leaves both tables empty.
    KrAngle::sinCosGenerator(0);
    EXPECT_TRUE(KrAngle::cosTable.empty());
    EXPECT_TRUE(KrAngle::sinTable.empty());
    KrAngle::sinCosGenerator(-3);
    EXPECT_TRUE(KrAngle::sinTable.empty());
}

TEST_F(KrAngleTest, WrapAndLimit) {
    // Past either end the result is the opposite end, so 190 gives -180 and -190 gives 180; the
    // ends themselves are kept as they are.
    EXPECT_EQ(KrAngle::wrapAngle(190), -180);
    EXPECT_EQ(KrAngle::wrapAngle(-190), 180);
    EXPECT_EQ(KrAngle::wrapAngle(180), 180);
    EXPECT_EQ(KrAngle::wrapAngle(-180), -180);
    EXPECT_EQ(KrAngle::wrapAngle(725), -180); // not reduced modulo 360
    // The value is clamped between the second and third arguments: 50 gives 45, -5 gives 0 and 20
    // is kept.
    EXPECT_EQ(KrAngle::angleLimit(50, 0, 45), 45);
    EXPECT_EQ(KrAngle::angleLimit(-5, 0, 45), 0);
    EXPECT_EQ(KrAngle::angleLimit(20, 0, 45), 20);
    EXPECT_EQ(KrAngle::angleLimit(20, 30, 10), 10); // crossed limits: max wins
}

TEST_F(KrAngleTest, Conversions) {
    EXPECT_DOUBLE_EQ(KrAngle::asDegrees(PI), 180);
    EXPECT_DOUBLE_EQ(KrAngle::asRadians(180), PI);
    // Exact equality means the getters give precisely 180/π and π/180.
    EXPECT_EQ(KrAngle::get_TO_DEG(), 180 / PI);
    EXPECT_EQ(KrAngle::get_TO_RAD(), PI / 180);
}

TEST_F(KrAngleTest, AngleBetweenTouchReadsItsScreenPosition) {
    auto touch = kestrel::make<kestrel::KrTouch>();
    touch->screenX = 20;
    touch->screenY = 20;
    touch->set_x(-500); // the world position plays no part
    // A null object gives 0 without reading the touch.
    EXPECT_EQ(KrAngle::angleBetweenTouch(nullptr, *touch), 0);
    auto object = kestrel::make<KrObject>(10, 10, 4, 4);
    EXPECT_DOUBLE_EQ(KrAngle::angleBetweenTouch(object, *touch), PI / 4);
    touch->screenX = 0;
    // The object's x and y are used, not its centre: from (10, 10) to the screen point (0, 20) the
    // angle is atan2(10, -10), 135 degrees.
    EXPECT_DOUBLE_EQ(KrAngle::angleBetweenTouch(object, *touch, true), std::atan2(10, -10) * 180 / PI);
}

TEST_F(KrAngleTest, AngleBetweenMouse) {
    kestrel::KrStatics::reset();
    auto mouse = std::make_shared<KrMouse>();
    mouse->screenX = 20;
    mouse->screenY = 20;
    mouse->x = -500; // the world position plays no part
    // The global mouse is swapped for this test and put back at the end.
    const auto saved = KrG::mouse;
    KrG::mouse = mouse;

    EXPECT_EQ(KrAngle::angleBetweenMouse(nullptr), 0);
    auto object = kestrel::make<KrObject>(10, 10, 4, 4);
    EXPECT_DOUBLE_EQ(KrAngle::angleBetweenMouse(object), PI / 4);
    EXPECT_DOUBLE_EQ(KrAngle::angleBetweenMouse(object, true), 45);
    mouse->screenX = 0;
    EXPECT_DOUBLE_EQ(KrAngle::angleBetweenMouse(object, true), std::atan2(10, -10) * 180 / PI);

    // The screen position it reads goes back to the pool: the next point handed out is the
    // one it borrowed.
    KrPoint* spare = KrPoint::get();
    spare->put();
    KrAngle::angleBetweenMouse(object);
    KrPoint* next = KrPoint::get();
    // If angleBetweenMouse kept the point it borrowed, get would hand out a different one here.
    EXPECT_EQ(next, spare);
    next->put();
    KrG::mouse = saved;
}

TEST_F(KrAngleTest, AnglesFromSpriteCentres) {
    kestrel::KrStatics::reset();
    auto a = kestrel::make<KrSprite>(0, 0);
    a->origin->set(5, 5);
    auto b = kestrel::make<KrSprite>(10, 0);
    b->origin->set(5, 15);
    // Centres (5, 5) and (15, 15).
    EXPECT_DOUBLE_EQ(KrAngle::angleBetween(a, b), PI / 4);
    // From b's centre to a's the offset is (-10, -10), so atan2 gives -135 degrees.
    EXPECT_DOUBLE_EQ(KrAngle::angleBetween(b, a, true), -135);

    KrPoint* target = KrPoint::weak(5, -5);
    // From a's centre (5, 5) to (5, -5) the offset is straight up, -90 degrees.
    EXPECT_DOUBLE_EQ(KrAngle::angleBetweenPoint(a, target, true), -90);
    EXPECT_FALSE(kittest::pooled(target)); // this one leaves even a weak point to its caller
    // The second call on the same weak point works because the first one did not release it.
    EXPECT_DOUBLE_EQ(KrAngle::angleBetweenPoint(a, target), -PI / 2);
    target->put();
}

TEST_F(KrAngleTest, CartesianAndPolar) {
    KrPoint* p = KrAngle::getCartesianCoords(10, 90);
    // Radius 10 at 90 degrees: x is the small rounding left by cos(π/2)·10, and y is exactly 10.
    EXPECT_EQ(p->x, std::cos(90 * PI / 180) * 10);
    EXPECT_EQ(p->y, 10);

    // The length goes in x and the angle in degrees in y: (3, 4) gives 5 and about 53.13.
    EXPECT_EQ(KrAngle::getPolarCoords(3, 4, p), p);
    EXPECT_DOUBLE_EQ(p->x, 5);
    EXPECT_DOUBLE_EQ(p->y, std::atan2(4, 3) * 180 / PI);
    KrAngle::getPolarCoords(0, -2, p);
    EXPECT_DOUBLE_EQ(p->x, 2);
    EXPECT_DOUBLE_EQ(p->y, -90);
    p->put();
}

} // namespace
