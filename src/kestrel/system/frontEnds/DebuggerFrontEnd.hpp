#pragma once

#include "kestrel/util/KrSignal0.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrel {

/// The debugger front end. This engine shows no debugger; `precision` is the one value the rest
/// of the engine reads.
class DebuggerFrontEnd {
public:
    DebuggerFrontEnd();
    virtual ~DebuggerFrontEnd() = default;

    /// Decimal places kept when debug texts show numbers.
    std::int32_t precision = 3;
    std::vector<std::string> toggleKeys;
    /// Read here; write through `set_drawDebug`.
    bool drawDebug = false;
    std::shared_ptr<KrSignal0> drawDebugChanged;
    /// Read here; write through `set_visible`.
    bool visible = false;

    virtual bool set_drawDebug(bool Value);
    virtual bool set_visible(bool Value);
};

} // namespace kestrel
