/*
 * Tests KrPoint, a two-coordinate point that comes from a shared pool through `get` or `weak` and
 * goes back through `put`. The fixture resets the statics before each test, so the pool starts
 * empty. `pooled()` reads how many points wait in the pool, and tests compare it before and after
 * a call to see whether that call returned a point. `GamePoint` counts calls to `set_x`, which
 * shows whether an operation writes through the overridable setters. Weak points are released by
 * the operations that consume them, and derived points never enter the pool.
 */
#include "kestrel/util/KrPoint.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"
#include "kit/Point.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

class KrPointTest : public ::testing::Test {
protected:
    // After `KrStatics::reset()` the pool length is 0, so counts taken in one test never carry
    // over from another.
    void SetUp() override { KrStatics::reset(); }

    // Counts only points waiting in the pool, not points handed out and still held.
    static std::int32_t pooled() { return KrPoint::_pool->get_length(); }
};

// A game's own point type: made and owned by the game, never by the point pool.
class GamePoint : public KrPoint {
public:
    // Only `set_x` is overridden, so each operation that sets both coordinates adds exactly one to
    // this count.
    int writes = 0;
    double set_x(double value) override {
        ++writes;
        return KrPoint::set_x(value);
    }
};

TEST_F(KrPointTest, ConstructionClearsTheFlagsAndSetsThroughTheSetters) {
    // Construction with (1.5, -2) writes x once through the setter, which is why `writes` is 1
    // afterwards.
    auto point = make<GamePoint>(1.5, -2);
    EXPECT_EQ(point->x, 1.5);
    EXPECT_EQ(point->y, -2);
    EXPECT_EQ(point->writes, 1);
    EXPECT_FALSE(point->_weak);
    EXPECT_FALSE(kittest::pooled(point));
}

TEST_F(KrPointTest, PutTwiceLeavesOneCopyInThePool) {
    KrPoint* point = KrPoint::get(1, 2);
    const std::int32_t before = pooled();
    // The second `put` of the same point is ignored, so the pool grows by one, not two.
    point->put();
    point->put();
    EXPECT_TRUE(kittest::pooled(point));
    EXPECT_EQ(pooled(), before + 1);
}

TEST_F(KrPointTest, GetReusesTheLastReturnedPointWithFreshCoordinates) {
    KrPoint* point = KrPoint::get(1, 2);
    // The point put last is the next one `get` hands out, and `get` overwrites its coordinates and
    // clears its weak flag.
    point->put();
    KrPoint* again = KrPoint::get(3, 4);
    EXPECT_EQ(again, point);
    EXPECT_EQ(again->x, 3);
    EXPECT_EQ(again->y, 4);
    EXPECT_FALSE(kittest::pooled(again));
    EXPECT_FALSE(again->_weak);
}

TEST_F(KrPointTest, WeakPointsAreMarkedAndOrdinaryOnesAreNot) {
    KrPoint* weak = KrPoint::weak(5, 6);
    KrPoint* plain = KrPoint::get(5, 6);
    EXPECT_TRUE(weak->_weak);
    EXPECT_FALSE(plain->_weak);
    EXPECT_EQ(weak->x, 5);
    EXPECT_EQ(weak->y, 6);
    // A weak point reused through `get` is no longer weak.
    weak->put();
    // `get()` with no arguments still takes the weak point, because it was the last one put back.
    EXPECT_EQ(KrPoint::get(), weak);
    EXPECT_FALSE(weak->_weak);
}

TEST_F(KrPointTest, PointConsumersReleaseWeakArgumentsOnly) {
    struct Case {
        const char* name;
        // Pointer to member function, so one loop body checks both `addPoint` and `subtractPoint`:
        // (10, 20) plus or minus (1, 1) gives (11, 21) or (9, 19).
        KrPoint* (KrPoint::*operation)(KrPoint*);
        double x, y;
    };
    for (const Case& c : {Case{"addPoint", &KrPoint::addPoint, 11, 21},
                          Case{"subtractPoint", &KrPoint::subtractPoint, 9, 19}}) {
        SCOPED_TRACE(c.name);
        KrPoint* target = KrPoint::get(10, 20);

        KrPoint* weak = KrPoint::weak(1, 1);
        const std::int32_t before = pooled();
        // The operation returns its target, and the weak argument goes back to the pool once its
        // value is used.
        EXPECT_EQ((target->*c.operation)(weak), target);
        EXPECT_EQ(target->x, c.x);
        EXPECT_EQ(target->y, c.y);
        EXPECT_TRUE(kittest::pooled(weak));
        EXPECT_EQ(pooled(), before + 1);

        KrPoint* held = KrPoint::get(1, 1);
        // Resets the target, because the first half of the loop body changed it.
        target->set(10, 20);
        (target->*c.operation)(held);
        EXPECT_EQ(target->x, c.x);
        EXPECT_FALSE(kittest::pooled(held));
    }
}

