/*
 * Tests the pooled rectangle KrRect. Values made with make<KrRect> stay outside the pool, while
 * KrRect::get and put take from and return to KrRect::_pool. The tests also cover strict overlap
 * against edge-inclusive point containment, edge setters, union, copying to and from
 * kit::Rectangle, debug text and access by property name. SetUp calls KrStatics::reset() before
 * every test. Pool checks compare the pool length before and after a step, never an absolute
 * length.
 */
#include "kestrel/util/KrRect.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kit/Class.hpp"
#include "kit/Rectangle.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

class KrRectTest : public ::testing::Test {
protected:
    void SetUp() override { KrStatics::reset(); }

    // Fields are compared exactly; every value passed here is a whole number, so exact equality is
    // the intended check.
    static void expectRect(const KrRect* rect, double x, double y, double width, double height) {
        EXPECT_EQ(rect->x, x);
        EXPECT_EQ(rect->y, y);
        EXPECT_EQ(rect->width, width);
        EXPECT_EQ(rect->height, height);
    }
};

TEST_F(KrRectTest, ConstructionTakesTheFourValuesOrZeros) {
    // make builds an owned rectangle, not one taken from the pool, so kittest::pooled must report
    // false for it.
    auto rect = make<KrRect>(1, 2, 3, 4);
    expectRect(rect.get(), 1, 2, 3, 4);
    EXPECT_FALSE(kittest::pooled(rect));
    // With no arguments every field is zero.
    expectRect(make<KrRect>().get(), 0, 0, 0, 0);
}

TEST_F(KrRectTest, PutTwiceLeavesOneCopyAndGetReusesIt) {
    KrRect* rect = KrRect::get(1, 2, 3, 4);
    // The length is read after get, because get itself may have taken an entry from the pool.
    const std::int32_t before = KrRect::_pool->get_length();
    rect->put();
    rect->put();
    // Two puts of the same rectangle add one entry, not two, so a double release cannot hand the
    // same object out twice.
    EXPECT_EQ(KrRect::_pool->get_length(), before + 1);
    // get takes the rectangle just put back, overwrites all four fields and leaves it unmarked.
    KrRect* again = KrRect::get(5, 6, 7, 8);
    EXPECT_EQ(again, rect);
    EXPECT_FALSE(kittest::pooled(again));
    expectRect(again, 5, 6, 7, 8);
}

// Subclasses such as quad-tree nodes keep their own caches.
TEST_F(KrRectTest, DerivedRectanglesNeverEnterTheRectanglePool) {
    class Node : public KrRect {};
    auto node = make<Node>();
    const std::int32_t before = KrRect::_pool->get_length();
    // put on a derived type leaves the KrRect pool length unchanged.
    node->put();
    EXPECT_FALSE(kittest::pooled(node));
    EXPECT_EQ(KrRect::_pool->get_length(), before);
}

