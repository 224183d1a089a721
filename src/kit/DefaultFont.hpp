#pragma once

#include <cstdint>
#include <span>

namespace kit {

/// The default font, "Atari Small" (AtariSmall.ttf of Debian's fonts-atarismall; licence in
/// assets/fonts/AtariSmall-LICENSE.txt), built into the program when it is compiled, so that
/// text draws on a machine without the package.
class DefaultFont {
public:
    DefaultFont() = delete;

    /// The name errors give the built-in file.
    static constexpr const char* LABEL = "AtariSmall.ttf (built in)";

    /// The whole TrueType file.
    static std::span<const std::uint8_t> bytes();
};

} // namespace kit
