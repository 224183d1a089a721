// Building a scene: N objects added to one group, then the group cleared. Items are objects, so
// items_per_second staying level from 5,000 to 80,000 shows that adding takes constant time
// whatever the group's size. Figures are in bench/RESULTS.md.
#include "kestrel/KrBasic.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrStatics.hpp"
#include "kestrel/group/KrGroup.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void BM_GroupBuild(benchmark::State& state) {
    kestrel::KrStatics::init();
    std::vector<std::shared_ptr<kestrel::KrBasic>> objects;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        objects.push_back(kestrel::make<kestrel::KrBasic>());
    }
    auto group = kestrel::make<kestrel::KrGroup>();
    for (auto _ : state) {
        for (const auto& object : objects) {
            group->add(object);
        }
        // Every object again: each is a member already and must be found as one.
        for (const auto& object : objects) {
            group->add(object);
        }
        benchmark::DoNotOptimize(group->length);
        group->clear();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GroupBuild)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace
