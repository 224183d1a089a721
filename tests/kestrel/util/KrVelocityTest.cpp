/*
 * Checks the velocity helpers: the one-step update of a velocity under acceleration, drag and a
 * speed limit, and the ways a sprite's velocity or acceleration is aimed. Targets can be a point,
 * another sprite, the mouse or a touch, or the velocity can come from an angle or from facing.
 * Points come from a pool; the tests check that weak points passed in go back to it exactly once,
 * and that points handed out stay out of it until put. A fixture resets the engine's statics,
 * swaps in a fresh mouse and places a source sprite whose centre is (10, 10).
 */
#include "kestrel/util/KrVelocity.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/util/KrPoint.hpp"

using kestrel::KrG;
using kestrel::KrMouse;
using kestrel::KrObject;
using kestrel::KrPoint;
using kestrel::KrSprite;
using kestrel::KrVelocity;

namespace {

TEST(KrVelocityTest, ComputeVelocityOneStep) {
    struct Case {
        double velocity, acceleration, drag, max, expected;
    };
    // Every case steps 0.016 s, so drag 50 takes off 0.8 (100 becomes 99.2) and acceleration 10
    // adds 0.16.
    const std::vector<Case> cases = {
        {100, 0, 50, 0, 99.2},
        // Drag stops at zero rather than pushing the velocity across it.
        {0.5, 0, 50, 0, 0},
        {-0.5, 0, 50, 0, 0},
        {-100, 0, 50, 0, -99.2},
        // Drag is ignored while accelerating.
        {100, 10, 1000, 0, 100.16},
        {300, 0, 0, 200, 200},
        {-300, 0, 0, 200, -200},
        {300, 0, 0, 0, 300}, // a max of 0 is no limit
        {0, 0, 0, 0, 0},
        // Acceleration is applied before the limit.
        {199, 1000, 0, 200, 200},
    };
    // In the last case, 199 plus 1000 × 0.016 = 215 is then clamped to the max of 200.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(KrVelocity::computeVelocity(c.velocity, c.acceleration, c.drag, c.max, 0.016),
                         c.expected)
            << c.velocity << ", " << c.acceleration << ", " << c.drag << ", " << c.max;
    }
}

TEST(KrVelocityTest, ComputeVelocityStepsByTheGamesElapsedTime) {
    // Without a time argument the step is KrG::elapsed, which is saved here and restored at the
    // end.
    const double saved = KrG::elapsed;
    KrG::elapsed = 0.016;
    EXPECT_DOUBLE_EQ(KrVelocity::computeVelocity(100, 0, 50, 0), 99.2);
    KrG::elapsed = 0.5;
    // At 0.5 s, drag 50 removes 25: 100 becomes 75, and 10 stops at 0 instead of going to -15.
    EXPECT_DOUBLE_EQ(KrVelocity::computeVelocity(100, 0, 50, 0), 75);
    EXPECT_DOUBLE_EQ(KrVelocity::computeVelocity(10, 0, 50, 0), 0);
    KrG::elapsed = saved;
}

TEST(KrVelocityTest, VelocityFromAngle) {
    KrPoint::staticInit();
    struct Case {
        double angle, speed;
    };
    for (const Case& c : std::vector<Case>{{0, 10}, {90, 10}, {180, 5}, {-90, 10}, {45, 2}}) {
        // The angle is in degrees; x and y are its cosine and sine times the speed.
        KrPoint* v = KrVelocity::velocityFromAngle(c.angle, c.speed);
        double radians = c.angle * std::numbers::pi / 180;
        EXPECT_EQ(v->x, std::cos(radians) * c.speed) << c.angle;
        EXPECT_EQ(v->y, std::sin(radians) * c.speed) << c.angle;
        EXPECT_FALSE(kittest::pooled(v));
        // putWeak returns only weak points, so this non-weak result stays out of the pool until
        // put is called.
        v->putWeak();
        EXPECT_FALSE(kittest::pooled(v)) << "not weak: putWeak keeps it";
        v->put();
    }
    // Straight up leaves the cosine's floating-point remainder in x, not an exact 0.
    KrPoint* up = KrVelocity::velocityFromAngle(-90, 10);
    EXPECT_NE(up->x, 0);
    EXPECT_NEAR(up->x, 0, 1e-12);
    EXPECT_EQ(up->y, -10);
    up->put();
}

constexpr double PI = std::numbers::pi;

class KrVelocitySpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::KrStatics::reset();
        savedMouse = KrG::mouse;
        KrG::mouse = std::make_shared<KrMouse>();
        source = kestrel::make<KrSprite>(0, 0);
        source->origin->set(10, 10); // centre (10, 10)
    }
    void TearDown() override { KrG::mouse = savedMouse; }

    std::shared_ptr<KrMouse> savedMouse;
    std::shared_ptr<KrSprite> source;
};

