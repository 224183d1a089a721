#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"

#include <functional>
#include <memory>
#include <unordered_map>

namespace kestrel {

class KrObject;
class KrTimer;
template <class T>
class KrPool;

/// Makes an object blink: its `visible` flag is toggled each time an interval timer fires, for
/// a given duration, and then set to a chosen end visibility. At most one flicker runs per
/// object. Flickers come from `_pool` and go back to it when they end or are stopped.
class KrFlicker : public IKrDestroyable {
public:
    using Callback = std::function<void(KrFlicker*)>;

    /// Made by `staticInit`.
    static std::unique_ptr<KrPool<KrFlicker>> _pool;
    /// Each flickering object and its running flicker.
    static std::unordered_map<const KrObject*, KrFlicker*> _boundObjects;

    /// Creates the pool and the table at start-up; run again (a statics reset), it empties both.
    static void staticInit();

    /// Blinks `Object` for `Duration` seconds, toggling every `Interval` seconds (every step for
    /// an interval of 0 or less, NaN or infinite: the step's elapsed time, or before the first
    /// step one step of the game's rate), then leaves it at `EndVisibility`. An object
    /// that is already flickering keeps its flicker unless `ForceRestart`, which stops it (the
    /// object becomes visible) and starts over.
    ///
    /// The number of toggles is the whole number of intervals in the duration's magnitude, but
    /// at least one: a duration shorter than the interval (0 and NaN included) toggles once and
    /// ends after one interval. Only an infinite duration blinks until it is stopped. A flicker
    /// whose object is destroyed ends at its next toggle without touching the object.
    static void flicker(const std::shared_ptr<KrObject>& Object, double Duration = 1, double Interval = 0.04,
                        bool EndVisibility = true, bool ForceRestart = true,
                        Callback CompletionCallback = nullptr, Callback ProgressCallback = nullptr);
    static bool isFlickering(const std::shared_ptr<KrObject>& Object);
    /// Stops the object's flicker and makes it visible (unless it was destroyed); nothing when it
    /// is not flickering.
    static void stopFlickering(const std::shared_ptr<KrObject>& Object);

    KrFlicker() = default;
    ~KrFlicker() override = default;

    std::shared_ptr<KrObject> object;
    bool endVisibility = true;
    /// Drives the toggles; one loop per toggle.
    std::shared_ptr<KrTimer> timer;
    /// Called once, when the flicker completes.
    Callback completionCallback;
    /// Called after every toggle.
    Callback progressCallback;
    double duration = 0;
    double interval = 0;

    /// Drops the object, the timer and both callbacks.
    void destroy() override;
    /// Binds the values and starts the timer.
    virtual void start(const std::shared_ptr<KrObject>& Object, double Duration, double Interval,
                       bool EndVisibility, Callback CompletionCallback, Callback ProgressCallback);
    /// Cancels the timer, makes the object visible and releases the flicker, also when the
    /// object's setter raises an error; once the setter has stopped the flicker itself, nothing
    /// more.
    virtual void stop();
    /// Unbinds the object and puts the flicker back into the pool.
    virtual void release();
    /// One toggle, run by the timer at the end of each of its loops. A last toggle releases the
    /// flicker even when the object's setter or a callback raises an error.
    virtual void flickerProgress(KrTimer* Timer);

private:
    // Toggles the object, runs the callbacks and, at the last toggle, ends the flicker; stops
    // as soon as the game's code has stopped it.
    void toggle(KrTimer& Timer, KrObject& Target);
    // Whether the loop that `Timer` has just run is its last.
    static bool lastToggle(const KrTimer& Timer);
    // Whether the run that `Timer` drives is still this flicker's: the game's code may have
    // stopped it, and the flicker may have been taken from the pool again.
    bool runs(const KrTimer* Timer) const { return timer.get() == Timer; }
};

} // namespace kestrel
