#pragma once

#include <cstdint>

namespace kestrel {

/// One "char" element of an AngelCode font description while it is read: the glyph's rectangle
/// in the image, its offsets and advance, and its character code.
class HelperSymbol {
public:
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t xoffset = 0;
    std::int32_t yoffset = 0;
    std::int32_t xadvance = 0;
    std::int32_t charCode = 0;
};

} // namespace kestrel
