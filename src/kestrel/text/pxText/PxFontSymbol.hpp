#pragma once

#include <cstdint>

namespace kestrel {

/// One glyph of a bitmap font: where its image sits against the pen, how far the pen moves
/// after it, and the tile of its rectangle in the font's tile sheet.
class PxFontSymbol {
public:
    std::int32_t xoffset = 0;
    std::int32_t yoffset = 0;
    std::int32_t xadvance = 0;
    std::int32_t tileID = 0;
};

} // namespace kestrel
