#pragma once

#include "kestrel/KrState.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {
class KrGamepad;
class KrSound;
class KrSprite;
class KrText;
} // namespace kestrel

/// The world map: five planets, one per mission. The arrow keys or the left stick move the
/// selection within the missions opened so far (Reg::availableMap); SPACE, ENTER or gamepad
/// button 10 start the selected mission 0.7 s later; ESCAPE or button 11 go back to the story.
class UMapState : public kestrel::KrState {
    KIT_CLASS(UMapState, kestrel::KrState)
public:
    static constexpr const char* PROMPT = "PRESS  SPACE  OR  A  FOR  WORLD  JUMP";

    /// One planet of the map.
    struct Planet {
        double x;
        double y;
        const char* name;
        const char* description;
        const char* heading;
        const char* number;
    };
    /// The five planets, in mission order.
    static const Planet PLANETS[5];

    UMapState() = default;
    ~UMapState() override = default;

    std::shared_ptr<kestrel::KrGamepad> _gamePad;
    /// The selected mission, 1 to 5.
    std::int32_t selectedMap = 0;
    /// While 1, neither the arrow keys nor the stick move the selection.
    std::int32_t selectedMapDontTouch = 0;
    /// The heading at the top ("MISSION  ONE" ...).
    std::shared_ptr<kestrel::KrText> debugText;
    std::shared_ptr<kestrel::KrSprite> map1;
    std::shared_ptr<kestrel::KrSprite> map2;
    std::shared_ptr<kestrel::KrSprite> map3;
    std::shared_ptr<kestrel::KrSprite> map4;
    std::shared_ptr<kestrel::KrSprite> map5;
    /// The label under the selected planet.
    std::shared_ptr<kestrel::KrSprite> map1label;
    /// The selected mission's number, on the label.
    std::shared_ptr<kestrel::KrText> map1text;
    std::shared_ptr<kestrel::KrText> flashtext;
    std::string _flashtext;
    std::shared_ptr<kestrel::KrSound> warpSound;
    std::shared_ptr<kestrel::KrSound> tickSound;
    /// The information panel: the planet's name and description.
    std::shared_ptr<kestrel::KrText> mapextraHeading;
    std::shared_ptr<kestrel::KrText> mapextraInfo;

    void destroy() override;
    void update() override;
    void create() override;

    virtual void startFlashText();
    virtual void flashTheText();
    /// Clamps the selection, then shows it: panel texts, tick sound, label and icons.
    virtual void updateMenu();
    virtual void clickPlay();
    virtual void backToMenu();
    /// The warp sound, then the switch to the selected mission 0.7 s later.
    virtual void startGame();
    virtual void startGameFromTimer();
    virtual void gamepadControls();
    virtual void resetMapDontTouch();

private:
    std::shared_ptr<kestrel::KrSprite> icon(std::int32_t mission) const;
    void moveSelectionByStick(std::int32_t delta);
};
