#pragma once

#include "kestrel/tweens/motion/Motion.hpp"

namespace kestrel {

/// Moves an object along a quadratic curve. The object stands one update behind the motion's
/// own position, and receives the end position in the update that ends the run.
class QuadMotion : public Motion {
    KIT_CLASS(QuadMotion, Motion)

public:
    QuadMotion() = default;
    ~QuadMotion() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// The curve length; -1 until computed.
    double _distance = -1;
    double _fromX = 0;
    double _fromY = 0;
    double _toX = 0;
    double _toY = 0;
    double _controlX = 0;
    double _controlY = 0;

    void update() override;
    virtual QuadMotion* setMotion(double FromX, double FromY, double ControlX, double ControlY, double ToX,
                                  double ToY, double DurationOrSpeed, bool UseDuration = true);
    /// The length of the curve from (`x`, `y`) over the control point to the end point.
    virtual double get_distance();
};

} // namespace kestrel