TEST_F(KrVelocitySpriteTest, MoveTowardsPoint) {
    KrPoint* target = KrPoint::weak(10, 110); // 100 pixels straight down
    // 100 pixels in 500 ms is 200 pixels per second straight down.
    KrVelocity::moveTowardsPoint(source, target, 60, 500);
    EXPECT_NEAR(source->velocity->x, 0, 1e-12);
    EXPECT_DOUBLE_EQ(source->velocity->y, 200); // covers the distance in half a second
    EXPECT_TRUE(kittest::pooled(target));

    // Without a time the given speed is used, and the weak target still goes back just once.
    target = KrPoint::weak(40, 50);
    // The default speed of 60 along (30, 40), whose length is 50, gives (36, 48).
    KrVelocity::moveTowardsPoint(source, target);
    EXPECT_DOUBLE_EQ(source->velocity->x, 36);
    EXPECT_DOUBLE_EQ(source->velocity->y, 48);
    EXPECT_TRUE(kittest::pooled(target));
    // Two gets that return distinct points show the weak target went into the pool only once.
    KrPoint* a = KrPoint::get();
    KrPoint* b = KrPoint::get();
    EXPECT_NE(a, b);
    a->put();
    b->put();

    // A speed from the time is whole pixels per second.
    KrPoint* kept = KrPoint::get(10, 17);
    // 7 pixels over 3000 ms is 2.33 per second, cut to 2; a non-weak target is left for the caller
    // to put.
    KrVelocity::moveTowardsPoint(source, kept, 60, 3000);
    EXPECT_DOUBLE_EQ(source->velocity->y, 2); // 7 / 3 truncated
    EXPECT_FALSE(kittest::pooled(kept));
    kept->put();
}

TEST_F(KrVelocitySpriteTest, MoveAndAccelerateTowardsObject) {
    auto dest = kestrel::make<KrSprite>(40, 0);
    dest->origin->set(0, 10); // centre (40, 10): straight right, 30 away
    // The default speed of 60 goes toward a target 30 pixels to the right.
    KrVelocity::moveTowardsObject(source, dest);
    EXPECT_DOUBLE_EQ(source->velocity->x, 60);
    EXPECT_DOUBLE_EQ(source->velocity->y, 0);
    // 30 pixels over 1000 ms is 30 per second.
    KrVelocity::moveTowardsObject(source, dest, 60, 1000);
    EXPECT_DOUBLE_EQ(source->velocity->x, 30);

    source->velocity->set(5, 5);
    // Accelerating clears the velocity, aims the acceleration of 100 along the direction and sets
    // the max velocity on each axis.
    KrVelocity::accelerateTowardsObject(source, dest, 100, 200, 300);
    EXPECT_EQ(source->velocity->x, 0);
    EXPECT_EQ(source->velocity->y, 0);
    EXPECT_DOUBLE_EQ(source->acceleration->x, 100);
    EXPECT_DOUBLE_EQ(source->acceleration->y, 0);
    EXPECT_EQ(source->maxVelocity->x, 200);
    EXPECT_EQ(source->maxVelocity->y, 300);

    KrPoint* target = KrPoint::weak(10, 0); // straight up from the centre
    // The target is 10 straight above the centre, so acceleration 50 points along -y.
    KrVelocity::accelerateTowardsPoint(source, target, 50, 1, 2);
    EXPECT_NEAR(source->acceleration->x, 0, 1e-12);
    EXPECT_DOUBLE_EQ(source->acceleration->y, -50);
    EXPECT_TRUE(kittest::pooled(target));
}

TEST_F(KrVelocitySpriteTest, MouseTakesTheAngleFromTheScreenPositionAndTheDistanceFromTheCentre) {
    KrG::mouse->screenX = 0;
    KrG::mouse->screenY = 40;
    // Angle from the screen position (0, 0): straight down. Distance from the centre (10, 10):
    // sqrt(100 + 900) = 31.6, so 31 pixels in one second.
    KrVelocity::moveTowardsMouse(source, 60, 1000);
    EXPECT_NEAR(source->velocity->x, 0, 1e-12);
    EXPECT_DOUBLE_EQ(source->velocity->y, 31);

    // Acceleration 10 aims down, since the mouse is below the screen origin; the two limits set
    // the max velocity.
    KrVelocity::accelerateTowardsMouse(source, 10, 7, 8);
    EXPECT_DOUBLE_EQ(source->acceleration->y, 10);
    EXPECT_EQ(source->maxVelocity->x, 7);
}

TEST_F(KrVelocitySpriteTest, TouchTakesTheAngleFromTheScreenPositionAndTheDistanceFromTheCentre) {
    auto touch = kestrel::make<kestrel::KrTouch>();
    touch->screenX = 0;
    touch->screenY = 40;
    // Same geometry as the mouse test, with the positions read from the touch.
    KrVelocity::moveTowardsTouch(source, *touch, 60, 1000);
    EXPECT_NEAR(source->velocity->x, 0, 1e-12);
    EXPECT_DOUBLE_EQ(source->velocity->y, 31);

    KrVelocity::accelerateTowardsTouch(source, *touch, 10, 7, 8);
    EXPECT_DOUBLE_EQ(source->acceleration->y, 10);
    EXPECT_EQ(source->maxVelocity->x, 7);
}

TEST_F(KrVelocitySpriteTest, VelocityFromFacing) {
    struct Case {
        std::int32_t facing;
        double angle;
    };
    // Only the four single directions give their own angle; a combination or 0 gives 0 degrees.
    const std::vector<Case> cases = {
        {KrObject::LEFT, 180},
        {KrObject::RIGHT, 0},
        {KrObject::UP, -90},
        {KrObject::DOWN, 90},
        {KrObject::LEFT | KrObject::UP, 0},
        {0, 0},
    };
    for (const auto& c : cases) {
        source->facing = c.facing;
        KrPoint* v = KrVelocity::velocityFromFacing(source, 10);
        EXPECT_EQ(v->x, std::cos(c.angle * PI / 180) * 10) << c.facing;
        EXPECT_EQ(v->y, std::sin(c.angle * PI / 180) * 10) << c.facing;
        v->put();
    }
    source->facing = KrObject::UP;
    KrPoint* up = KrVelocity::velocityFromFacing(source, 10);
    EXPECT_NE(up->x, 0); // the cosine's remainder, not an exact 0
    EXPECT_EQ(up->y, -10);
    up->put();
}

} // namespace
