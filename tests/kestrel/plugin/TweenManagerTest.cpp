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
#include "kit/Class.hpp"
#include "kit/Error.hpp"
#include "support/AllocationCounter.hpp"
#include "support/EngineTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using kestrel::KrTween;
using kestrel::make;

namespace {

// Its x setter runs the game's code held in `onSetX`.
class Touchy : public kestrel::KrObject {
    KIT_CLASS(Touchy, kestrel::KrObject)
public:
    std::function<void()> onSetX;
    double set_x(double Value) override {
        if (onSetX) {
            onSetX();
        }
        return kestrel::KrObject::set_x(Value);
    }
};
KIT_DEFINE_CLASS(Touchy, "test.TweenManagerTouchy")

class TweenManagerTest : public kittest::EngineTest {
protected:
    static kestrel::TweenManager& manager() { return *KrTween::manager; }
    // Updates the manager as a step would, catching an error as a game's tool may; returns
    // whether one was raised.
    static bool stepCatching() {
        try {
            manager().update();
        } catch (const kit::Error&) {
            return true;
        }
        return false;
    }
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

// An error raised by a tween's game code and caught around the update leaves the manager
// running: a tween that did not raise keeps moving in every later step, a tween whose run ended
// in the failed step is finished in the next, and the tween that raised ends its run as its type
// says (one started again before its finish keeps its new run). Before, the walk's marker stayed set and
// every later update did nothing, or a one-shot tween whose completion raised was finished again in the next
// step.
TEST_F(TweenManagerTest, AnErrorFromATweenLeavesTheManagerRunning) {
    kestrel::registerClass<Touchy>();
    struct Case {
        const char* what;
        // Makes the tween whose game code runs `gameCode`.
        std::function<std::shared_ptr<KrTween>(const std::function<void()>& gameCode)> make;
        // The steps (1 to 4) in which the game's code ran, the first raising.
        std::vector<int> calls;
        // The step in which the tween that ended in step 1 beside it completed.
        int otherEnded;
        bool listedAfter;
    };
    auto withComplete = [](std::int32_t type, double duration) {
        return [type, duration](const std::function<void()>& gameCode) -> std::shared_ptr<KrTween> {
            kestrel::TweenSettings options;
            options.type = type;
            options.complete = [gameCode](KrTween*) { gameCode(); };
            return KrTween::num(0, 1, duration, &options);
        };
    };
    const Case cases[] = {
        {"a one-shot's completion", withComplete(KrTween::ONESHOT, 0.016), {1}, 1, false},
        {"a persisting tween's completion", withComplete(KrTween::PERSIST, 0.016), {1}, 1, true},
        {"a looping tween's completion", withComplete(KrTween::LOOPING, 0.032), {2, 4}, 1, true},
        {"the completion of a one-shot restarted before its finish",
         [withComplete](const std::function<void()>& gameCode) -> std::shared_ptr<KrTween> {
             auto raiser = std::make_shared<std::shared_ptr<KrTween>>();
             kestrel::TweenSettings restarter;
             restarter.complete = [raiser](KrTween*) { (*raiser)->start(); };
             KrTween::num(0, 1, 0.016, &restarter);
             *raiser = withComplete(KrTween::ONESHOT, 0.016)(gameCode);
             return *raiser;
         },
         {1, 2},
         1,
         false},
        {"an easing",
         [](const std::function<void()>& gameCode) -> std::shared_ptr<KrTween> {
             kestrel::TweenSettings options;
             options.ease = [gameCode](double ratio) {
                 gameCode();
                 return ratio;
             };
             return KrTween::num(0, 1, 1, &options);
         },
         {1, 2, 3, 4},
         2,
         true},
        {"a number tween's function",
         [](const std::function<void()>& gameCode) -> std::shared_ptr<KrTween> {
             return KrTween::num(0, 1, 1, nullptr, [gameCode](double) { gameCode(); });
         },
         {1, 2, 3, 4},
         2,
         true},
        {"a property tween's setter",
         [](const std::function<void()>& gameCode) -> std::shared_ptr<KrTween> {
             auto object = make<Touchy>();
             object->onSetX = gameCode;
             kit::Value target = kit::Value::newRecord();
             target.set("x", 100.0);
             return KrTween::tween(object, target, 1);
         },
         {1, 2, 3, 4},
         2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int step = 0;
        std::vector<int> calls;
        auto bystander = KrTween::num(0, 1, 1);
        std::vector<int> otherEnded;
        kestrel::TweenSettings other;
        other.complete = [&](KrTween*) { otherEnded.push_back(step); };
        KrTween::num(0, 1, 0.016, &other);
        auto raiser = c.make([&] {
            calls.push_back(step);
            if (calls.size() == 1) {
                throw kit::Error("the game's error");
            }
        });
        int errors = 0;
        for (step = 1; step <= 4; ++step) {
            errors += stepCatching() ? 1 : 0;
        }
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(otherEnded, std::vector<int>{c.otherEnded});
        EXPECT_NEAR(bystander->value, 0.064, 1e-9) << "moved in each of the 4 steps";
        const auto& listed = manager().tweens();
        EXPECT_EQ(std::find(listed.begin(), listed.end(), raiser) != listed.end(), c.listedAfter);
        manager().clear();
    }

    // A property tween on a field its object lacks raises at every update, until the game
    // cancels it; the other tweens move on from then.
    auto bystander = KrTween::num(0, 1, 1);
    kit::Value lacking = kit::Value::newRecord();
    lacking.set("nothere", 1.0);
    auto broken = KrTween::tween(make<kestrel::KrObject>(), lacking, 1);
    EXPECT_TRUE(stepCatching());
    EXPECT_TRUE(stepCatching());
    broken->cancel();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(stepCatching());
    }
    EXPECT_NEAR(bystander->value, 0.08, 1e-9) << "moved in the 2 failed steps and the 3 after";
}

// Two tweens end in the same step and the completion of one starts the other again ("when this
// one ends, replay that one"): the restarted tween completes the run that ended and keeps its
// new run, which it neither stops nor leaves. A completion that updates the manager by hand
// leaves the tweens waiting for their finish alone, a restarted one included. Before, a tween
// restarted ahead of its finish lost the completion of its ended run.
TEST_F(TweenManagerTest, ATweenRestartedBeforeItsFinishRunsItsNewRun) {
    struct Case {
        const char* what;
        std::int32_t firstType;
        std::int32_t secondType;
        // What the first's completion (0) or the second's (1) does to the other, once.
        int restarter;
        bool updateByHand;
        // The steps (1 to 3) in which each completed.
        std::vector<int> firstEnded;
        std::vector<int> secondEnded;
        bool secondListedAfter;
    };
    const Case cases[] = {
        {"a later one-shot restarted", KrTween::PERSIST, KrTween::ONESHOT, 0, false, {1}, {1, 2}, false},
        {"a later persisting tween restarted",
         KrTween::PERSIST,
         KrTween::PERSIST,
         0,
         false,
         {1},
         {1, 2},
         true},
        {"a later looping tween restarted",
         KrTween::PERSIST,
         KrTween::LOOPING,
         0,
         false,
         {1},
         {1, 2, 3},
         true},
        {"an earlier persisting tween restarted",
         KrTween::PERSIST,
         KrTween::PERSIST,
         1,
         false,
         {1, 2},
         {1},
         true},
        {"an earlier looping tween restarted",
         KrTween::LOOPING,
         KrTween::PERSIST,
         1,
         false,
         {1, 2, 3},
         {1},
         true},
        {"the manager updated by hand", KrTween::PERSIST, KrTween::PERSIST, -1, true, {1}, {1}, true},
        {"a later tween restarted, then the manager updated by hand",
         KrTween::PERSIST,
         KrTween::PERSIST,
         0,
         true,
         {1},
         {1, 2},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int step = 0;
        std::vector<int> ended[2];
        std::shared_ptr<kestrel::NumTween> tweens[2];
        bool acted = false;
        for (int i = 0; i < 2; ++i) {
            kestrel::TweenSettings options;
            options.type = i == 0 ? c.firstType : c.secondType;
            options.complete = [&, i](KrTween*) {
                ended[i].push_back(step);
                if (acted) {
                    return;
                }
                if (c.restarter == i) {
                    acted = true;
                    tweens[1 - i]->start();
                }
                if (c.updateByHand && i == 0) {
                    acted = true;
                    manager().update();
                }
            };
            tweens[i] = KrTween::num(0, 1, 0.016, &options);
        }
        for (step = 1; step <= 3; ++step) {
            manager().update();
        }
        EXPECT_EQ(ended[0], c.firstEnded);
        EXPECT_EQ(ended[1], c.secondEnded);
        const auto& listed = manager().tweens();
        EXPECT_EQ(std::find(listed.begin(), listed.end(), tweens[1]) != listed.end(), c.secondListedAfter);
        manager().clear();
    }
}

// The completion of tween A starts tween B again, both having ended in the same step. Whether B
// was made before A (finished, then restarted) or after it (restarted, then finished), B
// completes each run that ends and its new run keeps the same timing, the loop delay included.
// Only a one-shot differs: finished first, it is gone before the restart. Before, a B made after
// A lost the completion of its first run and waited its start delay again.
TEST_F(TweenManagerTest, ARestartedTweenEndsAlikeWhicheverWasMadeFirst) {
    struct Outcome {
        // The steps (1 to 20) in which B completed.
        std::vector<int> ended;
        std::int32_t executions;
        // B's progress and delay in step 12.
        double percent;
        double delay;
    };
    struct Case {
        const char* what;
        std::int32_t type;
        double loopDelay;
        Outcome madeAfter;
        Outcome madeFirst;
    };
    // Runs of 0.1 s end in the 7th step after they start; a loop delay of 0.05 s adds 3 steps.
    const Case cases[] = {
        {"one-shot", KrTween::ONESHOT, 0, {{7, 14}, 2, 0.8, 0}, {{7}, 1, 0, 0}},
        {"persisting", KrTween::PERSIST, 0, {{7, 14}, 2, 0.8, 0}, {{7, 14}, 2, 0.8, 0}},
        {"looping", KrTween::LOOPING, 0, {{7, 14}, 2, 0.8, 0}, {{7, 14}, 2, 0.8, 0}},
        {"looping after a delay", KrTween::LOOPING, 0.05, {{7, 17}, 2, 0.3, 0.05}, {{7, 17}, 2, 0.3, 0.05}},
    };
    for (const Case& c : cases) {
        for (const bool bFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (bFirst ? ", B made first" : ", B made after A"));
            const Outcome& expected = bFirst ? c.madeFirst : c.madeAfter;
            int step = 0;
            std::vector<int> ended;
            std::shared_ptr<kestrel::NumTween> b;
            kestrel::TweenSettings aOptions;
            aOptions.type = KrTween::PERSIST;
            aOptions.complete = [&](KrTween*) { b->start(); };
            kestrel::TweenSettings bOptions;
            bOptions.type = c.type;
            bOptions.loopDelay = c.loopDelay;
            bOptions.complete = [&](KrTween*) { ended.push_back(step); };
            if (bFirst) {
                b = KrTween::num(0, 1, 0.1, &bOptions);
            }
            KrTween::num(0, 1, 0.1, &aOptions);
            if (!bFirst) {
                b = KrTween::num(0, 1, 0.1, &bOptions);
            }
            for (step = 1; step <= 20; ++step) {
                manager().update();
                if (step == 12) {
                    EXPECT_NEAR(b->get_percent(), expected.percent, 1e-9);
                    EXPECT_EQ(b->delayToUse(), expected.delay);
                }
            }
            EXPECT_EQ(ended, expected.ended);
            EXPECT_EQ(b->executions, expected.executions);
            manager().clear();
        }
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
