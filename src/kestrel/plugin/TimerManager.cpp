/*
 * Keeps timers in a `KrManagerList` and advances them in its pass each update step; clearing or a
 * state switch only unlists them.
 */
#include "kestrel/plugin/TimerManager.hpp"

#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(TimerManager, "kestrel.plugin.TimerManager")

void TimerManager::construct() {
    set_visible(false);
}

void TimerManager::destroy() {
    _timers.destroy();
    KrPlugin::destroy();
}

void TimerManager::update() {
    _timers.pass([](KrTimer& timer) {
        // A timer is skipped unless active, unfinished and with positive time; a skipped timer
        // stays listed until removed.
        if (timer.active && !timer.finished && timer.time > 0) {
            timer.update();
        }
    });
}

void TimerManager::onStateSwitch() {
    clear();
}

void TimerManager::add(const std::shared_ptr<KrTimer>& Timer) {
    _timers.add(Timer);
}

void TimerManager::remove(const std::shared_ptr<KrTimer>& Timer) {
    _timers.remove(Timer);
}

void TimerManager::clear() {
    _timers.clear();
}

} // namespace kestrel
