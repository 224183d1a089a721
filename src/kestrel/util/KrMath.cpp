/*
 * Implements the KrMath helpers as stateless functions over doubles, 32-bit integers, rectangles,
 * points and sprites. Every sprite distance starts from the sprite's centre, its position plus its
 * origin, through the local centreX, centreY and within helpers. The mouse forms read the shared
 * KrG::mouse. Point arguments are read first and then given putWeak, so a caller must not use a
 * weak point after passing it in.
 */
#include "kestrel/util/KrMath.hpp"

#include <cmath>
#include <cstdlib>
#include <string>

#include "kestrel/KrG.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/input/touch/KrTouch.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kit/Rectangle.hpp"

namespace kestrel {

// Scales by ten per decimal, adds a half and floors, so ties go toward positive infinity. With one
// decimal, 1.25 becomes 12.5 + 0.5 = 13, giving 1.3, while -1.25 becomes floor(-12) = -12, giving
// -1.2. A precision of 0 or less leaves the multiplier at 1 and rounds to a whole number.
double KrMath::roundDecimal(double value, std::int32_t precision) {
    double multiplier = 1;
    // Past about 308 decimals the multiplier is infinite and stays so: no need to go on.
    for (std::int32_t i = 0; i < precision && std::isfinite(multiplier); ++i) {
        multiplier *= 10;
    }
    return KrNumber::floorInt(value * multiplier + 0.5) / multiplier;
}

double KrMath::bound(double value, double min, double max) {
    double lowerBound = value < min ? min : value;
    return lowerBound > max ? max : lowerBound;
}

double KrMath::lerp(double min, double max, double ratio) {
    return min + (max - min) * ratio;
}

bool KrMath::inBounds(double value, double min, double max) {
    return value > min && value < max;
}

// Truncation keeps the sign and -3 % 2 is -1 in C++, which is why oddness is tested as a remainder
// other than 0 rather than equal to 1.
bool KrMath::isOdd(double value) {
    return KrNumber::toInt(value) % 2 != 0;
}

bool KrMath::isEven(double value) {
    return KrNumber::toInt(value) % 2 == 0;
}

// A NaN on either side fails both tests and compares as 0, equal to everything.
std::int32_t KrMath::numericComparison(double a, double b) {
    if (a < b) {
        return -1;
    }
    if (b < a) {
        return 1;
    }
    return 0;
}

bool KrMath::pointInCoordinates(double pointX, double pointY, double rectX, double rectY, double rectWidth,
                                double rectHeight) {
    return pointX >= rectX && pointX <= rectX + rectWidth && pointY >= rectY && pointY <= rectY + rectHeight;
}

bool KrMath::pointInKrRect(double pointX, double pointY, const KrRect* rect) {
    return pointInCoordinates(pointX, pointY, rect->x, rect->y, rect->width, rect->height);
}

// The world position is floored to whole pixels before the test, while the screen position is used
// as it is.
bool KrMath::mouseInKrRect(bool useWorldCoords, const KrRect* rect) {
    if (rect == nullptr) {
        return true;
    }
    const KrMouse& mouse = *KrG::mouse;
    if (useWorldCoords) {
        return pointInKrRect(KrNumber::floorInt(mouse.x), KrNumber::floorInt(mouse.y), rect);
    }
    return pointInKrRect(mouse.screenX, mouse.screenY, rect);
}

bool KrMath::pointInRectangle(double pointX, double pointY, const kit::Rectangle& rect) {
    return pointX >= rect.x && pointX <= rect.right() && pointY >= rect.y && pointY <= rect.bottom();
}

// With min 0 and max 255: 250 + 10 gives 255, 5 + -5 gives 0, and 5 + -9 is -4, at or below 0, so
// 0.
std::int32_t KrMath::maxAdd(std::int32_t value, std::int32_t amount, std::int32_t max, std::int32_t min) {
    // Summed wide so that the bounds, not wrapping, decide the result.
    std::int64_t sum = static_cast<std::int64_t>(value) + amount;
    if (sum > max) {
        return max;
    }
    if (sum <= min) {
        return min;
    }
    return static_cast<std::int32_t>(sum);
}

// The signs of value and amount are dropped, so wrapValue(-7, 5, 10) is (7 + 5) % 10 = 2. Taking
// llabs on 64 bits keeps the absolute value of the smallest int32 in range.
std::int32_t KrMath::wrapValue(std::int32_t value, std::int32_t amount, std::int32_t max) {
    std::int64_t modulus = std::llabs(max);
    if (modulus == 0) {
        return 0;
    }
    std::int64_t sum = std::llabs(value) + std::llabs(amount);
    return static_cast<std::int32_t>(sum % modulus);
}

double KrMath::dotProduct(double ax, double ay, double bx, double by) {
    return ax * bx + ay * by;
}

double KrMath::vectorLength(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// Both coordinate differences are taken before either point is put back, so the result never
// depends on what a put does to a point.
double KrMath::getDistance(KrPoint* pointA, KrPoint* pointB) {
    double dx = pointA->x - pointB->x;
    double dy = pointA->y - pointB->y;
    pointA->putWeak();
    // The same point may be passed twice; a second put of a pooled point is ignored.
    pointB->putWeak();
    return vectorLength(dx, dy);
}

namespace {

// Dereferences origin, so every sprite passed to the distance helpers must have one.
double centreX(const KrSprite& sprite) {
    return sprite.x + sprite.origin->x;
}

double centreY(const KrSprite& sprite) {
    return sprite.y + sprite.origin->y;
}

// Compares squares and needs no root. Offsets 3 and 4 against distance 5 give 25 against 25, which
// counts as within only with includeEqual. A negative distance squares to a positive limit and
// acts like its absolute value.
bool within(double dx, double dy, double distance, bool includeEqual) {
    double squared = dx * dx + dy * dy;
    double limit = distance * distance;
    return includeEqual ? squared <= limit : squared < limit;
}

} // namespace

// Truncates the length: centres 3 and 4 apart give 5, and a length of 5.9 also gives 5.
std::int32_t KrMath::distanceBetween(const std::shared_ptr<KrSprite>& spriteA,
                                     const std::shared_ptr<KrSprite>& spriteB) {
    return KrNumber::toInt(
        vectorLength(centreX(*spriteA) - centreX(*spriteB), centreY(*spriteA) - centreY(*spriteB)));
}

bool KrMath::isDistanceWithin(const std::shared_ptr<KrSprite>& spriteA,
                              const std::shared_ptr<KrSprite>& spriteB, double distance, bool includeEqual) {
    return within(centreX(*spriteA) - centreX(*spriteB), centreY(*spriteA) - centreY(*spriteB), distance,
                  includeEqual);
}

std::int32_t KrMath::distanceToPoint(const std::shared_ptr<KrSprite>& sprite, KrPoint* point) {
    double dx = centreX(*sprite) - point->x;
    double dy = centreY(*sprite) - point->y;
    point->putWeak();
    return KrNumber::toInt(vectorLength(dx, dy));
}

bool KrMath::isDistanceToPointWithin(const std::shared_ptr<KrSprite>& sprite, KrPoint* point, double distance,
                                     bool includeEqual) {
    double dx = centreX(*sprite) - point->x;
    double dy = centreY(*sprite) - point->y;
    point->putWeak();
    return within(dx, dy, distance, includeEqual);
}

std::int32_t KrMath::distanceToMouse(const std::shared_ptr<KrSprite>& sprite) {
    return KrNumber::toInt(
        vectorLength(centreX(*sprite) - KrG::mouse->screenX, centreY(*sprite) - KrG::mouse->screenY));
}

std::int32_t KrMath::distanceToTouch(const std::shared_ptr<KrSprite>& sprite, const KrTouch& touch) {
    return KrNumber::toInt(vectorLength(centreX(*sprite) - touch.screenX, centreY(*sprite) - touch.screenY));
}

bool KrMath::isDistanceToTouchWithin(const std::shared_ptr<KrSprite>& sprite, const KrTouch& touch,
                                     double distance, bool includeEqual) {
    return within(centreX(*sprite) - touch.screenX, centreY(*sprite) - touch.screenY, distance, includeEqual);
}

bool KrMath::isDistanceToMouseWithin(const std::shared_ptr<KrSprite>& sprite, double distance,
                                     bool includeEqual) {
    return within(centreX(*sprite) - KrG::mouse->screenX, centreY(*sprite) - KrG::mouse->screenY, distance,
                  includeEqual);
}

std::int32_t KrMath::getDecimals(double value) {
    std::string text = KrNumber::toString(value);
    auto dot = text.find('.');
    if (dot == std::string::npos) {
        return 0;
    }
    return static_cast<std::int32_t>(text.size() - dot - 1);
}

bool KrMath::equal(double a, double b, double diff) {
    return std::abs(a - b) <= diff;
}

// Negative zero and NaN both fail value < 0 and give 1.
std::int32_t KrMath::signOf(double value) {
    return value < 0 ? -1 : 1;
}

bool KrMath::sameSign(double a, double b) {
    return signOf(a) == signOf(b);
}

} // namespace kestrel
