#pragma once

// The AVX2 words of the vector kernels: eight pixels a vector. The kernels themselves are
// written once, in BlitLanes.hpp and RasterLanes.hpp, over these words; this header compiles
// BlitLanes.hpp for AVX2 into kit::avx2. Only code that has seen Blit::isa() reach Isa::Avx2 may
// call into kit::avx2.

#include "kit/Blit.hpp"
#include "kit/BlitWords.hpp"
#include "kit/IsaTarget.hpp"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define KIT_AVX2 __attribute__((target("avx2")))

KIT_ISA_BEGIN_AVX2

namespace kit::avx2 {

struct Lanes {
    using Vec = __m256i;
    /// Which lanes of a vector a span's last pixels fill.
    using Tail = __m256i;
    static constexpr std::size_t COUNT = 8;

    KIT_LANES_SHARED_WORDS(_mm256, si256)

    static Vec load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p)); }
    static void store(std::uint32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    /// Lanes [0, n) set, for the last n < COUNT pixels of a span.
    static Tail tail(std::size_t n) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)),
                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    /// The tail's lanes of p; zero in the others, and nothing past them read.
    static Vec loadTail(const std::uint32_t* p, Tail t) {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), t);
    }
    /// The tail's lanes of p; opaque black in the others.
    static Vec loadTailOpaque(const std::uint32_t* p, Tail t) {
        return _mm256_or_si256(loadTail(p, t), _mm256_andnot_si256(t, alphas()));
    }
    static void storeTail(std::uint32_t* p, Tail t, Vec v) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), t, v);
    }
    /// The 64-bit lanes at p, which is aligned to 64 bytes.
    static Vec loadWide(const std::int64_t* p) { return _mm256_load_si256(reinterpret_cast<const Vec*>(p)); }
    /// The lanes of p in reverse order: p[COUNT - 1] first.
    static Vec loadReversed(const std::uint32_t* p) {
        return _mm256_permutevar8x32_epi32(load(p), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    }
    static Vec gather(const std::uint32_t* base, Vec at) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 4);
    }
    /// A gather of the lanes that are set in `lanes` (a Tail or a comparison); zero in the others.
    static Vec gather(const std::uint32_t* base, Vec at, Tail lanes) {
        return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base), at,
                                           lanes, 4);
    }

    /// The alpha bytes of every pixel.
    static Vec alphas() { return _mm256_set1_epi32(static_cast<int>(0xFF000000u)); }
    static bool allTransparent(Vec s) { return _mm256_testz_si256(s, alphas()); }
    static bool allTransparent(Vec s, Tail t) { return _mm256_testz_si256(s, _mm256_and_si256(t, alphas())); }
    static bool allOpaque(Vec s) { return _mm256_testc_si256(s, alphas()); }
    /// Each pixel's alpha byte repeated over the pixel's four bytes.
    static Vec broadcastAlpha(Vec s) {
        const Vec pick = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3,
                                          7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        return _mm256_shuffle_epi8(s, pick);
    }
    /// Four 32-bit lanes repeated over the vector, the first in lane 0.
    static Vec perPixel(int c0, int c1, int c2, int c3) {
        return _mm256_setr_epi32(c0, c1, c2, c3, c0, c1, c2, c3);
    }
    /// Lanes 0, 1, ..., COUNT - 1.
    static Vec counting() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    /// The high halves of the 64-bit lanes of `even` and `odd`, interleaved into 32-bit lanes.
    static Vec highHalves(Vec even, Vec odd) {
        return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    }

    static Vec set64(std::int64_t v) { return _mm256_set1_epi64x(v); }
    static Vec shiftRight16Signed32(Vec a) { return _mm256_srai_epi32(a, 16); }
};

#include "kit/BlitLanes.hpp"

} // namespace kit::avx2

KIT_ISA_END
