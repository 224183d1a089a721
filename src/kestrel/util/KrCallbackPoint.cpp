#include "kestrel/util/KrCallbackPoint.hpp"

#include "kit/Class.hpp"

KIT_DEFINE_CLASS(kestrel::KrCallbackPoint, "kestrel.util.KrCallbackPoint")

namespace kestrel {

void KrCallbackPoint::construct(Callback setXCallback, Callback setYCallback, Callback setXYCallback) {
    KrPoint::construct(0, 0);
    _setXCallback = std::move(setXCallback);
    _setYCallback = std::move(setYCallback);
    _setXYCallback = std::move(setXYCallback);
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

KrPoint* KrCallbackPoint::set(double X, double Y) {
    KrPoint::set(X, Y);
    if (_setXYCallback) {
        _setXYCallback(this);
    }
    return this;
}

void KrCallbackPoint::destroy() {
    KrPoint::destroy();
    _setXCallback = nullptr;
    _setYCallback = nullptr;
    _setXYCallback = nullptr;
}

double KrCallbackPoint::set_x(double value) {
    KrPoint::set_x(value);
    if (_setXCallback) {
        _setXCallback(this);
    }
    return value;
}

double KrCallbackPoint::set_y(double value) {
    KrPoint::set_y(value);
    if (_setYCallback) {
        _setYCallback(this);
    }
    return value;
}

} // namespace kestrel
