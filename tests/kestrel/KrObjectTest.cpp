/*
 * Checks KrObject's behaviour through small subclasses and the game globals it reads. Recorder
 * logs each overridden setter into a shared journal so tests can compare call order. Mover runs a
 * per-test callback from its motion setters, which can destroy the object or throw partway through
 * a step. FakeTilemap answers overlap queries itself and records who asked and where. The fixture
 * resets the statics and fixes the step at 0.016 seconds before every test, so each expected
 * position and velocity below is that one step's arithmetic; later tests feed hand-built bodies to
 * separate, separateX and separateY, then drive KrG::collide over many steps against objects and
 * tile maps.
 */
#include "kestrel/KrObject.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/group/KrGroup.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/tile/KrTilemap.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/Pooled.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kestrel;

namespace {

// Shared by every Recorder, so entries from all instances interleave in call order; SetUp empties
// it, and tests clear it again after construction when only later calls matter.
std::vector<std::string> journal;

// Records which overridable operations construction reaches, and in what order.
class Recorder : public KrObject {
    KIT_CLASS(Recorder, KrObject)

public:
    // Each override logs first and then delegates, so the journal order is the order in which the
    // base class reaches the virtual, and the base behaviour still runs.
    double set_x(double Value) override {
        journal.push_back("set_x");
        return KrObject::set_x(Value);
    }
    double set_y(double Value) override {
        journal.push_back("set_y");
        return KrObject::set_y(Value);
    }
    double set_width(double Value) override {
        journal.push_back("set_width");
        return KrObject::set_width(Value);
    }
    double set_height(double Value) override {
        journal.push_back("set_height");
        return KrObject::set_height(Value);
    }
    void initVars() override {
        // During construction's own initVars call last is still null, which the construction test
        // proves by expecting the plain entry; a non-null last therefore marks a later
        // re-initialisation.
        journal.push_back(last == nullptr ? "initVars" : "initVars again");
        KrObject::initVars();
    }
    bool set_alive(bool Value) override {
        // Logs the value passed rather than the call, so kill and revive appear as dead/gone and
        // alive/exists pairs.
        journal.push_back(Value ? "alive" : "dead");
        return KrObject::set_alive(Value);
    }
    bool set_exists(bool Value) override {
        journal.push_back(Value ? "exists" : "gone");
        return KrObject::set_exists(Value);
    }
};
KIT_DEFINE_CLASS(Recorder, "test.Recorder")

// A tile-map stand-in: answers overlap questions itself and remembers them.
class FakeTilemap : public KrObject {
    KIT_CLASS(FakeTilemap, KrObject)

public:
    // Holds the object or group passed to the most recent overlaps or overlapsAt call; tests
    // compare it with the asking object to see that the query reached this map.
    std::shared_ptr<KrBasic> askedBy;
    // askedX and askedY are written only by overlapsAt and hold the position at which the map was
    // asked to test itself.
    double askedX = 0;
    double askedY = 0;

    void construct(double X, double Y) {
        // The TILEMAP type is set after the base construct, which would otherwise leave the
        // default OBJECT type seen in the first test; with it the asking object's overlap calls
        // arrive in the overrides below.
        KrObject::construct(X, Y, 100, 100);
        collisionType = KrCollisionType::TILEMAP;
    }
    bool overlaps(const std::shared_ptr<KrBasic>& ObjectOrGroup, bool,
                  const std::shared_ptr<KrCamera>&) override {
        askedBy = ObjectOrGroup;
        // Always true, so a true result from the caller can only have come from this override.
        return true;
    }
    bool overlapsAt(double X, double Y, const std::shared_ptr<KrBasic>& ObjectOrGroup, bool,
                    const std::shared_ptr<KrCamera>&) override {
        askedBy = ObjectOrGroup;
        askedX = X;
        askedY = Y;
        // Always false, which tells this answer apart from the true that overlaps gives.
        return false;
    }
};
KIT_DEFINE_CLASS(FakeTilemap, "test.FakeTilemap")

// Runs the test's game code from the setters that motion goes through, and records them.
class Mover : public KrObject {
    KIT_CLASS(Mover, KrObject)

public:
    // Names of the motion setters reached, in order; tests clear it after setup so only the calls
    // made by update remain.
    std::vector<std::string> setters;
    // Called with each recorded name, before the base setter runs; tests use it to destroy the
    // object or throw partway through a step.
    std::function<void(Mover&, const std::string&)> onSet;

    double set_angle(double Value) override {
        hook("set_angle");
        return KrObject::set_angle(Value);
    }
    double set_x(double Value) override {
        hook("set_x");
        return KrObject::set_x(Value);
    }
    double set_y(double Value) override {
        hook("set_y");
        return KrObject::set_y(Value);
    }

private:
    void hook(const std::string& name) {
        setters.push_back(name);
        if (onSet) {
            // Copying the function first keeps the callable alive for the whole call even if that
            // call replaces or clears onSet on this object.
            const auto run = onSet;
            run(*this, name);
        }
    }
};
KIT_DEFINE_CLASS(Mover, "test.Mover")

class KrObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts each test from reset library statics; the 0.016 s step set next is what every
        // expected motion value below is computed from, and a null camera keeps screen positions
        // equal to world ones unless a test passes a camera.
        KrStatics::reset();
        journal.clear();
        KrG::elapsed = 0.016;
        KrG::camera = nullptr;
        registerClass<Recorder>();
        registerClass<FakeTilemap>();
        registerClass<Mover>();
    }
    // Puts the step length back to zero so code run after this fixture does not inherit 0.016.
    void TearDown() override { KrG::elapsed = 0; }
};

} // namespace

TEST_F(KrObjectTest, NewObjectHasItsDefaults) {
    // Arguments are x, y, width and height; last starts at the constructed position.
    auto object = make<KrObject>(10.0, 20.0, 8.0, 16.0);
    EXPECT_EQ(object->x, 10);
    EXPECT_EQ(object->height, 16);
    EXPECT_EQ(object->last->x, 10);
    EXPECT_EQ(object->last->y, 20);
    EXPECT_EQ(object->collisionType, KrCollisionType::OBJECT);
    EXPECT_EQ(object->ID, -1);
    EXPECT_TRUE(object->active && object->visible && object->alive && object->exists);
    EXPECT_EQ(object->maxVelocity->x, 10000);
    EXPECT_EQ(object->scrollFactor->y, 1);
    EXPECT_EQ(object->allowCollisions, KrObject::ANY);
    EXPECT_TRUE(object->get_solid());
    EXPECT_EQ(object->health, 1);
    EXPECT_EQ(KrObject::WALL, KrObject::LEFT | KrObject::RIGHT);
    EXPECT_EQ(KrObject::ANY, 0x1111);
}

