#pragma once

#include "kit/Error.hpp"

#include <string>

namespace kit {

/// An error in a named file or document: its text is the source's name and the problem,
/// `"assets/map.tmx": layer is missing attribute width`; `message()` is the problem alone.
class SourceError : public Error {
public:
    SourceError(const std::string& source, const std::string& message);

    const std::string& source() const { return _source; }
    const std::string& message() const { return _message; }

private:
    std::string _source;
    std::string _message;
};

} // namespace kit
