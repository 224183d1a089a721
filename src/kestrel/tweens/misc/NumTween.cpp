#include "kestrel/tweens/misc/NumTween.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(NumTween, "kestrel.tweens.misc.NumTween")

void NumTween::construct(const TweenSettings* Options) {
    KrTween::construct(Options);
}

void NumTween::destroy() {
    KrTween::destroy();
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
        // A copy: the function may end this tween, which drops it.
        std::function<void(double)> function = _tweenFunction;
        function(value);
    }
}

} // namespace kestrel
