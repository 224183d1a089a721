#pragma once

#include <cstdint>

namespace kit {

/// Truncates toward zero and keeps the low 32 bits of the 64-bit integer value, the way the
/// runtime the engine was designed for converts numbers to 32-bit integers. NaN and the
/// infinities have no integer value and give 0.
std::int32_t toInt32(double value);

} // namespace kit
