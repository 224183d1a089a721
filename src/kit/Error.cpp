/*
 * Records raw return addresses when an error is built and turns them into text only when the trace
 * is first asked for, demangling C++ names where possible. printError writes the message and, for
 * a kit::Error, that trace to standard error.
 */
#include "kit/Error.hpp"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kit {

namespace {

// backtrace_symbols gives "binary(mangled+0x1f) [0x...]"; show the demangled name when there is one.
std::string describeFrame(const char* symbol) {
    std::string line(symbol);
    auto open = line.find('(');
    auto plus = line.find('+', open);
    // A frame without a symbol, such as "binary(+0x1f)", has nothing between the parenthesis and
    // the plus and is kept as given.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) {
        return line;
    }
    std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled) {
        return line;
    }
    // A demangled frame reads as the name followed by the binary in brackets.
    return std::string(demangled.get()) + "  [" + line.substr(0, open) + "]";
}

} // namespace

Error::Error(const std::string& message) : std::runtime_error(message) {
    _frameCount = backtrace(_frames, MAX_FRAMES);
}

const std::string& Error::stackTrace() const {
    // The text is built once into the mutable cache; if backtrace_symbols fails, each frame shows
    // "?".
    if (_trace.empty() && _frameCount > 0) {
        std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(_frames, _frameCount),
                                                             &std::free);
        // Frame 0 is this constructor; the caller that raised the error comes next.
        for (int i = 1; i < _frameCount; ++i) {
            _trace += "    at ";
            _trace += symbols ? describeFrame(symbols.get()[i]) : std::string("?");
            _trace += '\n';
        }
    }
    return _trace;
}

void printError(const std::exception& error) {
    std::fprintf(stderr, "Error: %s\n", error.what());
    if (auto* kitError = dynamic_cast<const Error*>(&error)) {
        std::fputs(kitError->stackTrace().c_str(), stderr);
    }
    std::fflush(stderr);
}

} // namespace kit
