#pragma once

#include "kit/Object.hpp"

#include <cstdint>

namespace kestrel {

class KrPoint;

/// Fits the game's picture of KrG::width x KrG::height game pixels into the window by scaling and
/// placing the game's display object. This base stretches the picture over the whole window, x
/// and y independently.
///
/// The points come from the point pool and are never put back: a scale mode lives as long as
/// the program.
class BaseScaleMode : public kit::Object {
    KIT_CLASS(BaseScaleMode, kit::Object)
public:
    /// The window size, in window pixels.
    KrPoint* deviceSize = nullptr;
    /// The part of the window the game's picture covers, in window pixels.
    KrPoint* gameSize = nullptr;
    /// The scale applied to the game object.
    KrPoint* scale = nullptr;
    /// Where the game object sits in the window, in whole window pixels.
    KrPoint* offset = nullptr;

    /// The camera zoom used by the last `updateScaleOffset`, shared by every scale mode.
    static KrPoint* zoom;
    /// Takes `zoom` from the point pool; needs the pool.
    static void staticInit();

    BaseScaleMode() = default;
    ~BaseScaleMode() override = default;
    /// Takes the four points from the pool, all at (0, 0).
    void construct();

    /// Measures the window (window pixels) and lays the game out for it.
    virtual void onMeasure(std::int32_t Width, std::int32_t Height);
    virtual void updateGameSize(std::int32_t Width, std::int32_t Height);
    virtual void updateDeviceSize(std::int32_t Width, std::int32_t Height);
    virtual void updateScaleOffset();
    virtual void updateGameScale();
    virtual void updateGamePosition();
};

} // namespace kestrel
