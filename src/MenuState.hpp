#pragma once

#include "kestrel/KrState.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {
class KrButton;
class KrGamepad;
class KrSprite;
class KrText;
} // namespace kestrel

/// The title screen, the game's first state: the title, credits that change every 10 s, the
/// hero twice, a demonstration of what there is to find, a gamepad symbol and a blinking
/// prompt. SPACE, ENTER, A or gamepad button 10 go on to the story.
class MenuState : public kestrel::KrState {
    KIT_CLASS(MenuState, kestrel::KrState)
public:
    static constexpr const char* TITLE = "Quelvar";
    /// The maker's social-media handle, under the "TARNWELL  GAMES" credit.
    static constexpr const char* HANDLE = "@tarnwellgames";
    static constexpr const char* PROMPT = "PRESS  SPACE  OR  A";
    static constexpr const char* FOOTER_MAKER = "TARNWELL  GAMES";
    static constexpr const char* FOOTER_MUSIC = "MUSIC  BY  Tordle";
    static constexpr const char* FOOTER_CLOSING = "HOPE  YOU  ENJOY  THIS";
    static constexpr const char* DEMO_COMPONENTS = "FIND  THE  COMPONENTS";
    static constexpr const char* DEMO_SAVE = "SAVE  THE  CHEE  UMM  UNIVERSE";
    static constexpr const char* DEMO_TRAVEL = "TRAVEL  TO  DISTANCE  WORLDS";

    MenuState() = default;
    ~MenuState() override = default;

    std::shared_ptr<kestrel::KrSprite> gamepadIcon;
    std::shared_ptr<kestrel::KrText> flashtext;
    std::string _flashtext;
    std::shared_ptr<kestrel::KrSprite> demoComponent;
    std::shared_ptr<kestrel::KrText> demoText;
    std::string _demoText;
    std::int32_t demoOnce = 0;
    std::shared_ptr<kestrel::KrText> footerText;
    /// Position in the credit cycle, 1 to 4.
    std::int32_t footerStatus = 0;
    /// Position in the demonstration cycle, 1 to 3.
    std::int32_t hintsStatus = 0;

    void destroy() override;
    void update() override;
    void create() override;

    /// Turns the symbol on once a gamepad is active; it never turns back off.
    virtual void updateGamepadIcon();
    virtual void clickPlay();
    virtual void startFlashText();
    virtual void updateFooterStatus();
    virtual void showHints();
    virtual void flashTheText();
    virtual void startGame();
    virtual void gamepadControls();
    const std::shared_ptr<kestrel::KrButton>& btnPlay() const { return _btnPlay; }
    const std::shared_ptr<kestrel::KrGamepad>& gamePad() const { return _gamePad; }

private:
    /// Built, but never added: neither drawn nor clickable.
    std::shared_ptr<kestrel::KrButton> _btnPlay;
    std::shared_ptr<kestrel::KrGamepad> _gamePad;
};
