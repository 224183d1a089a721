#pragma once

#include "kestrel/tweens/motion/Motion.hpp"

#include <cstdint>
#include <vector>

namespace kestrel {

class KrPoint;

/// Moves an object through a list of points joined by straight lines, at a speed that is
/// constant over the whole path when there is no easing. The object receives the position of
/// the current update. The points come from the point pool and go back in `destroy`.
///
/// Segments of length 0 take no time; a path whose points all coincide gives every segment an
/// equal share of the run.
class LinearPath : public Motion {
    KIT_CLASS(LinearPath, Motion)

public:
    LinearPath() = default;
    ~LinearPath() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// The total length of the path.
    double distance = 0;
    /// The path points in order.
    std::vector<KrPoint*> points;
    /// Returns every point to the pool and forgets them.
    void destroy() override;
    void update() override;
    /// Starts again from the first point, or from the last in a backward run.
    KrTween* start() override;
    /// Builds the time table and starts the motion, for `DurationOrSpeed` seconds or, with
    /// `UseDuration` false, at that many pixels per second. Raises an error with fewer than 2
    /// points.
    virtual LinearPath* setMotion(double DurationOrSpeed, bool UseDuration = true);
    virtual LinearPath* addPoint(double X = 0, double Y = 0);
    /// The point at `Index` modulo the number of points (the path's own point), or null for a
    /// negative index. Raises an error when there are no points.
    virtual KrPoint* getPoint(std::int32_t Index = 0);
    /// Builds the time table when points were added since it was built last.
    virtual void updatePath();
    const std::vector<double>& pointT() const { return _pointT; }

private:
    /// The distance along the path at each point.
    std::vector<double> _pointD;
    /// The share of the run's time at each point.
    std::vector<double> _pointT;
    double _speed = 0;
    /// The current segment.
    std::int32_t _index = 0;
    /// The point added last.
    KrPoint* _last = nullptr;
    /// The ends of the current segment.
    KrPoint* _prevPoint = nullptr;
    KrPoint* _nextPoint = nullptr;
};

} // namespace kestrel
