#pragma once

namespace kit {

/// How a text field fits its box to its text: NONE keeps the box; LEFT, RIGHT and CENTER make
/// it as high as the text (and, without word wrap, as wide), keeping that side in place.
struct TextFieldAutoSize {
    static constexpr const char* NONE = "none";
    static constexpr const char* LEFT = "left";
    static constexpr const char* RIGHT = "right";
    static constexpr const char* CENTER = "center";
};

} // namespace kit
