#include "kestrel/tweens/KrTween.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/tweens/misc/AngleTween.hpp"
#include "kestrel/tweens/misc/ColorTween.hpp"
#include "kestrel/tweens/misc/NumTween.hpp"
#include "kestrel/tweens/misc/VarTween.hpp"
#include "kestrel/tweens/motion/CircularMotion.hpp"
#include "kestrel/tweens/motion/CubicMotion.hpp"
#include "kestrel/tweens/motion/LinearMotion.hpp"
#include "kestrel/tweens/motion/LinearPath.hpp"
#include "kestrel/tweens/motion/QuadMotion.hpp"
#include "kestrel/tweens/motion/QuadPath.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kit/Class.hpp"

#include <algorithm>
#include <cmath>

namespace kestrel {

KIT_DEFINE_CLASS(KrTween, "kestrel.tweens.KrTween")

std::shared_ptr<TweenManager> KrTween::manager;

namespace {

template <class T>
std::shared_ptr<T> registered(const std::shared_ptr<T>& tween) {
    if (KrTween::manager) {
        KrTween::manager->add(tween);
    }
    return tween;
}

// The magnitude of a delay; NaN counts as no delay.
double delayOf(double value) {
    return std::isnan(value) ? 0 : std::abs(value);
}

template <class Path>
void addPoints(Path& path, const std::vector<KrPoint*>& points) {
    for (const KrPoint* point : points) {
        if (point != nullptr) {
            path.addPoint(point->x, point->y);
        }
    }
}

} // namespace

std::shared_ptr<VarTween> KrTween::tween(const std::shared_ptr<kit::Object>& Target, const kit::Value& Values,
                                         double Duration, const TweenSettings* Options) {
    auto tween = make<VarTween>(Options);
    tween->tween(Target, Values, Duration);
    return registered(tween);
}

std::shared_ptr<NumTween> KrTween::num(double From, double To, double Duration, const TweenSettings* Options,
                                       std::function<void(double)> TweenFunction) {
    auto tween = make<NumTween>(Options);
    tween->tween(From, To, Duration, std::move(TweenFunction));
    return registered(tween);
}

std::shared_ptr<AngleTween> KrTween::angle(const std::shared_ptr<KrSprite>& Sprite, double FromAngle,
                                           double ToAngle, double Duration, const TweenSettings* Options) {
    auto tween = make<AngleTween>(Options);
    tween->tween(FromAngle, ToAngle, Duration, Sprite);
    return registered(tween);
}

std::shared_ptr<ColorTween> KrTween::color(const std::shared_ptr<KrSprite>& Sprite, double Duration,
                                           std::uint32_t FromColor, std::uint32_t ToColor, double FromAlpha,
                                           double ToAlpha, const TweenSettings* Options) {
    auto tween = make<ColorTween>(Options);
    tween->tween(Duration, FromColor, ToColor, FromAlpha, ToAlpha, Sprite);
    return registered(tween);
}

std::shared_ptr<LinearMotion> KrTween::linearMotion(const std::shared_ptr<KrObject>& Target, double FromX,
                                                    double FromY, double ToX, double ToY,
                                                    double DurationOrSpeed, bool UseDuration,
                                                    const TweenSettings* Options) {
    auto tween = make<LinearMotion>(Options);
    tween->setObject(Target);
    tween->setMotion(FromX, FromY, ToX, ToY, DurationOrSpeed, UseDuration);
    return registered(tween);
}

std::shared_ptr<QuadMotion> KrTween::quadMotion(const std::shared_ptr<KrObject>& Target, double FromX,
                                                double FromY, double ControlX, double ControlY, double ToX,
                                                double ToY, double DurationOrSpeed, bool UseDuration,
                                                const TweenSettings* Options) {
    auto tween = make<QuadMotion>(Options);
    tween->setObject(Target);
    tween->setMotion(FromX, FromY, ControlX, ControlY, ToX, ToY, DurationOrSpeed, UseDuration);
    return registered(tween);
}

std::shared_ptr<CubicMotion> KrTween::cubicMotion(const std::shared_ptr<KrObject>& Target, double FromX,
                                                  double FromY, double aX, double aY, double bX, double bY,
                                                  double ToX, double ToY, double Duration,
                                                  const TweenSettings* Options) {
    auto tween = make<CubicMotion>(Options);
    tween->setObject(Target);
    tween->setMotion(FromX, FromY, aX, aY, bX, bY, ToX, ToY, Duration);
    return registered(tween);
}

std::shared_ptr<CircularMotion> KrTween::circularMotion(const std::shared_ptr<KrObject>& Target,
                                                        double CenterX, double CenterY, double Radius,
                                                        double Angle, bool Clockwise, double DurationOrSpeed,
                                                        bool UseDuration, const TweenSettings* Options) {
    auto tween = make<CircularMotion>(Options);
    tween->setObject(Target);
    tween->setMotion(CenterX, CenterY, Radius, Angle, Clockwise, DurationOrSpeed, UseDuration);
    return registered(tween);
}

std::shared_ptr<LinearPath> KrTween::linearPath(const std::shared_ptr<KrObject>& Target,
                                                const std::vector<KrPoint*>& Points, double DurationOrSpeed,
                                                bool UseDuration, const TweenSettings* Options) {
    auto tween = make<LinearPath>(Options);
    addPoints(*tween, Points);
    tween->setObject(Target);
    tween->setMotion(DurationOrSpeed, UseDuration);
    return registered(tween);
}

std::shared_ptr<QuadPath> KrTween::quadPath(const std::shared_ptr<KrObject>& Target,
                                            const std::vector<KrPoint*>& Points, double DurationOrSpeed,
                                            bool UseDuration, const TweenSettings* Options) {
    auto tween = make<QuadPath>(Options);
    addPoints(*tween, Points);
    tween->setObject(Target);
    tween->setMotion(DurationOrSpeed, UseDuration);
    return registered(tween);
}

void KrTween::construct(const TweenSettings* Options) {
    duration = 0;
    startDelay = 0;
    loopDelay = 0;
    _secondsSinceStart = 0;
    _delayToUse = 0;
    executions = 0;
    active = true;
    const TweenSettings options = resolveTweenOptions(Options);
    set_type(*options.type);
    complete = options.complete;
    ease = options.ease;
    setDelays(options.startDelay.value_or(0), options.loopDelay.value_or(0));
}

TweenSettings KrTween::resolveTweenOptions(const TweenSettings* Options) {
    TweenSettings options = Options != nullptr ? *Options : TweenSettings{};
    if (!options.type) {
        options.type = ONESHOT;
    }
    return options;
}

void KrTween::destroy() {
    complete = nullptr;
    ease = nullptr;
}

void KrTween::update() {
    _secondsSinceStart += KrG::elapsed;
    const double delay = runDelay();
    if (!runs(duration)) {
        // Set to 0 or NaN while running: the run is over at once rather than divided by it.
        scale = backward ? 0 : 1;
        finished = true;
        return;
    }
    scale = std::max(_secondsSinceStart - delay, 0.0) / duration;
    if (ease) {
        scale = eased(scale);
    }
    if (backward) {
        scale = 1 - scale;
    }
    if (_secondsSinceStart >= delay + duration) {
        // Whatever the easing gives past the end, a run ends exactly on its target.
        scale = backward ? 0 : 1;
        finished = true;
    }
}

KrTween* KrTween::start() {
    // A run that ended in this step still gets its finish, which then leaves this run going.
    if (_finishMark == FinishMark::Due) {
        _finishMark = FinishMark::DueRestarted;
    }
    _secondsSinceStart = 0;
    _delayToUse = runDelay();
    if (runs(duration)) {
        active = true;
        finished = false;
    } else {
        active = false;
    }
    return this;
}

void KrTween::cancel() {
    active = false;
    finished = true;
    if (manager) {
        manager->remove(self());
    }
}

void KrTween::finish() {
    ++executions;
    try {
        callComplete();
    } catch (...) {
        // The run still ends as its type says, or the tween would end it again, and call the
        // failing callback again, in every later step.
        endRun();
        throw;
    }
    endRun();
}

void KrTween::callComplete() {
    if (complete) {
        // A copy: the callback may destroy the tween, which clears `complete`.
        const std::function<void(KrTween*)> callback = complete;
        callback(this);
    }
}

void KrTween::runDueFinish() {
    if (_finishMark == FinishMark::DueRestarted) {
        finishEndedRun();
    } else {
        finish();
    }
    // Not reached on an error: the manager drops the mark then.
    _finishMark = FinishMark::None;
}

void KrTween::finishEndedRun() {
    ++executions;
    // The new run took its delay before this count; it waits as a run started after it would,
    // keeping what it has run or waited so far.
    const double delay = runDelay();
    if (_secondsSinceStart > _delayToUse) {
        _secondsSinceStart += delay - _delayToUse;
    }
    _delayToUse = delay;
    // Should it raise, the new run goes on all the same.
    callComplete();
}

void KrTween::endRun() {
    switch (type & ~BACKWARD) {
    case PERSIST:
        _secondsSinceStart = startDelay + duration;
        active = false;
        finished = true;
        break;
    case ONESHOT:
        _secondsSinceStart = startDelay + duration;
        active = false;
        finished = true;
        if (manager) {
            manager->remove(self());
        }
        break;
    case LOOPING:
    case PINGPONG: {
        // What is left over beyond the end of the run is not carried into the next one.
        const double over = runs(duration) ? std::fmod(_secondsSinceStart - _delayToUse, duration) : 0;
        scale = runs(duration) ? std::max(over, 0.0) / duration : 0;
        if (ease && scale > 0 && scale < 1) {
            scale = eased(scale);
        }
        if ((type & ~BACKWARD) == PINGPONG) {
            backward = !backward;
            if (backward) {
                scale = 1 - scale;
            }
        }
        start();
        break;
    }
    default:
        // Two kinds at once: the tween stays active and finished, and is finished again after
        // every later update.
        break;
    }
}

KrTween* KrTween::setDelays(double StartDelay, double LoopDelay) {
    set_startDelay(StartDelay);
    set_loopDelay(LoopDelay);
    return this;
}

double KrTween::set_startDelay(double Value) {
    const double delay = delayOf(Value);
    if (executions == 0) {
        // The time already run beyond the old delay is kept; a longer delay adds its extra.
        _secondsSinceStart =
            std::max(_secondsSinceStart - _delayToUse, 0.0) + std::max(delay - startDelay, 0.0);
        _delayToUse = delay;
    }
    startDelay = delay;
    return startDelay;
}

double KrTween::set_loopDelay(double Value) {
    const double delay = delayOf(Value);
    if (executions > 0) {
        _secondsSinceStart =
            std::max(_secondsSinceStart - _delayToUse, 0.0) + std::max(delay - loopDelay, 0.0);
        _delayToUse = delay;
    }
    loopDelay = delay;
    return loopDelay;
}

double KrTween::get_percent() const {
    return runs(duration) ? std::max(_secondsSinceStart - _delayToUse, 0.0) / duration : 0;
}

double KrTween::set_percent(double Value) {
    _secondsSinceStart = duration * Value + _delayToUse;
    return _secondsSinceStart;
}

std::int32_t KrTween::set_type(std::int32_t Value) {
    if (Value == 0) {
        Value = ONESHOT;
    } else if (Value == BACKWARD) {
        Value = PERSIST | BACKWARD;
    }
    backward = (Value & BACKWARD) != 0;
    type = Value;
    return type;
}

double KrTween::eased(double Ratio) const {
    // A copy: an easing of the game's may end or set up this tween, which replaces `ease`. The
    // engine's easings are plain functions, whose copy costs no allocation.
    const std::function<double(double)> easing = ease;
    return easing(Ratio);
}

std::shared_ptr<KrTween> KrTween::self() {
    return std::static_pointer_cast<KrTween>(shared_from_this());
}

bool KrTween::runs(double Duration) {
    return Duration != 0 && !std::isnan(Duration);
}

} // namespace kestrel
