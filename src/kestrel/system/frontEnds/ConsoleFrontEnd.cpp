/*
 * Gives every console operation an empty body, so callers may register functions, objects and
 * commands while nothing is stored or shown.
 */
#include "kestrel/system/frontEnds/ConsoleFrontEnd.hpp"

namespace kestrel {

void ConsoleFrontEnd::registerFunction(const std::string&, const kit::Value&) {}

void ConsoleFrontEnd::registerObject(const std::string&, const kit::Value&) {}

void ConsoleFrontEnd::addCommand(const std::vector<std::string>&, const kit::Value&, const std::string&,
                                 const std::string&, std::optional<std::int32_t>,
                                 std::optional<std::int32_t>) {}

} // namespace kestrel
