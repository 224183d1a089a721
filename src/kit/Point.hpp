#pragma once

namespace kit {

/// A 2D position or offset in pixels; a plain value.
class Point {
public:
    double x = 0;
    double y = 0;

    Point() = default;
    Point(double px, double py) : x(px), y(py) {}

    void setTo(double px, double py);
    Point clone() const { return *this; }

    bool operator==(const Point& other) const = default;
};

} // namespace kit
