#include "kestrel/plugin/TweenManager.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(TweenManager, "kestrel.plugin.TweenManager")

void TweenManager::construct() {
    set_visible(false);
}

void TweenManager::update() {
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        // Held: a tween may remove itself while it runs.
        std::shared_ptr<KrTween> tween = _tweens[i];
        if (tween->active) {
            tween->update();
            if (tween->finished) {
                _finished.push_back(tween);
            }
        }
    }
    // By index: the list stays put while the callbacks run, since new finishes wait for the
    // next step.
    for (std::size_t i = 0; i < _finished.size(); ++i) {
        _finished[i]->finish();
    }
    _finished.clear();
}

void TweenManager::onStateSwitch() {
    clear();
}

std::shared_ptr<KrTween> TweenManager::remove(const std::shared_ptr<KrTween>& Tween) {
    if (!Tween) {
        return nullptr;
    }
    Tween->active = false;
    Tween->destroy();
    for (std::size_t i = 0; i < _tweens.size(); ++i) {
        if (_tweens[i] == Tween) {
            _tweens[i] = _tweens.back();
            _tweens.pop_back();
            break;
        }
    }
    return Tween;
}

void TweenManager::clear() {
    while (!_tweens.empty()) {
        // A copy: removal overwrites the first slot.
        std::shared_ptr<KrTween> first = _tweens.front();
        remove(first);
    }
}

} // namespace kestrel
