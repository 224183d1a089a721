#include "kestrel/plugin/TweenManager.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(TweenManager, "kestrel.plugin.TweenManager")

void TweenManager::construct() {
    set_visible(false);
}

void TweenManager::update() {
    // A completion may update the manager again: its finishes are those past this mark.
    const std::size_t firstFinished = _finished.size();
    _tweens.pass([this](KrTween& tween) {
        if (tween.active) {
            tween.update();
            if (tween.finished) {
                _finished.push_back(tween.self());
            }
        }
    });
    // By index: finishes in this phase are not added to the list, since new runs end in the
    // next step at the earliest.
    for (std::size_t i = firstFinished; i < _finished.size(); ++i) {
        KrTween* tween = _finished[i].get();
        // Cancelled or removed meanwhile (by another tween's callback, say): it was destroyed,
        // and finishing it now could start a looping tween that no manager holds.
        if (tween->managerSlot().listCount() > 0) {
            tween->finish();
        }
    }
    _finished.resize(firstFinished);
}

void TweenManager::onStateSwitch() {
    clear();
}

void TweenManager::append(const std::shared_ptr<KrTween>& Tween) {
    _tweens.add(Tween);
}

std::shared_ptr<KrTween> TweenManager::remove(const std::shared_ptr<KrTween>& Tween) {
    if (!Tween) {
        return nullptr;
    }
    Tween->active = false;
    Tween->destroy();
    _tweens.remove(Tween);
    return Tween;
}

void TweenManager::clear() {
    while (!_tweens.items().empty()) {
        // A copy: removal overwrites the first slot.
        std::shared_ptr<KrTween> first = _tweens.items().front();
        remove(first);
    }
}

} // namespace kestrel
