#pragma once

namespace kit {

/// An axis-aligned rectangle in pixels: top-left corner plus size; a plain value. A rectangle
/// whose width or height is not positive is empty.
class Rectangle {
public:
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Rectangle() = default;
    Rectangle(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }

    void setTo(double px, double py, double w, double h);
    Rectangle clone() const { return *this; }
    bool isEmpty() const;
    /// Whether the point lies inside (left and top edges included, right and bottom excluded).
    bool contains(double px, double py) const;
    bool intersects(const Rectangle& other) const;
    /// The common area, or the empty rectangle (0, 0, 0, 0) when there is none.
    Rectangle intersection(const Rectangle& other) const;

    bool operator==(const Rectangle& other) const = default;
};

} // namespace kit
