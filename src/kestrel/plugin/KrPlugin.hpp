#pragma once

#include "kestrel/KrBasic.hpp"

#include <cstdint>

namespace kestrel {

/// An object that lives outside every state and is updated and drawn once per step by the game
/// loop, whatever state is current.
class KrPlugin : public KrBasic {
    KIT_CLASS(KrPlugin, KrBasic)

public:
    KrPlugin() = default;
    ~KrPlugin() override = default;

    /// When a state switch is applied, before the old state is destroyed.
    virtual void onStateSwitch();
    /// After a window resize, with the stage size in window pixels.
    virtual void onResize(std::int32_t Width, std::int32_t Height);
};

} // namespace kestrel
