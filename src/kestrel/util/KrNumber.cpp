/*
 * Converts between doubles, 32-bit integers and text. The wrapping add, subtract and multiply work
 * in unsigned 32-bit arithmetic, so overflow wraps modulo 2^32 instead of being undefined. Both
 * parsers skip leading blanks, take one optional sign and an optional 0x prefix, read as far as
 * the digits go and ignore what follows. parseFloat hands the digits to std::from_chars and
 * settles out-of-range results through aboveRange.
 */
#include "kestrel/util/KrNumber.hpp"

#include "kit/Numeric.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

namespace kestrel {

std::int32_t KrNumber::wrapToInt(double value) {
    return kit::toInt32(value);
}

std::int32_t KrNumber::ceilInt(double value) {
    return toInt(std::ceil(value));
}

// Adds a half and floors, so ties round up: 2.5 gives 3 and -2.5 gives -2.
std::int32_t KrNumber::roundInt(double value) {
    return toInt(std::floor(value + 0.5));
}

// Unsigned sums wrap, so 2147483647 + 1 comes back as -2147483648 with no signed overflow.
std::int32_t KrNumber::addWrap(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t KrNumber::subWrap(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t KrNumber::mulWrap(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// NaN and the infinities are named first because printf would print them as nan and inf.
std::string KrNumber::toString(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[32];
    // Keeps ten significant digits and drops trailing zeros: 1.0 gives 1, 1/3 gives 0.3333333333
    // and 1e21 gives 1e+21.
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::string KrNumber::toString(std::int32_t value) {
    return std::to_string(value);
}

std::string KrNumber::toString(std::int64_t value) {
    return std::to_string(value);
}

std::string KrNumber::toString(bool value) {
    return value ? "true" : "false";
}

// Reads digits up to the first character that is not one, so 12px gives 12. Returns false only
// when no digit is read, as for an empty text, a lone sign or 0x with nothing after it. Digits
// past 32 bits wrap, so 4294967297 gives 1.
bool KrNumber::parseInt(std::string_view text, std::int32_t& out) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        int c = std::tolower(static_cast<unsigned char>(text[i]));
        int digit = std::isdigit(c) ? c - '0' : (base == 16 && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0) {
            break;
        }
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    if (digits == 0) {
        return false;
    }
    // Negating in unsigned arithmetic lets -2147483648 come out as the smallest int32 without
    // overflow; -0x10 gives -16.
    out = static_cast<std::int32_t>(negative ? 0u - value : value);
    return true;
}

namespace {

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether a number that lies out of double's range lies above it (else below it, towards 0):
// the power of its first significant digit plus its exponent says which.
bool aboveRange(std::string_view number, bool hex) {
    const std::size_t mark = number.find_first_of(hex ? "pP" : "eE");
    const std::string_view mantissa = number.substr(0, mark);
    std::int64_t exponent = 0;
    if (mark != std::string_view::npos) {
        std::size_t i = mark + 1;
        const bool negative = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '-' || number[i] == '+')) {
            ++i;
        }
        // Exponent digits stop counting once the exponent reaches a billion, which keeps the
        // 64-bit arithmetic from overflowing while still deciding the side.
        for (; i < number.size() && exponent < 1000000000; ++i) {
            exponent = exponent * 10 + (number[i] - '0');
        }
        exponent = negative ? -exponent : exponent;
    }
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string_view::npos) {
        return false;
    }
    // Digits before the point from the first significant one, or zeros after the point before it.
    const std::int64_t digits =
        first < point ? std::int64_t(point - first) : -std::int64_t(first - point - 1);
    // In 1e400 one digit comes before the point, and 1 + 400 > 0, so it lies above the range.
    // 1e-400 gives 1 - 400, below. 0.001e-320 has two zeros after the point, giving -2 - 320,
    // below. Each hex digit counts as four binary places.
    return digits * (hex ? 4 : 1) + exponent > 0;
}

} // namespace

double KrNumber::parseFloat(const std::string& text) {
    // std::from_chars reads the same forms as strtod in the C locale, whatever locale the
    // program has set: "1.5" must not read as 1 where the decimal mark is a comma.
    constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // std::from_chars accepts a leading minus but neither a plus nor blanks, hence the handling
    // above. A second sign, as in --5, is refused so that only one is ever taken.
    if (first == last || *first == '+' || *first == '-') {
        return NOT_A_NUMBER;
    }
    double value = 0;
    // "0x" with hex digits after it is a hexadecimal number; without them the "0" alone is read.
    const bool hex = last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
                     (isHexDigit(first[2]) || (first[2] == '.' && last - first > 3 && isHexDigit(first[3])));
    // from_chars in hex format takes no 0x prefix, so the prefix is skipped here. 0x.8 reads as
    // 0.5, while 0x alone reads as 0.
    const char* digits = hex ? first + 2 : first;
    const std::from_chars_result result =
        std::from_chars(digits, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        return NOT_A_NUMBER;
    }
    // On out-of-range, from_chars leaves value untouched, so the matched text up to result.ptr
    // decides between infinity and zero.
    if (result.ec == std::errc::result_out_of_range) {
        value = aboveRange(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), hex)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    // The sign is applied last, so -0 gives negative zero.
    return negative ? -value : value;
}

} // namespace kestrel
