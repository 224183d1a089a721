#pragma once

#include "kestrel/plugin/KrManagerList.hpp"
#include "kestrel/plugin/KrPlugin.hpp"

#include <memory>
#include <vector>

namespace kestrel {

class KrTimer;

/// Holds the running timers and advances each once per update step. A state switch drops them
/// all: they stop advancing but are neither cancelled nor finished.
class TimerManager : public KrPlugin {
    KIT_CLASS(TimerManager, KrPlugin)

public:
    TimerManager() = default;
    ~TimerManager() override = default;
    /// Not drawn: the plugin draw pass skips it.
    void construct();

    /// The listed timers, in registration order, reordered by removals (the last entry fills the
    /// freed slot).
    const std::vector<std::shared_ptr<KrTimer>>& timers() const { return _timers.items(); }

    /// Unregisters every timer, then as `KrBasic`.
    void destroy() override;
    /// Every timer that is listed when the pass begins and still running at its turn advances
    /// exactly once, whatever other timers leave the list meanwhile; a timer registered during
    /// the pass advances in that pass too, after the others. The pass allocates nothing once its
    /// buffers have grown to the number of timers.
    void update() override;
    void onStateSwitch() override;
    /// Appends the timer; the timer's own flag keeps it from being listed twice.
    virtual void add(const std::shared_ptr<KrTimer>& Timer);
    /// Moves the last entry into the timer's slot; nothing when it is not listed.
    virtual void remove(const std::shared_ptr<KrTimer>& Timer);
    /// Unregisters every timer without cancelling it.
    virtual void clear();

private:
    KrManagerList<KrTimer> _timers{"TimerManager"};
};

} // namespace kestrel
