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
    if (_passing) {
        // Called from a callback of the running pass: that pass already covers this step.
        return;
    }
    _pass.clear();
    for (std::size_t i = 0; i < _timers.size(); ++i) {
        KrTimer* timer = _timers[i].get();
        timer->managerSlot().enterPass(_pass.size());
        _pass.push_back(timer);
    }
    _passing = true;
    // The pass reads its length afresh: timers registered by callbacks are appended to it.
    for (std::size_t i = 0; i < _pass.size(); ++i) {
        KrTimer* timer = _pass[i];
        if (timer == nullptr) {
            continue;
        }
        timer->managerSlot().leavePass();
        if (timer->active && !timer->finished && timer->time > 0) {
            timer->update();
        }
    }
    _passing = false;
    _pass.clear();
    checkInvariants();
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
    Timer->managerSlot().enterList(_timers.size());
    _timers.push_back(Timer);
    if (_passing && Timer->managerSlot().passIndex() < 0) {
        Timer->managerSlot().enterPass(_pass.size());
        _pass.push_back(Timer.get());
    }
    checkInvariants();
}

void TimerManager::remove(const std::shared_ptr<KrTimer>& Timer) {
    if (!Timer) {
        return;
    }
    std::size_t index = _timers.size();
    const std::int32_t known = Timer->managerSlot().listIndex();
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
    checkInvariants();
}

void TimerManager::clear() {
    for (const std::shared_ptr<KrTimer>& timer : _timers) {
        timer->leaveManager();
        timer->managerSlot().leaveList();
        skipInPass(*timer);
    }
    if (_passing) {
        for (std::shared_ptr<KrTimer>& timer : _timers) {
            _released.push_back(std::move(timer));
        }
    }
    _timers.clear();
    checkInvariants();
}

void TimerManager::removeAt(std::size_t index) {
    std::shared_ptr<KrTimer>& slot = _timers[index];
    slot->managerSlot().leaveList();
    if (_passing) {
        _released.push_back(std::move(slot));
    }
    if (index + 1 != _timers.size()) {
        slot = std::move(_timers.back());
        slot->managerSlot().moveInList(index);
    }
    _timers.pop_back();
}

void TimerManager::skipInPass(KrTimer& timer) {
    timer.managerSlot().skipIn(_pass, _passing);
}

void TimerManager::checkInvariants() const {
#ifdef KR_CHECKING
    KrManagerSlot::check("TimerManager", _timers, _pass, _passing);
#endif
}

} // namespace kestrel
