/*
 * Draws straight ARGB pixels onto one another. ColorTransform values are turned into 16.16 fixed
 * point, blend is the single-pixel reference, and the span functions choose a kernel by
 * instruction set. blendSpan asks spanFunction for a kernel using the effective mode, whether the
 * modulation is the identity, and isa(). ADD, MULTIPLY and SCREEN, and modulated draws at SSE2
 * level, loop over blend. NORMAL goes to the SSE2, AVX2 or AVX-512 source-over. isa() takes the
 * lower of what the processor supports, found once, and a process-wide limit set through limitIsa.
 */
#include "kit/Blit.hpp"

#include "kit/BlitAvx2.hpp"
#include "kit/BlitAvx512.hpp"
#include "kit/ColorTransform.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

namespace kit {

namespace {

constexpr std::uint32_t ALPHA_MASK = 0xFF000000u;

// Non-finite values become 0; 1.5 becomes 98304 and -0.25 becomes -16384.
std::int64_t toFixed(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    // Far beyond anything that can still change a channel; keeps the products in range.
    v = std::clamp(v, -65536.0, 65536.0);
    return std::llround(v * 65536.0);
}

// Takes channels in 0..255 and returns 0..255. For example, s = 200 and d = 100 give 255 for ADD,
// div255(20000) = 78 for MULTIPLY and 300 - 78 = 222 for SCREEN. NORMAL and any other mode return
// the source.
std::uint32_t channelBlend(std::uint32_t s, std::uint32_t d, BlendMode mode) {
    switch (mode) {
    case BlendMode::ADD:
        return std::min<std::uint32_t>(s + d, 255);
    case BlendMode::MULTIPLY:
        return Blit::div255(s * d);
    case BlendMode::SCREEN:
        return s + d - Blit::div255(s * d);
    default:
        return s;
    }
}

} // namespace

// Identity is judged after rounding, so a multiplier within 1/131072 of 1 and an offset under
// 1/131072 still count as identity and skip all work.
Blit::Modulation Blit::Modulation::from(const ColorTransform& ct) {
    Modulation m;
    m.mul[0] = toFixed(ct.alphaMultiplier);
    m.mul[1] = toFixed(ct.redMultiplier);
    m.mul[2] = toFixed(ct.greenMultiplier);
    m.mul[3] = toFixed(ct.blueMultiplier);
    m.off[0] = toFixed(ct.alphaOffset);
    m.off[1] = toFixed(ct.redOffset);
    m.off[2] = toFixed(ct.greenOffset);
    m.off[3] = toFixed(ct.blueOffset);
    m.identity = true;
    for (int i = 0; i < 4; ++i) {
        m.identity = m.identity && m.mul[i] == 65536 && m.off[i] == 0;
    }
    return m;
}

Blit::Modulation Blit::Modulation::fromMultipliers(double red, double green, double blue, double alpha) {
    return from(ColorTransform(red, green, blue, alpha));
}

// Each channel becomes (c mul + off + 0.5 in 16.16) shifted down, which is round-half-up. Red 200
// with multiplier 0.5 (32768) and offset 10 (655360) gives 7241728 >> 16 = 110. The result is then
// clamped to 0..255.
std::uint32_t Blit::Modulation::apply(std::uint32_t argb) const {
    if (identity) {
        return argb;
    }
    std::uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        int shift = 24 - 8 * i;
        std::int64_t c = (argb >> shift) & 0xFF;
        std::int64_t v = (c * mul[i] + off[i] + 0x8000) >> 16;
        out |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255)) << shift;
    }
    return out;
}

// With c <= 255 < 2^8 and |mul| <= 2^22, the product stays under 2^30. Adding |off| <= 2^29 and
// the 0x8000 rounding keeps the sum under 2^31, so a signed 32-bit lane holds it exactly.
bool Blit::Modulation::fitsLanes() const {
    for (int i = 0; i < 4; ++i) {
        if (mul[i] < -(std::int64_t(1) << 22) || mul[i] > (std::int64_t(1) << 22) ||
            off[i] < -(std::int64_t(1) << 29) || off[i] > (std::int64_t(1) << 29)) {
            return false;
        }
    }
    return true;
}

BlendMode Blit::effective(BlendMode mode) {
    switch (mode) {
    case BlendMode::ADD:
    case BlendMode::MULTIPLY:
    case BlendMode::SCREEN:
        return mode;
    default:
        return BlendMode::NORMAL;
    }
}

namespace {

// A frame clear is a pure store stream: 32-byte stores keep it at memory speed, where the
// baseline build's 16-byte stores reach only half of it.
KIT_AVX2 void fillAvx2(std::uint32_t* dst, std::size_t n, std::uint32_t colour) {
    // For n = 45, the first loop stores 32 pixels, the second stores 8, and fill_n writes the last
    // 5. zeroupper comes before the scalar tail so that it, and the caller's SSE code, run without
    // the dirty-upper-state cost.
    const __m256i value = _mm256_set1_epi32(static_cast<int>(colour));
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), value);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 8), value);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 16), value);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 24), value);
    }
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), value);
    }
    _mm256_zeroupper();
    std::fill_n(dst + i, n - i, colour);
}

} // namespace

