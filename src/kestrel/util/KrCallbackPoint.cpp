/*
 * Implements a point that runs user callbacks after its coordinates change. `construct` fills
 * missing y and xy callbacks from the x one. `set_x`, `set_y` and `set` each store the value
 * through the base class and then run their own callback. The base class's operations that change
 * both coordinates are wrapped only to keep the point alive while they run. Every entry point
 * first locks a shared reference to this point, so a callback that drops the last owner cannot
 * free the object before the method returns.
 */
#include "kestrel/util/KrCallbackPoint.hpp"

#include "kit/Class.hpp"

KIT_DEFINE_CLASS(kestrel::KrCallbackPoint, "kestrel.util.KrCallbackPoint")

namespace kestrel {

void KrCallbackPoint::construct(Callback setXCallback, Callback setYCallback, Callback setXYCallback) {
    KrPoint::construct(0, 0);
    _setXCallback = std::move(setXCallback);
    _setYCallback = std::move(setYCallback);
    _setXYCallback = std::move(setXYCallback);
    // The fill-in happens only when an x callback exists; a lone y or xy callback leaves the other
    // slots empty.
    if (_setXCallback) {
        if (!_setYCallback) {
            _setYCallback = _setXCallback;
        }
        if (!_setXYCallback) {
            _setXYCallback = _setXCallback;
        }
    }
}

void KrCallbackPoint::put() {}

// The callbacks are game code: one may let go of the last reference to this point (its owner
// replaced or destroyed) while the change still has a coordinate or a callback to go.
std::shared_ptr<const kit::Object> KrCallbackPoint::heldForCall() const {
    // When no shared owner exists the lock yields null, and the caller proceeds holding nothing.
    return weak_from_this().lock();
}

KrPoint* KrCallbackPoint::set(double X, double Y) {
    // The reference must be taken before the base write so the point outlives any callback that
    // releases its owner.
    const auto keep = heldForCall();
    KrPoint::set(X, Y);
    if (_setXYCallback) {
        // Running a copy means a callback that calls `destroy`, which clears `_setXYCallback`,
        // does not destroy the callable while it is executing.
        const Callback callback = _setXYCallback;
        callback(this);
    }
    return this;
}

// After this every setter still writes coordinates but finds no callback to run.
void KrCallbackPoint::destroy() {
    KrPoint::destroy();
    _setXCallback = nullptr;
    _setYCallback = nullptr;
    _setXYCallback = nullptr;
}

// Answers the argument, not a value read back from the point.
double KrCallbackPoint::set_x(double value) {
    const auto keep = heldForCall();
    KrPoint::set_x(value);
    if (_setXCallback) {
        const Callback callback = _setXCallback;
        callback(this);
    }
    return value;
}

double KrCallbackPoint::set_y(double value) {
    const auto keep = heldForCall();
    KrPoint::set_y(value);
    if (_setYCallback) {
        const Callback callback = _setYCallback;
        callback(this);
    }
    return value;
}

KrPoint* KrCallbackPoint::add(double X, double Y) {
    const auto keep = heldForCall();
    // No callback is run here; callbacks come from the `set_x` and `set_y` calls the base
    // operation makes.
    return KrPoint::add(X, Y);
}

KrPoint* KrCallbackPoint::addPoint(KrPoint* point) {
    const auto keep = heldForCall();
    return KrPoint::addPoint(point);
}

KrPoint* KrCallbackPoint::subtract(double X, double Y) {
    const auto keep = heldForCall();
    return KrPoint::subtract(X, Y);
}

KrPoint* KrCallbackPoint::subtractPoint(KrPoint* point) {
    const auto keep = heldForCall();
    return KrPoint::subtractPoint(point);
}

KrPoint* KrCallbackPoint::copyFrom(KrPoint* point) {
    const auto keep = heldForCall();
    return KrPoint::copyFrom(point);
}

KrPoint* KrCallbackPoint::copyFromFlash(const kit::Point& point) {
    const auto keep = heldForCall();
    return KrPoint::copyFromFlash(point);
}

KrPoint* KrCallbackPoint::floor() {
    const auto keep = heldForCall();
    return KrPoint::floor();
}

KrPoint* KrCallbackPoint::ceil() {
    const auto keep = heldForCall();
    return KrPoint::ceil();
}

} // namespace kestrel
