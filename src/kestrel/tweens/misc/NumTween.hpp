#pragma once

#include "kestrel/tweens/KrTween.hpp"

#include <functional>
#include <memory>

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

    /// Whether a function receives the values.
    bool hasTweenFunction() const { return _tweenFunction != nullptr; }

private:
    using Function = std::function<void(double)>;

    /// Receives `value` after every update; null when there is none. Shared, so that an update
    /// holds the function it runs without copying it.
    std::shared_ptr<const Function> _tweenFunction;
    double _start = 0;
    /// To value minus from value.
    double _range = 0;
};

} // namespace kestrel