void Blit::fill(std::uint32_t* dst, std::size_t n, std::uint32_t colour) {
    // Any level above Sse2, Avx512 included, takes the AVX2 fill.
    if (isa() != Isa::Sse2) {
        fillAvx2(dst, n, colour);
    } else {
        std::fill_n(dst, n, colour);
    }
}

void Blit::copy(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    // memmove, so the ranges may overlap.
    std::memmove(dst, src, n * sizeof(std::uint32_t));
}

// The transparent-source check comes before the mode, so an alpha-0 source leaves dst untouched in
// every mode, ADD included.
std::uint32_t Blit::blend(std::uint32_t dst, std::uint32_t src, BlendMode mode) {
    std::uint32_t sa = src >> 24;
    if (sa == 0) {
        return dst;
    }
    mode = effective(mode);
    std::uint32_t da = dst >> 24;
    if (mode == BlendMode::NORMAL && sa == 255) {
        return src;
    }
    std::uint32_t out = 0;
    if (da == 255) {
        // Opaque destination: a plain weighted mean, and the result stays opaque.
        for (int shift = 0; shift < 24; shift += 8) {
            std::uint32_t s = (src >> shift) & 0xFF;
            std::uint32_t d = (dst >> shift) & 0xFF;
            std::uint32_t b = channelBlend(s, d, mode);
            out |= div255(b * sa + d * (255 - sa)) << shift;
        }
        return out | ALPHA_MASK;
    }
    // Translucent destination: the blend formula acts where the destination covers, then the
    // result is laid over it; weights in units of 1/255^2 keep straight colours exact.
    std::uint32_t ws = sa * 255;
    // For example, 0x80FF0000 over 0x800000FF gives ws = 32640, wd = 16256 and den = 48896. Red is
    // (255*32640 + 24448) / 48896 = 170, blue is 85 and alpha is div255(48896) = 192, so the
    // result is 0xC0AA0055. den is never 0 because sa >= 1.
    std::uint32_t wd = da * (255 - sa);
    std::uint32_t den = ws + wd;
    for (int shift = 0; shift < 24; shift += 8) {
        std::uint32_t s = (src >> shift) & 0xFF;
        std::uint32_t d = (dst >> shift) & 0xFF;
        if (mode != BlendMode::NORMAL) {
            // Where the destination is translucent, the blended colour only counts in proportion
            // to da. Over a transparent pixel, s stays the source colour.
            s = div255((255 - da) * s + da * channelBlend(s, d, mode));
        }
        std::uint32_t c = (s * ws + d * wd + den / 2) / den;
        out |= c << shift;
    }
    return out | (div255(den) << 24);
}

void Blit::overSpanScalar(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = blend(dst[i], src[i], BlendMode::NORMAL);
    }
}

namespace {

// Computes div255 per 16-bit lane. For x <= 65025, x + 128 plus its high byte stays under 65536,
// so nothing wraps.
inline __m128i div255Sse2(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Two pixels widened to 16 bits per channel, blended over two opaque ones.
inline __m128i lerpHalfSse2(__m128i s16, __m128i d16) {
    // Word 3 of each pixel is its alpha, because the pixel's bytes are B, G, R, A in memory. Each
    // product and their sum stay <= 255*255, which fits unsigned 16 bits.
    __m128i a = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, ia));
    return div255Sse2(sum);
}

} // namespace

void Blit::overSpanSse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(ALPHA_MASK));
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    // Each group of four is handled in this order: all transparent is skipped, all opaque is
    // copied, a destination that is not fully opaque goes to the scalar reference, and otherwise
    // the vector mean is used.
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i sAlpha = _mm_and_si128(s, alphaMask);
        int transparent = _mm_movemask_epi8(_mm_cmpeq_epi32(sAlpha, zero));
        if (transparent == 0xFFFF) {
            continue;
        }
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(sAlpha, alphaMask));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        int dstOpaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alphaMask), alphaMask));
        if (dstOpaque != 0xFFFF) {
            overSpanScalar(dst + i, src + i, 4);
            continue;
        }
        __m128i lo = lerpHalfSse2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        __m128i hi = lerpHalfSse2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        // The destination is opaque, so the result is too, as in blend's opaque branch. Forcing
        // the alpha byte to 0xFF keeps the two paths identical.
        __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), alphaMask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    // Handles the fewer than four pixels left over.
    overSpanScalar(dst + i, src + i, n - i);
}

namespace {

// What the source-over kernels are handed when nothing modulates; they do not read it.
constexpr Blit::Modulation IDENTITY{};

// Adapts overSpanSse2 to the SpanFunction signature.
void overKernelSse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, const Blit::Modulation&) {
    Blit::overSpanSse2(dst, src, n);
}

