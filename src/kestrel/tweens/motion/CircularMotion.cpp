/*
 * Moves a point round a circle: setMotion turns the start angle into radians, places x and y on
 * the circle and sets the duration, given or worked out from the circumference and a speed; update
 * adds the scaled full turn to the start angle and recomputes the point.
 */
#include "kestrel/tweens/motion/CircularMotion.hpp"

#include "kit/Class.hpp"

#include <cmath>
#include <numbers>

namespace kestrel {

KIT_DEFINE_CLASS(CircularMotion, "kestrel.tweens.motion.CircularMotion")

void CircularMotion::construct(const TweenSettings* Options) {
    Motion::construct(Options);
}

CircularMotion* CircularMotion::setMotion(double CenterX, double CenterY, double Radius, double Angle,
                                          bool Clockwise, double DurationOrSpeed, bool UseDuration) {
    _centerX = CenterX;
    _centerY = CenterY;
    _radius = Radius;
    // Negating flips the degrees to a y-down screen: Angle 90 gives -π/2, whose sine is -1, so y
    // starts at centerY minus the radius.
    angle = _angleStart = -Angle * std::numbers::pi / 180;
    _angleFinish = Clockwise ? 2 * std::numbers::pi : -2 * std::numbers::pi;
    x = _centerX + std::cos(_angleStart) * _radius;
    y = _centerY + std::sin(_angleStart) * _radius;
    duration = UseDuration ? DurationOrSpeed : durationFor(get_circumference(), DurationOrSpeed);
    start();
    return this;
}

double CircularMotion::get_circumference() const {
    return 2 * std::numbers::pi * _radius;
}

void CircularMotion::update() {
    Motion::update();
    angle = _angleStart + _angleFinish * scale;
    x = _centerX + std::cos(angle) * _radius;
    y = _centerY + std::sin(angle) * _radius;
    // postUpdate runs here only at the end of a run, after x and y already hold the final point.
    if (finished) {
        postUpdate();
    }
}

} // namespace kestrel
