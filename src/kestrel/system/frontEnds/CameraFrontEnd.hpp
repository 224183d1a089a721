#pragma once

#include <memory>
#include <vector>

namespace kestrel {

class KrCamera;

/// The camera manager: the ordered list of cameras and the per-step and per-draw loops over it.
class CameraFrontEnd {
public:
    CameraFrontEnd() = default;
    virtual ~CameraFrontEnd() = default;

    std::vector<std::shared_ptr<KrCamera>> list;
    bool useBufferLocking = false;

    /// Replaces every camera by `Camera`, which becomes the main camera `KrG::camera`.
    virtual void reset(const std::shared_ptr<KrCamera>& Camera = nullptr);
    /// Before the draw: every camera empties its batches and fills its background.
    virtual void lock();
    /// Every camera draws its batches.
    virtual void render();
    /// Every camera draws its effects.
    virtual void unlock();
    /// Once per update step.
    virtual void update();
};

} // namespace kestrel
