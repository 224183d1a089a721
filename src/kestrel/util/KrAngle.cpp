/*
 * Angle helpers that convert degrees and radians, measure directions between sprites, points and
 * screen positions, and fill the shared sine and cosine tables. rotatePoint and getAngle trade
 * accuracy for speed, using a parabola sine and a ratio-based arctangent, while the other
 * direction helpers use std::atan2. Functions that return a point write into the caller's point
 * or, when given null, into one from KrPoint::get, which the caller then holds. cosTable and
 * sinTable are shared state, rebuilt only by sinCosGenerator and emptied by staticInit.
 */
#include "kestrel/util/KrAngle.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "kestrel/KrG.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/util/KrPoint.hpp"

namespace kestrel {

std::vector<double> KrAngle::cosTable;
std::vector<double> KrAngle::sinTable;

namespace {

/// A parabola fitted to the sine over [-pi, pi], refined once; cheap and within about 0.001.
double fastSin(double radians) {
    // Valid only for radians in [-pi, pi], which rotatePoint ensures before calling. Example: pi/2
    // gives s = 2.0 - 1.0 = 1.0, and the refinement leaves 1.0 unchanged; 0 gives 0.
    double s = radians < 0 ? 1.27323954 * radians + 0.405284735 * radians * radians
                           : 1.27323954 * radians - 0.405284735 * radians * radians;
    return s + 0.225 * (s * std::abs(s) - s);
}

KrPoint* resultPoint(KrPoint* point) {
    // A null point means the result goes into a point from KrPoint::get.
    return point != nullptr ? point : KrPoint::get();
}

} // namespace

void KrAngle::staticInit() {
    cosTable.clear();
    sinTable.clear();
}

KrPoint* KrAngle::rotatePoint(double x, double y, double pivotX, double pivotY, double angle,
                              KrPoint* point) {
    double radians = -(angle * std::numbers::pi / 180);
    // Turning by whole turns one at a time never ends for an infinite angle, and barely ends
    // for a huge one (past 2^53 a turn does not even change it): those are reduced at once.
    if (!std::isfinite(radians)) {
        // NaN ends both loops below at once, because every comparison with it is false, and it
        // carries through to a NaN result.
        radians = std::numeric_limits<double>::quiet_NaN();
    } else if (std::abs(radians) > 1e6) {
        radians = std::remainder(radians, 2 * std::numbers::pi);
    }
    // Brings the angle into [-pi, pi], the range fastSin is fitted to.
    while (radians < -std::numbers::pi) {
        radians += 2 * std::numbers::pi;
    }
    while (radians > std::numbers::pi) {
        radians -= 2 * std::numbers::pi;
    }
    double sin = fastSin(radians);
    // The cosine is the sine a quarter turn further on, and wrapping back keeps the shifted angle
    // inside fastSin's range. Example: an angle of 90 gives radians -pi/2, sin -1 and cos
    // fastSin(0) = 0, so (1, 0) about (0, 0) becomes (0, 1).
    radians += std::numbers::pi / 2;
    if (radians > std::numbers::pi) {
        radians -= 2 * std::numbers::pi;
    }
    double cos = fastSin(radians);
    double dx = x - pivotX;
    double dy = y - pivotY;
    KrPoint* result = resultPoint(point);
    result->set_x(pivotX + cos * dx - sin * dy);
    result->set_y(pivotY - sin * dx - cos * dy);
    return result;
}

double KrAngle::getAngle(KrPoint* point1, KrPoint* point2) {
    // The coordinates are read before putWeak hands the points back.
    double dx = point2->x - point1->x;
    double dy = point2->y - point1->y;
    point1->putWeak();
    point2->putWeak();
    if (dx == 0 && dy == 0) {
        return 0;
    }
    double c1 = std::numbers::pi * 0.25;
    double c2 = 3 * c1;
    double ay = std::abs(dy);
    // Within each half, the ratio runs from -1 to 1, so the angle is a straight-line blend across
    // each quarter. Both denominators are positive because the zero case has already returned.
    // Example: dx 0, dy -1 gives pi/2, which becomes -90 degrees and is returned as 0 (up); dx -1,
    // dy 0 gives 180 degrees, returned as -90.
    double angle = dx >= 0 ? c1 - c1 * ((dx - ay) / (dx + ay)) : c2 - c1 * ((dx + ay) / (ay - dx));
    angle = (dy < 0 ? -angle : angle) * 180 / std::numbers::pi;
    // Adding 90 moves from the atan2 convention (0 pointing right) to 0 pointing up, and results
    // past 180 are folded down by 360.
    return angle > 90 ? angle - 270 : angle + 90;
}

void KrAngle::sinCosGenerator(std::int32_t length, double sinAmplitude, double cosAmplitude,
                              double frequency) {
    cosTable.clear();
    sinTable.clear();
    // A non-positive length leaves both tables empty.
    if (length <= 0) {
        return;
    }
    cosTable.reserve(static_cast<std::size_t>(length));
    sinTable.reserve(static_cast<std::size_t>(length));
    // Each step turns by f radians, so length steps cover frequency half-turns. c is updated from
    // the old s and s from the new c; the step matrix then has determinant 1, so the samples do
    // not spiral outward. Entry i holds the values after i + 1 steps, not the starting amplitudes.
    double f = frequency * std::numbers::pi / length;
    double s = sinAmplitude;
    double c = cosAmplitude;
    for (std::int32_t i = 0; i < length; ++i) {
        c -= s * f;
        s += c * f;
        cosTable.push_back(c);
        sinTable.push_back(s);
    }
}

double KrAngle::wrapAngle(double angle) {
    if (angle > 180) {
        return -180;
    }
    if (angle < -180) {
        return 180;
    }
    return angle;
}

double KrAngle::angleLimit(double angle, double min, double max) {
    if (angle > max) {
        return max;
    }
    if (angle < min) {
        return min;
    }
    return angle;
}

double KrAngle::asDegrees(double radians) {
    return radians * (180 / std::numbers::pi);
}

double KrAngle::asRadians(double degrees) {
    return degrees * (std::numbers::pi / 180);
}

double KrAngle::angleBetween(const std::shared_ptr<KrSprite>& spriteA,
                             const std::shared_ptr<KrSprite>& spriteB, bool asDegrees) {
    double dx = (spriteB->x + spriteB->origin->x) - (spriteA->x + spriteA->origin->x);
    double dy = (spriteB->y + spriteB->origin->y) - (spriteA->y + spriteA->origin->y);
    // std::atan2 gives a value in (-pi, pi], and 0 when both centres coincide.
    double angle = std::atan2(dy, dx);
    return asDegrees ? angle * 180 / std::numbers::pi : angle;
}

double KrAngle::angleBetweenPoint(const std::shared_ptr<KrSprite>& sprite, const KrPoint* point,
                                  bool asDegrees) {
    double dx = point->x - (sprite->x + sprite->origin->x);
    double dy = point->y - (sprite->y + sprite->origin->y);
    double angle = std::atan2(dy, dx);
    return asDegrees ? angle * 180 / std::numbers::pi : angle;
}

namespace {

// The angle from the object's position on the default camera's screen to a screen position.
double angleFromScreenPosition(KrObject& object, double screenX, double screenY, bool asDegrees) {
    // The point from getScreenXY is read and then put back, so it is not kept past this call.
    KrPoint* screen = object.getScreenXY(nullptr, nullptr);
    double angle = std::atan2(screenY - screen->y, screenX - screen->x);
    screen->put();
    return asDegrees ? angle * 180 / std::numbers::pi : angle;
}

} // namespace

double KrAngle::angleBetweenMouse(const std::shared_ptr<KrObject>& object, bool asDegrees) {
    if (!object) {
        return 0;
    }
    return angleFromScreenPosition(*object, KrG::mouse->screenX, KrG::mouse->screenY, asDegrees);
}

double KrAngle::angleBetweenTouch(const std::shared_ptr<KrObject>& object, const KrTouch& touch,
                                  bool asDegrees) {
    if (!object) {
        return 0;
    }
    return angleFromScreenPosition(*object, touch.screenX, touch.screenY, asDegrees);
}

KrPoint* KrAngle::getCartesianCoords(double radius, double angle, KrPoint* point) {
    double radians = angle * std::numbers::pi / 180;
    KrPoint* result = resultPoint(point);
    result->set_x(std::cos(radians) * radius);
    result->set_y(std::sin(radians) * radius);
    return result;
}

KrPoint* KrAngle::getPolarCoords(double x, double y, KrPoint* point) {
    KrPoint* result = resultPoint(point);
    result->set_x(std::sqrt(x * x + y * y));
    // Example: (3, 4) gives (5, about 53.13).
    result->set_y(std::atan2(y, x) * 180 / std::numbers::pi);
    return result;
}

double KrAngle::get_TO_DEG() {
    return 180 / std::numbers::pi;
}

double KrAngle::get_TO_RAD() {
    return std::numbers::pi / 180;
}

} // namespace kestrel