TEST_F(KrObjectTest, ConstructionRunsTheSubclassSettersThenInitVars) {
    // Construction sets position and size through the virtual setters, so a subclass sees them
    // before initVars, which runs last; last->y of 2 shows last takes the constructed position.
    auto recorder = make<Recorder>(1.0, 2.0, 3.0, 4.0);
    EXPECT_EQ(journal, (std::vector<std::string>{"set_x", "set_y", "set_width", "set_height", "initVars"}));
    EXPECT_EQ(recorder->last->y, 2);
}

TEST_F(KrObjectTest, OwnPointsStayOutOfThePoolAndTheGamesPointsGoBack) {
    // The object's own points are not taken from the pool, so making one leaves the free count
    // unchanged.
    const std::int32_t free = KrPoint::_pool->get_length();
    auto object = make<KrObject>();
    EXPECT_EQ(KrPoint::_pool->get_length(), free) << "the object takes no point from the pool";
    KrPoint* own = object->velocity;

    // A point the game puts in a field goes back when the object takes its points again.
    KrPoint* given = KrPoint::get(3, 4);
    // A pooled point written into an owned field is handed back by initVars, which restores the
    // object's own point zeroed and resets maxVelocity to its 10000 default.
    object->velocity = given;
    object->maxVelocity->set(5, 5);
    object->initVars();
    EXPECT_TRUE(kittest::pooled(given));
    EXPECT_EQ(object->velocity, own);
    EXPECT_EQ(object->velocity->x, 0);
    EXPECT_EQ(object->maxVelocity->x, 10000);

    // ... and when the object is destroyed; its own points never reach the pool.
    given = KrPoint::get(1, 2);
    object->scrollFactor = given;
    // Baseline taken after the get above, so destroy alone accounts for the extra free point.
    const std::int32_t before = KrPoint::_pool->get_length();
    object->destroy();
    EXPECT_TRUE(kittest::pooled(given));
    EXPECT_EQ(KrPoint::_pool->get_length(), before + 1);
    EXPECT_FALSE(kittest::pooled(own));
    EXPECT_TRUE(object->isDestroyed());
    EXPECT_EQ(object->last, nullptr);
    // The second destroy finds no borrowed point left to return.
    object->destroy();
    EXPECT_EQ(KrPoint::_pool->get_length(), before + 1) << "destroying twice gives back nothing more";
}

struct MotionCase {
    const char* name;
    // Per-axis inputs for one step; expectedMove is the displacement over that step.
    double velocity, acceleration, drag, max;
    double expectedVelocity, expectedMove;
};

TEST_F(KrObjectTest, MotionIsIntegratedByTheHalfStep) {
    // Each case is one 0.016 s step: velocity changes first, then the position moves by the
    // average of old and new velocity. From rest with 600: 600 × 0.016 = 9.6, moved (0 + 9.6) / 2
    // × 0.016 = 0.0768. Drag 50 from 100: 99.2, moved 99.6 × 0.016 = 1.5936. With max 100 the
    // 16000 is capped to 100 and the move is 50 × 0.016 = 0.8, so the average uses the clamped
    // velocity.
    const MotionCase cases[] = {
        {"accelerating from rest", 0, 600, 0, 10000, 9.6, 0.0768},
        {"drag without acceleration", 100, 0, 50, 10000, 99.2, 1.5936},
        {"drag ignored while accelerating", 100, 100, 5000, 10000, 101.6, 1.6128},
        {"no limit with max 0", 0, 1e6, 0, 0, 16000, 128},
        {"clamped by the max", 0, 1e6, 0, 100, 100, 0.8},
    };
    for (const MotionCase& c : cases) {
        // Every case runs on x and then on y, to check both axes follow one rule and the other
        // axis stays put.
        for (int axis = 0; axis < 2; ++axis) {
            auto object = make<KrObject>(5.0, 7.0);
            KrPoint* along[] = {object->velocity, object->acceleration, object->drag, object->maxVelocity};
            double values[] = {c.velocity, c.acceleration, c.drag, c.max};
            for (int i = 0; i < 4; ++i) {
                // Only the component for the axis under test is written; the other keeps zero
                // velocity and so does not move.
                axis == 0 ? along[i]->set_x(values[i]) : along[i]->set_y(values[i]);
            }
            object->update();
            double velocity = axis == 0 ? object->velocity->x : object->velocity->y;
            double moved = axis == 0 ? object->x - 5 : object->y - 7;
            double still = axis == 0 ? object->y - 7 : object->x - 5;
            EXPECT_NEAR(velocity, c.expectedVelocity, 1e-9) << c.name << " axis " << axis;
            EXPECT_NEAR(moved, c.expectedMove, 1e-9) << c.name << " axis " << axis;
            EXPECT_EQ(still, 0) << c.name;
            // last keeps the pre-update x of 5 even when x moved, so update records last before
            // moving.
            EXPECT_EQ(object->last->x, 5);
        }
    }
}

TEST_F(KrObjectTest, RotationIsIntegratedLikeTheAxes) {
    auto object = make<KrObject>();
    // Rotation uses the same half-step: 90 × 0.016 = 1.44, and the angle moves (0 + 1.44) / 2 ×
    // 0.016 = 0.01152.
    object->angularAcceleration = 90;
    object->update();
    EXPECT_NEAR(object->angularVelocity, 1.44, 1e-12);
    EXPECT_NEAR(object->angle, 0.5 * 90 * 0.016 * 0.016, 1e-12);
    // With maxAngular 1, the next step's 1.44 + 1.44 = 2.88 is clamped to 1.
    object->maxAngular = 1;
    object->update();
    EXPECT_EQ(object->angularVelocity, 1);
}