TEST_F(KrRectTest, OverlapIsStrictWhileContainmentIncludesEdges) {
    struct Case {
        double x, y, width, height;
        bool overlaps;
    };
    KrRect* rect = KrRect::get(0, 0, 10, 10);
    // Against (0,0,10,10): x=10 touches the right edge only, so it does not overlap; at 9.5 the
    // two share a 0.5 by 0.5 corner, so they overlap.
    const Case cases[] = {
        {10, 0, 10, 10, false},  // shares the right edge
        {0, -10, 10, 10, false}, // shares the top edge
        {9.5, 9.5, 10, 10, true}, {2, 2, 1, 1, true}, {-5, -5, 30, 30, true}, {11, 0, 5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        KrRect* other = KrRect::get(c.x, c.y, c.width, c.height);
        EXPECT_EQ(rect->overlaps(other), c.overlaps);
        // Each case is checked in both directions, so overlap must be symmetric.
        EXPECT_EQ(other->overlaps(rect), c.overlaps);
    }
    KrRect* neighbour = KrRect::get(10, 0, 10, 10);
    // The point (10,5) lies on the edge shared by rect and neighbour, and both contain it, so
    // containment includes edges on both sides.
    KrPoint* onEdge = KrPoint::weak(10, 5);
    EXPECT_TRUE(rect->containsKrPoint(onEdge));
    EXPECT_TRUE(neighbour->containsKrPoint(onEdge));
    EXPECT_FALSE(kittest::pooled(onEdge));
    EXPECT_FALSE(rect->containsKrPoint(KrPoint::get(10.5, 5)));
}

TEST_F(KrRectTest, EdgeSettersKeepTheOppositeEdgeAndDoNotClamp) {
    struct Case {
        const char* edge;
        // A pointer to a member setter lets one table drive set_left, set_right, set_top and
        // set_bottom.
        double (KrRect::*setter)(double);
        double value;
        double x, y, width, height;
    };
    // From (0,0,10,10), set_left(4) gives x=4 and width=6, keeping the right edge at 10.
    // set_left(12) gives width -2, and set_top(12) gives height -2: the setters do not clamp.
    const Case cases[] = {
        {"left", &KrRect::set_left, 4, 4, 0, 6, 10},     {"left", &KrRect::set_left, 12, 12, 0, -2, 10},
        {"left", &KrRect::set_left, -5, -5, 0, 15, 10},  {"right", &KrRect::set_right, 15, 0, 0, 15, 10},
        {"right", &KrRect::set_right, -3, 0, 0, -3, 10}, {"top", &KrRect::set_top, 3, 0, 3, 10, 7},
        {"top", &KrRect::set_top, 12, 0, 12, 10, -2},    {"bottom", &KrRect::set_bottom, 4, 0, 0, 10, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edge << " = " << c.value);
        KrRect* rect = KrRect::get(0, 0, 10, 10);
        // Each setter returns the value it was given.
        EXPECT_EQ((rect->*c.setter)(c.value), c.value);
        expectRect(rect, c.x, c.y, c.width, c.height);
    }
    KrRect* rect = KrRect::get(1, 2, 3, 4);
    EXPECT_EQ(rect->get_left(), 1);
    // right is x+width (1+3=4) and bottom is y+height (2+4=6).
    EXPECT_EQ(rect->get_right(), 4);
    EXPECT_EQ(rect->get_top(), 2);
    EXPECT_EQ(rect->get_bottom(), 6);
}

TEST_F(KrRectTest, UnionGrowsToHoldBoth) {
    struct Case {
        double a[4];
        double b[4];
        double result[4];
    };
    // In the last case a spans x 0..1 and y 0..1, and b spans x -4..-2 and y 3..5. The union is x
    // -4..1 and y 0..5, so width and height are both 5.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{5, 5, 10, 10}, {0, 0, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {2, 2, 1, 1}, {0, 0, 10, 10}},
        {{0, 0, 1, 1}, {-4, 3, 2, 2}, {-4, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        KrRect* rect = KrRect::get(c.a[0], c.a[1], c.a[2], c.a[3]);
        // union_ changes the receiver and returns it.
        EXPECT_EQ(rect->union_(KrRect::get(c.b[0], c.b[1], c.b[2], c.b[3])), rect);
        expectRect(rect, c.result[0], c.result[1], c.result[2], c.result[3]);
    }
}

TEST_F(KrRectTest, SettersAndCopies) {
    KrRect* rect = KrRect::get();
    expectRect(rect->set(1, 2, 3, 4), 1, 2, 3, 4);
    // setSize changes only width and height, so x and y stay 1 and 2.
    expectRect(rect->setSize(5, 6), 1, 2, 5, 6);
    KrRect* other = KrRect::get();
    // copyTo returns its target, and copyFrom returns the receiver.
    EXPECT_EQ(rect->copyTo(other), other);
    expectRect(other, 1, 2, 5, 6);
    expectRect(KrRect::get()->copyFrom(rect), 1, 2, 5, 6);

    rect->copyFromFlash(kit::Rectangle(-1, -2, 30, 40));
    expectRect(rect, -1, -2, 30, 40);
    kit::Rectangle platform;
    // copyToFlash fills the kit::Rectangle passed in and returns a reference to that same object.
    EXPECT_EQ(&rect->copyToFlash(platform), &platform);
    EXPECT_EQ(platform, kit::Rectangle(-1, -2, 30, 40));
}

TEST_F(KrRectTest, DebugText) {
    EXPECT_EQ(KrRect::get(0, 0, 640, 480)->toString(), "(x: 0 | y: 0 | w: 640 | h: 480)");
    // The expected text prints 0.0004 as 0 and 1e6 in full, not in exponent form.
    EXPECT_EQ(KrRect::get(-1.25, 0.0004, 2.5, 1e6)->toString(), "(x: -1.25 | y: 0 | w: 2.5 | h: 1000000)");
}

TEST_F(KrRectTest, FieldsAndEdgesAreSettableByName) {
    KrRect* rect = KrRect::get(0, 0, 10, 10);
    // Setting "left" by name acts like set_left: x becomes 4 and width 6, with the right edge
    // still at 10.
    kit::setProperty(*rect, "left", 4);
    expectRect(rect, 4, 0, 6, 10);
    kit::setProperty(*rect, "height", 2.5);
    EXPECT_EQ(rect->height, 2.5);
    // With y at 0, setting height to 2.5 makes the "bottom" property 2.5.
    EXPECT_EQ(kit::getProperty(*rect, "bottom").asNumber(), 2.5);
}

} // namespace
} // namespace kestrel
