#pragma once

#include "kit/Sprite.hpp"

namespace kestrel {

/// The overlay shown while the game is paused for lost focus.
class KrFocusLostScreen : public kit::Sprite {
public:
    KrFocusLostScreen();
    ~KrFocusLostScreen() override = default;

    /// Redraws the overlay to the game size.
    virtual void draw();
};

} // namespace kestrel
