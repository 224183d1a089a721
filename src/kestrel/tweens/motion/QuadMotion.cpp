/*
 * Moves an object along one quadratic curve: `setMotion` stores the three points, sets the
 * duration and starts; each update evaluates the curve at `scale`, and the object gets the new
 * position only once the run has finished.
 */
#include "kestrel/tweens/motion/QuadMotion.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(QuadMotion, "kestrel.tweens.motion.QuadMotion")

void QuadMotion::construct(const TweenSettings* Options) {
    Motion::construct(Options);
}

QuadMotion* QuadMotion::setMotion(double FromX, double FromY, double ControlX, double ControlY, double ToX,
                                  double ToY, double DurationOrSpeed, bool UseDuration) {
    _distance = -1;
    x = _fromX = FromX;
    y = _fromY = FromY;
    _controlX = ControlX;
    _controlY = ControlY;
    _toX = ToX;
    _toY = ToY;
    // `get_distance` measures from (`x`, `y`), just set to the start, and `_distance` was reset so
    // the new curve is measured.
    duration = UseDuration ? DurationOrSpeed : durationFor(get_distance(), DurationOrSpeed);
    start();
    return this;
}

double QuadMotion::get_distance() {
    if (_distance >= 0) {
        return _distance;
    }
    _distance = quadLength(x, y, _controlX, _controlY, _toX, _toY);
    return _distance;
}

void QuadMotion::update() {
    Motion::update();
    const double t = scale;
    const double u = 1 - t;
    x = u * u * _fromX + 2 * u * t * _controlX + t * t * _toX;
    y = u * u * _fromY + 2 * u * t * _controlY + t * t * _toY;
    if (finished) {
        postUpdate();
    }
}

} // namespace kestrel
