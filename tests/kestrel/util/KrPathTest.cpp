/*
 * Tests KrPath, which moves a KrObject along a list of KrPoint nodes under the static PathManager.
 * The first fixture calls the manager's update by hand and reads the object's position and
 * velocity after each call. The second runs the real game loop, so the object's own motion carries
 * it. Each case cancels or destroys its path so it leaves the manager. Cases cover mode order,
 * completion callbacks, heading and velocity, unusable speeds, destroyed objects, node list
 * editing and state switches.
 */
#include "kestrel/util/KrPath.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/PathManager.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "support/TweenLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrPath;
using kestrel::KrPoint;
using kestrel::make;

namespace {

// Nodes are pooled points got with KrPoint::get.
std::shared_ptr<KrPath::Nodes> nodesAt(std::initializer_list<std::pair<double, double>> list) {
    auto nodes = std::make_shared<KrPath::Nodes>();
    for (const auto& [x, y] : list) {
        nodes->push_back(KrPoint::get(x, y));
    }
    return nodes;
}

class KrPathTest : public kittest::EngineTest {
protected:
    // Gives access to the static manager, whose update advances every registered path.
    static kestrel::PathManager& manager() { return *KrPath::manager; }
};

// At a speed that reaches any node within one step, every update snaps the object onto the
// node it approached: the order of the nodes visited is the mode's.
TEST_F(KrPathTest, EachModeVisitsTheNodesInItsOrder) {
    struct Case {
        const char* name;
        std::int32_t mode;
        std::vector<double> visited; // the object's x after each update
        int completions;
        bool finished;
    };
    // The object starts at x 50, away from every node, so the first update shows which node comes
    // first. LOOP modes complete on each arrival at their last node, and YOYO completes on each
    // turn at either end. An axis flag ORed onto BACKWARD keeps the backward order, and 0x40
    // behaves as FORWARD.
    const Case cases[] = {
        {"FORWARD", KrPath::FORWARD, {0, 10, 20, 20, 20}, 1, true},
        {"BACKWARD", KrPath::BACKWARD, {20, 10, 0, 0, 0}, 1, true},
        {"LOOP_FORWARD", KrPath::LOOP_FORWARD, {0, 10, 20, 0, 10, 20, 0}, 2, false},
        {"LOOP_BACKWARD", KrPath::LOOP_BACKWARD, {20, 10, 0, 20, 10, 0, 20}, 2, false},
        {"YOYO", KrPath::YOYO, {0, 10, 20, 10, 0, 10, 20}, 3, false},
        {"BACKWARD with an axis flag", KrPath::BACKWARD | KrPath::HORIZONTAL_ONLY, {20, 10, 0, 0}, 1, true},
        {"an unknown mode is FORWARD", 0x40, {0, 10, 20, 20}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = make<KrObject>(50, 0);
        int completions = 0;
        // A speed of 1e6 reaches any of these nodes within one step.
        auto path = make<KrPath>(object, nodesAt({{0, 0}, {10, 0}, {20, 0}}), 1e6, c.mode);
        path->onComplete = [&](KrPath*) { ++completions; };
        std::vector<double> visited;
        for (std::size_t i = 0; i < c.visited.size(); ++i) {
            manager().update();
            visited.push_back(object->x);
        }
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(path->finished, c.finished);
        EXPECT_EQ(path->inManager(), !c.finished);
        if (c.finished) {
            EXPECT_EQ(object->velocity->x, 0) << "at rest";
        }
        // Cancelling takes the path out of the manager before the next case.
        path->cancel();
    }
}

TEST_F(KrPathTest, YoyoOverOneNodeCompletesInEveryUpdate) {
    auto object = make<KrObject>(3, 3);
    int completions = 0;
    auto path = make<KrPath>(object, nodesAt({{3, 3}}), 100, KrPath::YOYO);
    path->onComplete = [&](KrPath*) { ++completions; };
    for (int i = 0; i < 5; ++i) {
        manager().update();
    }
    // With one node, every update is an arrival at both ends, so onComplete fires each time and
    // the object stays on the node.
    EXPECT_EQ(completions, 5);
    EXPECT_EQ(object->x, 3);
}

// The velocity and angle toward each kind of node; a diagonal goes through the fast rotation.
TEST_F(KrPathTest, VelocityAndAngleTowardTheNode) {
    struct Case {
        double nodeX, nodeY;
        std::int32_t mode;
        double vx, vy, angle;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Angle 0 points up (negative y), 90 right, 180 down and -90 left. An axis-only mode sets that
    // axis to the full speed and leaves the other at its preset 7.
    for (const Case& c :
         {Case{100, 0, KrPath::FORWARD, 100, 0, 90}, Case{-100, 0, KrPath::FORWARD, -100, 0, -90},
          Case{0, 100, KrPath::FORWARD, 0, 100, 180}, Case{0, -100, KrPath::FORWARD, 0, -100, 0},
          Case{100, 100, KrPath::HORIZONTAL_ONLY, 100, 7, 90},
          Case{100, 100, KrPath::VERTICAL_ONLY, 7, 100, 180},
          Case{100, 100, KrPath::FORWARD, nan, nan, 135}}) {
        SCOPED_TRACE(::testing::Message() << c.nodeX << "," << c.nodeY << " mode " << c.mode);
        auto object = make<KrObject>();
        object->velocity->set(7, 7);
        // The final true turns on auto-rotation, which copies the path's angle onto the object.
        auto path = make<KrPath>(object, nodesAt({{c.nodeX, c.nodeY}}), 100, c.mode, true);
        manager().update();
        EXPECT_NEAR(path->angle, c.angle, 0.5);
        EXPECT_NEAR(object->angle, c.angle, 0.5) << "auto-rotated";
        if (std::isnan(c.vx)) {
            // The diagonal splits the speed 100 evenly: about 70.7 on each axis, at 135 degrees.
            EXPECT_NEAR(object->velocity->x, 70.7, 0.5);
            EXPECT_NEAR(object->velocity->y, 70.7, 0.5);
            EXPECT_NEAR(std::hypot(object->velocity->x, object->velocity->y), 100, 0.5);
        } else {
            EXPECT_NEAR(object->velocity->x, c.vx, 1e-9);
            EXPECT_NEAR(object->velocity->y, c.vy, 1e-9);
        }
        path->cancel();
    }
}

// Speeds that are no positive finite number hold the object, without a hang or a jump.
TEST_F(KrPathTest, OutsideSpeedsHoldTheObject) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double speed : {0.0, nan, inf, -inf}) {
        auto object = make<KrObject>(1, 1);
        auto path = make<KrPath>(object, nodesAt({{50, 50}, {60, 60}}), speed);
        // Zero, NaN and both infinities are stored as 0, so the object stays at x 1 with zero
        // velocity.
        EXPECT_EQ(path->speed, 0) << speed;
        for (int i = 0; i < 3; ++i) {
            manager().update();
        }
        EXPECT_EQ(object->x, 1);
        EXPECT_EQ(object->velocity->x, 0);
        path->cancel();
    }
    auto backward = make<KrPath>(make<KrObject>(), nodesAt({{1, 1}}), -40);
    // -40 is stored as 40.
    EXPECT_EQ(backward->speed, 40) << "magnitude";
    backward->cancel();
}

TEST_F(KrPathTest, ADestroyedObjectCancelsThePathWithoutTouchingIt) {
    auto object = make<KrObject>();
    auto path = make<KrPath>(object, nodesAt({{100, 0}}), 100);
    manager().update();
    object->destroy();
    // After the destroy, the next update ends the path, takes it out of the manager and drops its
    // reference to the object.
    manager().update();
    EXPECT_TRUE(path->finished);
    EXPECT_FALSE(path->inManager());
    EXPECT_FALSE(path->object);
}

TEST_F(KrPathTest, NodeListOperations) {
    auto path = make<KrPath>();
    // add returns the path, so calls chain. Index 0 inserts at the front and 99 appends, while -1
    // inserts nothing. That leaves four nodes with x 0, 1, 2, 9.
    path->add(1, 1)->add(2, 2)->addAt(0, 0, 0)->addAt(9, 9, 99)->addAt(5, 5, -1);
    ASSERT_EQ(path->nodes->size(), 4u);
    EXPECT_EQ(path->head()->x, 0);
    EXPECT_EQ(path->tail()->x, 9);
    KrPoint* mine = KrPoint::get(4, 4);
    // With true, the given point itself is inserted. addPoint below inserts a copy.
    path->addPointAt(mine, 2, true);
    EXPECT_EQ((*path->nodes)[2], mine);
    path->addPoint(mine);
    EXPECT_NE(path->tail(), mine) << "a copy";
    EXPECT_EQ(path->tail()->x, 4);
    KrPoint* stranger = KrPoint::get(4, 4);
    // Removal goes by identity: a point with equal coordinates that is not in the list gives null.
    EXPECT_EQ(path->remove(stranger), nullptr);
    EXPECT_EQ(path->remove(mine), mine);
    KrPoint* last = path->tail();
    // -1 removes the last node, the copy. An index past the end also removes the last node, x 9,
    // which leaves three.
    EXPECT_EQ(path->removeAt(-1), last);
    EXPECT_EQ(path->removeAt(99)->x, 9) << "past the end: the last";
    EXPECT_EQ(path->nodes->size(), 3u);
    stranger->put();
    mine->put();

    auto empty = make<KrPath>();
    // An empty path gives null rather than failing.
    EXPECT_EQ(empty->removeAt(0), nullptr);
    EXPECT_EQ(empty->head(), nullptr);
}

// Nodes removed from a running path so that its index lies outside: the update does not fail.
TEST_F(KrPathTest, NodesTakenAwayWhileRunning) {
    auto object = make<KrObject>();
    // BACKWARD starts at the last node. Removing two nodes leaves its index past the end, and
    // removing one more after the first update does so again.
    auto path = make<KrPath>(object, nodesAt({{100, 0}, {200, 0}, {300, 0}}), 100, KrPath::BACKWARD);
    path->removeAt(-1);
    path->removeAt(-1);
    manager().update();
    path->removeAt(0);
    manager().update();
    EXPECT_TRUE(path->inManager());
    path->destroy();
    // destroy releases the node list.
    EXPECT_FALSE(path->nodes);
}

// --- Through the real game loop: the object's own motion moves it --------------------------

class KrPathLoopTest : public kittest::TweenLoopTest {};

TEST_F(KrPathLoopTest, TravelsTheNodesAtItsSpeedAndStopsOnTheLast) {
    // The object is 10 by 10 at the origin, so its centre is its position plus 5.
    auto object = make<KrObject>(0, 0, 10, 10);
    state->add(object);
    int completions = 0;
    // The centre (position plus 5) heads for the nodes.
    auto path = make<KrPath>(object, nodesAt({{22, 5}, {22, 22}}), 100, KrPath::FORWARD, true);
    path->onComplete = [&](KrPath*) { ++completions; };
    // The object becomes immovable as soon as the path is made.
    EXPECT_TRUE(object->immovable);
    std::vector<std::pair<double, double>> seen;
    std::vector<double> angles;
    for (int i = 0; i < 24; ++i) {
        runSteps(1);
        seen.emplace_back(object->x, object->y);
        angles.push_back(object->angle);
    }
    // 1.6 pixels per step: within reach of the first node in the eleventh step, which snaps
    // onto it and turns down.
    EXPECT_NEAR(seen[0].first, 1.6, 1e-9);
    // Ten steps of 1.6 reach x 16, one short of 17, where the centre meets x 22.
    EXPECT_NEAR(seen[9].first, 16, 1e-9);
    EXPECT_EQ(angles[9], 90);
    // Step eleven snaps x to 17 and, in the same step, moves 1.6 down toward the second node.
    EXPECT_EQ(seen[10].first, 17);
    EXPECT_NEAR(seen[10].second, 1.6, 1e-9);
    EXPECT_EQ(angles[10], 180);
    // Only arriving at the last node completes a FORWARD path, so onComplete fired once.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(path->finished);
    // Steps twelve to twenty add 1.6 each, bringing y to 16.
    EXPECT_EQ(seen[20], std::make_pair(17.0, 17.0)) << "snapped, the centre on the last node, in step 21";
    // Once finished, the object stays put.
    EXPECT_EQ(seen[23], seen[20]);
    EXPECT_EQ(object->velocity->x, 0);
    EXPECT_EQ(object->velocity->y, 0);
    EXPECT_TRUE(object->immovable) << "after the path as well";
}

TEST_F(KrPathLoopTest, AStateSwitchDropsRunningPaths) {
    auto object = make<KrObject>();
    state->add(object);
    auto path = make<KrPath>(object, nodesAt({{1000, 0}}), 100);
    runSteps(2);
    switchToNewState();
    // The state switch empties the manager's list without finishing the path.
    EXPECT_TRUE(KrPath::manager->paths().empty());
    EXPECT_FALSE(path->inManager());
    EXPECT_FALSE(path->finished) << "dropped, not cancelled";
}

} // namespace
