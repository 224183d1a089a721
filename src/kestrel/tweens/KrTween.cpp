#include "kestrel/tweens/KrTween.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/plugin/TweenManager.hpp"
#include "kestrel/tweens/misc/ColorTween.hpp"
#include "kit/Class.hpp"

#include <algorithm>

namespace kestrel {

KIT_DEFINE_CLASS(KrTween, "kestrel.tweens.KrTween")

std::shared_ptr<TweenManager> KrTween::manager;

std::shared_ptr<ColorTween> KrTween::color(const std::shared_ptr<KrSprite>& Sprite, double Duration,
                                           std::uint32_t FromColor, std::uint32_t ToColor, double FromAlpha,
                                           double ToAlpha, const TweenSettings* Options) {
    auto tween = make<ColorTween>(Options);
    tween->tween(Duration, FromColor, ToColor, FromAlpha, ToAlpha, Sprite);
    if (manager) {
        manager->add(tween);
    }
    return tween;
}

void KrTween::construct(const TweenSettings* Options) {
    duration = 0;
    _secondsSinceStart = 0;
    executions = 0;
    active = true;
    type = ONESHOT;
    if (Options != nullptr) {
        complete = Options->complete;
        ease = Options->ease;
    }
}

void KrTween::destroy() {
    complete = nullptr;
    ease = nullptr;
}

void KrTween::update() {
    _secondsSinceStart += KrG::elapsed;
    scale = std::max(_secondsSinceStart, 0.0) / duration;
    if (ease) {
        scale = ease(scale);
    }
    if (_secondsSinceStart >= duration) {
        // Whatever the easing gives past the end, a run ends exactly on its target.
        scale = 1;
        finished = true;
    }
}

KrTween* KrTween::start() {
    _secondsSinceStart = 0;
    if (duration != 0) {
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
    if (complete) {
        // A copy: the callback may destroy the tween, which clears `complete`.
        std::function<void(KrTween*)> callback = complete;
        callback(this);
    }
    const std::int32_t kind = type & ~BACKWARD;
    if (kind == PERSIST || kind == ONESHOT) {
        _secondsSinceStart = duration;
        active = false;
        finished = true;
    }
    if (kind == ONESHOT && manager) {
        manager->remove(self());
    }
}

std::shared_ptr<KrTween> KrTween::self() {
    return std::static_pointer_cast<KrTween>(shared_from_this());
}

} // namespace kestrel
