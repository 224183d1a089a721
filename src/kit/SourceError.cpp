/*
 * Joins the quoted source name and the message into the error text, and keeps both parts.
 */
#include "kit/SourceError.hpp"

namespace kit {

SourceError::SourceError(const std::string& source, const std::string& message)
    : Error("\"" + source + "\": " + message), _source(source), _message(message) {}

} // namespace kit
