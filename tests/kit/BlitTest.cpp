/*
 * Checks the low-level pixel kernels. div255 is tested for exact rounding, blend and over on
 * single pixels, and the SSE2, AVX2 and AVX-512 span kernels bit for bit against the scalar
 * reference on random and exhaustive inputs. A Modulation applies a colour transform to each
 * source pixel before blending, and the span tests pair it with each blend mode. limitIsa changes
 * which instruction set the dispatching calls use, so the fill test sets it back to Avx512 when it
 * finishes.
 */
#include "kit/Blit.hpp"
#include "kit/ColorTransform.hpp"
#include "support/IsaLevels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using kit::BlendMode;
using kit::Blit;

// (x × 2 + 255) / 510 is x / 255 rounded, with halves going up. For example, 127 gives 0 and 128
// gives 1. Every product of two bytes, 0 to 65025, is checked.
TEST(BlitTest, Div255RoundsExactlyOverTheWholeRange) {
    for (std::uint32_t x = 0; x <= 255u * 255u; ++x) {
        ASSERT_EQ(Blit::div255(x), (x * 2 + 255) / 510) << x;
    }
}

struct BlendCase {
    const char* name;
    BlendMode mode;
    std::uint32_t dst;
    std::uint32_t src;
    std::uint32_t expected;
};

// Worked values: ADD gives 0x80 + 0x90 = 0x110, saturated to 0xFF. MULTIPLY gives 0x80 × 0x80 /
// 255 ≈ 0x40. SCREEN gives 255 - 127 × 127 / 255 ≈ 0xC0. Modes without their own formula, such as
// DIFFERENCE, behave as NORMAL.
TEST(BlitTest, BlendFormulasOnOpaqueDestinations) {
    const BlendCase cases[] = {
        {"opaque source replaces", BlendMode::NORMAL, 0xFF102030, 0xFFA0B0C0, 0xFFA0B0C0},
        {"transparent source leaves", BlendMode::NORMAL, 0xFF102030, 0x00A0B0C0, 0xFF102030},
        {"half over", BlendMode::NORMAL, 0xFF000000, 0x80FF0000, 0xFF800000},
        {"add saturates", BlendMode::ADD, 0xFF80FF10, 0xFF90FF10, 0xFFFFFF20},
        {"multiply", BlendMode::MULTIPLY, 0xFF80FF00, 0xFF80FF40, 0xFF40FF00},
        {"screen", BlendMode::SCREEN, 0xFF800000, 0xFF800000, 0xFFC00000},
        {"half add", BlendMode::ADD, 0xFF404040, 0x80404040, 0xFF606060},
        {"other modes draw as normal", BlendMode::DIFFERENCE, 0xFF000000, 0xFF123456, 0xFF123456},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Blit::blend(c.dst, c.src, c.mode), c.expected) << c.name;
    }
}

// For the two half layers, alpha is 1 - 0.5² = 0.75, which is 0xC0. Red has weight 0.5 and blue
// 0.25, each divided by 0.75, giving 2/3 ≈ 0xAA and 1/3 ≈ 0x55.
TEST(BlitTest, OverOnTranslucentDestinationKeepsStraightColours) {
    // Over nothing, a pixel stays itself.
    EXPECT_EQ(Blit::over(0x00000000, 0x80123456), 0x80123456u);
    // Two half-covering layers: alpha 1 - (1 - a)^2, colour weighted by coverage.
    EXPECT_EQ(Blit::over(0x800000FF, 0x80FF0000), 0xC0AA0055u);
}

