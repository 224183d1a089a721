#pragma once

#include "kestrel/tweens/motion/Motion.hpp"

#include <cstdint>
#include <vector>

namespace kestrel {

class KrPoint;

/// Moves an object along quadratic curves joined end to end: the points are the start point,
/// then the control point and end point of each curve. Each curve gets a share of the run's time
/// in proportion to its length; within a curve the position follows the curve's parameter. The
/// object receives the position of the current update. The points come from the point pool and
/// go back in `destroy`.
///
/// Curves of length 0 take no time; a path whose points all coincide gives every curve an
/// equal share of the run.
class QuadPath : public Motion {
    KIT_CLASS(QuadPath, Motion)

public:
    QuadPath() = default;
    ~QuadPath() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// Returns every point to the pool and forgets them.
    void destroy() override;
    void update() override;
    /// Starts again from the first curve, or from the last in a backward run.
    KrTween* start() override;
    /// Builds the tables and starts the motion, for `DurationOrSpeed` seconds or, with
    /// `UseDuration` false, at that many pixels per second. Raises an error unless an odd
    /// number of points, at least 3, was added.
    virtual QuadPath* setMotion(double DurationOrSpeed, bool UseDuration = true);
    virtual QuadPath* addPoint(double X = 0, double Y = 0);
    /// The point at `Index` modulo the number of points (the path's own point), or null for a
    /// negative index. Raises an error when there are no points.
    virtual KrPoint* getPoint(std::int32_t Index = 0);
    /// Measures the curves when points were added since they were measured last.
    virtual void updatePath();
    /// The length of one quadratic curve; changes nothing.
    virtual double getCurveLength(const KrPoint& Start, const KrPoint& Control, const KrPoint& Finish);
    double distance() const { return _distance; }
    std::int32_t numSegs() const { return _numSegs; }
    const std::vector<double>& curveT() const { return _curveT; }

private:
    /// Start point, then control point and end point of each curve.
    std::vector<KrPoint*> _points;
    /// The total length.
    double _distance = 0;
    double _speed = 0;
    /// The current curve.
    std::int32_t _index = 0;
    /// The number of curves.
    std::int32_t _numSegs = 0;
    /// The tables need computing.
    bool _updateCurve = true;
    /// The share of the run's time at the start of each curve, then 1.
    std::vector<double> _curveT;
    /// The length of each curve.
    std::vector<double> _curveD;
    /// The three points of the current curve.
    KrPoint* _a = nullptr;
    KrPoint* _b = nullptr;
    KrPoint* _c = nullptr;
};

} // namespace kestrel
