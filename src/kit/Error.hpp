#pragma once

#include <stdexcept>
#include <string>

namespace kit {

/// The error the engine raises when a loader fails or it is misused. Its text is the message
/// users see; the call stack is captured where the error was made, so the handler at the event
/// boundary can show where it came from even though the stack has unwound by then.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message);

    /// The call stack at construction, one frame a line, symbolised on first use.
    const std::string& stackTrace() const;

private:
    static constexpr int MAX_FRAMES = 64;
    void* _frames[MAX_FRAMES] = {};
    int _frameCount = 0;
    mutable std::string _trace;
};

/// Writes the error's message and, for a kit::Error, its call stack to standard error.
void printError(const std::exception& error);

} // namespace kit
