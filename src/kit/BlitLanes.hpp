// The building blocks of the vector pixel kernels, written once over an instruction set's
// `Lanes` (BlitAvx2.hpp, BlitAvx512.hpp). No include guard: each of those headers includes this
// one inside its own namespace, compiled for its own instruction set, so that every function
// here exists once per instruction set. Every function gives exactly what the scalar reference
// Blit::blend and Blit::Modulation::apply give. Raster.cpp builds its draws on them.

using Vec = Lanes::Vec;

/// A modulation as 32-bit lanes in pixel byte order (blue, green, red, alpha, repeated). Only a
/// modulation that `fitsLanes` may be given: the lanes hold its numbers as 32-bit values.
struct ModulationLanes {
    /// The multipliers (the modulation lists alpha, red, green, blue).
    static Vec multipliers(const Blit::Modulation& mod) {
        return Lanes::perPixel(int(mod.mul[3]), int(mod.mul[2]), int(mod.mul[1]), int(mod.mul[0]));
    }

    /// The offsets with the rounding folded in.
    static Vec offsets(const Blit::Modulation& mod) {
        return Lanes::perPixel(int(mod.off[3] + 0x8000), int(mod.off[2] + 0x8000), int(mod.off[1] + 0x8000),
                               int(mod.off[0] + 0x8000));
    }
};

/// Pixels over opaque ones: div255(s a + d (255 - a)) per channel. With the colours moved to
/// signed bytes one multiply-add forms both products of a channel,
/// a (s - 128) + (255 - a) (d - 128) = s a + d (255 - a) - 32640, and it never saturates.
inline Vec overOpaque(Vec s, Vec d) {
    const Vec bias = Lanes::set8(-128);
    const Vec a = Lanes::broadcastAlpha(s);
    const Vec ia = Lanes::bitXor(a, Lanes::set8(-1));
    const Vec sb = Lanes::bitXor(s, bias);
    const Vec db = Lanes::bitXor(d, bias);
    Vec lo = Lanes::maddUnsignedSigned8(Lanes::unpackLo8(a, ia), Lanes::unpackLo8(sb, db));
    Vec hi = Lanes::maddUnsignedSigned8(Lanes::unpackHi8(a, ia), Lanes::unpackHi8(sb, db));
    // One addition undoes the bias and adds div255's rounding; then, for x + 128 < 65536,
    // div255(x) = ((x + 128) * 257) >> 16.
    const Vec unbias = Lanes::set16(static_cast<short>(32640 + 128));
    const Vec k257 = Lanes::set16(257);
    lo = Lanes::mulHighUnsigned16(Lanes::add16(lo, unbias), k257);
    hi = Lanes::mulHighUnsigned16(Lanes::add16(hi, unbias), k257);
    return Lanes::bitOr(Lanes::packUnsigned16(lo, hi), Lanes::alphas());
}

inline Vec modulateChannels(Vec c32, Vec mul, Vec add) {
    return Lanes::shiftRight16Signed32(Lanes::add32(Lanes::mul32(c32, mul), add));
}

/// Modulation::apply on a vector of pixels: clamp((c mul + off + 0x8000) >> 16, 0, 255) per
/// channel; the two saturating packs do the clamp.
inline Vec modulate(Vec s, Vec mul, Vec add) {
    const Vec zero = Lanes::zero();
    const Vec lo16 = Lanes::unpackLo8(s, zero);
    const Vec hi16 = Lanes::unpackHi8(s, zero);
    const Vec p0 = modulateChannels(Lanes::unpackLo16(lo16, zero), mul, add);
    const Vec p1 = modulateChannels(Lanes::unpackHi16(lo16, zero), mul, add);
    const Vec p2 = modulateChannels(Lanes::unpackLo16(hi16, zero), mul, add);
    const Vec p3 = modulateChannels(Lanes::unpackHi16(hi16, zero), mul, add);
    return Lanes::packUnsigned16(Lanes::packSigned32(p0, p1), Lanes::packSigned32(p2, p3));
}

/// Destinations that are not all opaque take the scalar reference. Out of line and cold, so
/// that the loops around it keep their constants in registers.
__attribute__((noinline, cold)) inline void overFallback(std::uint32_t* dst, Vec s, std::size_t n) {
    alignas(64) std::uint32_t spill[Lanes::COUNT];
    Lanes::store(spill, s);
    Blit::overSpanScalar(dst, spill, n);
}

/// A vector of source pixels over dst[0..COUNT): all transparent leave it, all opaque replace it.
inline void over(std::uint32_t* dst, Vec s) {
    if (Lanes::allTransparent(s)) {
        return;
    }
    if (Lanes::allOpaque(s)) {
        Lanes::store(dst, s);
        return;
    }
    const Vec d = Lanes::load(dst);
    if (!Lanes::allOpaque(d)) {
        overFallback(dst, s, Lanes::COUNT);
        return;
    }
    Lanes::store(dst, overOpaque(s, d));
}

/// over() without the shortcuts, whose branches cost more than they save where runs of
/// transparent, opaque and translucent pixels are short and come in no predictable order.
inline void overBlended(std::uint32_t* dst, Vec s) {
    const Vec d = Lanes::load(dst);
    if (!Lanes::allOpaque(d)) {
        overFallback(dst, s, Lanes::COUNT);
        return;
    }
    Lanes::store(dst, overOpaque(s, d));
}

/// The last n < COUNT pixels of a span (the first n lanes of `s`) over dst[0..n), through masked
/// loads and stores so that nothing past the span is touched.
inline void overTail(std::uint32_t* dst, Vec s, std::size_t n) {
    const Lanes::Tail lanes = Lanes::tail(n);
    if (Lanes::allTransparent(s, lanes)) {
        return;
    }
    // The lanes left out read as opaque so that they do not force the fallback.
    const Vec d = Lanes::loadTailOpaque(dst, lanes);
    if (!Lanes::allOpaque(d)) {
        overFallback(dst, s, n);
        return;
    }
    Lanes::storeTail(dst, lanes, overOpaque(s, d));
}

/// src[0..n) over dst[0..n), modulated by (mul, add) when Modulated. Leaves the upper halves of
/// the registers dirty: the caller calls Lanes::leave() once it is done.
template <bool Modulated>
inline void overRow(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, Vec mul, Vec add) {
    std::size_t i = 0;
    for (; i + Lanes::COUNT <= n; i += Lanes::COUNT) {
        Vec s = Lanes::load(src + i);
        if constexpr (Modulated) {
            s = modulate(s, mul, add);
        }
        over(dst + i, s);
    }
    if (i < n) {
        // Lanes past the span may gain alpha from the offset; overTail never stores them.
        Vec s = Lanes::loadTail(src + i, Lanes::tail(n - i));
        if constexpr (Modulated) {
            s = modulate(s, mul, add);
        }
        overTail(dst + i, s, n - i);
    }
}

/// Source-over of a span, modulated or not: the kernels Blit::spanFunction hands out.
template <bool Modulated>
void overSpan(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, const Blit::Modulation& mod) {
    const Vec mul = Modulated ? ModulationLanes::multipliers(mod) : Lanes::zero();
    const Vec add = Modulated ? ModulationLanes::offsets(mod) : Lanes::zero();
    overRow<Modulated>(dst, src, n, mul, add);
    Lanes::leave();
}
