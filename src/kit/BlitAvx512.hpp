#pragma once

// The AVX2 building blocks of BlitAvx2.hpp at sixteen pixels a step, with AVX-512 (F and BW).
// Only code that has seen Blit::isa() reach Isa::Avx512 may call them; each gives exactly what
// the scalar reference gives.

#include "kit/Blit.hpp"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define KIT_AVX512 __attribute__((target("avx512f,avx512bw")))

namespace kit::avx512 {

constexpr int ALPHA_MASK = static_cast<int>(0xFF000000u);

/// Lanes [0, n) of sixteen.
inline __mmask16 tailLanes(std::size_t n) {
    return static_cast<__mmask16>((1u << n) - 1);
}

/// Each pixel's alpha byte repeated over the pixel's four bytes.
KIT_AVX512 inline __m512i broadcastAlpha(__m512i s) {
    const __m512i pick = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
    return _mm512_shuffle_epi8(s, pick);
}

/// Sixteen pixels over sixteen opaque ones; the arithmetic of avx2::overOpaque.
KIT_AVX512 inline __m512i overOpaque(__m512i s, __m512i d) {
    const __m512i bias = _mm512_set1_epi8(-128);
    const __m512i a = broadcastAlpha(s);
    const __m512i ia = _mm512_xor_si512(a, _mm512_set1_epi8(-1));
    const __m512i sb = _mm512_xor_si512(s, bias);
    const __m512i db = _mm512_xor_si512(d, bias);
    __m512i lo = _mm512_maddubs_epi16(_mm512_unpacklo_epi8(a, ia), _mm512_unpacklo_epi8(sb, db));
    __m512i hi = _mm512_maddubs_epi16(_mm512_unpackhi_epi8(a, ia), _mm512_unpackhi_epi8(sb, db));
    const __m512i unbias = _mm512_set1_epi16(static_cast<short>(32640 + 128));
    const __m512i k257 = _mm512_set1_epi16(257);
    lo = _mm512_mulhi_epu16(_mm512_add_epi16(lo, unbias), k257);
    hi = _mm512_mulhi_epu16(_mm512_add_epi16(hi, unbias), k257);
    return _mm512_or_si512(_mm512_packus_epi16(lo, hi), _mm512_set1_epi32(ALPHA_MASK));
}

KIT_AVX512 inline __m512i modulateChannels(__m512i c32, __m512i mul, __m512i add) {
    // The masked form: GCC 12's plain one reads an undefined vector and warns about it.
    return _mm512_maskz_srai_epi32(0xFFFF, _mm512_add_epi32(_mm512_mullo_epi32(c32, mul), add), 16);
}

/// Modulation::apply on sixteen pixels, as avx2::modulate.
KIT_AVX512 inline __m512i modulate(__m512i s, __m512i mul, __m512i add) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lo16 = _mm512_unpacklo_epi8(s, zero);
    const __m512i hi16 = _mm512_unpackhi_epi8(s, zero);
    const __m512i p0 = modulateChannels(_mm512_unpacklo_epi16(lo16, zero), mul, add);
    const __m512i p1 = modulateChannels(_mm512_unpackhi_epi16(lo16, zero), mul, add);
    const __m512i p2 = modulateChannels(_mm512_unpacklo_epi16(hi16, zero), mul, add);
    const __m512i p3 = modulateChannels(_mm512_unpackhi_epi16(hi16, zero), mul, add);
    return _mm512_packus_epi16(_mm512_packs_epi32(p0, p1), _mm512_packs_epi32(p2, p3));
}

/// A modulation as sixteen 32-bit lanes in pixel byte order; see avx2::ModulationLanes, whose
/// fits() is the condition here too.
struct ModulationLanes {
    KIT_AVX512 static __m512i multipliers(const Blit::Modulation& mod) {
        return _mm512_set4_epi32(int(mod.mul[0]), int(mod.mul[1]), int(mod.mul[2]), int(mod.mul[3]));
    }

    KIT_AVX512 static __m512i offsets(const Blit::Modulation& mod) {
        return _mm512_set4_epi32(int(mod.off[0] + 0x8000), int(mod.off[1] + 0x8000), int(mod.off[2] + 0x8000),
                                 int(mod.off[3] + 0x8000));
    }
};

/// Destinations that are not all opaque take the scalar reference. Out of line and cold, so
/// that the loops around it keep their constants in registers.
KIT_AVX512 __attribute__((noinline, cold)) inline void overFallback(std::uint32_t* dst, __m512i s,
                                                                    std::size_t n) {
    alignas(64) std::uint32_t spill[16];
    _mm512_store_si512(spill, s);
    Blit::overSpanScalar(dst, spill, n);
}

/// Sixteen source pixels over dst[0..16): all transparent leave it, all opaque replace it.
KIT_AVX512 inline void over16(std::uint32_t* dst, __m512i s) {
    const __m512i alphaMask = _mm512_set1_epi32(ALPHA_MASK);
    const __m512i sAlpha = _mm512_and_si512(s, alphaMask);
    if (_mm512_test_epi32_mask(s, alphaMask) == 0) {
        return;
    }
    if (_mm512_cmpeq_epi32_mask(sAlpha, alphaMask) == 0xFFFF) {
        _mm512_storeu_si512(dst, s);
        return;
    }
    const __m512i d = _mm512_loadu_si512(dst);
    if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(d, alphaMask), alphaMask) != 0xFFFF) {
        overFallback(dst, s, 16);
        return;
    }
    _mm512_storeu_si512(dst, overOpaque(s, d));
}

/// over16 without the shortcuts, for runs whose kinds of pixels come in no predictable order.
KIT_AVX512 inline void over16Blended(std::uint32_t* dst, __m512i s) {
    const __m512i alphaMask = _mm512_set1_epi32(ALPHA_MASK);
    const __m512i d = _mm512_loadu_si512(dst);
    if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(d, alphaMask), alphaMask) != 0xFFFF) {
        overFallback(dst, s, 16);
        return;
    }
    _mm512_storeu_si512(dst, overOpaque(s, d));
}

/// The last n < 16 pixels of a span (lanes [0, n) of `s`) over dst[0..n); masked loads and stores
/// touch nothing past the span.
KIT_AVX512 inline void overTail(std::uint32_t* dst, __m512i s, std::size_t n) {
    const __m512i alphaMask = _mm512_set1_epi32(ALPHA_MASK);
    const __mmask16 lanes = tailLanes(n);
    if (_mm512_mask_test_epi32_mask(lanes, s, alphaMask) == 0) {
        return;
    }
    // The lanes left out read as opaque black so that they do not force the fallback.
    const __m512i d = _mm512_mask_loadu_epi32(alphaMask, lanes, dst);
    if (_mm512_cmpeq_epi32_mask(_mm512_and_si512(d, alphaMask), alphaMask) != 0xFFFF) {
        overFallback(dst, s, n);
        return;
    }
    _mm512_mask_storeu_epi32(dst, lanes, overOpaque(s, d));
}

} // namespace kit::avx512
