#include "kestrel/tweens/misc/VarTween.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kit/Error.hpp"
#include "support/TweenLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrCamera;
using kestrel::KrG;
using kestrel::KrObject;
using kestrel::KrTween;
using kestrel::make;
using kestrel::TweenSettings;

namespace {

// Logs every write of its position through the setters.
class Logged : public KrObject {
    KIT_CLASS(Logged, KrObject)
public:
    std::vector<std::string> writes;
    double set_x(double Value) override {
        writes.push_back("x=" + std::to_string(Value));
        return KrObject::set_x(Value);
    }
    double set_y(double Value) override {
        writes.push_back("y=" + std::to_string(Value));
        return KrObject::set_y(Value);
    }
};
KIT_DEFINE_CLASS(Logged, "test.VarTweenLogged")

kit::Value values(std::initializer_list<std::pair<const char*, kit::Value>> entries) {
    kit::Value record = kit::Value::newRecord();
    for (const auto& [name, value] : entries) {
        record.set(name, value);
    }
    return record;
}

class VarTweenTest : public kittest::TweenLoopTest {
protected:
    void SetUp() override {
        TweenLoopTest::SetUp();
        kestrel::registerClass<Logged>();
        // Not in the state: only the tweens write its position.
        object = make<Logged>();
        object->writes.clear();
    }
    std::shared_ptr<Logged> object;
};

// x from 0 to 10 over one second at 0.016 s per step.
TEST_F(VarTweenTest, WritesThroughTheSettersAndEndsExactlyOnTheTarget) {
    auto tween = KrTween::tween(object, values({{"x", 10}}), 1);
    runSteps(1);
    EXPECT_DOUBLE_EQ(object->x, 0.16);
    EXPECT_EQ(object->writes, (std::vector<std::string>{"x=0.160000"}));
    runSteps(61);
    EXPECT_LT(object->x, 10);
    EXPECT_TRUE(tween->active);
    runSteps(1);
    EXPECT_EQ(object->x, 10) << "63 steps make 1.008 s";
    EXPECT_TRUE(KrTween::manager->tweens().empty());
    EXPECT_FALSE(tween->object()) << "a one-shot tween is destroyed";
}

TEST_F(VarTweenTest, FieldsAreWrittenLastNameFirst) {
    KrTween::tween(object, values({{"x", 16}, {"y", 32}}), 0.016);
    runSteps(1);
    EXPECT_EQ(object->writes, (std::vector<std::string>{"y=32.000000", "x=16.000000"}));
}

TEST_F(VarTweenTest, ASetterThatClampsHasItsWay) {
    auto sprite = make<kestrel::KrSprite>();
    sprite->set_alpha(0);
    KrTween::tween(sprite, values({{"alpha", 4}}), 0.032);
    runSteps(1);
    EXPECT_DOUBLE_EQ(sprite->alpha, 1) << "2 clamped by set_alpha";
}

// The start values are those the fields hold when the delay is over, not at creation.
TEST_F(VarTweenTest, AStartDelayLeavesTheFieldsAloneAndReadsThemLate) {
    TweenSettings options;
    options.startDelay = 0.032;
    object->set_x(5);
    object->writes.clear();
    KrTween::tween(object, values({{"x", 25}}), 0.064, &options);
    runSteps(2);
    EXPECT_TRUE(object->writes.empty());
    object->set_x(9);
    object->writes.clear();
    runSteps(1);
    EXPECT_DOUBLE_EQ(object->x, 13) << "9 + (25 - 9) / 4";
    runSteps(3);
    EXPECT_EQ(object->x, 25);
}

// Every later run of a looping tween goes from the start values read the first time.
TEST_F(VarTweenTest, ALoopingTweenKeepsItsStartValues) {
    object->set_x(4);
    TweenSettings options;
    options.type = KrTween::LOOPING;
    KrTween::tween(object, values({{"x", 8}}), 0.032, &options);
    runSteps(3);
    EXPECT_DOUBLE_EQ(object->x, 6);
}

TEST_F(VarTweenTest, BadFieldsRaiseTheirErrorsInTheFirstUpdate) {
    struct Case {
        kit::Value values;
        std::string message;
    };
    const Case cases[] = {
        {kit::Value(3), "Unsupported properties container - use an object containing key/value pairs."},
        {values({{"nothere", 1}}),
         "The Object does not have the property \"nothere\", or it is not accessible."},
        {values({{"visible", 1}}), "The property \"visible\" is not numeric."},
        {values({{"visible", std::nan("")}}), "The property \"visible\" is not numeric."},
        {values({{"x", std::nan("")}}), "The target value of the property \"x\" is not a number."},
        {values({{"x", "far"}}), "The target value of the property \"x\" is not a number."},
    };
    for (const Case& c : cases) {
        auto tween = make<kestrel::VarTween>();
        tween->tween(object, c.values, 1);
        try {
            tween->update();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const kit::Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    auto orphan = make<kestrel::VarTween>();
    orphan->tween(nullptr, values({{"x", 1}}), 1);
    EXPECT_THROW(orphan->update(), kit::Error) << "no object";
}

// An object destroyed while it is tweened is let go: no write reaches it again, and the tween
// still runs out its time.
TEST_F(VarTweenTest, ADestroyedObjectIsNoLongerTouched) {
    int completed = 0;
    TweenSettings options;
    options.complete = [&](KrTween*) { ++completed; };
    auto tween = KrTween::tween(object, values({{"x", 10}}), 0.064, &options);
    runSteps(1);
    object->destroy();
    const std::size_t writes = object->writes.size();
    runSteps(4);
    EXPECT_EQ(object->writes.size(), writes);
    EXPECT_EQ(completed, 1);

    // Destroyed during its start delay: the fields are never even read.
    auto other = make<Logged>();
    other->writes.clear();
    options.startDelay = 0.032;
    KrTween::tween(other, values({{"x", 10}}), 0.064, &options);
    other->destroy();
    runSteps(8);
    EXPECT_TRUE(other->writes.empty());
    EXPECT_EQ(completed, 2);
}

// A camera is an engine object too: one removed, or replaced by a reset, while its zoom is
// tweened is let go in the same way, and the tween runs out its time.
TEST_F(VarTweenTest, AZoomTweenOnACameraRemovedOrReplacedEnds) {
    const std::function<void()> changes[] = {
        [] { KrG::cameras->remove(KrG::camera); },
        [] { KrG::cameras->reset(); },
    };
    for (const auto& change : changes) {
        KrG::cameras->reset();
        const std::shared_ptr<KrCamera> camera = KrG::camera;
        int completed = 0;
        TweenSettings options;
        options.complete = [&](KrTween*) { ++completed; };
        KrTween::tween(camera, values({{"zoom", 3}}), 0.064, &options);
        runSteps(1);
        EXPECT_GT(camera->zoom, 1);
        change();
        const double zoom = camera->zoom;
        runSteps(4);
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(KrTween::manager->tweens().empty());
        EXPECT_EQ(camera->zoom, zoom) << "no longer written";
        EXPECT_TRUE(camera->isDestroyed());
    }
}

} // namespace
