/*
 * Decodes UTF-8 one code point at a time with next, which decode loops over, and encodes code
 * points back with append, which encode loops over. A malformed byte decodes to REPLACEMENT and
 * advances the position by one byte.
 */
#include "kit/Utf8.hpp"

namespace kit {

char32_t Utf8::next(std::string_view text, std::size_t& pos) {
    const std::size_t size = text.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int count = 0;
    char32_t value = 0;
    char32_t least = 0;
    // The lead byte fixes how many continuation bytes follow, the payload bits it contributes and
    // the smallest value that length may encode; continuation bytes, C0, C1 and F5 to FF never
    // start a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        ++pos;
        return REPLACEMENT;
    }
    if (size - pos < static_cast<std::size_t>(count) + 1) {
        // Not enough bytes left for the sequence the lead byte announces.
        ++pos;
        return REPLACEMENT;
    }
    for (int i = 1; i <= count; ++i) {
        const unsigned char c = byte(pos + static_cast<std::size_t>(i));
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return REPLACEMENT;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6) | (c & 0x3F);
    }
    // Refuses overlong forms, values past U+10FFFF and surrogates. Only the lead byte is skipped,
    // so each following continuation byte later becomes a REPLACEMENT of its own.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT;
    }
    pos += static_cast<std::size_t>(count) + 1;
    return value;
}

std::u32string Utf8::decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        out.push_back(next(text, pos));
    }
    return out;
}

void Utf8::append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // 0xE9 becomes C3 A9: 0xC0 | (0xE9 >> 6) gives C3, and 0x80 | 0x29 gives A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Utf8::encode(std::u32string_view text) {
    std::string out;
    // The reserve assumes one byte per code point; longer encodings grow the string as needed.
    out.reserve(text.size());
    for (char32_t c : text) {
        append(out, c);
    }
    return out;
}

} // namespace kit
