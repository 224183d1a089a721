#pragma once

#include "kit/Point.hpp"

namespace kit {

/// A 2D affine transform with the y axis pointing down: (x, y) maps to
/// (a x + c y + tx, b x + d y + ty). The operations that change it (translate, scale, rotate,
/// concat) apply the new step after the transform already held.
class Matrix {
public:
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    Matrix() = default;
    Matrix(double ma, double mb, double mc, double md, double mtx, double mty)
        : a(ma), b(mb), c(mc), d(md), tx(mtx), ty(mty) {}

    void setTo(double ma, double mb, double mc, double md, double mtx, double mty);
    Matrix clone() const { return *this; }
    void identity();
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    /// Turns by the angle in radians; positive angles turn clockwise on screen.
    void rotate(double angle);
    /// Replaces the transform by its inverse. A singular transform has none: it becomes the
    /// all-zero transform, which maps everything to one point, so drawing with it draws nothing.
    void invert();
    /// This transform followed by `m`.
    void concat(const Matrix& m);

    Point transformPoint(const Point& p) const;
    Point deltaTransformPoint(const Point& p) const;

    double determinant() const { return a * d - b * c; }

    bool operator==(const Matrix& other) const = default;
};

} // namespace kit
