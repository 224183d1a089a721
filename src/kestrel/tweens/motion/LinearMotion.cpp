/*
 * Moves an object along a straight line: `setMotion` stores the start and the offset to the end,
 * sets the duration and starts; each update puts (`x`, `y`) at start plus offset times `scale`.
 * The object gets the update's new position only once the run has finished.
 */
#include "kestrel/tweens/motion/LinearMotion.hpp"

#include "kit/Class.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(LinearMotion, "kestrel.tweens.motion.LinearMotion")

void LinearMotion::construct(const TweenSettings* Options) {
    Motion::construct(Options);
}

LinearMotion* LinearMotion::setMotion(double FromX, double FromY, double ToX, double ToY,
                                      double DurationOrSpeed, bool UseDuration) {
    _distance = -1;
    x = _fromX = FromX;
    y = _fromY = FromY;
    _moveX = ToX - FromX;
    _moveY = ToY - FromY;
    // From (0, 0) to (30, 40) at speed 10: length 50, duration 5 seconds.
    duration = UseDuration ? DurationOrSpeed : durationFor(get_distance(), DurationOrSpeed);
    start();
    return this;
}

double LinearMotion::get_distance() {
    if (_distance >= 0) {
        return _distance;
    }
    _distance = std::sqrt(_moveX * _moveX + _moveY * _moveY);
    return _distance;
}

void LinearMotion::update() {
    Motion::update();
    x = _fromX + _moveX * scale;
    y = _fromY + _moveY * scale;
    // Standing on the end point once the run's time is up ends the run too.
    if (x == _fromX + _moveX && y == _fromY + _moveY && active && _secondsSinceStart >= duration) {
        finished = true;
    }
    if (finished) {
        postUpdate();
    }
}

} // namespace kestrel
