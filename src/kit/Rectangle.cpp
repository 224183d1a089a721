/*
 * Geometry for a plain rectangle value, where emptiness, point tests and overlap all rest on the
 * half-open span from x to x + width.
 */
#include "kit/Rectangle.hpp"

#include <algorithm>

namespace kit {

void Rectangle::setTo(double px, double py, double w, double h) {
    x = px;
    y = py;
    width = w;
    height = h;
}

bool Rectangle::isEmpty() const {
    // Written as a negation so that NaN sizes count as empty too.
    return !(width > 0 && height > 0);
}

bool Rectangle::contains(double px, double py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
}

bool Rectangle::intersects(const Rectangle& other) const {
    return !intersection(other).isEmpty();
}

Rectangle Rectangle::intersection(const Rectangle& other) const {
    if (isEmpty() || other.isEmpty()) {
        return {};
    }
    double l = std::max(x, other.x);
    double t = std::max(y, other.y);
    double r = std::min(right(), other.right());
    double b = std::min(bottom(), other.bottom());
    // Edges that only touch count as no overlap: for (0,0,10,10) and (10,0,5,5), l = 10 and r =
    // 10, so the result is empty. For (0,0,10,10) and (5,5,10,10) it is (5,5,5,5).
    if (r <= l || b <= t) {
        return {};
    }
    return {l, t, r - l, b - t};
}

} // namespace kit
