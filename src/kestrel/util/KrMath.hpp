#pragma once

#include <cstdint>
#include <memory>

namespace kit {
class Rectangle;
}

namespace kestrel {

class KrPoint;
class KrRect;
class KrSprite;
class KrTouch;

/// Rounding, clamping, interpolation, parity, point-in-rectangle tests and distances.
///
/// Distances from sprites are measured from their centres, (`x` + `origin.x`, `y` + `origin.y`),
/// in world coordinates.
class KrMath {
public:
    /// The smallest positive double (a subnormal).
    static constexpr double MIN_VALUE = 5e-324;
    /// Deliberately the double nearest 1.79e+308, not the largest double.
    static constexpr double MAX_VALUE = 1.79e+308;
    /// Deliberately the double nearest this eleven-decimal value, not the exact root.
    static constexpr double SQUARE_ROOT_OF_TWO = 1.41421356237;

    KrMath() = delete;

    /// `value` rounded half up to `precision` decimals. The scaled value must fit a 32-bit
    /// integer; beyond that it wraps like every integer conversion of the engine.
    static double roundDecimal(double value, std::int32_t precision);
    /// `value` raised to `min`, then lowered to `max` (so `max` wins when min > max).
    static double bound(double value, double min, double max);
    static double lerp(double min, double max, double ratio);
    /// Whether min < value < max, both ends excluded.
    static bool inBounds(double value, double min, double max);
    /// Parity of the integer part, truncated toward zero (-3.5 is odd).
    static bool isOdd(double value);
    static bool isEven(double value);
    /// An ascending sort comparator: -1, 0 or 1.
    static std::int32_t numericComparison(double a, double b);
    /// Whether the point lies in the rectangle, all four edges included.
    static bool pointInCoordinates(double pointX, double pointY, double rectX, double rectY, double rectWidth,
                                   double rectHeight);
    /// As `pointInCoordinates` with the rectangle's fields; `rect` must not be null.
    static bool pointInKrRect(double pointX, double pointY, const KrRect* rect);
    /// Whether the mouse lies in `rect`, edges included: its world position rounded down when
    /// `useWorldCoords`, else its screen position. True when `rect` is null. `KrG::mouse` must exist.
    static bool mouseInKrRect(bool useWorldCoords, const KrRect* rect);
    /// Whether the point lies in the platform rectangle, all four edges included.
    static bool pointInRectangle(double pointX, double pointY, const kit::Rectangle& rect);
    /// value + amount, but `max` when above it and `min` when at or below it.
    static std::int32_t maxAdd(std::int32_t value, std::int32_t amount, std::int32_t max,
                               std::int32_t min = 0);
    /// (|value| + |amount|) modulo |max|. A max of 0 has nothing to wrap into and gives 0.
    static std::int32_t wrapValue(std::int32_t value, std::int32_t amount, std::int32_t max);
    static double dotProduct(double ax, double ay, double bx, double by);
    static double vectorLength(double dx, double dy);
    /// Distance between the points (neither null); puts weak points back.
    static double getDistance(KrPoint* pointA, KrPoint* pointB);
    /// Distance between the two centres, truncated toward zero.
    static std::int32_t distanceBetween(const std::shared_ptr<KrSprite>& spriteA,
                                        const std::shared_ptr<KrSprite>& spriteB);
    /// Whether the centres are closer than `distance` (or exactly as far, with `includeEqual`).
    static bool isDistanceWithin(const std::shared_ptr<KrSprite>& spriteA,
                                 const std::shared_ptr<KrSprite>& spriteB, double distance,
                                 bool includeEqual = false);
    /// Distance from the centre to the point, truncated; puts a weak point back.
    static std::int32_t distanceToPoint(const std::shared_ptr<KrSprite>& sprite, KrPoint* point);
    /// As `isDistanceWithin` with the point; puts a weak point back.
    static bool isDistanceToPointWithin(const std::shared_ptr<KrSprite>& sprite, KrPoint* point,
                                        double distance, bool includeEqual = false);
    /// Distance from the centre (world) to the mouse's screen position, truncated.
    static std::int32_t distanceToMouse(const std::shared_ptr<KrSprite>& sprite);
    /// As `isDistanceWithin` with the mouse's screen position.
    /// Distance from the centre (world) to the touch's screen position, truncated.
    static std::int32_t distanceToTouch(const std::shared_ptr<KrSprite>& sprite, const KrTouch& touch);
    /// As `isDistanceWithin` with the touch's screen position.
    static bool isDistanceToTouchWithin(const std::shared_ptr<KrSprite>& sprite, const KrTouch& touch,
                                        double distance, bool includeEqual = false);
    static bool isDistanceToMouseWithin(const std::shared_ptr<KrSprite>& sprite, double distance,
                                        bool includeEqual = false);
    /// Characters after the decimal point in the number's text form; 0 when it has none.
    static std::int32_t getDecimals(double value);
    /// Whether |a - b| <= diff.
    static bool equal(double a, double b, double diff = 0.00001);
    /// -1 for negative values, else 1 (0 counts as positive).
    static std::int32_t signOf(double value);
    static bool sameSign(double a, double b);
};

} // namespace kestrel
