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
    _tweenFunction = TweenFunction ? std::make_shared<const Function>(std::move(TweenFunction)) : nullptr;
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
        // Held for the call: the function may end this tween or restart it with another
        // function, either of which lets go of this one.
        const std::shared_ptr<const Function> function = _tweenFunction;
        (*function)(value);
    }
}

} // namespace kestrel
