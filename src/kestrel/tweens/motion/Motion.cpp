#include "kestrel/tweens/motion/Motion.hpp"

#include "kestrel/KrObject.hpp"
#include "kit/Class.hpp"

#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(Motion, "kestrel.tweens.motion.Motion")

void Motion::construct(const TweenSettings* Options) {
    KrTween::construct(Options);
}

void Motion::destroy() {
    KrTween::destroy();
    _object = nullptr;
}

void Motion::update() {
    KrTween::update();
    postUpdate();
}

Motion* Motion::setObject(const std::shared_ptr<KrObject>& Target) {
    _object = Target;
    if (_object && !_object->isDestroyed()) {
        _object->set_immovable(true);
    }
    return this;
}

void Motion::postUpdate() {
    if (_object && _object->isDestroyed()) {
        _object = nullptr;
    }
    if (_object) {
        // Held: a position setter may end this motion, which drops `_object`.
        std::shared_ptr<KrObject> target = _object;
        target->setPosition(x, y);
    }
}

double Motion::durationFor(double Length, double Speed) {
    const double speed = std::abs(Speed);
    if (!(speed > 0) || std::isinf(speed)) {
        return 0;
    }
    return std::abs(Length) / speed;
}

double Motion::quadLength(double x0, double y0, double x1, double y1, double x2, double y2) {
    const double ax = x0 - 2 * x1 + x2;
    const double ay = y0 - 2 * y1 + y2;
    const double bx = 2 * x1 - 2 * x0;
    const double by = 2 * y1 - 2 * y0;
    const double A = 4 * (ax * ax + ay * ay);
    const double B = 4 * (ax * bx + ay * by);
    const double C = bx * bx + by * by;
    const double chord = std::hypot(x2 - x0, y2 - y0);
    if (A == 0) {
        // The control point halfway between the ends: a straight line.
        return chord;
    }
    const double S = 2 * std::sqrt(A + B + C);
    const double A2 = std::sqrt(A);
    const double A32 = 2 * A * A2;
    const double C2 = 2 * std::sqrt(C);
    const double BA = B / A2;
    const double length =
        (A32 * S + A2 * B * (S - C2) + (4 * C * A - B * B) * std::log((2 * A2 + BA + S) / (BA + C2))) /
        (4 * A32);
    // A curve lies between its chord and its control polygon. Outside that (or not a number),
    // the closed form has met a curve whose control point lies on the line through its ends.
    const double polygon = std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1);
    const double slack = 1e-9 * (polygon + 1);
    if (std::isfinite(length) && length >= chord - slack && length <= polygon + slack) {
        return length;
    }
    constexpr int PIECES = 1024;
    double sum = 0;
    double px = x0;
    double py = y0;
    for (int i = 1; i <= PIECES; ++i) {
        const double t = static_cast<double>(i) / PIECES;
        const double u = 1 - t;
        const double qx = u * u * x0 + 2 * u * t * x1 + t * t * x2;
        const double qy = u * u * y0 + 2 * u * t * y1 + t * t * y2;
        sum += std::hypot(qx - px, qy - py);
        px = qx;
        py = qy;
    }
    return sum;
}

} // namespace kestrel
