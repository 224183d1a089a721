#include "kit/Blit.hpp"
#include "kit/ColorTransform.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using kit::BlendMode;
using kit::Blit;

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

TEST(BlitTest, OverOnTranslucentDestinationKeepsStraightColours) {
    // Over nothing, a pixel stays itself.
    EXPECT_EQ(Blit::over(0x00000000, 0x80123456), 0x80123456u);
    // Two half-covering layers: alpha 1 - (1 - a)^2, colour weighted by coverage.
    EXPECT_EQ(Blit::over(0x800000FF, 0x80FF0000), 0xC0AA0055u);
}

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

    auto reference = dst;
    Blit::overSpanScalar(reference.data(), src.data(), src.size());
    auto sse2 = dst;
    Blit::overSpanSse2(sse2.data(), src.data(), src.size());
    EXPECT_EQ(sse2, reference);
    auto avx2 = dst;
    Blit::overSpanAvx2(avx2.data(), src.data(), src.size());
    EXPECT_EQ(avx2, reference);
    auto dispatched = dst;
    Blit::overSpan(dispatched.data(), src.data(), src.size());
    EXPECT_EQ(dispatched, reference);
}

TEST(BlitTest, ModulationMultipliesAndOffsetsWithClamping) {
    auto half = Blit::Modulation::fromMultipliers(1, 0.5, 0, 0.5);
    EXPECT_EQ(half.apply(0xFF80FF40), 0x80808000u);
    kit::ColorTransform ct(1, 1, 1, 1, 200, -300, 0, 0);
    EXPECT_EQ(Blit::Modulation::from(ct).apply(0xFF808080), 0xFFFF0080u);
    EXPECT_TRUE(Blit::Modulation::from(kit::ColorTransform()).identity);
}
