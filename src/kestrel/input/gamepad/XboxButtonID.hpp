#pragma once

#include <cstdint>

namespace kestrel {

/// The button and axis ids of a common gamepad layout, as the gamepad queries number them.
/// Button ids and axis ids are separate: button 0 and axis 0 are unrelated.
class XboxButtonID {
public:
    XboxButtonID() = delete;

    static constexpr std::int32_t A = 10;
    static constexpr std::int32_t B = 11;
    static constexpr std::int32_t X = 12;
    static constexpr std::int32_t Y = 13;
    static constexpr std::int32_t LB = 8;
    static constexpr std::int32_t RB = 9;
    static constexpr std::int32_t BACK = 5;
    static constexpr std::int32_t START = 4;
    static constexpr std::int32_t LEFT_ANALOGUE = 6;
    static constexpr std::int32_t RIGHT_ANALOGUE = 7;
    static constexpr std::int32_t XBOX = 14;
    static constexpr std::int32_t DPAD_UP = 0;
    static constexpr std::int32_t DPAD_DOWN = 1;
    static constexpr std::int32_t DPAD_LEFT = 2;
    static constexpr std::int32_t DPAD_RIGHT = 3;

    static constexpr std::int32_t LEFT_ANALOGUE_X = 0;
    static constexpr std::int32_t LEFT_ANALOGUE_Y = 1;
    static constexpr std::int32_t RIGHT_ANALOGUE_X = 2;
    static constexpr std::int32_t RIGHT_ANALOGUE_Y = 3;
    static constexpr std::int32_t LEFT_TRIGGER = 4;
    static constexpr std::int32_t RIGHT_TRIGGER = 5;
};

} // namespace kestrel
