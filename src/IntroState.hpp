#pragma once

#include "kestrel/KrState.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {
class KrButton;
class KrGamepad;
class KrText;
} // namespace kestrel

/// The story screen: types the story one character every 0.1 s, blinks a prompt from 4 s on,
/// and goes on to the world map on SPACE, ENTER or gamepad button 10, or back to the title on
/// ESCAPE or button 11.
class IntroState : public kestrel::KrState {
    KIT_CLASS(IntroState, kestrel::KrState)
public:
    static constexpr const char* PROMPT = "PRESS  SPACE  OR  A";
    /// The story; its double blanks are part of it.
    static constexpr const char* STORY =
        "My name is Dr Ombrel and my world is dying  you may have heard of it  its called earth  maybe not  "
        "anyway as I soon found out Earths problem was affecting the entire universe  So I made this device "
        "which I call the Zovudave  I know  its silly  but hey Im not good with names  Im a scientist  The "
        "short version is I made a device to travel across the universe to find alien technology more "
        "advanced than our own that would be able to save earth and the universe   Sounds simple enough   "
        "Lets get connected";

    IntroState() = default;
    ~IntroState() override = default;

    /// Never set.
    std::shared_ptr<kestrel::KrButton> _btnPlay;
    std::shared_ptr<kestrel::KrGamepad> _gamePad;
    std::shared_ptr<kestrel::KrText> flashtext;
    std::string _flashtext;
    /// The story as typed so far.
    std::shared_ptr<kestrel::KrText> introtext;
    std::string _introtext;
    /// Index of the next character of `_introtext` to type.
    std::int32_t introcurrent = 0;

    void destroy() override;
    void update() override;
    void create() override;

    virtual void startFlashText();
    virtual void flashTheText();
    /// One typewriter step; a blank is typed as two.
    virtual void introTextTimer();
    virtual void clickPlay();
    virtual void backToMenu();
    virtual void startGame();
    virtual void gamepadControls();
};
