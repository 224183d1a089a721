#include "kestrel/util/KrSort.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using kestrel::KrSort;

// Nanoseconds per sort; figures are in bench/RESULTS.md.
//
// The list sort merges in place (O(n log^2 n)) to allocate nothing; a group sorted every frame
// is nearly sorted, where it keeps up with the buffered library sort.

namespace {

// Members sorted by y once per frame: mostly in order already, a few moved since the last frame.
std::vector<double> nearlySorted(std::int64_t length) {
    std::vector<double> values(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<double>(i);
    }
    std::mt19937 engine(1);
    std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
    for (std::int64_t i = 0; i < length / 20 + 1; ++i) {
        std::swap(values[pick(engine)], values[pick(engine)]);
    }
    return values;
}

std::vector<double> shuffled(std::int64_t length) {
    std::vector<double> values = nearlySorted(length);
    std::shuffle(values.begin(), values.end(), std::mt19937(2));
    return values;
}

auto ascending = [](double a, double b) { return KrSort::byValues(KrSort::ASCENDING, a, b); };

template <std::vector<double> (*Make)(std::int64_t)>
void sortList(benchmark::State& state) {
    const std::vector<double> input = Make(state.range(0));
    std::vector<double> work = input;
    for (auto _ : state) {
        work = input;
        KrSort::sortList(work, ascending);
        benchmark::DoNotOptimize(work.data());
    }
}

// The library's stable sort, for comparison; it allocates a buffer on every call.
template <std::vector<double> (*Make)(std::int64_t)>
void stdStableSort(benchmark::State& state) {
    const std::vector<double> input = Make(state.range(0));
    std::vector<double> work = input;
    for (auto _ : state) {
        work = input;
        std::stable_sort(work.begin(), work.end(), [](double a, double b) { return ascending(a, b) < 0; });
        benchmark::DoNotOptimize(work.data());
    }
}

BENCHMARK(sortList<nearlySorted>)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(stdStableSort<nearlySorted>)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(sortList<shuffled>)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(stdStableSort<shuffled>)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace
