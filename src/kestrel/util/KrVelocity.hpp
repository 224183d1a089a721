#pragma once

namespace kestrel {

class KrPoint;

/// The one-axis velocity step under all object motion, and helpers that aim a velocity.
///
/// The helpers that aim a sprite at another sprite, a point, the mouse or a touch, and
/// `velocityFromFacing`, are still to come: they need the sprite class.
class KrVelocity {
public:
    KrVelocity() = delete;

    /// The velocity of one axis after the current step (`KrG::elapsed` seconds). Acceleration
    /// wins over drag; drag slows toward zero but never carries the velocity across it; a `max`
    /// of 0 means no limit.
    static double computeVelocity(double velocity, double acceleration, double drag, double max);
    /// As above over a step of `elapsed` seconds.
    static double computeVelocity(double velocity, double acceleration, double drag, double max,
                                  double elapsed);
    /// A new point from the pool: (cos(a) * speed, sin(a) * speed) for `angle` degrees.
    static KrPoint* velocityFromAngle(double angle, double speed);
};

} // namespace kestrel
