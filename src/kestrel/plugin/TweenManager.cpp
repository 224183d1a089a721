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
        // A tween waiting for its finish, started again meanwhile or not, is not run on by an
        // update called from a completion.
        if (tween.active && !tween.finishDue()) {
            tween.update();
            if (tween.finished) {
                tween.markFinishDue();
                _finished.push_back(tween.self());
            }
        }
    });
    // By index: finishes in this phase are not added to the list, since new runs end in the
    // next step at the earliest.
    for (; scope.next < _finished.size(); ++scope.next) {
        KrTween* tween = _finished[scope.next].get();
        // Cancelled or removed meanwhile: it was destroyed, and finishing it now could start a
        // looping tween that no manager holds.
        if (tween->managerSlot().listCount() > 0) {
            // Restarted meanwhile (by another tween's completion, say), it completes the ended
            // run and its new run goes on.
            tween->runDueFinish();
        } else {
            tween->dropFinishDue();
        }
    }
}

void TweenManager::endFinishes(std::size_t First, std::size_t Next) {
    // Only an error leaves finishes undone, the one that raised included: those tweens run on
    // in the next step, which ends their runs again (a restarted one's new run just goes on).
    for (std::size_t i = Next; i < _finished.size(); ++i) {
        _finished[i]->dropFinishDue();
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
