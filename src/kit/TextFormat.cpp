/*
 * Holds text formatting as optional entries and combines formats by overlaying them. merge copies
 * across only the entries the other format sets, so laying a partial format over a full one
 * changes just those entries.
 */
#include "kit/TextFormat.hpp"

#include <utility>

namespace kit {

// String entries are moved in and the rest copied; an entry passed as unset stays unset, and merge
// then leaves the underlying value alone.
TextFormat::TextFormat(std::optional<std::string> font_, std::optional<double> size_,
                       std::optional<std::uint32_t> color_, std::optional<bool> bold_,
                       std::optional<bool> italic_, std::optional<bool> underline_,
                       std::optional<std::string> url_, std::optional<std::string> target_,
                       std::optional<std::string> align_, std::optional<double> leftMargin_,
                       std::optional<double> rightMargin_, std::optional<double> indent_,
                       std::optional<double> leading_)
    : font(std::move(font_)), size(size_), color(color_), bold(bold_), italic(italic_), underline(underline_),
      url(std::move(url_)), target(std::move(target_)), align(std::move(align_)), leftMargin(leftMargin_),
      rightMargin(rightMargin_), indent(indent_), leading(leading_) {}

void TextFormat::merge(const TextFormat& other) {
    // An unset entry of `other` never clears one of ours: with bold=true here and other holding
    // only size=12, the result keeps bold=true and gains size=12.
    const auto take = [](auto& mine, const auto& theirs) {
        if (theirs) {
            mine = theirs;
        }
    };
    take(font, other.font);
    take(size, other.size);
    take(color, other.color);
    take(bold, other.bold);
    take(italic, other.italic);
    take(underline, other.underline);
    take(url, other.url);
    take(target, other.target);
    take(align, other.align);
    take(leftMargin, other.leftMargin);
    take(rightMargin, other.rightMargin);
    take(indent, other.indent);
    take(leading, other.leading);
}

} // namespace kit
