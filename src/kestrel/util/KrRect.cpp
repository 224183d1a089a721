/*
 * Implements the pooled axis-aligned rectangle. One static pool, made or emptied by `staticInit`,
 * backs `get`, which takes a rectangle from it and sets all four fields, and `put`, which hands
 * the rectangle back for the pool to accept or ignore. The edge properties go through two shared
 * helpers, and reflection exposes both the raw fields and those edges by name.
 */
#include "kestrel/util/KrRect.hpp"

#include "kestrel/util/KrMath.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <algorithm>

KIT_DEFINE_CLASS(kestrel::KrRect, "kestrel.util.KrRect")

namespace kestrel {

namespace {

// The edge setters move one edge and leave the opposite one where it was.
double setNearEdge(double& position, double& size, double value) {
    // The size shrinks by the distance the edge moved, so the far edge stays put: x 10, width 30
    // (right 40), setting left to 15 gives width 25 and right still 40.
    size -= value - position;
    position = value;
    return value;
}

// The size becomes the distance from the near edge, which stays fixed: x 10 with right set to 50
// gives width 40; a value below x gives a negative width.
double setFarEdge(double position, double& size, double value) {
    size = value - position;
    return value;
}

} // namespace

// Null until `staticInit` runs: `get` throws before then and `put` does nothing.
std::unique_ptr<KrPool<KrRect>> KrRect::_pool;

void KrRect::staticInit() {
    // Emptying the existing pool instead of replacing it keeps alive every rectangle it made,
    // since the pool owns them all.
    if (_pool) {
        _pool->clear();
    } else {
        _pool = std::make_unique<KrPool<KrRect>>();
    }
}

void KrRect::registerReflection(kit::Class& type) {
    type.field("x", &KrRect::x);
    type.field("y", &KrRect::y);
    type.field("width", &KrRect::width);
    type.field("height", &KrRect::height);
    type.property("left", &KrRect::get_left, &KrRect::set_left);
    type.property("right", &KrRect::get_right, &KrRect::set_right);
    type.property("top", &KrRect::get_top, &KrRect::set_top);
    type.property("bottom", &KrRect::get_bottom, &KrRect::set_bottom);
}

KrRect* KrRect::get(double X, double Y, double Width, double Height) {
    if (!_pool) {
        throw kit::Error("KrRect's pool does not exist yet: run KrStatics::init() first");
    }
    // A pooled rectangle keeps its old values, so all four fields are written here.
    KrRect* rect = _pool->get();
    rect->x = X;
    rect->y = Y;
    rect->width = Width;
    rect->height = Height;
    return rect;
}

void KrRect::construct(double X, double Y, double Width, double Height) {
    x = X;
    y = Y;
    width = Width;
    height = Height;
}

void KrRect::put() {
    // Rectangles of derived classes (quad-tree nodes) belong to whoever made them. The pool
    // takes back only rectangles it made, and its own records tell whether one is already in
    // it: a flag on the rectangle would be a second record that could disagree.
    if (_pool) {
        // The pool's answer is dropped: a rectangle it did not make, or one already waiting, is
        // simply left alone.
        _pool->put(this);
    }
}

KrRect* KrRect::setSize(double Width, double Height) {
    width = Width;
    height = Height;
    return this;
}

KrRect* KrRect::set(double X, double Y, double Width, double Height) {
    x = X;
    y = Y;
    width = Width;
    height = Height;
    return this;
}

KrRect* KrRect::copyFrom(const KrRect* rect) {
    x = rect->x;
    y = rect->y;
    width = rect->width;
    height = rect->height;
    return this;
}

KrRect* KrRect::copyTo(KrRect* rect) {
    rect->x = x;
    rect->y = y;
    rect->width = width;
    rect->height = height;
    return rect;
}

KrRect* KrRect::copyFromFlash(const kit::Rectangle& rect) {
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
    return this;
}

kit::Rectangle& KrRect::copyToFlash(kit::Rectangle& rect) const {
    rect.x = x;
    rect.y = y;
    rect.width = width;
    rect.height = height;
    return rect;
}

bool KrRect::overlaps(const KrRect* rect) const {
    // Strict comparisons: (0,0,10,10) and (10,0,5,5) share an edge, and 10 < 10 fails, so they do
    // not overlap.
    return rect->x + rect->width > x && rect->x < x + width && rect->y + rect->height > y &&
           rect->y < y + height;
}

bool KrRect::containsKrPoint(const KrPoint* point) const {
    return KrMath::pointInKrRect(point->x, point->y, this);
}

KrRect* KrRect::union_(const KrRect* rect) {
    const double minX = std::min(x, rect->x);
    const double minY = std::min(y, rect->y);
    // Far edges come from position plus size: (0,0,10,10) joined with (5,5,10,10) gives
    // (0,0,15,15).
    const double maxX = std::max(x + width, rect->x + rect->width);
    const double maxY = std::max(y + height, rect->y + rect->height);
    x = minX;
    y = minY;
    width = maxX - minX;
    height = maxY - minY;
    return this;
}

// The pool calls this on every accepted `put`.
void KrRect::destroy() {}

double KrRect::get_left() const {
    return x;
}

// Reflection's "left" property reaches this setter, so setting it by name also keeps the right
// edge in place.
double KrRect::set_left(double value) {
    return setNearEdge(x, width, value);
}

double KrRect::get_right() const {
    return x + width;
}

double KrRect::set_right(double value) {
    return setFarEdge(x, width, value);
}

double KrRect::get_top() const {
    return y;
}

double KrRect::set_top(double value) {
    return setNearEdge(y, height, value);
}

double KrRect::get_bottom() const {
    return y + height;
}

double KrRect::set_bottom(double value) {
    return setFarEdge(y, height, value);
}

std::string KrRect::toString() const {
    return KrStringUtil::getDebugString({LabelValuePair::weak("x", x), LabelValuePair::weak("y", y),
                                         LabelValuePair::weak("w", width),
                                         LabelValuePair::weak("h", height)});
}

} // namespace kestrel
