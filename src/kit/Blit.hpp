#pragma once

#include "kit/BlendMode.hpp"

#include <cstddef>
#include <cstdint>

namespace kit {

class ColorTransform;

/// Pixel kernels on straight (not premultiplied) 0xAARRGGBB pixels. Every compositing path of
/// the renderer ends here, so all of them round alike; the scalar functions are the reference
/// that the vector versions must match bit for bit.
class Blit {
public:
    /// A colour transform in 16.16 fixed point, so that every path rounds it the same way.
    struct Modulation {
        // Channel order: alpha, red, green, blue.
        std::int64_t mul[4] = {65536, 65536, 65536, 65536};
        std::int64_t off[4] = {0, 0, 0, 0};
        bool identity = true;

        static Modulation from(const ColorTransform& ct);
        static Modulation fromMultipliers(double red, double green, double blue, double alpha);
        std::uint32_t apply(std::uint32_t argb) const;
        /// Whether every channel's products and sums stay inside 32 bits for every channel value,
        /// the condition for the vector kernels' 32-bit lanes to give `apply` exactly.
        bool fitsLanes() const;
    };

    /// Exact round(x / 255) for 0 <= x <= 255 * 255.
    static constexpr std::uint32_t div255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

    /// ADD, MULTIPLY and SCREEN stay; every other mode is NORMAL.
    static BlendMode effective(BlendMode mode);

    static void fill(std::uint32_t* dst, std::size_t n, std::uint32_t colour);
    static void copy(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);

    /// One pixel drawn over another with the blend mode; the reference for all spans.
    static std::uint32_t blend(std::uint32_t dst, std::uint32_t src, BlendMode mode);
    static std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
        return blend(dst, src, BlendMode::NORMAL);
    }

    /// The instruction sets the vector kernels come in, in order.
    enum class Isa { Sse2, Avx2, Avx512 };
    /// What the kernels use: the best the processor runs, unless limited.
    static Isa isa();
    /// Keeps the kernels to `most` at best, so that tests and measurements reach the paths a
    /// lesser processor takes; limitIsa(Isa::Avx512) lifts the limit.
    static void limitIsa(Isa most);

    /// Source-over of a span: the scalar reference and the vector versions. A version the
    /// processor does not run hands over to the next one down.
    static void overSpanScalar(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);
    static void overSpanSse2(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);
    static void overSpanAvx2(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);
    static void overSpanAvx512(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);
    /// The fastest source-over isa() allows.
    static void overSpan(std::uint32_t* dst, const std::uint32_t* src, std::size_t n);

    /// A span drawn with modulation and blend mode; falls through to overSpan when it can.
    static void blendSpan(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, BlendMode mode,
                          const Modulation& mod);

    /// A span kernel whose blend mode is fixed; it reads the modulation it is given.
    using SpanFunction = void (*)(std::uint32_t* dst, const std::uint32_t* src, std::size_t n,
                                  const Modulation& mod);
    /// The kernel blendSpan runs for this mode and modulation. A draw made of many short rows
    /// chooses once instead of once per row.
    static SpanFunction spanFunction(BlendMode mode, const Modulation& mod);
    /// One colour drawn over a span with the blend mode.
    static void blendSolid(std::uint32_t* dst, std::size_t n, std::uint32_t colour, BlendMode mode);
};

} // namespace kit