template <BlendMode Mode>
void modeKernel(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, const Blit::Modulation&) {
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = Blit::blend(dst[i], src[i], Mode);
    }
}

// Modulates before blending, so blend's transparent check sees the modulated alpha.
template <BlendMode Mode>
void modulatedKernel(std::uint32_t* dst, const std::uint32_t* src, std::size_t n,
                     const Blit::Modulation& mod) {
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = Blit::blend(dst[i], mod.apply(src[i]), Mode);
    }
}

Blit::Isa bestIsa() {
    __builtin_cpu_init();
    // AVX-512 counts only when both F and BW are present. Otherwise AVX2 is used if available, and
    // SSE2 if not.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
        return Blit::Isa::Avx512;
    }
    return __builtin_cpu_supports("avx2") ? Blit::Isa::Avx2 : Blit::Isa::Sse2;
}

Blit::Isa supportedIsa() {
    // The processor does not change under a running program.
    static const Blit::Isa best = bestIsa();
    return best;
}

// Starts at the highest level, so by default nothing is limited. Relaxed order suffices because
// only the value itself is shared.
constinit std::atomic<int> isaLimit{static_cast<int>(Blit::Isa::Avx512)};

} // namespace

// Isa is declared in rising order, so the minimum of the two is the effective level. An AVX2
// processor with no limit gives Avx2, and an AVX-512 processor limited to Sse2 gives Sse2.
Blit::Isa Blit::isa() {
    return static_cast<Isa>(
        std::min(static_cast<int>(supportedIsa()), isaLimit.load(std::memory_order_relaxed)));
}

void Blit::limitIsa(Isa most) {
    isaLimit.store(static_cast<int>(most), std::memory_order_relaxed);
}

void Blit::overSpanAvx2(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    // Checks the processor only, not limitIsa, so tests can call each version directly.
    if (supportedIsa() >= Isa::Avx2) {
        avx2::overSpan<false>(dst, src, n, IDENTITY);
    } else {
        overSpanSse2(dst, src, n);
    }
}

void Blit::overSpanAvx512(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    if (supportedIsa() >= Isa::Avx512) {
        avx512::overSpan<false>(dst, src, n, IDENTITY);
    } else {
        overSpanAvx2(dst, src, n);
    }
}

void Blit::overSpan(std::uint32_t* dst, const std::uint32_t* src, std::size_t n) {
    switch (isa()) {
    case Isa::Avx512:
        avx512::overSpan<false>(dst, src, n, IDENTITY);
        break;
    case Isa::Avx2:
        avx2::overSpan<false>(dst, src, n, IDENTITY);
        break;
    default:
        overSpanSse2(dst, src, n);
        break;
    }
}

// ADD, MULTIPLY and SCREEN always run scalar loops. NORMAL without modulation gets the best vector
// source-over. Modulated NORMAL stays scalar at SSE2 level or when the lanes would overflow; for
// example, a multiplier of 100 (6553600 > 2^22) goes scalar.
Blit::SpanFunction Blit::spanFunction(BlendMode mode, const Modulation& mod) {
    switch (effective(mode)) {
    case BlendMode::ADD:
        return mod.identity ? &modeKernel<BlendMode::ADD> : &modulatedKernel<BlendMode::ADD>;
    case BlendMode::MULTIPLY:
        return mod.identity ? &modeKernel<BlendMode::MULTIPLY> : &modulatedKernel<BlendMode::MULTIPLY>;
    case BlendMode::SCREEN:
        return mod.identity ? &modeKernel<BlendMode::SCREEN> : &modulatedKernel<BlendMode::SCREEN>;
    default:
        break;
    }
    const Isa level = isa();
    if (mod.identity) {
        return level == Isa::Avx512 ? &avx512::overSpan<false>
               : level == Isa::Avx2 ? &avx2::overSpan<false>
                                    : &overKernelSse2;
    }
    if (level == Isa::Sse2 || !mod.fitsLanes()) {
        return &modulatedKernel<BlendMode::NORMAL>;
    }
    return level == Isa::Avx512 ? &avx512::overSpan<true> : &avx2::overSpan<true>;
}

void Blit::blendSpan(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, BlendMode mode,
                     const Modulation& mod) {
    // The kernel is chosen again on each call. Callers drawing many rows can call spanFunction
    // once instead.
    spanFunction(mode, mod)(dst, src, n, mod);
}

void Blit::blendSolid(std::uint32_t* dst, std::size_t n, std::uint32_t colour, BlendMode mode) {
    // Mode reduction comes first so that every unimplemented mode can take the opaque fill
    // shortcut below.
    mode = effective(mode);
    std::uint32_t sa = colour >> 24;
    if (sa == 0) {
        return;
    }
    if (mode == BlendMode::NORMAL && sa == 255) {
        fill(dst, n, colour);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] = blend(dst[i], colour, mode);
    }
}

} // namespace kit
