#include "kestrel/plugin/TweenManager.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kestrel/tweens/misc/ColorTween.hpp"
#include "kestrel/tweens/misc/NumTween.hpp"
#include "kestrel/tweens/misc/VarTween.hpp"
#include "kestrel/tweens/motion/LinearMotion.hpp"
#include "support/AllocationCounter.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using kestrel::KrTween;
using kestrel::make;

namespace {

class TweenManagerTest : public kittest::EngineTest {
protected:
    static kestrel::TweenManager& manager() { return *KrTween::manager; }
};

// Completion callbacks run after every tween of the step has been updated, in list order; a
// tween registered by a callback waits for the next step.
TEST_F(TweenManagerTest, CompletionsFollowAllUpdatesOfTheStep) {
    std::vector<std::string> log;
    std::shared_ptr<kestrel::ColorTween> spawned;
    kestrel::TweenSettings first;
    first.complete = [&](KrTween*) {
        log.push_back("first done");
        spawned = KrTween::color(nullptr, 1, 0, 0xFFFFFF);
    };
    kestrel::TweenSettings second;
    second.complete = [&](KrTween*) { log.push_back("second done"); };
    auto a = KrTween::color(nullptr, 0.016, 0, 0xFFFFFF, 1, 1, &first);
    auto b = KrTween::color(nullptr, 0.016, 0, 0xFFFFFF, 1, 1, &second);
    auto slow = KrTween::color(nullptr, 1, 0, 0xFFFFFF);
    manager().update();
    EXPECT_EQ(log, (std::vector<std::string>{"first done", "second done"}));
    EXPECT_GT(slow->scale, 0) << "updated before the completions";
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->scale, 0) << "registered by a callback: first updated next step";
    manager().update();
    EXPECT_GT(spawned->scale, 0);
}

TEST_F(TweenManagerTest, AddAndRemoveToleratesNullAndStrangers) {
    EXPECT_EQ(manager().add(std::shared_ptr<kestrel::ColorTween>()), nullptr);
    EXPECT_EQ(manager().remove(nullptr), nullptr);
    auto stranger = make<kestrel::ColorTween>();
    kestrel::TweenSettings options;
    options.complete = [](KrTween*) {};
    auto listed = make<kestrel::ColorTween>(&options);
    manager().add(listed, true);
    EXPECT_EQ(manager().tweens().size(), 1u);
    EXPECT_EQ(manager().remove(stranger), stranger);
    EXPECT_EQ(manager().tweens().size(), 1u);
    EXPECT_FALSE(stranger->active) << "stopped even though it was not listed";
    manager().remove(listed);
    EXPECT_TRUE(manager().tweens().empty());
    EXPECT_FALSE(listed->complete) << "destroyed";
}

// A tween cancelled by another tween's completion in the same step still gets its finish, but
// its callback was dropped with it.
TEST_F(TweenManagerTest, ATweenCancelledDuringTheFinishPhaseDoesNotComplete) {
    int victimDone = 0;
    std::shared_ptr<kestrel::ColorTween> victim;
    kestrel::TweenSettings killer;
    killer.complete = [&](KrTween*) { victim->cancel(); };
    kestrel::TweenSettings victimOptions;
    victimOptions.complete = [&](KrTween*) { ++victimDone; };
    KrTween::color(nullptr, 0.016, 0, 0xFFFFFF, 1, 1, &killer);
    victim = KrTween::color(nullptr, 0.016, 0, 0xFFFFFF, 1, 1, &victimOptions);
    manager().update();
    EXPECT_EQ(victimDone, 0);
    EXPECT_TRUE(manager().tweens().empty());
}

// Running tweens of every kind cost no allocation per step once the manager's buffers have
// grown; completions of looping tweens neither.
TEST_F(TweenManagerTest, RunningStepsAllocateNothing) {
    if (!kittest::AllocationCounter::available()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    }
    std::vector<std::shared_ptr<kestrel::KrObject>> objects;
    kit::Value target = kit::Value::newRecord();
    target.set("x", 100.0);
    double sum = 0;
    int loops = 0;
    kestrel::TweenSettings looping;
    looping.type = KrTween::LOOPING;
    looping.ease = kestrel::KrEase::elasticOut;
    looping.complete = [&loops](KrTween*) { ++loops; };
    for (int i = 0; i < 100; ++i) {
        objects.push_back(make<kestrel::KrObject>());
        KrTween::tween(objects.back(), target, 10);
        KrTween::linearMotion(objects.back(), 0, 0, 50, 50, 10);
        KrTween::num(0, 1, 0.032, &looping, [&sum](double v) { sum += v; });
        KrTween::color(make<kestrel::KrSprite>(), 10, 0, 0xFFFFFF);
    }
    manager().update();
    manager().update();
    kittest::AllocationCounter counter;
    for (int i = 0; i < 10; ++i) {
        manager().update();
    }
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(loops, 600);
}

} // namespace
