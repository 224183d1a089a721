#pragma once

// The AVX-512 (F and BW) words of the vector kernels: sixteen pixels a vector, the same words as
// BlitAvx2.hpp's. This header compiles BlitLanes.hpp for AVX-512 into kit::avx512. Only code that
// has seen Blit::isa() reach Isa::Avx512 may call into kit::avx512. (The masked forms of a few
// intrinsics are used with all lanes on: GCC 12's plain ones read an undefined vector and warn.)

#include "kit/Blit.hpp"
#include "kit/BlitWords.hpp"
#include "kit/IsaTarget.hpp"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

KIT_ISA_BEGIN_AVX512

namespace kit::avx512 {

struct Lanes {
    using Vec = __m512i;
    using Tail = __mmask16;
    static constexpr std::size_t COUNT = 16;

    KIT_LANES_SHARED_WORDS(_mm512, si512)

    static Vec load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint32_t* p, Vec v) { _mm512_storeu_si512(p, v); }
    static Tail tail(std::size_t n) { return static_cast<Tail>((1u << n) - 1); }
    static Vec loadTail(const std::uint32_t* p, Tail t) { return _mm512_maskz_loadu_epi32(t, p); }
    static Vec loadTailOpaque(const std::uint32_t* p, Tail t) {
        return _mm512_mask_loadu_epi32(alphas(), t, p);
    }
    static void storeTail(std::uint32_t* p, Tail t, Vec v) { _mm512_mask_storeu_epi32(p, t, v); }
    static Vec loadWide(const std::int64_t* p) { return _mm512_load_si512(p); }
    static Vec loadReversed(const std::uint32_t* p) {
        return _mm512_maskz_permutexvar_epi32(
            0xFFFF, _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), load(p));
    }
    static Vec gather(const std::uint32_t* base, Vec at) { return gather(base, at, 0xFFFF); }
    static Vec gather(const std::uint32_t* base, Vec at, Tail lanes) {
        return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, at, base, 4);
    }

    static Vec alphas() { return _mm512_set1_epi32(static_cast<int>(0xFF000000u)); }
    static bool allTransparent(Vec s) { return _mm512_test_epi32_mask(s, alphas()) == 0; }
    static bool allTransparent(Vec s, Tail t) { return _mm512_mask_test_epi32_mask(t, s, alphas()) == 0; }
    static bool allOpaque(Vec s) {
        return _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alphas()), alphas()) == 0xFFFF;
    }
    static Vec broadcastAlpha(Vec s) {
        return _mm512_shuffle_epi8(s, _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303));
    }
    static Vec perPixel(int c0, int c1, int c2, int c3) { return _mm512_set4_epi32(c3, c2, c1, c0); }
    static Vec counting() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    static Vec highHalves(Vec even, Vec odd) {
        return _mm512_mask_blend_epi32(0xAAAA, _mm512_maskz_srli_epi64(0xFF, even, 32), odd);
    }

    static Vec set64(std::int64_t v) { return _mm512_set1_epi64(v); }
    static Vec shiftRight16Signed32(Vec a) { return _mm512_maskz_srai_epi32(0xFFFF, a, 16); }
};

#include "kit/BlitLanes.hpp"

} // namespace kit::avx512

KIT_ISA_END
