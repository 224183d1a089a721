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

KrTimer* KrTimer::reset(double NewTime) {
    // Copied: `start` takes the callback over, and it may be running right now.
    Callback callback = complete;
    return start(NewTime < 0 ? time : NewTime, std::move(callback), loops);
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
    // manager already treats it (NaN fails the test as well).
    while (time > 0 && _timeCounter >= time && active && !finished) {
        const double before = _timeCounter;
        _timeCounter -= time;
        if (_timeCounter == before) {
            // A loop too short to lessen the counter would keep this loop going for ever: it
            // fires once, and what is left of the step is the remainder of the counter.
            _timeCounter = std::fmod(before, time);
        }
        ++_loopsCounter;
        if (complete) {
            // A copy: the callback may start this timer with another callback.
            Callback callback = complete;
            try {
                callback(this);
            } catch (...) {
                // The loop has run all the same: a last one still ends the timer, or it would
                // fire again in the next step.
                endLoop();
                throw;
            }
        }
        endLoop();
    }
}

void KrTimer::endLoop() {
    if (loops > 0 && _loopsCounter >= loops) {
        cancel();
    }
}

double KrTimer::get_timeLeft() const {
    return time - _timeCounter;
}

double KrTimer::get_elapsedTime() const {
    return _timeCounter;
}

std::int32_t KrTimer::get_loopsLeft() const {
    return loops - _loopsCounter;
}

std::int32_t KrTimer::get_elapsedLoops() const {
    return _loopsCounter;
}

double KrTimer::get_progress() const {
    return time > 0 ? _timeCounter / time : 0;
}

std::shared_ptr<KrTimer> KrTimer::self() {
    return std::static_pointer_cast<KrTimer>(shared_from_this());
}

} // namespace kestrel
