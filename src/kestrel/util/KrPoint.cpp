/*
 * Implements the pooled point. get and weak take points from the static pool that staticInit
 * creates, and pointPool throws if they are called before it has run. The arithmetic changes the
 * coordinates only through set_x and set_y. Operations that consume a point argument read it
 * first, then put it back if it is weak. put hands a point to the pool only while the pool exists.
 */
#include "kestrel/util/KrPoint.hpp"

#include "kestrel/util/KrMath.hpp"
#include "kestrel/util/KrNumber.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrRect.hpp"
#include "kestrel/util/KrStringUtil.hpp"
#include "kestrel/util/LabelValuePair.hpp"
#include "kit/Class.hpp"
#include "kit/Error.hpp"

#include <cmath>

KIT_DEFINE_CLASS(kestrel::KrPoint, "kestrel.util.KrPoint")

namespace kestrel {

std::unique_ptr<KrPool<KrPoint>> KrPoint::_pool;

namespace {

// Throws when staticInit has not run, instead of making a pool here.
KrPool<KrPoint>& pointPool() {
    if (!KrPoint::_pool) {
        throw kit::Error("KrPoint's pool does not exist yet: run KrStatics::init() first");
    }
    return *KrPoint::_pool;
}

} // namespace

void KrPoint::staticInit() {
    if (_pool) {
        // Reusing the existing pool keeps its address, so references returned by pointPool stay
        // valid across a reset.
        _pool->clear();
    } else {
        _pool = std::make_unique<KrPool<KrPoint>>();
    }
}

void KrPoint::registerReflection(kit::Class& type) {
    type.property("x", &KrPoint::x, &KrPoint::set_x);
    type.property("y", &KrPoint::y, &KrPoint::set_y);
}

KrPoint* KrPoint::get(double X, double Y) {
    KrPoint* point = pointPool().get();
    point->set(X, Y);
    // Cleared because a weak point may have gone back to the pool still marked weak.
    point->_weak = false;
    return point;
}

KrPoint* KrPoint::weak(double X, double Y) {
    KrPoint* point = get(X, Y);
    point->_weak = true;
    return point;
}

void KrPoint::construct(double X, double Y) {
    _weak = false;
    set(X, Y);
}

void KrPoint::put() {
    // Points of derived classes (the mouse, touches, replay records) belong to whoever made
    // them. The pool takes back only points it made, and its own records tell whether one is
    // already in it: a flag on the point would be a second record that could disagree.
    if (_pool) {
        // Before staticInit there is no pool and the call does nothing.
        _pool->put(this);
    }
}

void KrPoint::putWeak() {
    if (_weak) {
        put();
    }
}

KrPoint* KrPoint::set(double X, double Y) {
    set_x(X);
    set_y(Y);
    return this;
}

KrPoint* KrPoint::add(double X, double Y) {
    set_x(x + X);
    set_y(y + Y);
    return this;
}

KrPoint* KrPoint::addPoint(KrPoint* point) {
    set_x(x + point->x);
    set_y(y + point->y);
    // Called after both coordinates are read, so a weak argument is used up in the same call.
    point->putWeak();
    return this;
}

KrPoint* KrPoint::subtract(double X, double Y) {
    set_x(x - X);
    set_y(y - Y);
    return this;
}

KrPoint* KrPoint::subtractPoint(KrPoint* point) {
    set_x(x - point->x);
    set_y(y - point->y);
    point->putWeak();
    return this;
}

KrPoint* KrPoint::copyFrom(KrPoint* point) {
    set_x(point->x);
    set_y(point->y);
    return this;
}

KrPoint* KrPoint::copyTo(KrPoint* point) {
    if (point == nullptr) {
        // With no target, a non-weak point is taken from the pool, and the caller owns it.
        point = get();
    }
    point->set_x(x);
    point->set_y(y);
    return point;
}

KrPoint* KrPoint::copyFromFlash(const kit::Point& point) {
    set_x(point.x);
    set_y(point.y);
    return this;
}

kit::Point& KrPoint::copyToFlash(kit::Point& point) const {
    point.x = x;
    point.y = y;
    return point;
}

bool KrPoint::inCoords(double X, double Y, double Width, double Height) const {
    return KrMath::pointInCoordinates(x, y, X, Y, Width, Height);
}

bool KrPoint::inKrRect(const KrRect* rect) const {
    return KrMath::pointInKrRect(x, y, rect);
}

double KrPoint::distanceTo(KrPoint* point) {
    const double dx = x - point->x;
    const double dy = y - point->y;
    // Both differences are taken before either point is released, because a released point's
    // coordinates may be reused.
    putWeak();
    point->putWeak();
    return std::sqrt(dx * dx + dy * dy);
}

KrPoint* KrPoint::floor() {
    // Goes through the 32-bit conversion: -1.5 becomes -2, and NaN becomes 0.
    set_x(KrNumber::floorInt(x));
    set_y(KrNumber::floorInt(y));
    return this;
}

KrPoint* KrPoint::ceil() {
    set_x(KrNumber::ceilInt(x));
    set_y(KrNumber::ceilInt(y));
    return this;
}

void KrPoint::destroy() {}

double KrPoint::set_x(double value) {
    x = value;
    return value;
}

double KrPoint::set_y(double value) {
    y = value;
    return value;
}

std::string KrPoint::toString() const {
    return KrStringUtil::getDebugString({LabelValuePair::weak("x", x), LabelValuePair::weak("y", y)});
}

} // namespace kestrel
