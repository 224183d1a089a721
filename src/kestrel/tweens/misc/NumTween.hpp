#pragma once

#include "kestrel/tweens/KrTween.hpp"

#include <functional>

namespace kestrel {

/// A number going from one value to another, handed to a function after every update (during
/// the delay too). Made by `KrTween::num`.
class NumTween : public KrTween {
    KIT_CLASS(NumTween, KrTween)

public:
    NumTween() = default;
    ~NumTween() override = default;
    void construct(const TweenSettings* Options = nullptr);

    /// The current number.
    double value = 0;

    /// Drops the function.
    void destroy() override;
    void update() override;
    virtual NumTween* tween(double FromValue, double ToValue, double Duration,
                            std::function<void(double)> TweenFunction = nullptr);

    const std::function<void(double)>& tweenFunction() const { return _tweenFunction; }

private:
    /// Receives `value` after every update; may be empty.
    std::function<void(double)> _tweenFunction;
    double _start = 0;
    /// To value minus from value.
    double _range = 0;
    bool _calling = false;
    std::function<void(double)> _retired;
};

} // namespace kestrel
