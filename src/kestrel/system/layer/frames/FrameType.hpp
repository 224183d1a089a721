#pragma once

namespace kestrel {

/// How a frame's pixels are stored in its bitmap.
enum class FrameType {
    /// The way it is shown.
    REGULAR,
    /// Turned by a quarter turn, as texture atlases store some frames.
    ROTATED
};

} // namespace kestrel
