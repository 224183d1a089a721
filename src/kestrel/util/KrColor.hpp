/*
 * Defines named colour constants as packed 32-bit ARGB values, 0xAARRGGBB. Every constant has
 * alpha 0xFF except `TRANSPARENT`, which is all zero. They can be passed wherever the engine takes
 * a packed colour, and `KrColorUtil` can split them into channels.
 */
#pragma once

#include <cstdint>

namespace kestrel {

/// Named ARGB colours. A colour is a 32-bit unsigned integer (alpha in the top byte); read
/// channels with `KrColorUtil`, which masks them to 0 .. 255.
///
/// `GREEN` is half-intensity green and `LIME` is yellowish; pure green is 0xFF00FF00.
class KrColor {
public:
    // The deleted constructor leaves the class as a scope for constants only.
    KrColor() = delete;

    // Read each value as alpha, red, green, blue bytes. Example: `RED` has alpha FF, red FF, green
    // 00 and blue 00.
    static constexpr std::uint32_t RED = 0xFFFF0000u;
    static constexpr std::uint32_t YELLOW = 0xFFFFFF00u;
    static constexpr std::uint32_t GREEN = 0xFF008000u;
    static constexpr std::uint32_t BLUE = 0xFF0000FFu;
    static constexpr std::uint32_t PINK = 0xFFFFC0CBu;
    static constexpr std::uint32_t PURPLE = 0xFF800080u;
    static constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
    static constexpr std::uint32_t BLACK = 0xFF000000u;
    static constexpr std::uint32_t GRAY = 0xFF808080u;
    static constexpr std::uint32_t BROWN = 0xFF964B00u;
    // Its colour channels are zero as well, so once alpha is dropped (as `ARGBtoRGB` does) it is
    // indistinguishable from `BLACK` with alpha removed.
    static constexpr std::uint32_t TRANSPARENT = 0x00000000u;
    static constexpr std::uint32_t IVORY = 0xFFFFFFF0u;
    static constexpr std::uint32_t BEIGE = 0xFFF5F5DCu;
    static constexpr std::uint32_t WHEAT = 0xFFF5DEB3u;
    static constexpr std::uint32_t TAN = 0xFFD2B48Cu;
    static constexpr std::uint32_t KHAKI = 0xFFC3B091u;
    static constexpr std::uint32_t SILVER = 0xFFC0C0C0u;
    static constexpr std::uint32_t CHARCOAL = 0xFF464646u;
    // `NAVY_BLUE` and `MEDIUM_BLUE` are darker than `BLUE`, with blue bytes 0x80 and 0xCD against
    // 0xFF.
    static constexpr std::uint32_t NAVY_BLUE = 0xFF000080u;
    static constexpr std::uint32_t ROYAL_BLUE = 0xFF084C9Eu;
    static constexpr std::uint32_t MEDIUM_BLUE = 0xFF0000CDu;
    static constexpr std::uint32_t AZURE = 0xFF007FFFu;
    static constexpr std::uint32_t CYAN = 0xFF00FFFFu;
    // `MAGENTA` has green and blue channels 0x00 and 0xFF.
    static constexpr std::uint32_t MAGENTA = 0xFFFF00FFu;
    static constexpr std::uint32_t AQUAMARINE = 0xFF7FFFD4u;
    static constexpr std::uint32_t TEAL = 0xFF008080u;
    static constexpr std::uint32_t FOREST_GREEN = 0xFF228B22u;
    static constexpr std::uint32_t OLIVE = 0xFF808000u;
    static constexpr std::uint32_t CHARTREUSE = 0xFF7FFF00u;
    static constexpr std::uint32_t LIME = 0xFFBFFF00u;
    static constexpr std::uint32_t GOLDEN = 0xFFFFD700u;
    static constexpr std::uint32_t GOLDENROD = 0xFFDAA520u;
    static constexpr std::uint32_t CORAL = 0xFFFF7F50u;
    static constexpr std::uint32_t SALMON = 0xFFFA8072u;
    static constexpr std::uint32_t HOT_PINK = 0xFFFC0FC0u;
    // `FUCHSIA` is a distinct value from `MAGENTA`: its green byte is 0x77 rather than 0x00.
    static constexpr std::uint32_t FUCHSIA = 0xFFFF77FFu;
    static constexpr std::uint32_t PUCE = 0xFFCC8899u;
    static constexpr std::uint32_t MAUVE = 0xFFE0B0FFu;
    static constexpr std::uint32_t LAVENDER = 0xFFB57EDCu;
    static constexpr std::uint32_t PLUM = 0xFF843179u;
    static constexpr std::uint32_t INDIGO = 0xFF4B0082u;
    static constexpr std::uint32_t MAROON = 0xFF800000u;
    static constexpr std::uint32_t CRIMSON = 0xFFDC143Cu;
};

} // namespace kestrel
