/*
 * Builds the error from its message and keeps the given errorID.
 */
#include "kit/ArgumentError.hpp"

namespace kit {

ArgumentError::ArgumentError(const std::string& message, int id) : Error(message), errorID(id) {}

} // namespace kit
