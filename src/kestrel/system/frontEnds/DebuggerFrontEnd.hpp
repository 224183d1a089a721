#pragma once

#include <cstdint>

namespace kestrel {

/// The debugger front end. This engine shows no debugger; `precision` is the one value the rest
/// of the engine reads.
class DebuggerFrontEnd {
public:
    DebuggerFrontEnd();
    virtual ~DebuggerFrontEnd() = default;

    /// Decimal places kept when debug texts show numbers.
    std::int32_t precision = 3;
};

} // namespace kestrel
