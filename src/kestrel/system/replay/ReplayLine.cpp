#include "kestrel/system/replay/ReplayLine.hpp"

#include "kestrel/util/KrNumber.hpp"

#include <limits>

namespace kestrel {

namespace {

// Lines are a few dozen characters: a plain walk beats a library search call per piece.
const char* find(const char* at, const char* end, char c) {
    while (at != end && *at != c) {
        ++at;
    }
    return at;
}

std::string_view between(const char* begin, const char* end) {
    return {begin, static_cast<std::size_t>(end - begin)};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// value * base - digit, false when that leaves 64 bits.
bool shiftIn(std::int64_t& value, std::int64_t base, std::int64_t digit) {
    return !__builtin_mul_overflow(value, base, &value) && !__builtin_sub_overflow(value, digit, &value);
}

} // namespace

void ReplayLine::read(std::string_view Line) {
    keys.clear();
    hasMouse = false;
    const char* const begin = Line.data();
    const char* const end = begin + Line.size();
    const char* const firstK = find(begin, end, 'k');
    frame = readInt(between(begin, firstK));
    if (firstK == end) {
        return;
    }
    // Only the piece between the first and the second "k" holds keys and mouse.
    const char* const section = firstK + 1;
    const char* const sectionEnd = find(section, end, 'k');
    const char* const firstM = find(section, sectionEnd, 'm');

    // Keys: "code:value" pieces separated by ","; a piece with no colon or two is skipped.
    for (const char* piece = section; piece != firstM;) {
        const char* const pieceEnd = find(piece, firstM, ',');
        const char* const colon = find(piece, pieceEnd, ':');
        if (colon != pieceEnd && find(colon + 1, pieceEnd, ':') == pieceEnd) {
            const std::optional<std::int32_t> code = readInt(between(piece, colon));
            const std::optional<std::int32_t> value = readInt(between(colon + 1, pieceEnd));
            if (code && value) {
                keys.emplace_back(*code, *value);
            }
        }
        if (pieceEnd == firstM) {
            break;
        }
        // A trailing "," leaves an empty piece, which has no colon: the walk may stop there.
        piece = pieceEnd + 1;
    }

    if (firstM == sectionEnd) {
        return;
    }
    // Mouse: the first four of the pieces up to the next "m"; fewer give no sample.
    const char* const mouseEnd = find(firstM + 1, sectionEnd, 'm');
    if (firstM + 1 == mouseEnd) {
        return;
    }
    std::string_view parts[4];
    std::size_t count = 0;
    for (const char* piece = firstM + 1; count < 4;) {
        const char* const pieceEnd = find(piece, mouseEnd, ',');
        parts[count++] = between(piece, pieceEnd);
        if (pieceEnd == mouseEnd) {
            break;
        }
        piece = pieceEnd + 1;
    }
    if (count < 4) {
        return;
    }
    const std::optional<std::int32_t> readX = readInt(parts[0]);
    const std::optional<std::int32_t> readY = readInt(parts[1]);
    const std::optional<std::int32_t> readButton = readInt(parts[2]);
    const std::optional<std::int32_t> readWheel = readInt(parts[3]);
    if (readX && readY && readButton && readWheel) {
        hasMouse = true;
        x = *readX;
        y = *readY;
        button = *readButton;
        wheel = *readWheel;
    }
}

std::optional<std::int64_t> ReplayLine::readInteger(std::string_view text) {
    const char* at = text.data();
    const char* const end = at + text.size();
    // Accumulated as a negative number so that the lowest 64-bit value fits.
    std::int64_t value = 0;
    bool negative = false;
    if (text.size() >= 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        for (at += 2; at != end; ++at) {
            const int digit = hexDigit(*at);
            if (digit < 0) {
                break;
            }
            if (!shiftIn(value, 16, digit)) {
                return std::nullopt;
            }
        }
    } else {
        while (at != end && KrNumber::isBlank(*at)) {
            ++at;
        }
        if (at != end && (*at == '+' || *at == '-')) {
            negative = *at == '-';
            ++at;
        }
        for (; at != end; ++at) {
            const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
            if (digit > 9) {
                break;
            }
            if (!shiftIn(value, 10, digit)) {
                return std::nullopt;
            }
        }
    }
    if (negative) {
        return value;
    }
    if (value == std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return -value;
}

std::optional<std::int32_t> ReplayLine::readInt(std::string_view text) {
    const std::optional<std::int64_t> value = readInteger(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

} // namespace kestrel
