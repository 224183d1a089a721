// The pixel kernels on one 640 x 480 frame, next to a plain memcpy of the same bytes.
// Items are pixels, so items_per_second reads directly as pixels per second.
#include "kit/Blit.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::size_t PIXELS = 640 * 480;

struct Frames {
    std::vector<std::uint32_t> src = std::vector<std::uint32_t>(PIXELS);
    std::vector<std::uint32_t> dst = std::vector<std::uint32_t>(PIXELS);

    Frames() {
        std::mt19937 rng(7);
        for (std::size_t i = 0; i < PIXELS; ++i) {
            // Translucent everywhere, so the blend does the full work on every pixel.
            src[i] = ((1 + rng() % 254) << 24) | (rng() & 0xFFFFFF);
            dst[i] = 0xFF000000u | (rng() & 0xFFFFFF);
        }
    }
};

void finish(benchmark::State& state) {
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(PIXELS));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(PIXELS * 4));
}

void BM_Memcpy(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        std::memcpy(f.dst.data(), f.src.data(), PIXELS * 4);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void BM_Clear(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        kit::Blit::fill(f.dst.data(), PIXELS, 0xFF202020u);
        benchmark::ClobberMemory();
    }
    finish(state);
}

void BM_OpaqueCopy(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        kit::Blit::copy(f.dst.data(), f.src.data(), PIXELS);
        benchmark::ClobberMemory();
    }
    finish(state);
}

template <void (*Span)(std::uint32_t*, const std::uint32_t*, std::size_t)>
void BM_AlphaBlend(benchmark::State& state) {
    Frames f;
    for (auto _ : state) {
        Span(f.dst.data(), f.src.data(), PIXELS);
        benchmark::ClobberMemory();
    }
    finish(state);
    const kit::Blit::Isa isa = kit::Blit::isa();
    state.SetLabel(isa == kit::Blit::Isa::Avx512 ? "avx512 available"
                   : isa == kit::Blit::Isa::Avx2 ? "avx2 available"
                                                 : "sse2 only");
}

// The same blend through a colour transform (half alpha, a tint), as faded or tinted sprites draw.
void BM_ModulatedBlend(benchmark::State& state) {
    Frames f;
    const auto mod = kit::Blit::Modulation::fromMultipliers(1, 0.75, 0.5, 0.5);
    for (auto _ : state) {
        kit::Blit::blendSpan(f.dst.data(), f.src.data(), PIXELS, kit::BlendMode::NORMAL, mod);
        benchmark::ClobberMemory();
    }
    finish(state);
}

} // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Clear);
BENCHMARK(BM_OpaqueCopy);
BENCHMARK(BM_AlphaBlend<kit::Blit::overSpan>)->Name("BM_AlphaBlend/dispatched");
BENCHMARK(BM_AlphaBlend<kit::Blit::overSpanAvx512>)->Name("BM_AlphaBlend/avx512");
BENCHMARK(BM_AlphaBlend<kit::Blit::overSpanAvx2>)->Name("BM_AlphaBlend/avx2");
BENCHMARK(BM_AlphaBlend<kit::Blit::overSpanSse2>)->Name("BM_AlphaBlend/sse2");
BENCHMARK(BM_AlphaBlend<kit::Blit::overSpanScalar>)->Name("BM_AlphaBlend/scalar");
BENCHMARK(BM_ModulatedBlend);
