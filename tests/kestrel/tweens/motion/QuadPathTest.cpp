/*
 * Exercises the quadratic path tween: one curve, two curves that share an end point and split the
 * run by length, backward play, rejection of a bad point count, and a path whose points all
 * coincide. Each test builds its points with the fixture helper and starts the tween through
 * KrTween::quadPath. It then moves time by setting KrG::elapsed and calling the tween manager's
 * update, and reads where the object ended up.
 */
#include "kestrel/tweens/motion/QuadPath.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <vector>

using kestrel::KrG;
using kestrel::KrPoint;
using kestrel::KrTween;
using kestrel::make;

namespace {

class QuadPathTest : public kittest::EngineTest {
protected:
    // Takes each point from the pool with KrPoint::get; the tests hand them to quadPath and never
    // put them back themselves.
    std::vector<KrPoint*> points(std::initializer_list<std::pair<double, double>> list) {
        std::vector<KrPoint*> out;
        for (const auto& [x, y] : list) {
            out.push_back(KrPoint::get(x, y));
        }
        return out;
    }
};

TEST_F(QuadPathTest, OneCurveAndTwoCurvesSharingTheRunByLength) {
    auto object = make<kestrel::KrObject>();
    // At t = 0.5 the arch gives x = 0.25·0 + 0.5·50 + 0.25·100 = 50 and y = 0.5·100 = 50, which is
    // what the update must leave on the object.
    auto one = KrTween::quadPath(object, points({{0, 0}, {50, 100}, {100, 0}}), 1);
    EXPECT_NEAR(one->distance(), 147.894, 0.001);
    KrG::elapsed = 0.5;
    KrTween::manager->update();
    EXPECT_NEAR(object->x, 50, 1e-9) << "no lag: the object has the update's position";
    EXPECT_NEAR(object->y, 50, 1e-9);
    KrTween::manager->clear();

    // A straight curve of 100 and the arch of 147.894: their shares of the run.
    auto two = KrTween::quadPath(object, points({{-100, 0}, {-50, 0}, {0, 0}, {50, 100}, {100, 0}}), 1);
    EXPECT_EQ(two->numSegs(), 2);
    // 100 / 247.894 ≈ 0.4034, so curveT holds each curve's start as a fraction of the run, with a
    // last entry of 1.
    const double share = 100 / (100 + 147.894);
    EXPECT_NEAR(two->curveT()[1], share, 1e-5);
    EXPECT_EQ(two->curveT()[2], 1);
    // Half the first curve's time on a straight curve from -100 to 0 lands at its middle, x = -50.
    KrG::elapsed = share / 2;
    KrTween::manager->update();
    EXPECT_NEAR(object->x, -50, 1e-3) << "halfway through the straight curve";
    // A second update that takes the total past the duration leaves the object exactly on the last
    // point.
    KrG::elapsed = 1;
    KrTween::manager->update();
    EXPECT_EQ(object->x, 100);
    EXPECT_EQ(object->y, 0);
}

TEST_F(QuadPathTest, BackwardStartsAtTheEnd) {
    auto object = make<kestrel::KrObject>();
    kestrel::TweenSettings options;
    options.type = KrTween::BACKWARD;
    // Backward play at a quarter of the time is at t = 0.75: x = 2·0.75·0.25·50 + 0.5625·100 = 75
    // and y = 2·0.75·0.25·100 = 37.5.
    KrTween::quadPath(object, points({{0, 0}, {50, 100}, {100, 0}}), 1, true, &options);
    KrG::elapsed = 0.25;
    KrTween::manager->update();
    EXPECT_NEAR(object->x, 75, 1e-9);
    EXPECT_NEAR(object->y, 37.5, 1e-9);
}

TEST_F(QuadPathTest, AnEvenOrTooSmallNumberOfPointsRaises) {
    // Four points is even and one point is too few; both must throw kit::Error.
    for (auto list : {points({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), points({{0, 0}})}) {
        try {
            KrTween::quadPath(make<kestrel::KrObject>(), list);
            ADD_FAILURE();
        } catch (const kit::Error& error) {
            EXPECT_EQ(
                std::string(error.what()),
                "A QuadPath must have at least 3 points to operate and number of points must be a odd.");
        }
    }
    // Neither failed call may leave a tween registered with the manager.
    EXPECT_TRUE(KrTween::manager->tweens().empty());
}

TEST_F(QuadPathTest, APathOfNoLengthStaysOnItsPoint) {
    auto object = make<kestrel::KrObject>();
    auto path = KrTween::quadPath(object, points({{3, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 4}}), 1);
    // Two curves of zero length cannot be weighed by length, so the run is split evenly, 0.5 each,
    // and no division by zero occurs.
    EXPECT_EQ(path->curveT(), (std::vector<double>{0, 0.5, 1}));
    KrG::elapsed = 0.3;
    KrTween::manager->update();
    EXPECT_EQ(object->x, 3);
    EXPECT_EQ(object->y, 4);
}

} // namespace
