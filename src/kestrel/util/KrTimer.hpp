#pragma once

#include "kestrel/interfaces/IKrDestroyable.hpp"
#include "kit/Object.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrel {

class TimerManager;

/// A countdown of `time` seconds of game time that calls `complete` each time it elapses,
/// `loops` times (0: without end). Running timers are held by `KrTimer::manager`, which
/// advances them once per update step by `KrG::elapsed`; nothing else drives them.
///
/// Built with `kestrel::make<KrTimer>(Time, OnComplete, Loops)`: with a time it starts at once;
/// without one it stays idle until `start`.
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

    double _timeCounter = 0;
    std::int32_t _loopsCounter = 0;
    /// Whether the timer stands in the manager's list.
    bool _inManager = false;

    /// Drops the callback; the timer is not cancelled.
    void destroy() override;
    /// Registers the timer and runs it from zero; negative values count as their magnitude.
    /// A start without a callback clears the one set before.
    virtual KrTimer* start(double Time = 1, Callback OnComplete = nullptr, std::int32_t Loops = 1);
    /// Finished and unregistered; `active` is left alone.
    virtual void cancel();
    /// Advances by one step, firing once for every loop the step covers.
    virtual void update();

private:
    std::shared_ptr<KrTimer> self();
};

} // namespace kestrel