// A setter that motion calls may destroy the object it moves (a sprite that leaves the level
// when it crosses a line): the motion stops there, in the walk of the group holding it and when
// the game updates it itself, and the next steps leave the destroyed object alone.
TEST_F(KrObjectTest, MotionStopsAtTheSetterThatDestroysTheObject) {
    // reached lists the setters update must call, in its order of set_angle, set_x, set_y, ending
    // at the one that destroys the mover.
    struct Case {
        const char* setter;
        std::vector<std::string> reached;
    };
    const Case cases[] = {
        {"set_angle", {"set_angle"}},
        {"set_x", {"set_angle", "set_x"}},
        {"set_y", {"set_angle", "set_x", "set_y"}},
    };
    for (const Case& c : cases) {
        for (const bool inAGroup : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.setter << (inAGroup ? " in a group" : " by itself"));
            auto mover = make<Mover>();
            // Nonzero angular and linear velocity make update call all three setters when nothing
            // interrupts it.
            mover->angularVelocity = 90;
            mover->velocity->set(100, 50);
            // Clears the entries made by the velocity setup, so only update's calls are compared.
            mover->setters.clear();
            const std::string destroying = c.setter;
            mover->onSet = [destroying](Mover& self, const std::string& name) {
                if (name == destroying) {
                    self.destroy();
                }
            };
            auto group = make<KrGroup>();
            // The mover joins the group in both runs, but only the first run updates through the
            // group; the second calls update directly.
            group->add(mover);
            inAGroup ? group->update() : mover->update();
            EXPECT_EQ(mover->setters, c.reached);
            EXPECT_TRUE(mover->isDestroyed());
            // The second update, by the same path, must reach no setter at all.
            inAGroup ? group->update() : mover->update();
            EXPECT_EQ(mover->setters, c.reached) << "a destroyed object does not move";
        }
    }
}

// An error raised by a setter that motion calls reaches the caller; the next step moves the
// object as any other.
TEST_F(KrObjectTest, AnErrorFromASetterDuringMotionLeavesTheObjectMoving) {
    // Each pass throws from a different setter, and the error propagates out of update.
    for (const std::string failing : {"set_angle", "set_x", "set_y"}) {
        SCOPED_TRACE(failing);
        auto mover = make<Mover>();
        mover->velocity->set(100, 50);
        mover->onSet = [failing](Mover&, const std::string& name) {
            if (name == failing) {
                throw kit::Error("the game's own error");
            }
        };
        EXPECT_THROW(mover->update(), kit::Error);
        // With the callback removed and the log cleared, the next step must run all three setters
        // and move by the full 100 × 0.016 = 1.6 and 50 × 0.016 = 0.8 from wherever the failed
        // step left it.
        mover->onSet = nullptr;
        mover->setters.clear();
        const double x = mover->x;
        const double y = mover->y;
        mover->update();
        EXPECT_EQ(mover->setters, (std::vector<std::string>{"set_angle", "set_x", "set_y"}));
        EXPECT_NEAR(mover->x - x, 1.6, 1e-9);
        EXPECT_NEAR(mover->y - y, 0.8, 1e-9);
    }
}

TEST_F(KrObjectTest, UpdateWithoutMovesStillTracksLastAndTouching) {
    auto object = make<KrObject>(3.0, 4.0);
    object->velocity->set(100, 100);
    // With moves off, update skips motion, so the directly written x of 9 and the y of 4 stay;
    // last still follows x, and touching is copied into wasTouching and then cleared.
    object->set_moves(false);
    object->x = 9;
    object->touching = KrObject::FLOOR;
    object->update();
    EXPECT_EQ(object->x, 9);
    EXPECT_EQ(object->y, 4);
    EXPECT_EQ(object->last->x, 9);
    EXPECT_EQ(object->wasTouching, KrObject::FLOOR);
    EXPECT_EQ(object->touching, KrObject::NONE);
}

TEST_F(KrObjectTest, TouchingIsCurrentAndJustTouchedOnlyTheFirstStep) {
    auto object = make<KrObject>();
    std::vector<std::pair<bool, bool>> seen;
    for (int step = 0; step < 3; ++step) {
        object->touching |= KrObject::DOWN; // as separation sets it after the update pass
        // Sampled before update: on the first step wasTouching is still NONE, so justTouched is
        // true; each update copies touching into wasTouching, so from the second step both hold
        // DOWN and justTouched turns false.
        seen.emplace_back(object->isTouching(KrObject::FLOOR), object->justTouched(KrObject::FLOOR));
        object->update();
    }
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {true, false}}));
    // Only DOWN was ever set, so the LEFT and RIGHT bits of WALL are not touched.
    EXPECT_FALSE(object->isTouching(KrObject::WALL));
}

struct RectCase {
    double x, y, w, h;
    bool overlaps;
};

TEST_F(KrObjectTest, RectanglesOverlapStrictly) {
    // The object spans 0 to 10 on both axes; boxes whose edge lies exactly on 0 or 10 count as not
    // overlapping, so the test is strict.
    auto object = make<KrObject>(0.0, 0.0, 10.0, 10.0);
    const RectCase cases[] = {
        {5, 5, 10, 10, true}, {10, 0, 5, 5, false},     {-5, 0, 5, 5, false}, {0, 10, 5, 5, false},
        {0, -5, 5, 5, false}, {9.99, 9.99, 1, 1, true}, {2, 2, 1, 1, true},   {-1, -1, 20, 20, true},
    };
    for (const RectCase& c : cases) {
        auto other = make<KrObject>(c.x, c.y, c.w, c.h);
        // Each case is checked in both directions to show the rectangle test is symmetric.
        EXPECT_EQ(object->overlaps(other), c.overlaps) << c.x << "," << c.y;
        EXPECT_EQ(other->overlaps(object), c.overlaps) << c.x << "," << c.y;
        // Standing at (c.x + 20, c.y) instead, the other object is out of reach unless it is wide.
        EXPECT_EQ(other->overlapsAt(c.x - 30, c.y, object), false);
        // Moving the object to the other's own position overlaps whenever the other has positive
        // width and height, which every case here has.
        EXPECT_EQ(object->overlapsAt(c.x, c.y, other), c.w > 0 && c.h > 0);
    }
}

