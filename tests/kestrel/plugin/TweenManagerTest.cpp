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

#include <algorithm>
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

// A tween's function is the game's code: whatever tweens it removes, every tween still listed
// at its turn is updated once in the step, and one removed before its turn is not.
TEST_F(TweenManagerTest, RemovalsDuringTheWalkSkipNoListedTween) {
    struct Case {
        const char* name;
        // The tween whose function removes, and the one it removes.
        int remover;
        int removed;
        std::vector<int> updated;
    };
    const Case cases[] = {
        {"removes itself", 1, 1, {0, 1, 2, 3}},
        {"removes an earlier one", 2, 0, {0, 1, 2, 3}},
        {"removes a later one", 1, 2, {0, 1, 3}},
        {"the first removes the last", 0, 3, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<kestrel::NumTween>> tweens;
        std::vector<int> updated;
        for (int i = 0; i < 4; ++i) {
            tweens.push_back(KrTween::num(0, 1, 1, nullptr, [&, i](double) {
                updated.push_back(i);
                if (i == c.remover) {
                    tweens[static_cast<std::size_t>(c.removed)]->cancel();
                }
            }));
        }
        manager().update();
        std::sort(updated.begin(), updated.end());
        EXPECT_EQ(updated, c.updated);
        manager().clear();
    }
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
