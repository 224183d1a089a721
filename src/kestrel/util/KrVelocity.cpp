#include "kestrel/util/KrVelocity.hpp"

#include <cmath>
#include <numbers>

#include "kestrel/KrG.hpp"
#include "kestrel/util/KrPoint.hpp"

namespace kestrel {

double KrVelocity::computeVelocity(double velocity, double acceleration, double drag, double max) {
    return computeVelocity(velocity, acceleration, drag, max, KrG::elapsed);
}

double KrVelocity::computeVelocity(double velocity, double acceleration, double drag, double max,
                                   double elapsed) {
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
    double radians = angle * std::numbers::pi / 180;
    return KrPoint::get(std::cos(radians) * speed, std::sin(radians) * speed);
}

} // namespace kestrel