TEST_F(KrPointTest, CopyFromKeepsAWeakArgument) {
    KrPoint* weak = KrPoint::weak(7, 8);
    KrPoint* point = KrPoint::get();
    // Unlike `addPoint`, `copyFrom` leaves a weak argument out of the pool.
    point->copyFrom(weak);
    EXPECT_EQ(point->x, 7);
    EXPECT_EQ(point->y, 8);
    EXPECT_FALSE(kittest::pooled(weak));
}

TEST_F(KrPointTest, CopyToFillsTheTargetOrAPointFromThePool) {
    KrPoint* source = KrPoint::get(1.5, -2);
    KrPoint* target = KrPoint::get();
    EXPECT_EQ(source->copyTo(target), target);
    EXPECT_EQ(target->x, 1.5);
    EXPECT_EQ(target->y, -2);

    KrPoint* spare = KrPoint::get();
    // Puts a spare back so that `copyTo()` without a target takes exactly this point.
    spare->put();
    KrPoint* copy = source->copyTo();
    EXPECT_EQ(copy, spare);
    EXPECT_FALSE(kittest::pooled(copy));
    EXPECT_EQ(copy->x, 1.5);
    EXPECT_EQ(copy->y, -2);
}

TEST_F(KrPointTest, DistanceIsComputedBeforeWeakPointsAreReleased) {
    KrPoint* a = KrPoint::weak(0, 0);
    KrPoint* b = KrPoint::weak(3, 4);
    const std::int32_t before = pooled();
    // The distance from (0, 0) to (3, 4) is 5, and both weak points are released afterwards, so
    // the pool grows by two.
    EXPECT_EQ(a->distanceTo(b), 5);
    EXPECT_TRUE(kittest::pooled(a));
    EXPECT_TRUE(kittest::pooled(b));
    EXPECT_EQ(pooled(), before + 2);

    KrPoint* c = KrPoint::get(0, 0);
    KrPoint* d = KrPoint::get(-3, -4);
    EXPECT_EQ(c->distanceTo(d), 5);
    EXPECT_FALSE(kittest::pooled(c));
    EXPECT_FALSE(kittest::pooled(d));
}

TEST_F(KrPointTest, FloorAndCeilRoundToThirtyTwoBitIntegers) {
    struct Case {
        double x, y;
        double floorX, floorY, ceilX, ceilY;
    };
    // 3e9 + 0.5 floors to 3000000000, and 3000000000 - 2^32 = -1294967296. Its ceiling 3000000001
    // becomes -1294967295. On the negative side, -3000000001 + 2^32 = 1294967295. The ceiling of
    // -0.25 is -0.0, which compares equal to 0.
    const Case cases[] = {
        {-1.5, 2.5, -2, 2, -1, 3},
        {4, -0.25, 4, -1, 4, -0.0},
        // Beyond the 32-bit range the low 32 bits are kept, like every integer conversion.
        {3e9 + 0.5, -3e9 - 0.5, -1294967296, 1294967295, -1294967295, 1294967296},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        KrPoint* point = KrPoint::get(c.x, c.y);
        EXPECT_EQ(point->floor(), point);
        EXPECT_EQ(point->x, c.floorX);
        EXPECT_EQ(point->y, c.floorY);
        // `set` returns the point, so `ceil` chains onto it. The reset is needed because `floor`
        // overwrote the coordinates.
        point->set(c.x, c.y)->ceil();
        EXPECT_EQ(point->x, c.ceilX);
        EXPECT_EQ(point->y, c.ceilY);
    }
}

