#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrel {

class KrObject;
class KrPoint;
class KrSprite;
class KrTouch;

/// Degree and radian conversion, angles between points, a fast approximate rotation and atan2,
/// polar and cartesian coordinates, and a sine and cosine table generator.
///
/// Angles from atan2 point along +x at 0 and grow toward +y, which is down on the screen;
/// `getAngle` alone measures degrees with 0 pointing up. Sprites are measured from their centres
/// (`x` + `origin.x`, `y` + `origin.y`).
class KrAngle {
public:
    /// The tables of the last `sinCosGenerator` call; empty at start-up.
    static std::vector<double> cosTable;
    static std::vector<double> sinTable;

    KrAngle() = delete;

    /// Static initialiser: empties both tables.
    static void staticInit();

    /// Rotates (x, y) about the pivot by `angle` degrees with the fast sine approximation, into
    /// `point` or, when null, a new point from the pool. Note that it also mirrors the vertical
    /// offset about the pivot: an angle of 0 gives (x, 2 * pivotY - y).
    static KrPoint* rotatePoint(double x, double y, double pivotX, double pivotY, double angle,
                                KrPoint* point = nullptr);
    /// Degrees from point1 to point2 by a fast atan2 approximation, 0 pointing up and 90 right,
    /// in (-180, 180]. Neither point may be null; weak points are put back.
    static double getAngle(KrPoint* point1, KrPoint* point2);
    /// Replaces both tables with `length` samples of a circle of the given amplitudes over
    /// `frequency` half-turns.
    static void sinCosGenerator(std::int32_t length, double sinAmplitude = 1.0, double cosAmplitude = 1.0,
                                double frequency = 1.0);
    /// -180 for angles above 180 and 180 for angles below -180; no reduction modulo 360.
    static double wrapAngle(double angle);
    /// `angle` limited to min .. max (max wins when they cross).
    static double angleLimit(double angle, double min, double max);
    static double asDegrees(double radians);
    static double asRadians(double degrees);
    /// Angle from A's centre to B's, in radians or degrees.
    static double angleBetween(const std::shared_ptr<KrSprite>& spriteA,
                               const std::shared_ptr<KrSprite>& spriteB, bool asDegrees = false);
    /// Angle from the sprite's centre to the point; the point is not put back, even when weak.
    static double angleBetweenPoint(const std::shared_ptr<KrSprite>& sprite, const KrPoint* point,
                                    bool asDegrees = false);
    /// Angle from the object's position on the default camera's screen to the mouse's screen
    /// position, in radians or degrees; 0 when there is no object. `KrG::mouse` must exist.
    static double angleBetweenMouse(const std::shared_ptr<KrObject>& object, bool asDegrees = false);
    /// Angle from the object's position on the default camera's screen to the touch's screen
    /// position, in radians or degrees; 0 when there is no object.
    static double angleBetweenTouch(const std::shared_ptr<KrObject>& object, const KrTouch& touch,
                                    bool asDegrees = false);
    /// (cos(a) * radius, sin(a) * radius) for `angle` degrees, into `point` or a new pooled one.
    static KrPoint* getCartesianCoords(double radius, double angle, KrPoint* point = nullptr);
    /// (radius, angle in degrees) of (x, y), into `point` or a new pooled one.
    static KrPoint* getPolarCoords(double x, double y, KrPoint* point = nullptr);
    static double get_TO_DEG();
    static double get_TO_RAD();
};

} // namespace kestrel
