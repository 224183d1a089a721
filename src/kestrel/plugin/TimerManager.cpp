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
    _timers.shrink_to_fit();
    KrPlugin::destroy();
}

void TimerManager::update() {
    _pass.clear();
    for (std::size_t i = 0; i < _timers.size(); ++i) {
        KrTimer* timer = _timers[i].get();
        timer->_passIndex = static_cast<std::int32_t>(_pass.size());
        _pass.push_back(timer);
    }
    _passing = true;
    // The pass reads its length afresh: timers registered by callbacks are appended to it.
    for (std::size_t i = 0; i < _pass.size(); ++i) {
        KrTimer* timer = _pass[i];
        if (timer == nullptr) {
            continue;
        }
        timer->_passIndex = -1;
        if (timer->active && !timer->finished && timer->time > 0) {
            timer->update();
        }
    }
    _passing = false;
    _pass.clear();
    // Last: releasing a timer may run its callback's destructors, which may touch timers.
    _released.clear();
}

void TimerManager::onStateSwitch() {
    clear();
}

void TimerManager::add(const std::shared_ptr<KrTimer>& Timer) {
    if (!Timer) {
        return;
    }
    Timer->_listIndex = static_cast<std::int32_t>(_timers.size());
    _timers.push_back(Timer);
    if (_passing && Timer->_passIndex < 0) {
        Timer->_passIndex = static_cast<std::int32_t>(_pass.size());
        _pass.push_back(Timer.get());
    }
}

void TimerManager::remove(const std::shared_ptr<KrTimer>& Timer) {
    if (!Timer) {
        return;
    }
    std::size_t index = _timers.size();
    const std::int32_t known = Timer->_listIndex;
    if (known >= 0 && static_cast<std::size_t>(known) < _timers.size() && _timers[known] == Timer) {
        index = static_cast<std::size_t>(known);
    } else {
        // Listed by a direct `add` behind the timer's back: found by search, as the first entry.
        for (std::size_t i = 0; i < _timers.size(); ++i) {
            if (_timers[i] == Timer) {
                index = i;
                break;
            }
        }
    }
    if (index == _timers.size()) {
        return;
    }
    skipInPass(*Timer);
    removeAt(index);
}

void TimerManager::clear() {
    for (const std::shared_ptr<KrTimer>& timer : _timers) {
        timer->_inManager = false;
        timer->_listIndex = -1;
        skipInPass(*timer);
    }
    if (_passing) {
        for (std::shared_ptr<KrTimer>& timer : _timers) {
            _released.push_back(std::move(timer));
        }
    }
    _timers.clear();
}

void TimerManager::removeAt(std::size_t index) {
    std::shared_ptr<KrTimer>& slot = _timers[index];
    slot->_listIndex = -1;
    if (_passing) {
        _released.push_back(std::move(slot));
    }
    if (index + 1 != _timers.size()) {
        slot = std::move(_timers.back());
        slot->_listIndex = static_cast<std::int32_t>(index);
    }
    _timers.pop_back();
}

void TimerManager::skipInPass(KrTimer& timer) {
    if (_passing && timer._passIndex >= 0) {
        _pass[static_cast<std::size_t>(timer._passIndex)] = nullptr;
    }
    timer._passIndex = -1;
}

} // namespace kestrel
