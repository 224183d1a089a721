#pragma once

// AVX2 building blocks of the pixel kernels, shared by the span kernels (Blit.cpp) and the
// transformed draws that blend as they sample (Raster.cpp). Only code that has seen Blit::isa()
// reach Isa::Avx2 may call them. Every function here gives exactly what the scalar reference
// Blit::blend and Blit::Modulation::apply give.

#include "kit/Blit.hpp"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#define KIT_AVX2 __attribute__((target("avx2")))

namespace kit::avx2 {

constexpr int ALPHA_MASK = static_cast<int>(0xFF000000u);

/// A modulation as eight 32-bit lanes in pixel byte order (blue, green, red, alpha, twice).
struct ModulationLanes {
    /// Whether the modulation's products and sums stay inside 32 bits for every channel value,
    /// the condition for the lanes to give the 64-bit reference exactly.
    static bool fits(const Blit::Modulation& mod) {
        for (int i = 0; i < 4; ++i) {
            if (mod.mul[i] < -(std::int64_t(1) << 22) || mod.mul[i] > (std::int64_t(1) << 22) ||
                mod.off[i] < -(std::int64_t(1) << 29) || mod.off[i] > (std::int64_t(1) << 29)) {
                return false;
            }
        }
        return true;
    }

    /// The multipliers (the modulation lists alpha, red, green, blue).
    KIT_AVX2 static __m256i multipliers(const Blit::Modulation& mod) {
        return _mm256_setr_epi32(int(mod.mul[3]), int(mod.mul[2]), int(mod.mul[1]), int(mod.mul[0]),
                                 int(mod.mul[3]), int(mod.mul[2]), int(mod.mul[1]), int(mod.mul[0]));
    }

    /// The offsets with the rounding folded in.
    KIT_AVX2 static __m256i offsets(const Blit::Modulation& mod) {
        return _mm256_add_epi32(_mm256_setr_epi32(int(mod.off[3]), int(mod.off[2]), int(mod.off[1]),
                                                  int(mod.off[0]), int(mod.off[3]), int(mod.off[2]),
                                                  int(mod.off[1]), int(mod.off[0])),
                                _mm256_set1_epi32(0x8000));
    }
};

/// Lanes [0, n) set, for the last n < 8 pixels of a span.
KIT_AVX2 inline __m256i tailLanes(std::size_t n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(n)),
                              _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

/// Each pixel's alpha byte repeated over the pixel's four bytes.
KIT_AVX2 inline __m256i broadcastAlpha(__m256i s) {
    const __m256i pick = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3,
                                          7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    return _mm256_shuffle_epi8(s, pick);
}

/// Eight pixels over eight opaque ones: div255(s a + d (255 - a)) per channel. With the colours
/// moved to signed bytes one multiply-add forms both products of a channel,
/// a (s - 128) + (255 - a) (d - 128) = s a + d (255 - a) - 32640, and it never saturates.
KIT_AVX2 inline __m256i overOpaque(__m256i s, __m256i d) {
    const __m256i bias = _mm256_set1_epi8(-128);
    const __m256i a = broadcastAlpha(s);
    const __m256i ia = _mm256_xor_si256(a, _mm256_set1_epi8(-1));
    const __m256i sb = _mm256_xor_si256(s, bias);
    const __m256i db = _mm256_xor_si256(d, bias);
    __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, ia), _mm256_unpacklo_epi8(sb, db));
    __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, ia), _mm256_unpackhi_epi8(sb, db));
    // One addition undoes the bias and adds div255's rounding; then, for x + 128 < 65536,
    // div255(x) = ((x + 128) * 257) >> 16.
    const __m256i unbias = _mm256_set1_epi16(static_cast<short>(32640 + 128));
    const __m256i k257 = _mm256_set1_epi16(257);
    lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, unbias), k257);
    hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, unbias), k257);
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(ALPHA_MASK));
}

KIT_AVX2 inline __m256i modulateChannels(__m256i c32, __m256i mul, __m256i add) {
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(c32, mul), add), 16);
}

/// Modulation::apply on eight pixels: clamp((c mul + off + 0x8000) >> 16, 0, 255) per channel;
/// the two saturating packs do the clamp.
KIT_AVX2 inline __m256i modulate(__m256i s, __m256i mul, __m256i add) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo16 = _mm256_unpacklo_epi8(s, zero);
    const __m256i hi16 = _mm256_unpackhi_epi8(s, zero);
    const __m256i p0 = modulateChannels(_mm256_unpacklo_epi16(lo16, zero), mul, add);
    const __m256i p1 = modulateChannels(_mm256_unpackhi_epi16(lo16, zero), mul, add);
    const __m256i p2 = modulateChannels(_mm256_unpacklo_epi16(hi16, zero), mul, add);
    const __m256i p3 = modulateChannels(_mm256_unpackhi_epi16(hi16, zero), mul, add);
    return _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
}

/// Destinations that are not all opaque take the scalar reference. Out of line and cold, so
/// that the loops around it keep their constants in registers.
KIT_AVX2 __attribute__((noinline, cold)) inline void overFallback(std::uint32_t* dst, __m256i s,
                                                                  std::size_t n) {
    alignas(32) std::uint32_t spill[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(spill), s);
    Blit::overSpanScalar(dst, spill, n);
}

/// Eight source pixels over dst[0..8): all transparent leave it, all opaque replace it.
KIT_AVX2 inline void over8(std::uint32_t* dst, __m256i s) {
    const __m256i alphaMask = _mm256_set1_epi32(ALPHA_MASK);
    if (_mm256_testz_si256(s, alphaMask)) {
        return;
    }
    if (_mm256_testc_si256(s, alphaMask)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), s);
        return;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    if (!_mm256_testc_si256(d, alphaMask)) {
        overFallback(dst, s, 8);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), overOpaque(s, d));
}

/// over8 without the shortcuts, whose branches cost more than they save where runs of
/// transparent, opaque and translucent pixels are short and come in no predictable order.
KIT_AVX2 inline void over8Blended(std::uint32_t* dst, __m256i s) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    if (!_mm256_testc_si256(d, _mm256_set1_epi32(ALPHA_MASK))) {
        overFallback(dst, s, 8);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), overOpaque(s, d));
}

/// The last n < 8 pixels of a span (lanes [0, n) of `s`) over dst[0..n), through masked loads and
/// stores so that nothing past the span is touched.
KIT_AVX2 inline void overTail(std::uint32_t* dst, __m256i s, std::size_t n) {
    const __m256i alphaMask = _mm256_set1_epi32(ALPHA_MASK);
    const __m256i lanes = tailLanes(n);
    if (_mm256_testz_si256(s, _mm256_and_si256(lanes, alphaMask))) {
        return;
    }
    __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), lanes);
    // The lanes left out count as opaque so that they do not force the fallback.
    d = _mm256_or_si256(d, _mm256_andnot_si256(lanes, alphaMask));
    if (!_mm256_testc_si256(d, alphaMask)) {
        overFallback(dst, s, n);
        return;
    }
    _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), lanes, overOpaque(s, d));
}

} // namespace kit::avx2
