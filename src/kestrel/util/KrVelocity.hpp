#pragma once

namespace kestrel {

class KrPoint;

/// The one-axis velocity step under all object motion, and helpers that aim a velocity.
///
/// The helpers that aim an object at another object, a point, the mouse or a touch, and
/// `velocityFromFacing`, belong with the sprite and input classes once they exist.
class KrVelocity {
public:
    KrVelocity() = delete;

    /// The velocity of one axis after a step of `elapsed` seconds (the game passes
    /// `KrG.elapsed`). Acceleration wins over drag; drag slows toward zero but never carries the
    /// velocity across it; a `max` of 0 means no limit.
    static double computeVelocity(double velocity, double acceleration, double drag, double max,
                                  double elapsed);
    /// A new point from the pool: (cos(a) * speed, sin(a) * speed) for `angle` degrees.
    static KrPoint* velocityFromAngle(double angle, double speed);
};

} // namespace kestrel
