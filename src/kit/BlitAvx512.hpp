#pragma once

// The AVX-512 (F and BW) words of the vector kernels: sixteen pixels a vector, the same words as
// BlitAvx2.hpp's. This header compiles BlitLanes.hpp for AVX-512 into kit::avx512. Only code that
// has seen Blit::isa() reach Isa::Avx512 may call into kit::avx512. (The masked forms of a few
// intrinsics are used with all lanes on: GCC 12's plain ones read an undefined vector and warn.)

#include "kit/Blit.hpp"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define KIT_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace kit::avx512 {

struct Lanes {
    using Vec = __m512i;
    using Tail = __mmask16;
    static constexpr std::size_t COUNT = 16;

    KIT_AVX512 static Vec load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    KIT_AVX512 static void store(std::uint32_t* p, Vec v) { _mm512_storeu_si512(p, v); }
    static Tail tail(std::size_t n) { return static_cast<Tail>((1u << n) - 1); }
    KIT_AVX512 static Vec loadTail(const std::uint32_t* p, Tail t) { return _mm512_maskz_loadu_epi32(t, p); }
    KIT_AVX512 static Vec loadTailOpaque(const std::uint32_t* p, Tail t) {
        return _mm512_mask_loadu_epi32(alphas(), t, p);
    }
    KIT_AVX512 static void storeTail(std::uint32_t* p, Tail t, Vec v) { _mm512_mask_storeu_epi32(p, t, v); }
    KIT_AVX512 static Vec loadWide(const std::int64_t* p) { return _mm512_load_si512(p); }
    KIT_AVX512 static Vec loadReversed(const std::uint32_t* p) {
        return _mm512_maskz_permutexvar_epi32(
            0xFFFF, _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0), load(p));
    }
    KIT_AVX512 static Vec gather(const std::uint32_t* base, Vec at) { return gather(base, at, 0xFFFF); }
    KIT_AVX512 static Vec gather(const std::uint32_t* base, Vec at, Tail lanes) {
        return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, at, base, 4);
    }

    KIT_AVX512 static Vec alphas() { return _mm512_set1_epi32(static_cast<int>(0xFF000000u)); }
    KIT_AVX512 static bool allTransparent(Vec s) { return _mm512_test_epi32_mask(s, alphas()) == 0; }
    KIT_AVX512 static bool allTransparent(Vec s, Tail t) {
        return _mm512_mask_test_epi32_mask(t, s, alphas()) == 0;
    }
    KIT_AVX512 static bool allOpaque(Vec s) {
        return _mm512_cmpeq_epi32_mask(_mm512_and_si512(s, alphas()), alphas()) == 0xFFFF;
    }
    KIT_AVX512 static Vec broadcastAlpha(Vec s) {
        return _mm512_shuffle_epi8(s, _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303));
    }
    KIT_AVX512 static Vec perPixel(int c0, int c1, int c2, int c3) {
        return _mm512_set4_epi32(c3, c2, c1, c0);
    }
    KIT_AVX512 static Vec counting() {
        return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    KIT_AVX512 static Vec highHalves(Vec even, Vec odd) {
        return _mm512_mask_blend_epi32(0xAAAA, _mm512_maskz_srli_epi64(0xFF, even, 32), odd);
    }

    KIT_AVX512 static Vec zero() { return _mm512_setzero_si512(); }
    KIT_AVX512 static Vec set8(char v) { return _mm512_set1_epi8(v); }
    KIT_AVX512 static Vec set16(short v) { return _mm512_set1_epi16(v); }
    KIT_AVX512 static Vec set32(int v) { return _mm512_set1_epi32(v); }
    KIT_AVX512 static Vec set64(std::int64_t v) { return _mm512_set1_epi64(v); }
    KIT_AVX512 static Vec bitOr(Vec a, Vec b) { return _mm512_or_si512(a, b); }
    KIT_AVX512 static Vec bitXor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
    KIT_AVX512 static Vec unpackLo8(Vec a, Vec b) { return _mm512_unpacklo_epi8(a, b); }
    KIT_AVX512 static Vec unpackHi8(Vec a, Vec b) { return _mm512_unpackhi_epi8(a, b); }
    KIT_AVX512 static Vec unpackLo16(Vec a, Vec b) { return _mm512_unpacklo_epi16(a, b); }
    KIT_AVX512 static Vec unpackHi16(Vec a, Vec b) { return _mm512_unpackhi_epi16(a, b); }
    KIT_AVX512 static Vec maddUnsignedSigned8(Vec a, Vec b) { return _mm512_maddubs_epi16(a, b); }
    KIT_AVX512 static Vec add16(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
    KIT_AVX512 static Vec mulHighUnsigned16(Vec a, Vec b) { return _mm512_mulhi_epu16(a, b); }
    KIT_AVX512 static Vec add32(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
    KIT_AVX512 static Vec mul32(Vec a, Vec b) { return _mm512_mullo_epi32(a, b); }
    KIT_AVX512 static Vec shiftRight16Signed32(Vec a) { return _mm512_maskz_srai_epi32(0xFFFF, a, 16); }
    KIT_AVX512 static Vec add64(Vec a, Vec b) { return _mm512_add_epi64(a, b); }
    KIT_AVX512 static Vec packSigned32(Vec a, Vec b) { return _mm512_packs_epi32(a, b); }
    KIT_AVX512 static Vec packUnsigned16(Vec a, Vec b) { return _mm512_packus_epi16(a, b); }

    KIT_AVX512 static void leave() { _mm256_zeroupper(); }
};

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#include "kit/BlitLanes.hpp"
#pragma GCC pop_options

} // namespace kit::avx512
