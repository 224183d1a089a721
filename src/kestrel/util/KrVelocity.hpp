#pragma once

#include <cstdint>
#include <memory>

namespace kestrel {

class KrPoint;
class KrSprite;
class KrTouch;

/// The one-axis velocity step under all object motion, and helpers that aim a sprite's velocity
/// or acceleration at a target.
///
/// Sources are measured from their centres (`x` + `origin.x`, `y` + `origin.y`). With a
/// `maxTime` above 0 (milliseconds) the move helpers pick the whole-pixel speed that covers the
/// distance in that time instead of `speed` (pixels per second).
class KrVelocity {
public:
    KrVelocity() = delete;

    /// Velocity toward the destination's centre.
    static void moveTowardsObject(const std::shared_ptr<KrSprite>& source,
                                  const std::shared_ptr<KrSprite>& dest, double speed = 60,
                                  std::int32_t maxTime = 0);
    /// Stops the source, then accelerates it toward the destination's centre with the given
    /// speed limits.
    static void accelerateTowardsObject(const std::shared_ptr<KrSprite>& source,
                                        const std::shared_ptr<KrSprite>& dest, double acceleration,
                                        double maxXSpeed, double maxYSpeed);
    /// Velocity toward the mouse: the angle from the source's screen position, the distance from
    /// its world centre, both to the mouse's screen position.
    static void moveTowardsMouse(const std::shared_ptr<KrSprite>& source, double speed = 60,
                                 std::int32_t maxTime = 0);
    /// Velocity toward the touch: the angle from the source's screen position, the distance from
    /// its world centre, both to the touch's screen position.
    static void moveTowardsTouch(const std::shared_ptr<KrSprite>& source, const KrTouch& touch,
                                 double speed = 60, std::int32_t maxTime = 0);
    static void accelerateTowardsTouch(const std::shared_ptr<KrSprite>& source, const KrTouch& touch,
                                       double acceleration, double maxXSpeed, double maxYSpeed);
    static void accelerateTowardsMouse(const std::shared_ptr<KrSprite>& source, double acceleration,
                                       double maxXSpeed, double maxYSpeed);
    /// Velocity toward the point; puts a weak point back.
    static void moveTowardsPoint(const std::shared_ptr<KrSprite>& source, KrPoint* target, double speed = 60,
                                 std::int32_t maxTime = 0);
    /// Puts a weak point back.
    static void accelerateTowardsPoint(const std::shared_ptr<KrSprite>& source, KrPoint* target,
                                       double acceleration, double maxXSpeed, double maxYSpeed);
    /// A new point from the pool: (cos(a) * speed, sin(a) * speed) for `angle` degrees.
    static KrPoint* velocityFromAngle(double angle, double speed);
    /// As `velocityFromAngle` along the sprite's facing (right for anything but a direction).
    static KrPoint* velocityFromFacing(const std::shared_ptr<KrSprite>& sprite, double speed);
    /// The velocity of one axis after the current step (`KrG::elapsed` seconds). Acceleration
    /// wins over drag; drag slows toward zero but never carries the velocity across it; a `max`
    /// of 0 means no limit.
    static double computeVelocity(double velocity, double acceleration, double drag, double max);
    /// As above over a step of `elapsed` seconds.
    static double computeVelocity(double velocity, double acceleration, double drag, double max,
                                  double elapsed);
};

} // namespace kestrel
