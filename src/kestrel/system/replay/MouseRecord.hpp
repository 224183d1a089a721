#pragma once

#include "kestrel/util/KrPoint.hpp"

#include <cstdint>

namespace kestrel {

/// One mouse sample of one recorded step: the pointer's position in the game's own pixels (whole
/// numbers, in the point's `x` and `y`), the left button's input state and the wheel. Made with
/// `make`, never taken from the point pool; a replay's loader makes its samples together in one
/// block instead, and those have no `shared_from_this`.
class MouseRecord : public KrPoint {
    KIT_CLASS(MouseRecord, KrPoint)

public:
    MouseRecord() = default;
    ~MouseRecord() override = default;
    void construct(std::int32_t X, std::int32_t Y, std::int32_t Button, std::int32_t Wheel);

    std::int32_t button = 0;
    std::int32_t wheel = 0;
};

} // namespace kestrel
