#pragma once

#include "kestrel/plugin/KrPlugin.hpp"
#include "kestrel/tweens/KrTween.hpp"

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
    const std::vector<std::shared_ptr<KrTween>>& tweens() const { return _tweens; }

    /// Walks the tweens by index, reading the length afresh, and updates the active ones; then
    /// finishes, in list order, those whose run ended. A tween removed during the walk moves the
    /// last tween into its slot, which then waits for the next step. A tween cancelled or
    /// removed before its finish is not finished. Allocates nothing once its buffers have grown.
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
    std::vector<std::shared_ptr<KrTween>> _tweens;
    void append(const std::shared_ptr<KrTween>& Tween);

    // The tweens whose run ended in the current step; reused, so a step allocates nothing once
    // it has grown.
    std::vector<KrTween*> _finished;
    // References dropped while the manager walks its tweens, released when the walk is over, so
    // that a tween that removes itself, or one waiting for its finish, stays alive until then.
    std::vector<std::shared_ptr<KrTween>> _released;
    bool _updating = false;

    // The checking build's test of the list against the tweens' slots, after every
    // change; nothing in other builds.
    void checkInvariants() const;
};

} // namespace kestrel
