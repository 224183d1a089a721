/*
 * Runs the story screen: a background, a text that types the story one character at a time from
 * 0.5 s on, and a prompt that blinks from 4 s on. Each typing step and each blinking step arms a
 * new timer for the next step, so both run as chains of timers. Each frame, update polls the keys
 * and the last active gamepad, then leaves for the world map or for the title.
 */
#include "IntroState.hpp"

#include "MenuState.hpp"
#include "MusicSwitch.hpp"
#include "UMapState.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/gamepad/KrGamepad.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"

KIT_DEFINE_CLASS(IntroState, "IntroState")

using kestrel::KrG;
using kestrel::KrKey;
using kestrel::KrText;
using kestrel::KrTimer;
using kestrel::make;

namespace {
constexpr const char* FONT_ARCADE = "assets/fonts/arcade.ttf";
}

void IntroState::create() {
    KrState::create();
    add(make<kestrel::KrSprite>(0, 0, "assets/images/bg-intro.png"));

    introtext = make<KrText>(30, 50, 560);
    _introtext = STORY;
    introtext->set_text("");
    introtext->setFormat(std::string(FONT_ARCADE), 25, 0xFFFFFFFFu, "center");
    introcurrent = 0;
    add(introtext);

    make<KrTimer>(0.5, [this](KrTimer*) { introTextTimer(); });

    _flashtext = PROMPT;
    flashtext = make<KrText>(28, 410, 600);
    flashtext->setFormat(std::string(FONT_ARCADE), 25, 0xFFFFFFFFu, "center");
    flashtext->set_text("");
    add(flashtext);

    make<KrTimer>(4.0, [this](KrTimer*) { flashTheText(); });
}

void IntroState::update() {
    KrState::update();
    updateMusicSwitch();
    if (KrG::keys->checkStatus(KrKey::SPACE, KrKey::PRESSED) || KrG::keys->checkStatus(KrKey::ENTER, KrKey::PRESSED)) {
        startGame();
    }
    if (KrG::keys->checkStatus(KrKey::ESCAPE, KrKey::PRESSED)) {
        backToMenu();
    }
    // This is read again every frame, so a gamepad that becomes active takes part at once. With no
    // gamepad active, only the keyboard counts.
    _gamePad = KrG::gamepads->lastActive;
    if (_gamePad) {
        gamepadControls();
    }
}

void IntroState::destroy() {
    KrState::destroy();
}

void IntroState::startFlashText() {
    make<KrTimer>(0.9, [this](KrTimer*) { flashTheText(); });
}

void IntroState::flashTheText() {
    // Toggles the prompt: empty text shows it and any other text hides it. With the 0.9 s re-arm,
    // the prompt is shown at 4 s, hidden at 4.9 s and shown again at 5.8 s.
    flashtext->set_text(flashtext->get_text().empty() ? _flashtext : std::string());
    startFlashText();
}

void IntroState::introTextTimer() {
    // There is nothing to type past the end. The re-arm below already stops the chain after the
    // last character.
    if (introcurrent < 0 || static_cast<std::size_t>(introcurrent) >= _introtext.size()) {
        return;
    }
    const char character = _introtext[static_cast<std::size_t>(introcurrent)];
    // A blank is typed as two blanks, so "My name" appears as "My  name".
    const std::string typed = character == ' ' ? std::string("  ") : std::string(1, character);
    introtext->set_text(introtext->get_text() + typed);
    introcurrent += 1;
    if (static_cast<std::size_t>(introcurrent) < _introtext.size()) {
        make<KrTimer>(0.1, [this](KrTimer*) { introTextTimer(); });
    }
}

void IntroState::clickPlay() {
    startGame();
}

void IntroState::backToMenu() {
    KrG::switchState(make<MenuState>());
}

void IntroState::startGame() {
    KrG::switchState(make<UMapState>());
}

void IntroState::gamepadControls() {
    if (_gamePad->pressed(10)) {
        startGame();
    }
    if (_gamePad->pressed(11)) {
        backToMenu();
    }
}
