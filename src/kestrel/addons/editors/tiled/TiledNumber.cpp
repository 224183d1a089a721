/*
 * Converts TMX text to numbers by delegating to KrNumber; toInt starts from 0 and discards the
 * result parseInt returns.
 */
#include "kestrel/addons/editors/tiled/TiledNumber.hpp"

#include "kestrel/util/KrNumber.hpp"

#include <string>

namespace kestrel {

std::int32_t TiledNumber::toInt(std::string_view text) {
    std::int32_t value = 0;
    KrNumber::parseInt(text, value);
    return value;
}

double TiledNumber::toFloat(std::string_view text) {
    return KrNumber::parseFloat(std::string(text));
}

} // namespace kestrel