// The fixed seed makes the data repeatable. The length, 1031, is not a multiple of any vector
// width, so every kernel's tail loop runs. A quarter of the alphas are 0, a quarter are 255 and
// the rest are random.
TEST(BlitTest, VectorSpansMatchTheScalarReference) {
    std::mt19937 rng(1234);
    std::vector<std::uint32_t> src(1031);
    std::vector<std::uint32_t> dst(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) {
        std::uint32_t alphaPick = rng() % 4;
        std::uint32_t alpha = alphaPick == 0 ? 0 : alphaPick == 1 ? 255 : rng() & 0xFF;
        src[i] = (alpha << 24) | (rng() & 0xFFFFFF);
        // Mostly opaque destinations, with translucent ones mixed in to force the fallback.
        dst[i] = (rng() % 8 == 0 ? (rng() & 0xFF000000) : 0xFF000000) | (rng() & 0xFFFFFF);
    }
    // Runs of equal alpha exercise the all-transparent and all-opaque shortcuts.
    std::fill(src.begin() + 100, src.begin() + 140, 0u);
    std::fill(src.begin() + 200, src.begin() + 240, 0xFF336699u);

    // Each kernel works on its own copy of the same destinations, so all the results can be
    // compared with the scalar one.
    auto reference = dst;
    Blit::overSpanScalar(reference.data(), src.data(), src.size());
    auto sse2 = dst;
    Blit::overSpanSse2(sse2.data(), src.data(), src.size());
    EXPECT_EQ(sse2, reference);
    auto avx2 = dst;
    Blit::overSpanAvx2(avx2.data(), src.data(), src.size());
    EXPECT_EQ(avx2, reference);
    auto avx512 = dst;
    Blit::overSpanAvx512(avx512.data(), src.data(), src.size());
    EXPECT_EQ(avx512, reference);
    auto dispatched = dst;
    Blit::overSpan(dispatched.data(), src.data(), src.size());
    EXPECT_EQ(dispatched, reference);
}

TEST(BlitTest, VectorSourceOverIsExactForEveryAlphaAndChannelPair) {
    // Every (alpha, source channel, destination channel) triple, three per pixel (one per colour
    // channel), over opaque destinations where the vector arithmetic runs.
    std::vector<std::uint32_t> src;
    std::vector<std::uint32_t> dst;
    for (std::uint32_t a = 0; a < 256; ++a) {
        // The pair counter steps by 3, one value per colour channel. Its high byte is the source
        // channel and its low byte the destination channel, and std::min repeats 65535 in the last
        // group instead of running past it. That gives 21846 pixels per alpha.
        for (std::uint32_t pair = 0; pair < 256 * 256; pair += 3) {
            std::uint32_t channels[3];
            std::uint32_t backs[3];
            for (std::uint32_t k = 0; k < 3; ++k) {
                std::uint32_t p = std::min(pair + k, 256u * 256u - 1);
                channels[k] = p >> 8;
                backs[k] = p & 0xFF;
            }
            src.push_back((a << 24) | (channels[0] << 16) | (channels[1] << 8) | channels[2]);
            dst.push_back(0xFF000000u | (backs[0] << 16) | (backs[1] << 8) | backs[2]);
        }
    }
    auto reference = dst;
    Blit::overSpanScalar(reference.data(), src.data(), src.size());
    // Only the AVX2 and AVX-512 kernels are compared here. The first mismatch stops the test and
    // prints both pixels in hex.
    for (auto span : {&Blit::overSpanAvx2, &Blit::overSpanAvx512}) {
        auto vector = dst;
        span(vector.data(), src.data(), src.size());
        ASSERT_EQ(vector.size(), reference.size());
        for (std::size_t i = 0; i < vector.size(); ++i) {
            ASSERT_EQ(vector[i], reference[i]) << std::hex << "source " << src[i] << " over " << dst[i];
        }
    }
}

