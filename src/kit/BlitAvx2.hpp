#pragma once

// The AVX2 words of the vector kernels: eight pixels a vector. The kernels themselves are
// written once, in BlitLanes.hpp and RasterLanes.hpp, over these words; this header compiles
// BlitLanes.hpp for AVX2 into kit::avx2. Only code that has seen Blit::isa() reach Isa::Avx2 may
// call into kit::avx2.

#include "kit/Blit.hpp"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define KIT_AVX2 __attribute__((target("avx2")))

namespace kit::avx2 {

struct Lanes {
    using Vec = __m256i;
    /// Which lanes of a vector a span's last pixels fill.
    using Tail = __m256i;
    static constexpr std::size_t COUNT = 8;

    KIT_AVX2 static Vec load(const std::uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
    }
    KIT_AVX2 static void store(std::uint32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    /// Lanes [0, n) set, for the last n < COUNT pixels of a span.
    KIT_AVX2 static Tail tail(std::size_t n) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)),
                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    /// The tail's lanes of p; zero in the others, and nothing past them read.
    KIT_AVX2 static Vec loadTail(const std::uint32_t* p, Tail t) {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), t);
    }
    /// The tail's lanes of p; opaque black in the others.
    KIT_AVX2 static Vec loadTailOpaque(const std::uint32_t* p, Tail t) {
        return _mm256_or_si256(loadTail(p, t), _mm256_andnot_si256(t, alphas()));
    }
    KIT_AVX2 static void storeTail(std::uint32_t* p, Tail t, Vec v) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), t, v);
    }
    /// The 64-bit lanes at p, which is aligned to 64 bytes.
    KIT_AVX2 static Vec loadWide(const std::int64_t* p) {
        return _mm256_load_si256(reinterpret_cast<const Vec*>(p));
    }
    /// The lanes of p in reverse order: p[COUNT - 1] first.
    KIT_AVX2 static Vec loadReversed(const std::uint32_t* p) {
        return _mm256_permutevar8x32_epi32(load(p), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    }
    KIT_AVX2 static Vec gather(const std::uint32_t* base, Vec at) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), at, 4);
    }
    /// A gather of the lanes that are set in `lanes` (a Tail or a comparison); zero in the others.
    KIT_AVX2 static Vec gather(const std::uint32_t* base, Vec at, Tail lanes) {
        return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(base), at,
                                           lanes, 4);
    }

    /// The alpha bytes of every pixel.
    KIT_AVX2 static Vec alphas() { return _mm256_set1_epi32(static_cast<int>(0xFF000000u)); }
    KIT_AVX2 static bool allTransparent(Vec s) { return _mm256_testz_si256(s, alphas()); }
    KIT_AVX2 static bool allTransparent(Vec s, Tail t) {
        return _mm256_testz_si256(s, _mm256_and_si256(t, alphas()));
    }
    KIT_AVX2 static bool allOpaque(Vec s) { return _mm256_testc_si256(s, alphas()); }
    /// Each pixel's alpha byte repeated over the pixel's four bytes.
    KIT_AVX2 static Vec broadcastAlpha(Vec s) {
        const Vec pick = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3,
                                          7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        return _mm256_shuffle_epi8(s, pick);
    }
    /// Four 32-bit lanes repeated over the vector, the first in lane 0.
    KIT_AVX2 static Vec perPixel(int c0, int c1, int c2, int c3) {
        return _mm256_setr_epi32(c0, c1, c2, c3, c0, c1, c2, c3);
    }
    /// Lanes 0, 1, ..., COUNT - 1.
    KIT_AVX2 static Vec counting() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    /// The high halves of the 64-bit lanes of `even` and `odd`, interleaved into 32-bit lanes.
    KIT_AVX2 static Vec highHalves(Vec even, Vec odd) {
        return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    }

    KIT_AVX2 static Vec zero() { return _mm256_setzero_si256(); }
    KIT_AVX2 static Vec set8(char v) { return _mm256_set1_epi8(v); }
    KIT_AVX2 static Vec set16(short v) { return _mm256_set1_epi16(v); }
    KIT_AVX2 static Vec set32(int v) { return _mm256_set1_epi32(v); }
    KIT_AVX2 static Vec set64(std::int64_t v) { return _mm256_set1_epi64x(v); }
    KIT_AVX2 static Vec bitOr(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    KIT_AVX2 static Vec bitXor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    KIT_AVX2 static Vec unpackLo8(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
    KIT_AVX2 static Vec unpackHi8(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
    KIT_AVX2 static Vec unpackLo16(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); }
    KIT_AVX2 static Vec unpackHi16(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
    KIT_AVX2 static Vec maddUnsignedSigned8(Vec a, Vec b) { return _mm256_maddubs_epi16(a, b); }
    KIT_AVX2 static Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
    KIT_AVX2 static Vec mulHighUnsigned16(Vec a, Vec b) { return _mm256_mulhi_epu16(a, b); }
    KIT_AVX2 static Vec add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
    KIT_AVX2 static Vec mul32(Vec a, Vec b) { return _mm256_mullo_epi32(a, b); }
    KIT_AVX2 static Vec shiftRight16Signed32(Vec a) { return _mm256_srai_epi32(a, 16); }
    KIT_AVX2 static Vec add64(Vec a, Vec b) { return _mm256_add_epi64(a, b); }
    KIT_AVX2 static Vec packSigned32(Vec a, Vec b) { return _mm256_packs_epi32(a, b); }
    KIT_AVX2 static Vec packUnsigned16(Vec a, Vec b) { return _mm256_packus_epi16(a, b); }

    /// Leaving the upper halves dirty would make every later SSE instruction of the caller pay.
    KIT_AVX2 static void leave() { _mm256_zeroupper(); }
};

#pragma GCC push_options
#pragma GCC target("avx2")
#include "kit/BlitLanes.hpp"
#pragma GCC pop_options

} // namespace kit::avx2
