#pragma once

#include "kit/TextFormat.hpp"

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrel {

/// A format range of a text sprite: font, size, bold, italic and colour over the characters from
/// `start` up to `end`, and the colour those characters take in the sprite's border passes.
///
/// Built with `kestrel::make<KrTextFormat>(FontColor, Bold, Italic, BorderColor, Start, End)`; an
/// absent value leaves that entry unset.
class KrTextFormat {
public:
    KrTextFormat() = default;
    virtual ~KrTextFormat() = default;
    void construct(std::optional<std::uint32_t> FontColor = {}, std::optional<bool> Bold = {},
                   std::optional<bool> Italic = {}, std::optional<std::uint32_t> BorderColor = {},
                   std::int32_t Start = -1, std::int32_t End = -1);

    /// 0xRRGGBB of the range's characters in border passes.
    std::uint32_t borderColor = 0;
    /// First character of the range.
    std::int32_t start = -1;
    /// End of the range (cut at the text's length when applied).
    std::int32_t end = -1;
    /// None after `destroy`.
    std::shared_ptr<kit::TextFormat> format;

    virtual void destroy();
};

} // namespace kestrel
