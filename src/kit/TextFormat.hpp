#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kit {

/// Character and paragraph formatting of a text field. Every entry may be unset: a format laid
/// over another changes only the entries it sets.
class TextFormat {
public:
    TextFormat() = default;
    TextFormat(std::optional<std::string> font, std::optional<double> size = {},
               std::optional<std::uint32_t> color = {}, std::optional<bool> bold = {},
               std::optional<bool> italic = {}, std::optional<bool> underline = {},
               std::optional<std::string> url = {}, std::optional<std::string> target = {},
               std::optional<std::string> align = {}, std::optional<double> leftMargin = {},
               std::optional<double> rightMargin = {}, std::optional<double> indent = {},
               std::optional<double> leading = {});

    /// A font name of the font registry (kit::Font).
    std::optional<std::string> font;
    /// Pixels from one line's top to the next line's top before leading.
    std::optional<double> size;
    /// 0xRRGGBB; a top byte is ignored.
    std::optional<std::uint32_t> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<std::string> url;
    std::optional<std::string> target;
    /// One of the TextFormatAlign texts; any other text aligns left.
    std::optional<std::string> align;
    std::optional<double> leftMargin;
    std::optional<double> rightMargin;
    std::optional<double> indent;
    /// Extra pixels between lines.
    std::optional<double> leading;

    /// Lays the set entries of `other` over this format.
    void merge(const TextFormat& other);

    bool operator==(const TextFormat& other) const = default;
};

} // namespace kit
