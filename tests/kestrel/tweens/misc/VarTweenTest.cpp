#include "kestrel/tweens/misc/VarTween.hpp"

#include "kestrel/KrCamera.hpp"
#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/CameraFrontEnd.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kit/Error.hpp"
#include "support/SoundFixtures.hpp"
#include "support/TweenLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// Runs the game's code held in `onSetY` at every write of y.
class Hooked : public Logged {
    KIT_CLASS(Hooked, Logged)
public:
    std::function<void()> onSetY;
    double set_y(double Value) override {
        if (onSetY) {
            onSetY();
        }
        return Logged::set_y(Value);
    }
};
KIT_DEFINE_CLASS(Hooked, "test.VarTweenHooked")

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

// Through the manager, as the game meets them: each of several bad set-ups in a row raises its
// own error at its first update once the one before was cleared. Before, the first error left
// the manager's walk marked as running and no later update reached a tween.
TEST_F(VarTweenTest, BadSetUpsInARowEachRaiseTheirErrorThroughTheManager) {
    const std::pair<kit::Value, std::string> setups[] = {
        {values({{"nothere", 1}}),
         "The Object does not have the property \"nothere\", or it is not accessible."},
        {values({{"visible", 1}}), "The property \"visible\" is not numeric."},
        {values({{"x", "far"}}), "The target value of the property \"x\" is not a number."},
    };
    for (const auto& [fields, message] : setups) {
        KrTween::tween(object, fields, 1);
        try {
            KrTween::manager->update();
            ADD_FAILURE() << "no error for " << message;
        } catch (const kit::Error& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
        KrTween::manager->clear();
    }
}

// A field that raises an error leaves no field read: the next update reads them all again, so
// the tween does not run on with the fields read before the error.
TEST_F(VarTweenTest, AnErrorWhileReadingTheFieldsKeepsNoneOfThem) {
    kit::Value fields = values({{"x", 10}, {"y", "far"}});
    auto tween = make<kestrel::VarTween>();
    tween->tween(object, fields, 0.064);
    EXPECT_THROW(tween->update(), kit::Error);
    fields.set("y", 20);
    tween->update();
    EXPECT_DOUBLE_EQ(object->x, 2.5) << "the update that raised did not advance";
    EXPECT_DOUBLE_EQ(object->y, 5) << "read again once it is a number";
}

// Set up again, a tween starts from its new object alone: the fields are looked up on it afresh
// (before, the first object's setters were run on it, whatever its class: UBSan at
// kit/Class.hpp:109), and an object let go before does not keep the new one from being written.
TEST_F(VarTweenTest, ATweenSetUpAgainStartsFromItsNewObjectAlone) {
    struct Case {
        const char* what;
        // The first object and its field, tweened for one step.
        std::function<std::shared_ptr<kit::Object>()> makeFirst;
        const char* firstField;
        // Done to the first object after that step.
        bool destroyFirst;
    };
    const auto aSprite = [] { return std::static_pointer_cast<kit::Object>(make<kestrel::KrSprite>()); };
    const auto aLogged = [] { return std::static_pointer_cast<kit::Object>(make<Logged>()); };
    const Case cases[] = {
        {"after an object of another class", aSprite, "alpha", false},
        {"after another field of the same class", aLogged, "x", false},
        {"once the first object was destroyed", aLogged, "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<kit::Object> first = c.makeFirst();
        auto tween = KrTween::tween(first, values({{c.firstField, 0.5}}), 1);
        runSteps(1);
        if (c.destroyFirst) {
            std::static_pointer_cast<KrObject>(first)->destroy();
            runSteps(1);
        }
        // Tweens y of a new object from 0.5 to 0.
        auto target = make<Logged>();
        target->set_y(0.5);
        target->writes.clear();
        tween->tween(target, values({{"y", 0}}), 0.032);
        runSteps(1);
        EXPECT_EQ(target->writes, (std::vector<std::string>{"y=0.250000"}));
        runSteps(1);
        EXPECT_EQ(target->y, 0);
        KrTween::manager->clear();
    }
}

// A setter that sets the tween up again for another object ends the writes of the old set-up
// there: the fields left of the old one are not written into the new object. Before, the old
// fields went on being written into it.
TEST_F(VarTweenTest, ASetterThatSetsTheTweenUpAgainEndsTheOldWrites) {
    kestrel::registerClass<Hooked>();
    auto other = make<Logged>();
    other->writes.clear();
    auto hooked = make<Hooked>();
    hooked->writes.clear();
    // Fields are written last name first: y, then x.
    auto tween = KrTween::tween(hooked, values({{"x", 16}, {"y", 16}}), 0.032);
    bool retarget = true;
    hooked->onSetY = [&] {
        if (retarget) {
            retarget = false;
            tween->tween(other, values({{"y", 4}}), 0.032);
        }
    };
    runSteps(1);
    EXPECT_EQ(hooked->writes, (std::vector<std::string>{"y=8.000000"}));
    EXPECT_TRUE(other->writes.empty());
    runSteps(1);
    EXPECT_EQ(other->writes, (std::vector<std::string>{"y=2.000000"}));
}

// A sound loaded again, the recycling of a sound object for another included, is no longer the
// tweened sound: the tween lets it go as it lets go of a destroyed object. Before, the tween went
// on writing the new sound's volume.
TEST_F(VarTweenTest, ASoundLoadedAgainIsLetGo) {
    const std::function<std::shared_ptr<kestrel::KrSound>(const std::shared_ptr<kestrel::KrSound>&)>
        changes[] = {
            [](const std::shared_ptr<kestrel::KrSound>& sound) {
                // As a sound that ends with auto-destroy does, then a load that recycles it.
                sound->destroy();
                return KrG::sound->load(kittest::constantSound(5000, 0.5));
            },
            [](const std::shared_ptr<kestrel::KrSound>& sound) {
                sound->loadEmbedded(kittest::constantSound(5000, 0.5));
                return sound;
            },
        };
    for (const auto& change : changes) {
        auto sound = KrG::sound->load(kittest::constantSound(5000, 0.5));
        int completed = 0;
        TweenSettings options;
        options.complete = [&](KrTween*) { ++completed; };
        KrTween::tween(sound, values({{"volume", 0}}), 0.064, &options);
        runSteps(1);
        EXPECT_DOUBLE_EQ(sound->get_volume(), 0.75);
        const auto loaded = change(sound);
        ASSERT_EQ(loaded, sound) << "the same object, holding another sound";
        runSteps(4);
        EXPECT_EQ(loaded->get_volume(), 1) << "no longer written";
        EXPECT_EQ(completed, 1);
    }
}

} // namespace
