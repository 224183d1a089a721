#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kestrel/plugin/KrManagerSlot.hpp"
#include "kit/Object.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrel {

class TimerManager;
template <class Item>
class KrManagerList;

/// A countdown of `time` seconds of game time that calls `complete` each time it elapses,
/// `loops` times (0: without end). Running timers are held by `KrTimer::manager`, which
/// advances them once per update step by `KrG::elapsed`; nothing else drives them.
///
/// Built with `kestrel::make<KrTimer>(Time, OnComplete, Loops)`: with a time it starts at once;
/// without one it stays idle until `start`.
///
/// A time that is not above 0 (0 or NaN) or is infinite never fires: such a timer stays
/// registered until it is cancelled or dropped, and a step never loops over it.
class KrTimer : public kit::Object, public IKrDestroyable {
    KIT_CLASS(KrTimer, kit::Object)

public:
    using Callback = std::function<void(KrTimer*)>;

    /// Every timer registers here; set by the plugin front end at start-up. Without it a
    /// started timer never advances.
    static std::shared_ptr<TimerManager> manager;

    KrTimer() = default;
    ~KrTimer() override = default;
    void construct(std::optional<double> Time = std::nullopt, Callback OnComplete = nullptr,
                   std::int32_t Loops = 1);

    /// Seconds per loop.
    double time = 0;
    /// Loops to run; 0 runs without end.
    std::int32_t loops = 0;
    /// While false the timer holds its counter (a pause).
    bool active = true;
    /// Cancelled, or its last loop has run.
    bool finished = false;
    /// Called with the timer at the end of every loop.
    Callback complete;

    /// Whether the timer stands in the manager's list.
    bool inManager() const { return _inManager; }
    /// Where the timer stands in the manager's list and running pass.
    const KrManagerSlot& slot() const { return _slot; }

    /// Drops the callback; the timer is not cancelled.
    void destroy() override;
    /// Registers the timer and runs it from zero; negative values count as their magnitude.
    /// A start without a callback clears the one set before.
    virtual KrTimer* start(double Time = 1, Callback OnComplete = nullptr, std::int32_t Loops = 1);
    /// Starts again with the same callback and loops, and with `NewTime`, or the current time
    /// when it is omitted or below 0.
    virtual KrTimer* reset(double NewTime = -1);
    /// Finished and unregistered; `active` is left alone.
    virtual void cancel();
    /// Advances by one step, firing once for every loop the step covers. When `complete` raises
    /// an error, the loops left in the step wait for the next one, and a last loop still
    /// cancels the timer.
    virtual void update();
    /// `time` minus the seconds run in the current loop.
    virtual double get_timeLeft() const;
    /// Seconds run in the current loop.
    virtual double get_elapsedTime() const;
    /// `loops` minus the loops completed: negative once an endless timer has looped.
    virtual std::int32_t get_loopsLeft() const;
    virtual std::int32_t get_elapsedLoops() const;
    /// The share of the current loop that has run, 0 to 1; 0 when `time` is not above 0.
    virtual double get_progress() const;

private:
    // The manager's list keeps the timer's slot and unlists it when cleared; nothing else may,
    // or the list and the timer would disagree.
    friend class KrManagerList<KrTimer>;

    std::shared_ptr<KrTimer> self();
    // Cancels the timer once its last loop has run.
    void endLoop();
    KrManagerSlot& managerSlot() { return _slot; }
    void leaveManager() { _inManager = false; }

    // Seconds run in the current loop.
    double _timeCounter = 0;
    // Loops completed since the last start.
    std::int32_t _loopsCounter = 0;
    bool _inManager = false;
    KrManagerSlot _slot;
};

} // namespace kestrel
