#include "kit/Numeric.hpp"

#include <cmath>

namespace kit {

std::int32_t toInt32(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // fmod is exact, so this keeps the low 32 bits of the integer value of any finite double.
    double low = std::fmod(std::trunc(value), 4294967296.0);
    if (low < 0) {
        low += 4294967296.0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low));
}

} // namespace kit
