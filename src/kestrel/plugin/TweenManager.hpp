#pragma once

#include "kestrel/plugin/KrManagerList.hpp"
#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/tweens/KrTween.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace kestrel {

/// Holds every registered tween and advances the active ones once per update step. The runs
/// that ended in a step are finished after all tweens have been updated, so every completion
/// callback of a step sees the whole step done. A state switch destroys every tween.
class TweenManager : public KrPlugin {
    KIT_CLASS(TweenManager, KrPlugin)

public:
    TweenManager() = default;
    ~TweenManager() override = default;
    /// Not drawn: the plugin draw pass skips it.
    void construct();

    /// The listed tweens, in registration order, reordered by removals (the last entry fills the
    /// freed slot).
    const std::vector<std::shared_ptr<KrTween>>& tweens() const { return _tweens.items(); }

    /// Updates the active tweens, each listed one once (a tween registered meanwhile is updated
    /// in the same walk, one removed before its turn is not); then finishes, in the order they
    /// were updated, those whose run ended. A tween cancelled or removed before its finish is not
    /// finished. One started again before its finish keeps its new run: the finish counts the
    /// ended run and calls `complete`, without stopping, repeating or removing the tween. Called
    /// again from inside the walk, it does nothing; called from a completion, it leaves the
    /// tweens waiting for their finish alone, restarted ones included. An error raised by a
    /// tween leaves the manager ready for the next update; the tweens whose finish it skipped
    /// end their runs again then, but one started again meanwhile just runs its new run.
    /// Allocates nothing once its buffers have grown.
    void update() override;
    void onStateSwitch() override;
    /// Appends the tween (again, when it is listed already) and starts it when `Start` is set;
    /// returns it. A null tween changes nothing.
    template <class T>
    std::shared_ptr<T> add(const std::shared_ptr<T>& Tween, bool Start = false) {
        if (!Tween) {
            return nullptr;
        }
        append(Tween);
        if (Start) {
            Tween->start();
        }
        return Tween;
    }
    /// Stops and destroys the tween, and takes it out of the list when it is there; returns it.
    virtual std::shared_ptr<KrTween> remove(const std::shared_ptr<KrTween>& Tween);
    /// Removes, and so destroys, every tween; no `complete` is called.
    virtual void clear();

private:
    void append(const std::shared_ptr<KrTween>& Tween);

    // The finishes of one update: those of `_finished` from `first` on, `next` being the first
    // not over. Takes them off the list however the update ends, an error included.
    struct FinishScope {
        TweenManager& manager;
        const std::size_t first;
        std::size_t next;
        FinishScope(TweenManager& Manager, std::size_t First) : manager(Manager), first(First), next(First) {}
        ~FinishScope() { manager.endFinishes(first, next); }
        FinishScope(const FinishScope&) = delete;
        FinishScope& operator=(const FinishScope&) = delete;
    };
    void endFinishes(std::size_t First, std::size_t Next);

    // The walk visits what game code leaves listed once each, whatever it removes meanwhile.
    KrManagerList<KrTween> _tweens{"TweenManager"};
    // The tweens whose run ended in the current step, held until finished: a tween removed
    // during the walk must outlive it. Reused, so a step allocates nothing once it has grown.
    std::vector<std::shared_ptr<KrTween>> _finished;
};

} // namespace kestrel
