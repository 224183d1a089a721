#include "kestrel/effects/KrFlicker.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrGame.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrPool.hpp"
#include "kestrel/util/KrTimer.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace kestrel {

namespace {

// One toggle per loop. The loop count of 0 would blink without end, so a finite duration
// shorter than one interval (0 and NaN included) still runs one loop and then ends; only an
// infinite duration blinks until it is stopped. A count beyond 32 bits is held at the largest.
std::int32_t loopsFor(double duration, double interval) {
    const double magnitude = std::abs(duration);
    if (std::isinf(magnitude)) {
        return 0;
    }
    const double count = std::isnan(magnitude) ? 0 : std::trunc(magnitude / interval);
    if (count >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return count < 1 ? 1 : static_cast<std::int32_t>(count);
}

} // namespace

std::unique_ptr<KrPool<KrFlicker>> KrFlicker::_pool;
std::unordered_map<const KrObject*, KrFlicker*> KrFlicker::_boundObjects;

void KrFlicker::staticInit() {
    if (_pool) {
        _pool->clear();
    } else {
        _pool = std::make_unique<KrPool<KrFlicker>>();
    }
    _boundObjects.clear();
}

void KrFlicker::flicker(const std::shared_ptr<KrObject>& Object, double Duration, double Interval,
                        bool EndVisibility, bool ForceRestart, Callback CompletionCallback,
                        Callback ProgressCallback) {
    // Nothing to blink.
    if (!Object || !_pool) {
        return;
    }
    auto bound = _boundObjects.find(Object.get());
    if (bound != _boundObjects.end()) {
        if (!ForceRestart) {
            return;
        }
        bound->second->stop();
    }
    if (!(Interval > 0) || std::isinf(Interval)) {
        Interval = KrG::elapsed;
        // Before the first step there is no elapsed time yet: one step of the game's rate.
        if (!(Interval > 0) && KrG::game != nullptr && KrG::game->stepMilliseconds() > 0) {
            Interval = KrG::game->stepMilliseconds() / 1000.0;
        }
    }
    KrFlicker* effect = _pool->get();
    effect->start(Object, Duration, Interval, EndVisibility, std::move(CompletionCallback),
                  std::move(ProgressCallback));
    _boundObjects[Object.get()] = effect;
}

bool KrFlicker::isFlickering(const std::shared_ptr<KrObject>& Object) {
    return _boundObjects.find(Object.get()) != _boundObjects.end();
}

void KrFlicker::stopFlickering(const std::shared_ptr<KrObject>& Object) {
    auto bound = _boundObjects.find(Object.get());
    if (bound != _boundObjects.end()) {
        bound->second->stop();
    }
}

void KrFlicker::destroy() {
    object = nullptr;
    timer = nullptr;
    completionCallback = nullptr;
    progressCallback = nullptr;
}

void KrFlicker::start(const std::shared_ptr<KrObject>& Object, double Duration, double Interval,
                      bool EndVisibility, Callback CompletionCallback, Callback ProgressCallback) {
    object = Object;
    duration = Duration;
    interval = Interval;
    endVisibility = EndVisibility;
    completionCallback = std::move(CompletionCallback);
    progressCallback = std::move(ProgressCallback);
    // The pool owns every flicker for the program's life, so the timer may keep `this`.
    timer = make<KrTimer>(
        interval, [this](KrTimer* Timer) { flickerProgress(Timer); }, loopsFor(duration, interval));
}

void KrFlicker::stop() {
    // Which run is stopping: the object's setter may stop it already, and start another.
    const std::shared_ptr<KrTimer> run = timer;
    if (run) {
        run->cancel();
    }
    // An object destroyed meanwhile (a state switch strands its flicker) is left alone.
    if (object && !object->isDestroyed()) {
        // Held: the setter may be the game's, and may let go of the object.
        const std::shared_ptr<KrObject> target = object;
        try {
            target->set_visible(true);
        } catch (...) {
            // The flicker is over all the same, or it would stay bound to the object for good.
            if (timer == run) {
                release();
            }
            throw;
        }
        if (timer != run) {
            return;
        }
    }
    release();
}

void KrFlicker::release() {
    auto bound = _boundObjects.find(object.get());
    if (bound != _boundObjects.end() && bound->second == this) {
        _boundObjects.erase(bound);
    }
    if (_pool) {
        _pool->put(this);
    }
}

void KrFlicker::flickerProgress(KrTimer* Timer) {
    // A callback may stop this flicker (which may then be taken from the pool again at once);
    // from then on the timer that called is no longer ours and nothing of this run may go on.
    if (!runs(Timer)) {
        return;
    }
    // Held: the object's setter may be the game's, and may stop this flicker, which lets go of
    // the object.
    const std::shared_ptr<KrObject> target = object;
    if (target->isDestroyed()) {
        // Its state let it go while it blinked: end quietly, touching nothing of it.
        timer->cancel();
        release();
        return;
    }
    try {
        toggle(*Timer, *target);
    } catch (...) {
        // The game's code raised at the last toggle: the flicker ends there as its timer does,
        // running nothing more, or it would stay bound to the object for good.
        if (runs(Timer) && lastToggle(*Timer)) {
            release();
        }
        throw;
    }
}

bool KrFlicker::lastToggle(const KrTimer& Timer) {
    return Timer.loops > 0 && Timer.loops == Timer.get_elapsedLoops();
}

void KrFlicker::toggle(KrTimer& Timer, KrObject& Target) {
    Target.set_visible(!Target.visible);
    if (!runs(&Timer)) {
        return;
    }
    if (progressCallback) {
        Callback callback = progressCallback;
        callback(this);
        if (!runs(&Timer)) {
            return;
        }
    }
    if (lastToggle(Timer)) {
        if (!Target.isDestroyed()) {
            Target.set_visible(endVisibility);
            if (!runs(&Timer)) {
                return;
            }
        }
        if (completionCallback) {
            Callback callback = completionCallback;
            callback(this);
            if (!runs(&Timer)) {
                return;
            }
        }
        release();
    }
}

} // namespace kestrel
