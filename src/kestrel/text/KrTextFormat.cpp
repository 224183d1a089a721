/*
 * Builds a format range: both colours are cut to 24 bits, the font colour, bold and italic go into
 * a platform text format with font and size unset, and `start` and `end` stay -1 unless given
 * non-negative values.
 */
#include "kestrel/text/KrTextFormat.hpp"

namespace kestrel {

void KrTextFormat::construct(std::optional<std::uint32_t> FontColor, std::optional<bool> Bold,
                             std::optional<bool> Italic, std::optional<std::uint32_t> BorderColor,
                             std::int32_t Start, std::int32_t End) {
    start = -1;
    end = -1;
    if (FontColor) {
        *FontColor &= 0xFFFFFFu;
    }
    if (BorderColor) {
        *BorderColor &= 0xFFFFFFu;
    }
    format = std::make_shared<kit::TextFormat>(std::nullopt, std::nullopt, FontColor, Bold, Italic);
    if (Start > -1) {
        start = Start;
    }
    if (End > -1) {
        end = End;
    }
    // An absent border colour becomes 0, so border passes draw the range black.
    borderColor = BorderColor.value_or(0);
}

void KrTextFormat::destroy() {
    format = nullptr;
}

} // namespace kestrel