TEST_F(KrObjectTest, PointsOnTheEdgeAreOutsideAndWeakPointsGoBack) {
    auto object = make<KrObject>(0.0, 0.0, 10.0, 10.0);
    const std::pair<double, double> inside[] = {{5, 5}, {0.001, 9.999}};
    // Points on any edge count as outside, as do points beyond it.
    const std::pair<double, double> outside[] = {{0, 5}, {10, 5}, {5, 0}, {5, 10}, {-1, -1}};
    for (auto [px, py] : inside) {
        EXPECT_TRUE(object->overlapsPoint(KrPoint::weak(px, py))) << px << "," << py;
    }
    for (auto [px, py] : outside) {
        EXPECT_FALSE(object->overlapsPoint(KrPoint::weak(px, py))) << px << "," << py;
    }
    // overlapsPoint returns a weak point to the pool after testing it; a point from get stays with
    // the caller, who must put it back.
    KrPoint* weak = KrPoint::weak(5, 5);
    object->overlapsPoint(weak);
    EXPECT_TRUE(kittest::pooled(weak));
    KrPoint* kept = KrPoint::get(5, 5);
    object->overlapsPoint(kept);
    EXPECT_FALSE(kittest::pooled(kept));
    // A null point is answered false without an error.
    EXPECT_FALSE(object->overlapsPoint(nullptr));
}

TEST_F(KrObjectTest, OverlapWithAGroupAsksEveryMemberIncludingKilledOnes) {
    auto object = make<KrObject>(0.0, 0.0, 10.0, 10.0);
    auto group = make<KrGroup>();
    auto far = make<KrObject>(100.0, 100.0, 5.0, 5.0);
    auto near = make<KrObject>(5.0, 5.0, 5.0, 5.0);
    group->add(far);
    EXPECT_FALSE(object->overlaps(group));
    // The killed member is still tested, so overlap against a group does not skip members that are
    // not alive.
    near->kill();
    group->add(near);
    EXPECT_TRUE(object->overlaps(group));
    // At (50, 50) the object spans 50..60 and misses both far (100..105) and near (5..10); at (98,
    // 98) it spans 98..108 and meets far.
    EXPECT_FALSE(object->overlapsAt(50, 50, group));
    EXPECT_TRUE(object->overlapsAt(98, 98, group));

    // Nested groups are followed too.
    auto outer = make<KrGroup>();
    // The group is nested inside outer, and overlaps still reaches its members.
    outer->add(group);
    EXPECT_TRUE(object->overlaps(outer));
}

TEST_F(KrObjectTest, OverlapWithSomethingThatIsNoObjectIsAnInvalidCast) {
    auto object = make<KrObject>(0.0, 0.0, 10.0, 10.0);
    try {
        // A plain KrBasic is neither a group nor an object, so overlaps throws kit::Error with the
        // text Invalid Cast; overlapsAt throws too, while null is answered false without throwing.
        object->overlaps(make<KrBasic>());
        FAIL() << "expected an error";
    } catch (const kit::Error& error) {
        EXPECT_STREQ(error.what(), "Invalid Cast");
    }
    EXPECT_THROW(object->overlapsAt(0, 0, make<KrBasic>()), kit::Error);
    EXPECT_FALSE(object->overlaps(nullptr));
}

TEST_F(KrObjectTest, TileMapsAnswerOverlapsThemselves) {
    auto object = make<KrObject>(10.0, 20.0, 4.0, 4.0);
    auto map = make<FakeTilemap>(100.0, 200.0);
    EXPECT_TRUE(object->overlaps(map));
    EXPECT_EQ(map->askedBy, object);

    // The map moves by the opposite of the object's displacement.
    EXPECT_FALSE(object->overlapsAt(15, 27, map));
    EXPECT_EQ(map->askedBy, object);
    EXPECT_EQ(map->askedX, 95);
    EXPECT_EQ(map->askedY, 193);
}

TEST_F(KrObjectTest, ScreenPositionWithoutACameraIsTheWorldPosition) {
    auto object = make<KrObject>(12.0, 34.0, 2.0, 2.0);
    // The returned point is put back by the test once read.
    KrPoint* screen = object->getScreenXY();
    EXPECT_EQ(screen->x, 12);
    EXPECT_EQ(screen->y, 34);
    screen->put();
    // Midpoint is position plus half the size: 12 + 2 / 2 = 13 and 34 + 2 / 2 = 35.
    KrPoint* mid = object->getMidpoint();
    EXPECT_EQ(mid->x, 13);
    EXPECT_EQ(mid->y, 35);
    mid->put();
    EXPECT_FALSE(object->isOnScreen()) << "no camera shows it";

    auto other = make<KrObject>(13.0, 35.0, 2.0, 2.0);
    // With no camera, screen space equals world space, so boxes spanning 12..14 and 13..15
    // overlap.
    EXPECT_TRUE(object->overlaps(other, true));
}

