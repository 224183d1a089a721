#include "kestrel/plugin/TweenManager.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(TweenManager, "kestrel.plugin.TweenManager")

void TweenManager::construct() {
    set_visible(false);
}

void TweenManager::update() {
    const bool outer = !_updating;
    _updating = true;
    const std::size_t firstFinished = _finished.size();
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        KrTween* tween = _tweens[i].get();
        if (tween->active) {
            tween->update();
            if (tween->finished) {
                _finished.push_back(tween);
            }
        }
    }
    // By index: finishes in this phase are not added to the list, since new runs end in the
    // next step at the earliest.
    for (std::size_t i = firstFinished; i < _finished.size(); ++i) {
        KrTween* tween = _finished[i];
        // Cancelled or removed meanwhile (by another tween's callback, say): it was destroyed,
        // and finishing it now could start a looping tween that no manager holds.
        if (tween->managerSlot().listCount() > 0) {
            tween->finish();
        }
    }
    _finished.resize(firstFinished);
    if (outer) {
        _updating = false;
        _released.clear();
    }
    checkInvariants();
}

void TweenManager::onStateSwitch() {
    clear();
}

void TweenManager::append(const std::shared_ptr<KrTween>& Tween) {
    Tween->managerSlot().enterList(_tweens.size());
    _tweens.push_back(Tween);
    checkInvariants();
}

std::shared_ptr<KrTween> TweenManager::remove(const std::shared_ptr<KrTween>& Tween) {
    if (!Tween) {
        return nullptr;
    }
    Tween->active = false;
    Tween->destroy();
    KrManagerSlot& listed = Tween->managerSlot();
    if (listed.listCount() <= 0) {
        return Tween;
    }
    std::size_t index = _tweens.size();
    const std::int32_t known = listed.listIndex();
    if (listed.listCount() == 1 && known >= 0 && static_cast<std::size_t>(known) < _tweens.size() &&
        _tweens[static_cast<std::size_t>(known)] == Tween) {
        index = static_cast<std::size_t>(known);
    } else {
        // Listed more than once: the first entry goes.
        for (std::size_t i = 0; i < _tweens.size(); ++i) {
            if (_tweens[i] == Tween) {
                index = i;
                break;
            }
        }
    }
    if (index == _tweens.size()) {
        return Tween;
    }
    listed.leaveList();
    std::shared_ptr<KrTween>& slot = _tweens[index];
    if (_updating) {
        _released.push_back(std::move(slot));
    }
    if (index + 1 != _tweens.size()) {
        slot = std::move(_tweens.back());
        slot->managerSlot().moveInList(index);
    }
    _tweens.pop_back();
    checkInvariants();
    return Tween;
}

void TweenManager::clear() {
    while (!_tweens.empty()) {
        // A copy: removal overwrites the first slot.
        std::shared_ptr<KrTween> first = _tweens.front();
        remove(first);
    }
}

void TweenManager::checkInvariants() const {
#ifdef KR_CHECKING
    // Tweens are updated straight from the list: there is no pass to test.
    static const std::vector<KrTween*> noPass;
    KrManagerSlot::check("TweenManager", _tweens, noPass, false);
#endif
}

} // namespace kestrel
