#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

/// UTF-8 decoding for text fields. A byte sequence that is not UTF-8 (a stray continuation byte,
/// a truncated or overlong sequence, a surrogate, a value past U+10FFFF) decodes to one
/// REPLACEMENT per bad byte, and no read goes past the end of the text.
class Utf8 {
public:
    static constexpr char32_t REPLACEMENT = 0xFFFD;

    /// The code point starting at `pos`; `pos` moves past what was read (at least one byte).
    static char32_t next(std::string_view text, std::size_t& pos);
    /// Every code point of the text.
    static std::u32string decode(std::string_view text);
    /// The code points as UTF-8.
    static std::string encode(std::u32string_view text);
    static void append(std::string& out, char32_t codePoint);
};

} // namespace kit
