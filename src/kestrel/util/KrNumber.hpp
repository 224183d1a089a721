#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

/// The engine's numeric conversions, in one place so that every subsystem converts alike.
///
/// Doubles become 32-bit integers by truncating toward zero and keeping the low 32 bits of the
/// 64-bit integer value; NaN and the infinities, which have no integer value, give 0.
/// Integer arithmetic that must wrap at 32 bits goes through unsigned types.
class KrNumber {
public:
    /// Truncation toward zero to a 32-bit signed integer (the engine's `int(x)`).
    static std::int32_t toInt(double value);
    /// Rounds down, then converts as `toInt`.
    static std::int32_t floorInt(double value);
    /// Rounds up, then converts as `toInt`.
    static std::int32_t ceilInt(double value);
    /// Rounds half up (floor(x + 0.5)), then converts as `toInt`.
    static std::int32_t roundInt(double value);

    /// 32-bit wrapping arithmetic, done in unsigned types.
    static std::int32_t addWrap(std::int32_t a, std::int32_t b);
    static std::int32_t subWrap(std::int32_t a, std::int32_t b);
    static std::int32_t mulWrap(std::int32_t a, std::int32_t b);

    /// A number as texts show it: at most ten significant digits, no trailing zeros and no
    /// decimal point for whole values ("%.10g"); "NaN", "Infinity" and "-Infinity" for the rest.
    static std::string toString(double value);
    static std::string toString(std::int32_t value);
    static std::string toString(std::int64_t value);
    static std::string toString(bool value);

    /// Reads a leading integer from text as the engine's parseInt does: optional blanks, an
    /// optional sign, decimal digits (or "0x" and hex digits). Returns false when none is found.
    static bool parseInt(std::string_view text, std::int32_t& out);
    /// Reads a leading decimal number; returns NaN when none is found.
    static double parseFloat(const std::string& text);
    /// Whether `c` is a blank that may come before a number's text: space, tab or a line or page
    /// break (what isspace accepts in the C locale, whatever locale the program has set).
    static constexpr bool isBlank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

private:
    /// `toInt` of a value outside the 32-bit range, NaN and the infinities included.
    static std::int32_t wrapToInt(double value);
};

// Drawing converts every sprite position, so the in-range cases are inline and leave the
// wrapping conversion (and the library's floor) to values that need them.
inline std::int32_t KrNumber::toInt(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) {
        return static_cast<std::int32_t>(value);
    }
    return wrapToInt(value);
}

inline std::int32_t KrNumber::floorInt(double value) {
    if (value >= -2147483648.0 && value < 2147483648.0) {
        // Truncation rounds a negative fraction up; one step down gives the floor. At the lower
        // bound a fraction truncates to at least -2147483647, so the step cannot overflow.
        const std::int32_t truncated = static_cast<std::int32_t>(value);
        return truncated > value ? truncated - 1 : truncated;
    }
    return wrapToInt(std::floor(value));
}

} // namespace kestrel
