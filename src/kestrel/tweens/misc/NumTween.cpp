#include "kestrel/tweens/misc/NumTween.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(NumTween, "kestrel.tweens.misc.NumTween")

void NumTween::construct(const TweenSettings* Options) {
    KrTween::construct(Options);
}

void NumTween::destroy() {
    KrTween::destroy();
    if (_calling) {
        // Destroyed by its own function: the function is still running, so it is kept alive
        // until it returns.
        _retired = std::move(_tweenFunction);
    }
    _tweenFunction = nullptr;
}

NumTween* NumTween::tween(double FromValue, double ToValue, double Duration,
                          std::function<void(double)> TweenFunction) {
    _tweenFunction = std::move(TweenFunction);
    value = _start = FromValue;
    _range = ToValue - FromValue;
    duration = Duration;
    start();
    return this;
}

void NumTween::update() {
    KrTween::update();
    value = _start + _range * scale;
    if (_tweenFunction) {
        // Called in place, not copied, so that a step costs no allocation; `destroy` keeps the
        // function alive should it end this tween.
        _calling = true;
        _tweenFunction(value);
        _calling = false;
        _retired = nullptr;
    }
}

} // namespace kestrel
