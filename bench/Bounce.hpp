#pragma once

namespace bench {

/// Moves a point by its velocity and turns the velocity back on each axis that left 0..w or
/// 0..h; the sprite scenes of several benchmarks move this way.
inline void moveAndBounce(double& x, double& y, double& vx, double& vy, double w, double h) {
    x += vx;
    y += vy;
    if (x < 0 || x > w) {
        vx = -vx;
    }
    if (y < 0 || y > h) {
        vy = -vy;
    }
}

} // namespace bench
