#include "kestrel/util/KrVelocity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kestrel/KrG.hpp"
#include "kestrel/util/KrPoint.hpp"

using kestrel::KrG;
using kestrel::KrPoint;
using kestrel::KrVelocity;

namespace {

TEST(KrVelocityTest, ComputeVelocityOneStep) {
    struct Case {
        double velocity, acceleration, drag, max, expected;
    };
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
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(KrVelocity::computeVelocity(c.velocity, c.acceleration, c.drag, c.max, 0.016),
                         c.expected)
            << c.velocity << ", " << c.acceleration << ", " << c.drag << ", " << c.max;
    }
}

TEST(KrVelocityTest, ComputeVelocityStepsByTheGamesElapsedTime) {
    const double saved = KrG::elapsed;
    KrG::elapsed = 0.016;
    EXPECT_DOUBLE_EQ(KrVelocity::computeVelocity(100, 0, 50, 0), 99.2);
    KrG::elapsed = 0.5;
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
        KrPoint* v = KrVelocity::velocityFromAngle(c.angle, c.speed);
        double radians = c.angle * std::numbers::pi / 180;
        EXPECT_EQ(v->x, std::cos(radians) * c.speed) << c.angle;
        EXPECT_EQ(v->y, std::sin(radians) * c.speed) << c.angle;
        EXPECT_FALSE(v->_inPool);
        EXPECT_FALSE(v->_weak);
        v->put();
    }
    // Straight up leaves the cosine's floating-point remainder in x, not an exact 0.
    KrPoint* up = KrVelocity::velocityFromAngle(-90, 10);
    EXPECT_NE(up->x, 0);
    EXPECT_NEAR(up->x, 0, 1e-12);
    EXPECT_EQ(up->y, -10);
    up->put();
}

} // namespace
