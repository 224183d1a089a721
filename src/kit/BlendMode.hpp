#pragma once

namespace kit {

/// How a drawn pixel combines with the pixel below. The renderer implements NORMAL, ADD,
/// MULTIPLY and SCREEN; every other mode is drawn as NORMAL.
enum class BlendMode {
    NORMAL,
    LAYER,
    MULTIPLY,
    SCREEN,
    LIGHTEN,
    DARKEN,
    DIFFERENCE,
    ADD,
    SUBTRACT,
    INVERT,
    ALPHA,
    ERASE,
    OVERLAY,
    HARDLIGHT,
};

} // namespace kit
