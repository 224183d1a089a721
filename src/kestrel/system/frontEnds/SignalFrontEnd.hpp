#pragma once

#include "kestrel/util/KrSignal0.hpp"
#include "kestrel/util/KrSignal2.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {

/// The engine's ten signals. Only the game loop dispatches them; listeners are added and removed
/// on the signals themselves.
class SignalFrontEnd {
public:
    SignalFrontEnd();
    virtual ~SignalFrontEnd() = default;

    /// After every service was reset for the new state, before the old state is destroyed.
    std::shared_ptr<KrSignal0> stateSwitched;
    /// On every window resize, with the stage size in window pixels.
    std::shared_ptr<KrSignal2<std::int32_t, std::int32_t>> gameResized;
    /// First thing of every game reset.
    std::shared_ptr<KrSignal0> gameReset;
    /// Right after the first real state's `create`.
    std::shared_ptr<KrSignal0> gameStarted;
    std::shared_ptr<KrSignal0> preUpdate;
    std::shared_ptr<KrSignal0> postUpdate;
    std::shared_ptr<KrSignal0> preDraw;
    std::shared_ptr<KrSignal0> postDraw;
    /// On focus regained (never the first focus-in after start-up).
    std::shared_ptr<KrSignal0> focusGained;
    std::shared_ptr<KrSignal0> focusLost;
};

} // namespace kestrel