TEST_F(KrPointTest, ArithmeticOperationsGoThroughTheSetters) {
    auto point = make<GamePoint>();
    point->writes = 0;
    point->set(1, 2);
    point->add(1, 1);
    point->subtract(0.5, 0.5);
    point->addPoint(KrPoint::weak(1, 1));
    point->copyFrom(KrPoint::weak(1, 1));
    point->floor();
    // `set`, `add`, `subtract`, `addPoint`, `copyFrom` and `floor` each write x once, for six
    // writes in all.
    EXPECT_EQ(point->writes, 6);
}

TEST_F(KrPointTest, ContainmentIncludesTheEdges) {
    KrRect* rect = KrRect::get(0, 0, 10, 10);
    struct Case {
        double x, y;
        bool inside;
    };
    // Points exactly on either edge count as inside, while 10.001 or -0.001 do not. The same cases
    // run through `inCoords` with the same bounds.
    for (const Case& c : {Case{0, 0, true}, Case{10, 10, true}, Case{5, 10, true}, Case{10.001, 5, false},
                          Case{-0.001, 5, false}, Case{5, 11, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        KrPoint* point = KrPoint::get(c.x, c.y);
        EXPECT_EQ(point->inKrRect(rect), c.inside);
        EXPECT_EQ(point->inCoords(0, 0, 10, 10), c.inside);
    }
}

TEST_F(KrPointTest, DebugTextRoundsToThreeDecimalsAndReturnsItsPairs) {
    EXPECT_EQ(KrPoint::get(1.5, 2)->toString(), "(x: 1.5 | y: 2)");
    // The count is taken after one formatting call, so the comparison checks that a later call
    // returns every pair it takes from the pair pool.
    const std::int32_t pairs = LabelValuePair::_pool->get_length();
    EXPECT_EQ(KrPoint::get(10.12345, -0.5)->toString(), "(x: 10.123 | y: -0.5)");
    EXPECT_EQ(LabelValuePair::_pool->get_length(), pairs);
}

TEST_F(KrPointTest, CopiesToAndFromPlatformPoints) {
    KrPoint* point = KrPoint::get();
    point->copyFromFlash(kit::Point(2.5, -3));
    EXPECT_EQ(point->x, 2.5);
    EXPECT_EQ(point->y, -3);
    kit::Point platform;
    // `copyToFlash` returns a reference to the platform point it filled, so the test compares
    // addresses.
    EXPECT_EQ(&point->set(7, 8)->copyToFlash(platform), &platform);
    EXPECT_EQ(platform, kit::Point(7, 8));
}

TEST_F(KrPointTest, CoordinatesAreSettableByNameThroughTheSetters) {
    auto point = make<GamePoint>();
    point->writes = 0;
    kit::setProperty(*point, "x", 4.5);
    kit::setProperty(*point, "y", -1);
    EXPECT_EQ(point->x, 4.5);
    EXPECT_EQ(point->y, -1);
    // Only setting "x" goes through `set_x`, so the count is 1 after both named writes.
    EXPECT_EQ(point->writes, 1);
    EXPECT_EQ(kit::getProperty(*point, "x").asNumber(), 4.5);

    KrPoint* pooled = KrPoint::get();
    // Named setting also works on a plain pooled point, not only on the derived one.
    kit::setProperty(*pooled, "y", 3);
    EXPECT_EQ(pooled->y, 3);
}

// Points of derived classes belong to whoever made them: putting one back must not let the
// point pool hand it out again.
TEST_F(KrPointTest, DerivedPointsNeverEnterThePointPool) {
    auto own = make<GamePoint>();
    const std::int32_t before = pooled();
    // Neither `put` nor `putWeak`, even with the weak flag set, places the derived point in the
    // pool.
    own->put();
    own->_weak = true;
    own->putWeak();
    EXPECT_FALSE(kittest::pooled(own));
    EXPECT_EQ(pooled(), before);
    EXPECT_NE(KrPoint::get(), own.get());
}

TEST_F(KrPointTest, PointsHeldAcrossAStaticsResetStayValid) {
    KrPoint* held = KrPoint::get(1, 2);
    KrPoint* pooledPoint = KrPoint::get();
    pooledPoint->put();
    // The reset empties the pool, yet `held`, which was never in it, stays usable and can still be
    // put back and handed out again.
    KrStatics::reset();
    EXPECT_EQ(pooled(), 0);
    held->add(1, 1);
    EXPECT_EQ(held->x, 2);
    held->put();
    EXPECT_EQ(KrPoint::get(), held);
}

} // namespace
} // namespace kestrel
