#pragma once

#include "kestrel/KrState.hpp"

#include <functional>

namespace kittest {

/// A state that hands each of its update steps to the running test: `onUpdate` is called after
/// the state's members, so it sees the devices exactly as the game's own states see them.
class ProbeState : public kestrel::KrState {
    KIT_CLASS(ProbeState, kestrel::KrState)

public:
    /// The test's look at one update step; empty: nothing is looked at.
    static std::function<void()> onUpdate;

    void update() override;
};

} // namespace kittest
