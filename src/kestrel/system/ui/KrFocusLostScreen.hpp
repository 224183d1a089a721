#pragma once

#include "kit/Sprite.hpp"

namespace kestrel {

/// The overlay shown while the game is paused for lost focus: the game area darkened by half,
/// a white play triangle in its middle and the engine logo small in the top-left corner.
class KrFocusLostScreen : public kit::Sprite {
public:
    KrFocusLostScreen() = default;
    ~KrFocusLostScreen() override = default;
    /// Draws the overlay and adds the logo; starts hidden.
    void construct();

    /// Redraws the overlay to the game size, in stage pixels whatever the game's scale.
    virtual void draw();
};

} // namespace kestrel
