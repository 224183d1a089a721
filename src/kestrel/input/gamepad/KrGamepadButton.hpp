#pragma once

#include <cstdint>

namespace kestrel {

/// One gamepad button and its input state. `press` and `release` keep the state they replace
/// in `last`; the gamepad's update promotes the one-step states.
class KrGamepadButton {
public:
    explicit KrGamepadButton(std::int32_t ID, std::int32_t Current = 0, std::int32_t Last = 0)
        : id(ID), current(Current), last(Last) {}
    virtual ~KrGamepadButton() = default;

    std::int32_t id;
    std::int32_t current;
    std::int32_t last;

    virtual void reset();
    virtual void release();
    virtual void press();
};

} // namespace kestrel