// A camera 100 x 80 scrolled to (50, 20): an object follows the scroll by its scroll factor.
TEST_F(KrObjectTest, ScreenTestsFollowTheCameraScrollByTheScrollFactor) {
    auto camera = make<KrCamera>(0, 0, 100, 80);
    camera->scroll->set(50, 20);
    struct Case {
        double factor, worldX;
        double screenX, screenY;
        bool onScreen;
    };
    // Screen position is world minus scroll times factor: factor 1 at 60 gives 60 − 50 = 10 and 30
    // − 20 = 10; factor 0.5 at 120 gives 120 − 25 = 95 and 30 − 10 = 20. On screen means reaching
    // into 0..100: 95..105 counts, while 120..130 and −15..−5 do not.
    const Case cases[] = {
        {1, 60, 10, 10, true},    {0, 60, 60, 30, true},    {1, 120, 70, 10, true},
        {0, 120, 120, 30, false}, {0.5, 120, 95, 20, true}, {1, 35, -15, 10, false},
    };
    for (const Case& c : cases) {
        auto object = make<KrObject>(c.worldX, 30.0, 10.0, 10.0);
        object->scrollFactor->set(c.factor, c.factor);
        KrPoint* screen = object->getScreenXY(nullptr, camera);
        EXPECT_EQ(screen->x, c.screenX) << c.factor << " at " << c.worldX;
        EXPECT_EQ(screen->y, c.screenY) << c.factor << " at " << c.worldX;
        screen->put();
        EXPECT_EQ(object->isOnScreen(camera), c.onScreen) << c.factor << " at " << c.worldX;
    }

    // Fixed on the screen at (10, 10), it meets a world object that the scroll brings there.
    auto fixed = make<KrObject>(10.0, 10.0, 10.0, 10.0);
    fixed->scrollFactor->set(0, 0);
    auto scrolled = make<KrObject>(60.0, 30.0, 10.0, 10.0);
    EXPECT_FALSE(fixed->overlaps(scrolled));
    EXPECT_TRUE(fixed->overlaps(scrolled, true, camera));
    EXPECT_TRUE(scrolled->overlaps(fixed, true, camera));
    EXPECT_TRUE(fixed->overlapsAt(500, 500, scrolled, true, camera)) << "on screen X and Y are not used";

    // In screen space the point loses the scroll and the object its scroll-factor share of it.
    auto pinned = make<KrObject>(60.0, 30.0, 10.0, 10.0);
    pinned->scrollFactor->set(0, 0);
    // The point (65, 35) minus the scroll is (15, 15), inside scrolled's screen box 10..20.
    // pinned, with factor 0, stays at 60..70 by 30..40 on screen, so only its world test matches,
    // while (115, 55) becomes (65, 35), inside it.
    EXPECT_TRUE(scrolled->overlapsPoint(KrPoint::weak(65, 35), true, camera));
    EXPECT_TRUE(pinned->overlapsPoint(KrPoint::weak(65, 35)));
    EXPECT_FALSE(pinned->overlapsPoint(KrPoint::weak(65, 35), true, camera));
    EXPECT_TRUE(pinned->overlapsPoint(KrPoint::weak(115, 55), true, camera));
}

TEST_F(KrObjectTest, WorldBoundsAreTestedStrictly) {
    // worldBounds is shared, so it is saved and restored, and the rect made here is put back
    // afterwards.
    KrRect* saved = KrG::worldBounds;
    KrRect* bounds = KrRect::get(0, 0, 100, 100);
    KrG::worldBounds = bounds;
    EXPECT_TRUE(make<KrObject>(50.0, 50.0, 1.0, 1.0)->inWorldBounds());
    // A box starting at 100 lies on the right edge and counts as outside; so does −1..0, which
    // only touches the left edge.
    EXPECT_FALSE(make<KrObject>(100.0, 50.0, 1.0, 1.0)->inWorldBounds());
    EXPECT_FALSE(make<KrObject>(-1.0, 50.0, 1.0, 1.0)->inWorldBounds());
    KrG::worldBounds = saved;
    bounds->put();
}

TEST_F(KrObjectTest, HurtKillsAtZeroOrBelow) {
    // Health starts at 1, so the object dies once 1 − damage is zero or below: damage 1 and 2 kill
    // it, 0.5 and 0 do not.
    const std::pair<double, bool> cases[] = {{1, false}, {0.5, true}, {2, false}, {0, true}};
    for (auto [damage, survives] : cases) {
        auto object = make<KrObject>();
        object->hurt(damage);
        EXPECT_EQ(object->health, 1 - damage);
        EXPECT_EQ(object->alive, survives) << damage;
        EXPECT_EQ(object->exists, survives) << damage;
    }
}

TEST_F(KrObjectTest, KillReviveAndResetGoThroughTheSetters) {
    auto recorder = make<Recorder>();
    journal.clear();
    // kill goes through set_alive then set_exists with false, and revive through the same pair
    // with true.
    recorder->kill();
    recorder->revive();
    EXPECT_EQ(journal, (std::vector<std::string>{"dead", "gone", "alive", "exists"}));

    recorder->kill();
    // State written while dead, to see which parts reset clears.
    recorder->velocity->set(3, 4);
    recorder->acceleration->set(5, 6);
    recorder->touching = KrObject::ANY;
    recorder->wasTouching = KrObject::ANY;
    recorder->health = 0.25;
    journal.clear();
    // reset revives through the setters, moves through set_x and set_y and logs no initVars;
    // velocity and both touching fields are cleared while acceleration and health stay.
    recorder->reset(7, 8);
    EXPECT_EQ(journal, (std::vector<std::string>{"alive", "exists", "set_x", "set_y"}));
    EXPECT_EQ(recorder->last->x, 7);
    EXPECT_EQ(recorder->velocity->x, 0);
    EXPECT_EQ(recorder->acceleration->y, 6);
    EXPECT_EQ(recorder->touching, KrObject::NONE);
    EXPECT_EQ(recorder->wasTouching, KrObject::NONE);
    EXPECT_EQ(recorder->health, 0.25);
}

TEST_F(KrObjectTest, SolidSetsOrClearsEveryDirection) {
    auto object = make<KrObject>();
    // set_solid returns the value given and writes every direction bit at once.
    EXPECT_FALSE(object->set_solid(false));
    EXPECT_EQ(object->allowCollisions, KrObject::NONE);
    EXPECT_FALSE(object->get_solid());
    // get_solid is true as soon as any single direction is allowed.
    object->allowCollisions = KrObject::CEILING;
    EXPECT_TRUE(object->get_solid());
    object->set_solid(true);
    EXPECT_EQ(object->allowCollisions, KrObject::ANY);
}

