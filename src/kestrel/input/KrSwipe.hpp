#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

class KrPoint;

/// A finished press-drag-release of a mouse button or a touch. It lives in `KrG::swipes` for the
/// one update step in which the release is seen.
///
/// Both points are the swipe's own: the device that made it may be replaced or destroyed, and its
/// press point given back to the pool, while the swipe is still listed.
class KrSwipe {
    // Ahead of the public fields, which point at them.
    std::shared_ptr<KrPoint> _startPosition;
    std::shared_ptr<KrPoint> _endPosition;

public:
    /// `Id`: the mouse button id (`KrMouseButton::LEFT` ...) or the touch-point id. The start is
    /// copied from `StartPosition` ((0, 0) when null); the end is kept. The end time is
    /// `KrG::game->ticks` now.
    KrSwipe(std::int32_t Id, const KrPoint* StartPosition, std::shared_ptr<KrPoint> EndPosition,
            double StartTimeInTicks);
    virtual ~KrSwipe() = default;
    KrSwipe(const KrSwipe&) = delete;
    KrSwipe& operator=(const KrSwipe&) = delete;

    const std::int32_t ID;
    KrPoint* const startPosition;
    KrPoint* const endPosition;

    /// The straight-line distance from start to end.
    virtual double get_distance() const;
    /// Degrees from start to end: 0 straight up, 90 to the right.
    virtual double get_angle() const;
    /// Milliseconds from the press to the release.
    virtual double get_duration() const;
    double distance() const { return get_distance(); }
    double angle() const { return get_angle(); }
    double duration() const { return get_duration(); }

    /// The debug text of the id, both positions, distance, angle and the duration in seconds.
    std::string toString() const;

    double _startTimeInTicks;
    double _endTimeInTicks;
};

} // namespace kestrel
