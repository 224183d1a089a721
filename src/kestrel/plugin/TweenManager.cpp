#include "kestrel/plugin/TweenManager.hpp"

#include "kit/Class.hpp"

namespace kestrel {

KIT_DEFINE_CLASS(TweenManager, "kestrel.plugin.TweenManager")

void TweenManager::construct() {
    set_visible(false);
}

void TweenManager::update() {
    // A completion may update the manager again: its finishes are those past this mark.
    FinishScope scope(*this, _finished.size());
    _tweens.pass([this](KrTween& tween) {
        // A tween waiting for its finish is not run on by an update called from a completion.
        if (tween.active && !tween._finishDue) {
            tween.update();
            if (tween.finished) {
                tween._finishDue = true;
                _finished.push_back(tween.self());
            }
        }
    });
    // By index: finishes in this phase are not added to the list, since new runs end in the
    // next step at the earliest.
    for (; scope.next < _finished.size(); ++scope.next) {
        KrTween* tween = _finished[scope.next].get();
        // Restarted meanwhile (by another tween's completion, say): its new run goes on.
        if (!tween->_finishDue) {
            continue;
        }
        // Cancelled or removed meanwhile: it was destroyed, and finishing it now could start a
        // looping tween that no manager holds.
        if (tween->managerSlot().listCount() > 0) {
            // Still due while it finishes: an update called from its completion leaves it alone.
            tween->finish();
        }
        tween->_finishDue = false;
    }
}

void TweenManager::endFinishes(std::size_t First, std::size_t Next) {
    // Only an error leaves finishes undone, the one that raised included: those tweens run on
    // in the next step, which ends their runs again.
    for (std::size_t i = Next; i < _finished.size(); ++i) {
        _finished[i]->_finishDue = false;
    }
    _finished.resize(First);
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