TEST_F(KrObjectTest, CameraListIsTheObjectsOwnOnceSet) {
    auto object = make<KrObject>();
    // There is neither an own list nor a default camera yet, so get_camera has nothing to return.
    EXPECT_EQ(object->get_camera(), nullptr);
    // Setting a camera, even null, gives the object its own one-entry list.
    object->set_camera(nullptr);
    ASSERT_TRUE(object->_cameras);
    EXPECT_EQ(object->_cameras->size(), 1u);
    auto list = std::make_shared<KrCameraList>();
    // The list is kept as given and shared with the caller.
    object->set_cameras(list);
    EXPECT_EQ(object->get_cameras(), list);
    EXPECT_EQ(object->get_camera(), nullptr) << "an empty own list falls back to the defaults";
    object->set_cameras(nullptr);
    EXPECT_EQ(object->_cameras, nullptr);

    auto main = make<KrCamera>(0, 0, 10, 10);
    // Once the default list holds a camera, an object without its own list reports the first
    // default and the default list itself.
    KrG::cameras->reset(main);
    auto other = make<KrCamera>(0, 0, 10, 10);
    EXPECT_EQ(object->get_camera(), main) << "the first default camera";
    EXPECT_EQ(object->get_cameras(), KrCamera::defaultCameras);
    object->set_cameras(std::make_shared<KrCameraList>());
    EXPECT_EQ(object->get_camera(), main) << "an empty own list falls back to the first default camera";
    object->set_cameras(nullptr);
    // On an object with no own list, set_camera makes a new list holding only that camera instead
    // of writing into the shared defaults.
    EXPECT_EQ(object->set_camera(other), other);
    EXPECT_EQ(*object->get_cameras(), (KrCameraList{other}));
    EXPECT_EQ(KrCamera::defaultCameras->front(), main) << "the default list is left alone";
    // With an own list of two, set_camera replaces only the front entry.
    object->set_cameras(std::make_shared<KrCameraList>(KrCameraList{main, main}));
    object->set_camera(other);
    EXPECT_EQ(*object->get_cameras(), (KrCameraList{other, main})) << "only the first is replaced";
}

TEST_F(KrObjectTest, DestroyLetsGoOfThePointsOnce) {
    auto object = make<KrObject>();
    // Every point the object owns, including last and _point, is collected to check after destroy.
    std::vector<KrPoint*> points = {object->velocity,    object->acceleration, object->drag,
                                    object->maxVelocity, object->scrollFactor, object->last,
                                    object->_point};
    // Gives the object its own camera list so destroy has one to drop.
    object->set_camera(nullptr);
    object->destroy();
    for (KrPoint* point : points) {
        EXPECT_FALSE(kittest::pooled(point)) << "the object's own points never go to the pool";
    }
    EXPECT_EQ(object->velocity, nullptr);
    EXPECT_EQ(object->_point, nullptr);
    EXPECT_EQ(object->_cameras, nullptr);
    EXPECT_FALSE(object->exists);
    object->destroy();
    // After destroy, update does nothing while reset still moves the object.
    object->update(); // a stray update of a destroyed object does nothing
    object->reset(1, 1);
    EXPECT_EQ(object->x, 1);
}

TEST_F(KrObjectTest, FieldsAreWrittenByNameThroughTheirSetters) {
    auto recorder = make<Recorder>();
    journal.clear();
    // setProperty goes through the virtual setters: x and width hit the logged overrides, exists
    // false logs gone, and solid goes through set_solid, which Recorder does not log, clearing
    // allowCollisions.
    kit::setProperty(*recorder, "x", 4.5);
    kit::setProperty(*recorder, "width", 3);
    kit::setProperty(*recorder, "exists", false);
    kit::setProperty(*recorder, "solid", false);
    EXPECT_EQ(journal, (std::vector<std::string>{"set_x", "set_width", "gone"}));
    EXPECT_EQ(recorder->x, 4.5);
    EXPECT_EQ(recorder->allowCollisions, KrObject::NONE);
    // getProperty reads health back as a number.
    EXPECT_EQ(kit::getProperty(*recorder, "health").asNumber(), 1);
}

TEST_F(KrObjectTest, DebugTextListsPositionSizeVisibilityAndVelocity) {
    auto object = make<KrObject>(1.5, 2.0, 8.0, 16.0);
    object->velocity->set(3, -4);
    // Numbers print without trailing zeros, so 2.0 becomes 2 and 1.5 stays 1.5; KrBasic prints its
    // four flags instead of geometry.
    EXPECT_EQ(object->toString(),
              "(x: 1.5 | y: 2 | w: 8 | h: 16 | visible: true | velocity: (x: 3 | y: -4))");
    auto basic = make<KrBasic>();
    basic->set_visible(false);
    EXPECT_EQ(basic->toString(), "(active: true | visible: false | alive: true | exists: true)");
}

// ----- separation ----------------------------------------------------------------------------

namespace {

// One body's setup for separation: current box, position at the start of the step, velocity and
// physics flags; the defaults give a movable, inelastic body of mass 1 that collides on every
// side.
struct Body {
    double x, y, w, h;
    double lastX, lastY;
    double vx, vy;
    double mass = 1;
    double elasticity = 0;
    bool immovable = false;
    std::int32_t allow = KrObject::ANY;
};

// Expected position, velocity and touching flags after separation.
struct Outcome {
    double x, y, vx, vy;
    std::int32_t touching;
};

// last is written directly after construction, so this step's movement is x − lastX and y − lastY
// without running update.
std::shared_ptr<KrObject> makeBody(const Body& b) {
    auto o = make<KrObject>(b.x, b.y, b.w, b.h);
    o->last->set(b.lastX, b.lastY);
    o->velocity->set(b.vx, b.vy);
    o->mass = b.mass;
    o->elasticity = b.elasticity;
    o->set_immovable(b.immovable);
    o->allowCollisions = b.allow;
    return o;
}

// EXPECT_DOUBLE_EQ allows for rounding in shared pushes such as the 2.5 splits.
void expectOutcome(const KrObject& o, const Outcome& e, const char* which, const char* name) {
    EXPECT_DOUBLE_EQ(o.x, e.x) << name << " " << which;
    EXPECT_DOUBLE_EQ(o.y, e.y) << name << " " << which;
    EXPECT_DOUBLE_EQ(o.velocity->x, e.vx) << name << " " << which;
    EXPECT_DOUBLE_EQ(o.velocity->y, e.vy) << name << " " << which;
    EXPECT_EQ(o.touching, e.touching) << name << " " << which;
}

} // namespace

