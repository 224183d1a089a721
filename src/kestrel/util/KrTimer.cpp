#include "kestrel/util/KrTimer.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/plugin/TimerManager.hpp"
#include "kit/Class.hpp"

#include <cmath>
#include <cstdlib>

namespace kestrel {

KIT_DEFINE_CLASS(KrTimer, "kestrel.util.KrTimer")

std::shared_ptr<TimerManager> KrTimer::manager;

namespace {

// The magnitude of a 32-bit count; the one value without a positive counterpart keeps its bits.
std::int32_t absCount(std::int32_t value) {
    return value < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

} // namespace

void KrTimer::construct(std::optional<double> Time, Callback OnComplete, std::int32_t Loops) {
    if (Time) {
        start(*Time, std::move(OnComplete), Loops);
    }
}

void KrTimer::destroy() {
    complete = nullptr;
}

KrTimer* KrTimer::start(double Time, Callback OnComplete, std::int32_t Loops) {
    if (manager && !_inManager) {
        manager->add(self());
        _inManager = true;
    }
    active = true;
    finished = false;
    time = std::abs(Time);
    loops = absCount(Loops);
    complete = std::move(OnComplete);
    _timeCounter = 0;
    _loopsCounter = 0;
    return this;
}

void KrTimer::cancel() {
    finished = true;
    if (manager && _inManager) {
        // Held: the manager's entry may be the last reference.
        std::shared_ptr<KrTimer> keep = self();
        manager->remove(keep);
        _inManager = false;
    }
}

void KrTimer::update() {
    _timeCounter += KrG::elapsed;
    // A time of 0 would fire without end within one step: such a timer never fires, as the
    // manager already treats it.
    while (time > 0 && _timeCounter >= time && active && !finished) {
        _timeCounter -= time;
        ++_loopsCounter;
        if (complete) {
            // A copy: the callback may start this timer with another callback.
            Callback callback = complete;
            callback(this);
        }
        if (loops > 0 && _loopsCounter >= loops) {
            cancel();
        }
    }
}

std::shared_ptr<KrTimer> KrTimer::self() {
    return std::static_pointer_cast<KrTimer>(shared_from_this());
}

} // namespace kestrel
