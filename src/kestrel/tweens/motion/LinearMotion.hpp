#pragma once

#include "kestrel/tweens/motion/Motion.hpp"

namespace kestrel {

/// Moves an object along a straight line. The object stands one update behind the motion's own
/// position, and receives the end position in the update that ends the run.
class LinearMotion : public Motion {
    KIT_CLASS(LinearMotion, Motion)

public:
    LinearMotion() = default;
    ~LinearMotion() override = default;
    void construct(const TweenSettings* Options = nullptr);

    double _fromX = 0;
    double _fromY = 0;
    /// End point minus start point.
    double _moveX = 0;
    double _moveY = 0;
    /// The length; -1 until computed.
    double _distance = -1;

    void update() override;
    /// Sets the line and starts the motion, for `DurationOrSpeed` seconds or, with
    /// `UseDuration` false, at that many pixels per second.
    virtual LinearMotion* setMotion(double FromX, double FromY, double ToX, double ToY,
                                    double DurationOrSpeed, bool UseDuration = true);
    virtual double get_distance();
};

} // namespace kestrel