TEST_F(KrObjectTest, SeparateResolvesWhatTheStepsMovementsExplain) {
    // Every direction except DOWN, so the body's bottom side cannot collide.
    constexpr std::int32_t NOT_DOWN = KrObject::LEFT | KrObject::RIGHT | KrObject::UP;
    struct Case {
        const char* name;
        Body o1;
        Body o2;
        bool result;
        Outcome e1;
        Outcome e2;
    };
    // Immovable 100 by 10 floor with its top at y 15 that did not move this step.
    const Body floor{-50, 15, 100, 10, -50, 15, 0, 0, 1, 0, true};
    // In landing the body moved from y 0 to 10, bottom 20 into a floor top at 15: overlap 5, so it
    // goes back to y 5 and loses its downward velocity. Head-on, each moved 10 toward the other
    // and the overlap 10 − 5 = 5 is split 2.5 each. Against the wall the whole 5 is pushed back to
    // −5 and 100 reverses with elasticity 0.5 to −50. The platform moved 3, from x 10 to 13, so
    // the lander ends at 20 + 3 = 23.
    const Case cases[] = {
        // Falling 10 px onto a floor: pushed back up, stopped, both sides touching.
        {"landing",
         {0, 10, 10, 10, 0, 0, 0, 600},
         floor,
         true,
         {0, 5, 0, 0, KrObject::FLOOR},
         {-50, 15, 0, 0, KrObject::CEILING}},
        // The largest overlap resolved is both movements plus the bias: 10 + 0 + 4.
        {"overlap of exactly 14",
         {0, 10, 10, 10, 0, 0, 0, 600},
         {-50, 6, 100, 10, -50, 6, 0, 0, 1, 0, true},
         true,
         {0, -4, 0, 0, KrObject::FLOOR},
         {-50, 6, 0, 0, KrObject::CEILING}},
        {"overlap of 15 is left alone",
         {0, 10, 10, 10, 0, 0, 0, 600},
         {-50, 5, 100, 10, -50, 5, 0, 0, 1, 0, true},
         false,
         {0, 10, 0, 600, KrObject::NONE},
         {-50, 5, 0, 0, KrObject::NONE}},
        {"falls through without DOWN",
         {0, 10, 10, 10, 0, 0, 0, 600, 1, 0, false, NOT_DOWN},
         floor,
         false,
         {0, 10, 0, 600, KrObject::NONE},
         {-50, 15, 0, 0, KrObject::NONE}},
        // A one-way platform (solid from above only) holds what lands on it...
        {"lands on a one-way platform",
         {0, 10, 10, 10, 0, 0, 0, 600},
         {-50, 15, 100, 10, -50, 15, 0, 0, 1, 0, true, KrObject::UP},
         true,
         {0, 5, 0, 0, KrObject::FLOOR},
         {-50, 15, 0, 0, KrObject::CEILING}},
        // ...and lets through what jumps up into it.
        {"jumps through a one-way platform",
         {0, 20, 10, 10, 0, 30, 0, -600},
         {-50, 15, 100, 10, -50, 15, 0, 0, 1, 0, true, KrObject::UP},
         false,
         {0, 20, 0, -600, KrObject::NONE},
         {-50, 15, 0, 0, KrObject::NONE}},
        {"both immovable",
         {0, 10, 10, 10, 0, 0, 0, 600, 1, 0, true},
         floor,
         false,
         {0, 10, 0, 600, KrObject::NONE},
         {-50, 15, 0, 0, KrObject::NONE}},
        // Two objects that moved alike are never separated.
        {"equal movements",
         {0, 10, 10, 10, 0, 0, 0, 600},
         {0, 15, 10, 10, 0, 5, 0, 600},
         false,
         {0, 10, 0, 600, KrObject::NONE},
         {0, 15, 0, 600, KrObject::NONE}},
        // Head-on along x, equal masses: the overlap is shared, the velocities averaged...
        {"head-on, inelastic",
         {0, 0, 10, 10, -10, 0, 100, 0},
         {5, 0, 10, 10, 15, 0, -100, 0},
         true,
         {-2.5, 0, 0, 0, KrObject::RIGHT},
         {7.5, 0, 0, 0, KrObject::LEFT}},
        // ...or, fully elastic, exchanged.
        {"head-on, elastic",
         {0, 0, 10, 10, -10, 0, 100, 0, 1, 1},
         {5, 0, 10, 10, 15, 0, -100, 0, 1, 1},
         true,
         {-2.5, 0, -100, 0, KrObject::RIGHT},
         {7.5, 0, 100, 0, KrObject::LEFT}},
        // Masses 1 and 4: taken velocities -200 and 50, averaged to -75.
        {"head-on, masses 1 and 4",
         {0, 0, 10, 10, -10, 0, 100, 0},
         {5, 0, 10, 10, 15, 0, -100, 0, 4},
         true,
         {-2.5, 0, -75, 0, KrObject::RIGHT},
         {7.5, 0, -75, 0, KrObject::LEFT}},
        // A mass of 0 would divide by zero: the pair exchanges as equal masses do.
        {"head-on, mass 0",
         {0, 0, 10, 10, -10, 0, 100, 0, 0, 1},
         {5, 0, 10, 10, 15, 0, -100, 0},
         true,
         {-2.5, 0, -100, 0, KrObject::RIGHT},
         {7.5, 0, 0, 0, KrObject::LEFT}},
        {"head-on, both masses 0",
         {0, 0, 10, 10, -10, 0, 100, 0, 0},
         {5, 0, 10, 10, 15, 0, -100, 0, 0},
         true,
         {-2.5, 0, 0, 0, KrObject::RIGHT},
         {7.5, 0, 0, 0, KrObject::LEFT}},
        // An immovable mover pushes the other one all the way and hands it its velocity.
        {"pushed by an immovable mover",
         {0, 0, 10, 10, -10, 0, 50, 0, 1, 0, true},
         {5, 0, 10, 10, 5, 0, 0, 0},
         true,
         {0, 0, 50, 0, KrObject::RIGHT},
         {10, 0, 50, 0, KrObject::LEFT}},
        {"bounces off a wall",
         {0, 0, 10, 10, -10, 0, 100, 0, 1, 0.5},
         {5, 0, 10, 50, 5, 0, 0, 0, 1, 0, true},
         true,
         {-5, 0, -50, 0, KrObject::RIGHT},
         {5, 0, 0, 0, KrObject::LEFT}},
        // Landing on a platform that moved 3 px right this step carries the lander along.
        {"carried by a platform",
         {20, 10, 10, 10, 20, 0, 0, 600},
         {13, 15, 100, 10, 10, 15, 187.5, 0, 1, 0, true},
         true,
         {23, 5, 0, 0, KrObject::FLOOR},
         {13, 15, 187.5, 0, KrObject::CEILING}},
    };
    for (const Case& c : cases) {
        auto o1 = makeBody(c.o1);
        auto o2 = makeBody(c.o2);
        // separate returns true only when it moved something; both bodies' state and touching
        // flags are checked either way.
        EXPECT_EQ(KrObject::separate(o1, o2), c.result) << c.name;
        expectOutcome(*o1, c.e1, "first", c.name);
        expectOutcome(*o2, c.e2, "second", c.name);
    }
}

