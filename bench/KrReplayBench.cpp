// Reading and writing replay texts of 10 thousand to a million lines. Items are lines, so
// items_per_second staying level across the sizes shows that the work grows linearly.
#include "kestrel/KrStatics.hpp"
#include "kestrel/system/replay/KrReplay.hpp"

#include <benchmark/benchmark.h>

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

void BM_ReplayLoad(benchmark::State& state) {
    kestrel::KrStatics::init();
    const std::string text = replayText(state.range(0));
    for (auto _ : state) {
        kestrel::KrReplay replay;
        replay.load(text);
        benchmark::DoNotOptimize(replay.frameCount);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ReplayLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
