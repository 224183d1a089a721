/*
 * Implements the affine transform's operations. Each mutator rewrites the six fields in place, and
 * rotate and invert build their result through concat or setTo.
 */
#include "kit/Matrix.hpp"

#include <cmath>

namespace kit {

void Matrix::setTo(double ma, double mb, double mc, double md, double mtx, double mty) {
    a = ma;
    b = mb;
    c = mc;
    d = md;
    tx = mtx;
    ty = mty;
}

void Matrix::identity() {
    setTo(1, 0, 0, 1, 0, 0);
}

void Matrix::translate(double dx, double dy) {
    tx += dx;
    ty += dy;
}

void Matrix::scale(double sx, double sy) {
    a *= sx;
    c *= sx;
    tx *= sx;
    b *= sy;
    d *= sy;
    // Scaling after the transform multiplies each output row, so the translation scales too: tx 10
    // with sx 2 becomes 20.
    ty *= sy;
}

void Matrix::rotate(double angle) {
    double cs = std::cos(angle);
    double sn = std::sin(angle);
    // Concatenating applies the rotation after the current transform, matching translate and
    // scale.
    concat(Matrix(cs, sn, -sn, cs, 0, 0));
}

void Matrix::invert() {
    double det = determinant();
    if (det == 0 || !std::isfinite(det)) {
        setTo(0, 0, 0, 0, 0, 0);
        return;
    }
    double na = d / det;
    double nb = -b / det;
    double nc = -c / det;
    double nd = a / det;
    // The new translation is the inverted linear part applied to the old translation, negated, so
    // the inverse undoes tx and ty.
    double ntx = -(na * tx + nc * ty);
    double nty = -(nb * tx + nd * ty);
    setTo(na, nb, nc, nd, ntx, nty);
}

void Matrix::concat(const Matrix& m) {
    // Rows of m times the columns of this. For example, if this translates by (5, 0) and m scales
    // by 2, the result has a = 2 and tx = 2 * 5 = 10.
    setTo(m.a * a + m.c * b, m.b * a + m.d * b, m.a * c + m.c * d, m.b * c + m.d * d,
          m.a * tx + m.c * ty + m.tx, m.b * tx + m.d * ty + m.ty);
}

Point Matrix::transformPoint(const Point& p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Point Matrix::deltaTransformPoint(const Point& p) const {
    return {a * p.x + c * p.y, b * p.x + d * p.y};
}

} // namespace kit
