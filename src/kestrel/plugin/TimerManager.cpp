#include "kestrel/plugin/TimerManager.hpp"

#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(TimerManager, "kestrel.plugin.TimerManager")

void TimerManager::construct() {
    set_visible(false);
}

void TimerManager::destroy() {
    clear();
    KrPlugin::destroy();
}

void TimerManager::update() {
    _pass.assign(_timers.begin(), _timers.end());
    _passing = true;
    // The pass reads its length afresh: timers registered by callbacks are appended to it.
    for (std::size_t i = 0; i < _pass.size(); ++i) {
        std::shared_ptr<KrTimer> timer = _pass[i];
        if (timer && timer->active && !timer->finished && timer->time > 0) {
            timer->update();
        }
    }
    _passing = false;
    _pass.clear();
}

void TimerManager::onStateSwitch() {
    clear();
}

void TimerManager::add(const std::shared_ptr<KrTimer>& Timer) {
    if (!Timer) {
        return;
    }
    _timers.push_back(Timer);
    if (_passing) {
        _pass.push_back(Timer);
    }
}

void TimerManager::remove(const std::shared_ptr<KrTimer>& Timer) {
    for (std::size_t i = 0; i < _timers.size(); ++i) {
        if (_timers[i] == Timer) {
            _timers[i] = _timers.back();
            _timers.pop_back();
            break;
        }
    }
    if (_passing) {
        for (std::shared_ptr<KrTimer>& pending : _pass) {
            if (pending == Timer) {
                pending = nullptr;
            }
        }
    }
}

void TimerManager::clear() {
    for (const std::shared_ptr<KrTimer>& timer : _timers) {
        timer->_inManager = false;
    }
    _timers.clear();
    for (std::shared_ptr<KrTimer>& pending : _pass) {
        pending = nullptr;
    }
}

} // namespace kestrel
