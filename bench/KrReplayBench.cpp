// Reading and writing replay texts of 10 thousand to a million lines. Items are lines, so
// items_per_second staying level across the sizes shows that the work grows linearly.
//
// BM_ReplayLoad loads once before timing, so that every size reads into memory the process
// already holds. Without that the million-line case ran a single iteration and timed the first
// touch of its memory, which on a virtual machine costs more than the reading, while the smaller
// sizes ran hundreds of iterations and hid theirs: the sizes did not compare. BM_ReplayLoadCold
// times that first load alone; run it one case per process (bench/run.sh). faults_per_line counts
// the pages the system had to map for each line read.
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/replay/KrReplay.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace {

// A text as a recording of keys and mouse makes it: every line with two keys and a sample.
std::string replayText(std::int64_t lines) {
    std::string text = "12345\n";
    for (std::int64_t i = 0; i < lines; ++i) {
        text += std::to_string(i * 3) + "k37:1,65:" + std::to_string(i % 3 - 1) + "m" +
                std::to_string(i % 640) + "," + std::to_string(i % 480) + ",1,0\n";
    }
    return text;
}

std::int64_t minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void loadText(benchmark::State& state, const std::string& text) {
    const std::int64_t faultsBefore = minorFaults();
    for (auto _ : state) {
        kestrel::KrReplay replay;
        replay.load(text);
        benchmark::DoNotOptimize(replay.frameCount);
    }
    const std::int64_t lines = std::int64_t(state.iterations()) * state.range(0);
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["faults_per_line"] = double(minorFaults() - faultsBefore) / double(lines);
}

void BM_ReplayLoad(benchmark::State& state) {
    kestrel::KrStatics::init();
    const std::string text = replayText(state.range(0));
    {
        kestrel::KrReplay warmUp;
        warmUp.load(text);
    }
    loadText(state, text);
}
BENCHMARK(BM_ReplayLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReplayLoadCold(benchmark::State& state) {
    kestrel::KrStatics::init();
    loadText(state, replayText(state.range(0)));
}
BENCHMARK(BM_ReplayLoadCold)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ReplaySave(benchmark::State& state) {
    kestrel::KrStatics::init();
    kestrel::KrReplay replay;
    replay.load(replayText(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(replay.save());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReplaySave)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
