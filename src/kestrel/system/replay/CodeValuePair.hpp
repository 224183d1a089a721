#pragma once

#include <cstdint>

namespace kestrel {

/// One key of one recorded step: its key code and its input state in that step.
class CodeValuePair {
public:
    explicit CodeValuePair(std::int32_t Code = 0, std::int32_t Value = 0) : code(Code), value(Value) {}

    std::int32_t code = 0;
    /// -1, 1 or 2 when the keyboard records it; a replay text may also give 0.
    std::int32_t value = 0;

    friend bool operator==(const CodeValuePair&, const CodeValuePair&) = default;
};

} // namespace kestrel
