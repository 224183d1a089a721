#pragma once

#include "kestrel/KrState.hpp"

#include <cstdint>
#include <memory>

namespace kestrel {
class KrGamepad;
class KrGroup;
class KrObject;
class KrSound;
class KrSprite;
class KrText;
class KrTimer;
} // namespace kestrel

class TiledLevel;
struct MissionRules;

/// Mission one, on Earth: the tutorial level, without a teleporter.
class MapOneState : public kestrel::KrState {
    KIT_CLASS(MapOneState, kestrel::KrState)
public:
    static const MissionRules RULES;
    /// Set by a death just before the restart; read and cleared by the next `create`.
    static bool youDied;

    MapOneState() = default;
    ~MapOneState() override = default;

    /// The mission's name, top left.
    std::shared_ptr<kestrel::KrText> introtext;
    std::shared_ptr<TiledLevel> level;
    /// The status line, top right.
    std::shared_ptr<kestrel::KrText> status;
    /// The components; filled by the level.
    std::shared_ptr<kestrel::KrGroup> coins;
    /// The hero; set by the level.
    std::shared_ptr<kestrel::KrSprite> player;
    /// The kill zone; set by the level, never drawn.
    std::shared_ptr<kestrel::KrObject> floor;
    /// The portal; set by the level, non-existent until the last component is collected.
    std::shared_ptr<kestrel::KrSprite> exit;
    /// The gamepad that drives the hero this step.
    std::shared_ptr<kestrel::KrGamepad> _gamePad;
    /// The win message in the middle of the screen.
    std::shared_ptr<kestrel::KrText> debugText;
    std::shared_ptr<kestrel::KrText> hintText;
    std::shared_ptr<kestrel::KrText> hintTextTwo;
    std::shared_ptr<kestrel::KrText> hintTextThree;
    std::shared_ptr<kestrel::KrText> hintTextFour;
    /// The hero's walking direction as the controls last set it: LEFT, RIGHT or 0.
    std::int32_t facing = 0;
    std::shared_ptr<kestrel::KrSound> coinSound;
    std::shared_ptr<kestrel::KrSound> beamSound;
    std::shared_ptr<kestrel::KrSound> teleportSound;
    std::shared_ptr<kestrel::KrSound> warpSound;

    void destroy() override;
    void update() override;
    void create() override;

    /// The stick and button 10, then the keyboard and the step's collision tests.
    virtual void gamepadControls();
    /// The keyboard, the members' update and the step's collision tests.
    virtual void keyboardControls();
    /// The walking animation for `facing` while the hero moves.
    virtual void setFacing();
    /// Timer callback that nothing schedules: the after-hints status.
    virtual void setStatusFromTimer(kestrel::KrTimer* timer);
    /// 7 s after the start: hides the hints, shows the after-hints status.
    virtual void hideHintText(kestrel::KrTimer* timer);
    virtual void backToUMap(kestrel::KrTimer* timer);
    /// Restarts this mission, carrying "You   died" to the new instance.
    virtual void youDiedTimer(kestrel::KrTimer* timer);
    /// Overlap callback of the exit with the hero.
    virtual void win(const std::shared_ptr<kestrel::KrObject>& exit, const std::shared_ptr<kestrel::KrObject>& player);
    /// Overlap callback of a component with the hero; the component comes first.
    virtual void getCoin(const std::shared_ptr<kestrel::KrObject>& coin, const std::shared_ptr<kestrel::KrObject>& player);
};
