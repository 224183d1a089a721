#pragma once

#include "kestrel/system/replay/CodeValuePair.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrel {

/// One line of replay text read in place, by the rules `FrameRecord` documents, without making a
/// record: a loader reads every line into the same `ReplayLine` and allocates only for what it
/// keeps.
class ReplayLine {
public:
    /// Reads `Line`, replacing what the previous line left.
    void read(std::string_view Line);

    /// The step number; empty when it is outside the 32-bit range.
    std::optional<std::int32_t> frame;
    /// The usable key pairs in the order written. Its room is kept from line to line.
    std::vector<CodeValuePair> keys;
    /// Whether the line holds a usable mouse sample, and the sample.
    bool hasMouse = false;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t button = 0;
    std::int32_t wheel = 0;

    /// See `FrameRecord::readInteger`.
    static std::optional<std::int64_t> readInteger(std::string_view text);
    /// See `FrameRecord::readInt`.
    static std::optional<std::int32_t> readInt(std::string_view text);
};

} // namespace kestrel
