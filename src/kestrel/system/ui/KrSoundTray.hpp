#pragma once

#include "kit/Sprite.hpp"

namespace kestrel {

/// The volume overlay that the game shows when the volume keys are used.
class KrSoundTray : public kit::Sprite {
public:
    KrSoundTray() = default;
    ~KrSoundTray() override = default;

    /// True while the tray is shown.
    bool active = false;

    /// Advances the display timer by `MS` milliseconds; called every frame while `active`.
    virtual void update(double MS);
    /// Shows the tray after a volume key; `Silent` shows it without a beep. Until the tray is
    /// drawn and slides, the volume and mute flag are stored in the save slot at once.
    virtual void show(bool Silent = false);
    /// Re-centres and re-scales the tray for the current stage size and game scale.
    virtual void screenCenter();
};

} // namespace kestrel
