#pragma once

namespace kit {

/// The alignment texts a TextFormat's `align` takes.
struct TextFormatAlign {
    static constexpr const char* LEFT = "left";
    static constexpr const char* RIGHT = "right";
    static constexpr const char* CENTER = "center";
    static constexpr const char* JUSTIFY = "justify";
};

} // namespace kit
