#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <string>

namespace kestrel {

class KrPoint;

/// One frame of a texture-atlas description.
class TextureAtlasFrame : public IKrDestroyable {
public:
    TextureAtlasFrame() = default;
    ~TextureAtlasFrame() override = default;

    std::string name;
    /// The frame's area in the atlas image; for a rotated frame, the stored (turned) area.
    kit::Rectangle frame;
    bool rotated = false;
    bool trimmed = false;
    /// Width and height before trimming. Pool-owned.
    KrPoint* sourceSize = nullptr;
    /// Where the stored area sits inside the untrimmed frame. Pool-owned.
    KrPoint* offset = nullptr;
    /// Degrees to turn when drawing: -90 for a rotated frame.
    std::int32_t additionalAngle = 0;

    /// Drops the name, the rectangle and the points (which stay with their pool).
    void destroy() override;
};

} // namespace kestrel
