#pragma once

#include <cstdint>
#include <string_view>

namespace kestrel {

/// Numbers as TMX attributes and cells are read: blanks, a sign and the digits up to the first
/// other character (hexadecimal after "0x"); no digits read as 0. Wraps at 32 bits.
class TiledNumber {
public:
    TiledNumber() = delete;

    static std::int32_t toInt(std::string_view text);
    /// The same digits as an unsigned 32-bit value, for global tile ids with flag bits.
    static std::uint32_t toUInt(std::string_view text) { return static_cast<std::uint32_t>(toInt(text)); }
    /// A decimal fraction; NaN without a number.
    static double toFloat(std::string_view text);
};

} // namespace kestrel
