#pragma once

#include "kit/Matrix.hpp"
#include "kit/Point.hpp"
#include "kit/Rectangle.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

class KrCamera;
class KrGroup;
class KrSprite;

/// Collision tests on pixels rather than boxes.
///
/// The scratch points, matrices and rectangles are shared by every call, so a test must not be
/// started from inside another (there is no callback through which one could be).
class KrCollision {
public:
    KrCollision() = delete;

    static constexpr std::int32_t CAMERA_WALL_OUTSIDE = 0;
    static constexpr std::int32_t CAMERA_WALL_INSIDE = 1;

    static kit::Point pointA;
    static kit::Point pointB;
    static kit::Point centerA;
    static kit::Point centerB;
    static kit::Matrix matrixA;
    static kit::Matrix matrixB;
    static kit::Matrix testMatrix;
    static kit::Rectangle boundsA;
    static kit::Rectangle boundsB;

    /// Whether the two sprites' current frames, where they stand on the camera (`KrG::camera`
    /// when none is given), share a pixel whose alpha is at least AlphaTolerance in both. Turned
    /// sprites are tested turned about their origins; scale is not applied. Boxes that meet in
    /// less than one pixel either way never hit.
    static bool pixelPerfectCheck(const std::shared_ptr<KrSprite>& Contact,
                                  const std::shared_ptr<KrSprite>& Target, std::int32_t AlphaTolerance = 1,
                                  const std::shared_ptr<KrCamera>& Camera = nullptr);
    /// Whether the point lies on the target's box (edges included) over a pixel of its current
    /// frame whose alpha, times the sprite's alpha, is at least AlphaTolerance.
    static bool pixelPerfectPointCheck(std::int32_t PointX, std::int32_t PointY,
                                       const std::shared_ptr<KrSprite>& Target,
                                       std::int32_t AlphaTolerance = 1);

    /// Four solid tile blocks of the given thickness around the camera's view (just outside it,
    /// or just inside along its edges), in a group in the order left, right, top, bottom; with
    /// AdjustWorldBounds the world becomes the area they enclose. Any other placement gives an
    /// empty group.
    static std::shared_ptr<KrGroup> createCameraWall(const std::shared_ptr<KrCamera>& Camera,
                                                     std::int32_t Placement, std::int32_t Thickness,
                                                     bool AdjustWorldBounds = false);

    /// Fresh scratch objects (a statics reset).
    static void staticInit();
};

} // namespace kestrel
