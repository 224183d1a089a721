/*
 * Aims a sprite's motion at a target: another sprite, the mouse, a touch or a point. Each helper
 * turns the target into an angle and hands it to one of two shared steps. One step sets velocity
 * along that angle. The other zeroes velocity and sets acceleration along the angle with speed
 * caps. When maxTime is above 0, the move helpers replace the given speed with one derived from
 * the distance. computeVelocity is the per-axis integration step, and the angle helpers build
 * pooled points from degrees.
 */
#include "kestrel/util/KrVelocity.hpp"

#include <cmath>
#include <numbers>

#include "kestrel/KrG.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/util/KrAngle.hpp"
#include "kestrel/util/KrMath.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"

namespace kestrel {

namespace {

/// The speed that covers `distance` in `maxTime` milliseconds, in whole pixels per second, or
/// `speed` when no time is set.
double speedFor(double speed, std::int32_t maxTime, double distance) {
    // maxTime is in milliseconds, so it is turned into seconds first. For example, 200 pixels in
    // 500 ms gives 200 / 0.5 = 400 pixels per second before KrNumber::toInt.
    return maxTime > 0 ? KrNumber::toInt(distance / (maxTime / 1000.0)) : speed;
}

// The angle goes straight into std::cos and std::sin, so here it is taken as radians, unlike
// velocityFromAngle, which takes degrees.
void setVelocityAlong(KrSprite& source, double angle, double speed) {
    source.velocity->set(std::cos(angle) * speed, std::sin(angle) * speed);
}

void accelerateAlong(KrSprite& source, double angle, double acceleration, double maxXSpeed,
                     double maxYSpeed) {
    // Velocity is cleared, so the sprite starts from rest along the new heading and then builds
    // speed until maxVelocity caps each axis.
    source.velocity->set(0, 0);
    source.acceleration->set(std::cos(angle) * acceleration, std::sin(angle) * acceleration);
    source.maxVelocity->set(maxXSpeed, maxYSpeed);
}

} // namespace

void KrVelocity::moveTowardsObject(const std::shared_ptr<KrSprite>& source,
                                   const std::shared_ptr<KrSprite>& dest, double speed,
                                   std::int32_t maxTime) {
    double angle = KrAngle::angleBetween(source, dest);
    // This is checked here as well as in speedFor, so the distance is measured only when it will
    // be used.
    if (maxTime > 0) {
        speed = speedFor(speed, maxTime, KrMath::distanceBetween(source, dest));
    }
    setVelocityAlong(*source, angle, speed);
}

void KrVelocity::accelerateTowardsObject(const std::shared_ptr<KrSprite>& source,
                                         const std::shared_ptr<KrSprite>& dest, double acceleration,
                                         double maxXSpeed, double maxYSpeed) {
    accelerateAlong(*source, KrAngle::angleBetween(source, dest), acceleration, maxXSpeed, maxYSpeed);
}

void KrVelocity::moveTowardsMouse(const std::shared_ptr<KrSprite>& source, double speed,
                                  std::int32_t maxTime) {
    double angle = KrAngle::angleBetweenMouse(source);
    if (maxTime > 0) {
        speed = speedFor(speed, maxTime, KrMath::distanceToMouse(source));
    }
    setVelocityAlong(*source, angle, speed);
}

void KrVelocity::accelerateTowardsMouse(const std::shared_ptr<KrSprite>& source, double acceleration,
                                        double maxXSpeed, double maxYSpeed) {
    accelerateAlong(*source, KrAngle::angleBetweenMouse(source), acceleration, maxXSpeed, maxYSpeed);
}

void KrVelocity::moveTowardsTouch(const std::shared_ptr<KrSprite>& source, const KrTouch& touch, double speed,
                                  std::int32_t maxTime) {
    double angle = KrAngle::angleBetweenTouch(source, touch);
    if (maxTime > 0) {
        speed = speedFor(speed, maxTime, KrMath::distanceToTouch(source, touch));
    }
    setVelocityAlong(*source, angle, speed);
}

void KrVelocity::accelerateTowardsTouch(const std::shared_ptr<KrSprite>& source, const KrTouch& touch,
                                        double acceleration, double maxXSpeed, double maxYSpeed) {
    accelerateAlong(*source, KrAngle::angleBetweenTouch(source, touch), acceleration, maxXSpeed, maxYSpeed);
}

void KrVelocity::moveTowardsPoint(const std::shared_ptr<KrSprite>& source, KrPoint* target, double speed,
                                  std::int32_t maxTime) {
    double angle = KrAngle::angleBetweenPoint(source, target);
    if (maxTime > 0) {
        // Measuring puts a weak target back, so it is the last use of the target.
        speed = speedFor(speed, maxTime, KrMath::distanceToPoint(source, target));
    } else {
        // With no time the distance is never measured, so the weak point is put back here instead,
        // after the angle has been read from it.
        target->putWeak();
    }
    setVelocityAlong(*source, angle, speed);
}

void KrVelocity::accelerateTowardsPoint(const std::shared_ptr<KrSprite>& source, KrPoint* target,
                                        double acceleration, double maxXSpeed, double maxYSpeed) {
    double angle = KrAngle::angleBetweenPoint(source, target);
    // The angle is all this needs from the point, so the point goes back before the sprite is
    // changed.
    target->putWeak();
    accelerateAlong(*source, angle, acceleration, maxXSpeed, maxYSpeed);
}

KrPoint* KrVelocity::velocityFromFacing(const std::shared_ptr<KrSprite>& sprite, double speed) {
    double angle = 0;
    // Angles are in degrees with DOWN at 90, which gives a positive y. RIGHT and any other facing
    // keep 0.
    switch (sprite->facing) {
    case KrObject::LEFT:
        angle = 180;
        break;
    case KrObject::UP:
        angle = -90;
        break;
    case KrObject::DOWN:
        angle = 90;
        break;
    default:
        break;
    }
    return velocityFromAngle(angle, speed);
}

// Uses the global step length; the five-argument form lets a caller pass another step length.
double KrVelocity::computeVelocity(double velocity, double acceleration, double drag, double max) {
    return computeVelocity(velocity, acceleration, drag, max, KrG::elapsed);
}

double KrVelocity::computeVelocity(double velocity, double acceleration, double drag, double max,
                                   double elapsed) {
    // Acceleration and drag never act in the same step. Example: velocity 5, drag 100, elapsed 0.1
    // gives a slowdown of 10. Neither test holds, so the velocity stops at 0 instead of becoming
    // -5.
    if (acceleration != 0) {
        velocity += acceleration * elapsed;
    } else if (drag != 0) {
        double slowdown = drag * elapsed;
        if (velocity - slowdown > 0) {
            velocity -= slowdown;
        } else if (velocity + slowdown < 0) {
            velocity += slowdown;
        } else {
            velocity = 0;
        }
    }
    // This clamps the velocity to between -max and max. For example, -30 with a max of 20 becomes
    // -20; a max of 0 skips the clamp.
    if (velocity != 0 && max != 0) {
        if (velocity > max) {
            velocity = max;
        } else if (velocity < -max) {
            velocity = -max;
        }
    }
    return velocity;
}

KrPoint* KrVelocity::velocityFromAngle(double angle, double speed) {
    // Converts degrees to radians, so 90 becomes pi/2 and yields about (0, speed).
    double radians = angle * std::numbers::pi / 180;
    return KrPoint::get(std::cos(radians) * speed, std::sin(radians) * speed);
}

} // namespace kestrel
