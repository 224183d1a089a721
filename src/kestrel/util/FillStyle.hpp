#pragma once

#include <cstdint>
#include <optional>

namespace kestrel {

/// The fill of the shapes `KrSpriteUtil` draws, used in place of the colour argument while
/// `hasFill` is set.
struct FillStyle {
    std::optional<bool> hasFill;
    /// ARGB; empty: transparent.
    std::optional<std::uint32_t> color;
};

} // namespace kestrel
