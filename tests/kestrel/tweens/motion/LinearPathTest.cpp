/*
 * Checks the linear path, which moves an object along straight segments between points, each point
 * placed at its share of the total length. It runs by duration or by speed, forward or backward.
 * The fixture takes points from the KrPoint pool, hands them to the path and puts them back in
 * TearDown. The path works on its own copies and empties them when it ends.
 */
#include "kestrel/tweens/motion/LinearPath.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Error.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kestrel::KrG;
using kestrel::KrPoint;
using kestrel::KrTween;
using kestrel::make;

namespace {

class LinearPathTest : public kittest::EngineTest {
protected:
    void TearDown() override {
        for (KrPoint* point : given) {
            point->put();
        }
        EngineTest::TearDown();
    }
    // Appends to given and returns all of it. A test must clear given before building the next
    // list, or the path also gets the earlier points.
    const std::vector<KrPoint*>& points(std::initializer_list<std::pair<double, double>> list) {
        for (const auto& [x, y] : list) {
            given.push_back(KrPoint::get(x, y));
        }
        return given;
    }
    std::vector<KrPoint*> given;
};

// Through (0, 0), (100, 0) and (100, 100): the object at each quarter of the run, in the
// update itself (no lag), forward and backward.
TEST_F(LinearPathTest, PositionsAlongThePathEitherWay) {
    struct Case {
        std::int32_t type;
        std::vector<std::pair<double, double>> quarters;
    };
    const Case cases[] = {
        {KrTween::ONESHOT, {{50, 0}, {100, 0}, {100, 50}, {100, 100}}},
        {KrTween::ONESHOT | KrTween::BACKWARD, {{100, 50}, {100, 0}, {50, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        given.clear();
        auto object = make<kestrel::KrObject>();
        kestrel::TweenSettings options;
        options.type = c.type;
        auto path = KrTween::linearPath(object, points({{0, 0}, {100, 0}, {100, 100}}), 1, true, &options);
        // Two segments of 100 make 200, so the middle point sits at 0.5 of the run. A quarter of
        // the run, 50, then lands at (50, 0).
        EXPECT_EQ(path->distance, 200);
        EXPECT_EQ(path->pointT(), (std::vector<double>{0, 0.5, 1}));
        KrG::elapsed = 0.25;
        for (const auto& [x, y] : c.quarters) {
            KrTween::manager->update();
            EXPECT_NEAR(object->x, x, 1e-9);
            EXPECT_NEAR(object->y, y, 1e-9);
        }
        EXPECT_TRUE(KrTween::manager->tweens().empty());
        EXPECT_TRUE(path->points.empty()) << "the points went back to the pool";
    }
}

TEST_F(LinearPathTest, ASpeedGivesTheDurationAndPointsAreReadByIndex) {
    auto path =
        KrTween::linearPath(make<kestrel::KrObject>(), points({{0, 0}, {100, 0}, {100, 100}}), 100, false);
    // A length of 200 at a speed of 100 takes 2 s.
    EXPECT_EQ(path->duration, 2);
    EXPECT_EQ(path->getPoint(-1), nullptr);
    // Indices past the end wrap round: 3 gives point 0 and 4 gives point 1, (100, 0). A negative
    // index gives null.
    EXPECT_EQ(path->getPoint(3), path->getPoint(0));
    EXPECT_EQ(path->getPoint(4)->x, 100);
    EXPECT_NE(path->getPoint(0), given[0]) << "the path keeps its own copies";
}

TEST_F(LinearPathTest, TooFewPointsRaiseAtSetUp) {
    auto object = make<kestrel::KrObject>();
    try {
        KrTween::linearPath(object, points({{1, 1}}));
        ADD_FAILURE();
    } catch (const kit::Error& error) {
        EXPECT_EQ(std::string(error.what()), "A LinearPath must have at least 2 points to operate.");
    }
    EXPECT_TRUE(KrTween::manager->tweens().empty()) << "neither started nor registered";
    auto empty = make<kestrel::LinearPath>();
    // A path holding no points also throws when a point is read.
    EXPECT_THROW(empty->getPoint(0), kit::Error);
}

// An overshooting easing extends the last segment past the end rather than jumping back.
TEST_F(LinearPathTest, AnOvershootExtendsTheCurrentSegment) {
    auto object = make<kestrel::KrObject>();
    kestrel::TweenSettings options;
    options.ease = kestrel::KrEase::backOut;
    KrTween::linearPath(object, points({{0, 0}, {100, 0}, {100, 100}}), 1, true, &options);
    // At 0.75 s backOut is already past 1, so the last segment, from (100, 0) to (100, 100), is
    // carried on beyond its end.
    KrG::elapsed = 0.75;
    KrTween::manager->update();
    EXPECT_EQ(object->x, 100);
    EXPECT_GT(object->y, 100) << "beyond the last point";
}

// Points in one place and repeated points give positions, never NaN.
TEST_F(LinearPathTest, PathsOfNoLengthStayOnTheirPoints) {
    auto object = make<kestrel::KrObject>();
    auto still = KrTween::linearPath(object, points({{5, 5}, {5, 5}, {5, 5}}), 1, true);
    // All points in one place give a length of 0, yet the points still spread evenly instead of
    // dividing by zero.
    EXPECT_EQ(still->pointT(), (std::vector<double>{0, 0.5, 1}));
    given.clear();
    auto repeated =
        KrTween::linearPath(make<kestrel::KrObject>(), points({{0, 0}, {0, 0}, {10, 0}}), 1, true);
    KrG::elapsed = 0.25;
    KrTween::manager->update();
    EXPECT_EQ(object->x, 5);
    EXPECT_EQ(object->y, 5);
    // The repeated path's length is the 10 of its last segment, so a quarter of the run is 2.5
    // along it. One update moves both paths.
    EXPECT_DOUBLE_EQ(repeated->x, 2.5);
    given.clear();
    auto speedless = KrTween::linearPath(make<kestrel::KrObject>(), points({{1, 1}, {1, 1}}), 10, false);
    EXPECT_FALSE(speedless->active) << "length 0 at a speed: duration 0";
}

} // namespace
