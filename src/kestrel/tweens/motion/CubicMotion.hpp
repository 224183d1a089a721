#pragma once

#include "kestrel/tweens/motion/Motion.hpp"

namespace kestrel {

/// Moves an object along a cubic curve, for a duration. The object stands one update behind the
/// motion's own position, and receives the end position in the update that ends the run.
class CubicMotion : public Motion {
    KIT_CLASS(CubicMotion, Motion)

public:
    CubicMotion() = default;
    ~CubicMotion() override = default;
    void construct(const TweenSettings* Options = nullptr);

    double _fromX = 0;
    double _fromY = 0;
    double _toX = 0;
    double _toY = 0;
    /// The first control point.
    double _aX = 0;
    double _aY = 0;
    /// The second control point.
    double _bX = 0;
    double _bY = 0;

    void update() override;
    virtual CubicMotion* setMotion(double FromX, double FromY, double aX, double aY, double bX, double bY,
                                   double ToX, double ToY, double Duration);
};

} // namespace kestrel
