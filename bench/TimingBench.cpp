#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/plugin/PathManager.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/tweens/KrEase.hpp"
#include "kestrel/tweens/KrTween.hpp"
#include "kestrel/tweens/misc/NumTween.hpp"
#include "kestrel/tweens/misc/VarTween.hpp"
#include "kestrel/tweens/motion/LinearMotion.hpp"
#include "kestrel/util/KrPath.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrTimer.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// One update step of a manager with 10,000 running timers, tweens or paths, on one core.
// CPU time per step and allocations per step; figures are in bench/RESULTS.md.
//
// "allocs/step" counts every operator new made during the measured steps, divided by the
// steps: 0 means that running steps allocate nothing.

namespace {

std::atomic<long> allocations{0};

} // namespace

// The replacements pair malloc with free themselves; the compiler cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using kestrel::KrG;
using kestrel::KrTimer;
using kestrel::KrTween;
using kestrel::make;

constexpr int COUNT = 10000;

// The engine's static state as it boots, and one 60 fps step as the elapsed time.
void boot() {
    kestrel::KrStatics::reset();
    KrG::elapsed = 0.016;
}

// Runs `step` as the measured operation and reports the allocations per step.
template <class Step>
void measure(benchmark::State& state, Step step) {
    // Warm up: buffers grow to their working size first.
    for (int i = 0; i < 3; ++i) {
        step();
    }
    const long before = allocations.load();
    std::int64_t steps = 0;
    for (auto _ : state) {
        step();
        ++steps;
    }
    state.counters["allocs/step"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(steps == 0 ? 1 : steps);
    state.SetItemsProcessed(steps * COUNT);
}

// Timers that count toward a far end: the common case of a running timer.
void timersRunning(benchmark::State& state) {
    boot();
    std::vector<std::shared_ptr<KrTimer>> timers;
    long fired = 0;
    for (int i = 0; i < COUNT; ++i) {
        timers.push_back(make<KrTimer>(
            1e9, [&fired](KrTimer*) { ++fired; }, 0));
    }
    measure(state, [] { KrTimer::manager->update(); });
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(timersRunning)->Unit(benchmark::kMicrosecond);

// Endless timers of one step each: every timer fires its callback in every step.
void timersFiringEveryStep(benchmark::State& state) {
    boot();
    std::vector<std::shared_ptr<KrTimer>> timers;
    long fired = 0;
    for (int i = 0; i < COUNT; ++i) {
        timers.push_back(make<KrTimer>(
            0.016, [&fired](KrTimer*) { ++fired; }, 0));
    }
    measure(state, [] { KrTimer::manager->update(); });
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(timersFiringEveryStep)->Unit(benchmark::kMicrosecond);

// Field tweens writing `x` of 10,000 objects through the class registry's setter.
void varTweensRunning(benchmark::State& state) {
    boot();
    std::vector<std::shared_ptr<kestrel::KrObject>> objects;
    kit::Value target = kit::Value::newRecord();
    target.set("x", 100.0);
    for (int i = 0; i < COUNT; ++i) {
        objects.push_back(make<kestrel::KrObject>());
        KrTween::tween(objects.back(), target, 1e9);
    }
    measure(state, [] { KrTween::manager->update(); });
}
BENCHMARK(varTweensRunning)->Unit(benchmark::kMicrosecond);

// Number tweens with an easing, each handing its value to a function.
void numTweensRunning(benchmark::State& state) {
    boot();
    double sum = 0;
    kestrel::TweenSettings options;
    options.ease = kestrel::KrEase::quadInOut;
    options.type = KrTween::PINGPONG;
    for (int i = 0; i < COUNT; ++i) {
        KrTween::num(0, 1, 1e9, &options, [&sum](double v) { sum += v; });
    }
    measure(state, [] { KrTween::manager->update(); });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(numTweensRunning)->Unit(benchmark::kMicrosecond);

// Looping tweens of two steps: a run completes, calls back and restarts in every other step.
void numTweensLoopingEveryOtherStep(benchmark::State& state) {
    boot();
    long done = 0;
    kestrel::TweenSettings options;
    options.type = KrTween::LOOPING;
    options.complete = [&done](KrTween*) { ++done; };
    for (int i = 0; i < COUNT; ++i) {
        KrTween::num(0, 1, 0.032, &options);
    }
    measure(state, [] { KrTween::manager->update(); });
    benchmark::DoNotOptimize(done);
}
BENCHMARK(numTweensLoopingEveryOtherStep)->Unit(benchmark::kMicrosecond);

// Straight-line motions, each writing its object's position through `setPosition`.
void linearMotionsRunning(benchmark::State& state) {
    boot();
    std::vector<std::shared_ptr<kestrel::KrObject>> objects;
    for (int i = 0; i < COUNT; ++i) {
        objects.push_back(make<kestrel::KrObject>());
        KrTween::linearMotion(objects.back(), 0, 0, 100, 100, 1e9);
    }
    measure(state, [] { KrTween::manager->update(); });
}
BENCHMARK(linearMotionsRunning)->Unit(benchmark::kMicrosecond);

// Paths steering 10,000 objects toward a far diagonal node.
void pathsRunning(benchmark::State& state) {
    boot();
    std::vector<std::shared_ptr<kestrel::KrObject>> objects;
    std::vector<std::shared_ptr<kestrel::KrPath>> paths;
    for (int i = 0; i < COUNT; ++i) {
        objects.push_back(make<kestrel::KrObject>());
        auto nodes = std::make_shared<kestrel::KrPath::Nodes>(1, kestrel::KrPoint::get(1e6, 2e6));
        paths.push_back(make<kestrel::KrPath>(objects.back(), nodes, 100, kestrel::KrPath::FORWARD, true));
    }
    measure(state, [] { kestrel::KrPath::manager->update(); });
}
BENCHMARK(pathsRunning)->Unit(benchmark::kMicrosecond);

} // namespace
