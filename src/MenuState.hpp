#pragma once

#include "kestrel/KrState.hpp"

/// The title screen, the game's first state.
class MenuState : public kestrel::KrState {
    KIT_CLASS(MenuState, kestrel::KrState)
public:
    MenuState() = default;
    ~MenuState() override = default;
};