// For every available instruction-set level, each look, destination offsets 0 and 3, and every
// length from 0 to 40, two paths are checked. Both the kernel from spanFunction and blendSpan must
// equal applying the modulation and then Blit::blend pixel by pixel. The whole 64-pixel array is
// compared, so pixels outside the run must stay untouched.
TEST(BlitTest, EveryKernelMatchesTheScalarBlendAtEveryLengthAndOffset) {
    std::mt19937 rng(77);
    std::vector<std::uint32_t> src(64);
    std::vector<std::uint32_t> start(64);
    for (std::size_t i = 0; i < src.size(); ++i) {
        std::uint32_t pick = rng() % 4;
        std::uint32_t alpha = pick == 0 ? 0 : pick == 1 ? 255 : rng() & 0xFF;
        src[i] = (alpha << 24) | (rng() & 0xFFFFFF);
        // One destination in six gets a random alpha, and the rest are opaque.
        start[i] = (rng() % 6 == 0 ? (rng() & 0xFF000000) : 0xFF000000) | (rng() & 0xFFFFFF);
    }
    struct Look {
        const char* name;
        BlendMode mode;
        Blit::Modulation mod;
    };
    // The looks include a negative multiplier and a multiplier of 100 as well as ordinary tints
    // and offsets.
    const Look looks[] = {
        {"over", BlendMode::NORMAL, Blit::Modulation()},
        {"over, other modes drawn as normal", BlendMode::OVERLAY, Blit::Modulation()},
        {"over at half alpha", BlendMode::NORMAL, Blit::Modulation::fromMultipliers(1, 1, 1, 0.5)},
        {"over tinted", BlendMode::NORMAL, Blit::Modulation::fromMultipliers(0.2, 1.5, 0.7, 0.9)},
        {"over with offsets", BlendMode::NORMAL,
         Blit::Modulation::from(kit::ColorTransform(1, 0.5, 1, 1, 255, -40, 3, 60))},
        {"over, negative multiplier", BlendMode::NORMAL, Blit::Modulation::fromMultipliers(-1, 1, 1, 1)},
        {"over, multiplier past the vector range", BlendMode::NORMAL,
         Blit::Modulation::fromMultipliers(1, 100, 1, 1)},
        {"add", BlendMode::ADD, Blit::Modulation()},
        {"add tinted", BlendMode::ADD, Blit::Modulation::fromMultipliers(0.5, 1, 1, 0.8)},
        {"multiply", BlendMode::MULTIPLY, Blit::Modulation()},
        {"screen", BlendMode::SCREEN, Blit::Modulation::fromMultipliers(1, 1, 0.25, 1)},
    };
    // The IsaLimit is held for the rest of each level's iteration, so every span call inside it
    // uses that level.
    for (Blit::Isa level : kittest::isaLevels()) {
        kittest::IsaLimit limit(level);
        for (const auto& look : looks) {
            SCOPED_TRACE(std::string(look.name) + " at " + kittest::isaName(level));
            for (std::size_t offset : {0, 3}) {
                for (std::size_t n = 0; n <= 40; ++n) {
                    auto expected = start;
                    for (std::size_t i = 0; i < n; ++i) {
                        expected[offset + i] =
                            Blit::blend(expected[offset + i], look.mod.apply(src[i]), look.mode);
                    }
                    auto actual = start;
                    // spanFunction picks the kernel from the mode and the modulation, and the
                    // modulation is then passed to the chosen kernel as well.
                    Blit::spanFunction(look.mode, look.mod)(actual.data() + offset, src.data(), n, look.mod);
                    ASSERT_EQ(actual, expected) << "length " << n << ", offset " << offset;
                    actual = start;
                    Blit::blendSpan(actual.data() + offset, src.data(), n, look.mode, look.mod);
                    ASSERT_EQ(actual, expected) << "length " << n << ", offset " << offset;
                }
            }
        }
    }
}

TEST(BlitTest, ModulationMultipliesAndOffsetsWithClamping) {
    auto half = Blit::Modulation::fromMultipliers(1, 0.5, 0, 0.5);
    // 0xFF80FF40 with multipliers (1, 0.5, 0, 0.5) gives alpha 0x80, red 0x80, green 0xFF × 0.5 ≈
    // 0x80 and blue 0.
    EXPECT_EQ(half.apply(0xFF80FF40), 0x80808000u);
    kit::ColorTransform ct(1, 1, 1, 1, 200, -300, 0, 0);
    // The offsets clamp each channel: red 0x80 + 200 becomes 0xFF, green 0x80 - 300 becomes 0, and
    // blue keeps 0x80.
    EXPECT_EQ(Blit::Modulation::from(ct).apply(0xFF808080), 0xFFFF0080u);
    EXPECT_TRUE(Blit::Modulation::from(kit::ColorTransform()).identity);
}

// The lengths sit around the 8- and 32-pixel marks, and the offsets move the start off alignment.
// The offset pixels before the run and the two guard pixels after it must keep 0x12345678.
TEST(BlitTest, FillWritesExactlyTheRunAtEveryLengthAndOffset) {
    for (Blit::Isa level : {Blit::Isa::Sse2, Blit::Isa::Avx2}) {
        Blit::limitIsa(level);
        for (std::size_t offset : {0u, 1u, 3u}) {
            for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 100u}) {
                std::vector<std::uint32_t> buffer(offset + n + 2, 0x12345678u);
                Blit::fill(buffer.data() + offset, n, 0xFF202020u);
                for (std::size_t i = 0; i < buffer.size(); ++i) {
                    const bool inside = i >= offset && i < offset + n;
                    ASSERT_EQ(buffer[i], inside ? 0xFF202020u : 0x12345678u)
                        << "offset " << offset << ", length " << n << ", pixel " << i;
                }
            }
        }
    }
    // Setting the level back to Avx512 keeps the AVX2 limit from the last loop from reaching later
    // tests.
    Blit::limitIsa(Blit::Isa::Avx512);
}
