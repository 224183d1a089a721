#include "kestrel/util/KrNumber.hpp"

#include "kit/Numeric.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kestrel {

std::int32_t KrNumber::toInt(double value) {
    return kit::toInt32(value);
}

std::int32_t KrNumber::floorInt(double value) {
    return toInt(std::floor(value));
}

std::int32_t KrNumber::ceilInt(double value) {
    return toInt(std::ceil(value));
}

std::int32_t KrNumber::roundInt(double value) {
    return toInt(std::floor(value + 0.5));
}

std::int32_t KrNumber::addWrap(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t KrNumber::subWrap(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t KrNumber::mulWrap(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::string KrNumber::toString(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[32];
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
    out = static_cast<std::int32_t>(negative ? 0u - value : value);
    return true;
}

double KrNumber::parseFloat(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end == begin) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
}

} // namespace kestrel
