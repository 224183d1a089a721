/*
 * Moves a point along a cubic Bézier curve: setMotion stores the start, two control points, end
 * and duration and starts the run, and update evaluates the curve at the tween's scale.
 */
#include "kestrel/tweens/motion/CubicMotion.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(CubicMotion, "kestrel.tweens.motion.CubicMotion")

void CubicMotion::construct(const TweenSettings* Options) {
    Motion::construct(Options);
}

CubicMotion* CubicMotion::setMotion(double FromX, double FromY, double aX, double aY, double bX, double bY,
                                    double ToX, double ToY, double Duration) {
    x = _fromX = FromX;
    y = _fromY = FromY;
    _aX = aX;
    _aY = aY;
    _bX = bX;
    _bY = bY;
    _toX = ToX;
    _toY = ToY;
    duration = Duration;
    start();
    return this;
}

void CubicMotion::update() {
    Motion::update();
    const double t = scale;
    const double t2 = t * t;
    const double t3 = t2 * t;
    // The expanded Bézier form: at t 0 only the start is left, and at t 1 the terms cancel down to
    // the end point.
    x = _fromX + t3 * (3 * (_aX - _bX) + _toX - _fromX) + 3 * t2 * (_bX + _fromX - 2 * _aX) +
        3 * t * (_aX - _fromX);
    y = _fromY + t3 * (3 * (_aY - _bY) + _toY - _fromY) + 3 * t2 * (_bY + _fromY - 2 * _aY) +
        3 * t * (_aY - _fromY);
    // postUpdate runs only at the end of a run, after x and y hold the end point.
    if (finished) {
        postUpdate();
    }
}

} // namespace kestrel