TEST_F(KrObjectTest, SeparateXIgnoresWhatOnlyTheVerticalSweepWouldMeet) {
    // Along x the boxes stand where they were at the start of the step vertically.
    auto o1 = makeBody({0, 10, 10, 10, -5, 0, 100, 0});
    auto o2 = makeBody({8, 15, 10, 10, 8, 15, 0, 0});
    EXPECT_FALSE(KrObject::separateX(o1, o2));
    EXPECT_TRUE(KrObject::separateY(o1, o2));
    EXPECT_EQ(o1->touching, KrObject::DOWN);
}

TEST_F(KrObjectTest, CollideLandsAFallingObjectOnAFloorStepByStep) {
    // Bounds enclose both the hero's fall and the whole floor.
    KrG::worldBounds->set(-10, -10, 660, 500);
    KrG::worldDivisions = 6;
    auto hero = make<KrObject>(100.0, 0.0, 16.0, 16.0);
    // Gravity 900 with speed capped at 600; landing leaves the hero's top at 200 − 16 = 184.
    hero->acceleration->set_y(900);
    hero->maxVelocity->set_y(600);
    auto floor = make<KrObject>(0.0, 200.0, 640.0, 16.0);
    floor->set_immovable(true);
    auto level = make<KrGroup>();
    level->add(floor);

    int landedAt = -1;
    int justTouched = 0;
    for (int step = 0; step < 120; ++step) {
        hero->update();
        // Both objects are updated before collide, as in a game step, so last holds each one's
        // start-of-step position for separation.
        floor->update();
        if (KrG::collide(hero, level) && landedAt < 0) {
            landedAt = step;
        }
        // justTouched is true only on the landing step, so the count must end at one.
        justTouched += hero->justTouched(KrObject::FLOOR) ? 1 : 0;
        if (landedAt >= 0) {
            EXPECT_EQ(hero->y, 184.0) << step;
            EXPECT_TRUE(hero->isTouching(KrObject::FLOOR)) << step;
            // The immovable floor reports its top touched on every step the hero rests on it.
            EXPECT_EQ(floor->touching, KrObject::UP) << step;
        }
    }
    EXPECT_GT(landedAt, 0);
    EXPECT_EQ(justTouched, 1);
    EXPECT_EQ(hero->velocity->y, 0);
    EXPECT_EQ(floor->y, 200.0);
}

// ----- separation against tile maps ------------------------------------------------------------

namespace {

// Sixteen-pixel tiles: tile 1 is solid, 0 is empty.
std::shared_ptr<KrTilemap> tileLevel(const std::string& csv) {
    // A 32 by 16 sheet cut into 16 by 16 tiles gives two tile images.
    auto sheet = std::make_shared<kit::BitmapData>(32, 16, true, 0xFF808080);
    auto map = make<KrTilemap>();
    map->loadMap(csv, sheet, 16, 16);
    return map;
}

} // namespace

TEST_F(KrObjectTest, CollideWithATileMapStopsAFallAndAWalkAtTheSolidCells) {
    KrG::worldBounds->set(-10, -10, 660, 500);
    KrG::worldDivisions = 6;
    // Three rows: open, open with a wall cell at column 4, solid floor.
    auto map = tileLevel("0,0,0,0,0,0\n0,0,0,0,1,0\n1,1,1,1,1,1");
    // A 12 by 12 hero above column 0, falling; the floor row starts at y 32 and the wall cell
    // spans x 64..80 and y 16..32.
    auto hero = make<KrObject>(8.0, 0.0, 12.0, 12.0);
    hero->acceleration->set_y(900);
    int landed = -1;
    for (int step = 0; step < 90; ++step) {
        // Walking right all the time, as a held key would.
        hero->velocity->set_x(120);
        hero->update();
        map->update();
        // The map first: the pair keeps its order through the map's callback.
        if (step % 2 == 0) {
            KrG::collide(hero, map);
        } else {
            KrG::collide(map, hero);
        }
        if (landed < 0 && hero->isTouching(KrObject::FLOOR)) {
            landed = step;
        }
    }
    EXPECT_GT(landed, 0);
    // The bottom rests on the floor row at y 32, and the right side rests on the wall cell's left
    // edge at x 64.
    EXPECT_EQ(hero->y + hero->height, 32.0);
    EXPECT_EQ(hero->velocity->y, 0);
    // Walked into the wall cell's left side and stopped there.
    EXPECT_EQ(hero->x + hero->width, 64.0);
    EXPECT_TRUE(hero->isTouching(KrObject::RIGHT));
}

TEST_F(KrObjectTest, SeparationHandsAnyPairWithATileMapToTheMap) {
    auto map = tileLevel("0,0\n1,1");
    // Bottom at 18 is 2 px into the solid row starting at 16, so it goes back to y 8; having come
    // from y 2, that push is within its 8 px move.
    auto falling = makeBody({4, 10, 8, 8, 4, 2, 0, 300});
    EXPECT_TRUE(KrObject::separateY(falling, map));
    EXPECT_EQ(falling->y, 8.0);
    EXPECT_EQ(falling->touching, KrObject::FLOOR);
    // Flipped: the map second.
    auto again = makeBody({4, 10, 8, 8, 4, 2, 0, 300});
    EXPECT_TRUE(KrObject::separateY(map, again));
    EXPECT_EQ(again->y, 8.0);
    // After the vertical push the body no longer overlaps and never moved along x, so separateX
    // changes nothing.
    EXPECT_FALSE(KrObject::separateX(map, again));
    // Only the solid cells count: an open map stops nothing.
    auto open = tileLevel("0,0\n0,0");
    auto through = makeBody({4, 10, 8, 8, 4, 2, 0, 300});
    // The same body over an empty map is left at y 10.
    EXPECT_FALSE(KrObject::separate(through, open));
    EXPECT_EQ(through->y, 10.0);
}
