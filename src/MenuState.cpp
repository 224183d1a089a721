/*
 * Builds and runs the title screen: create lays out text and sprites and starts three
 * self-rescheduling timers, update polls keys and the gamepad each frame, and any start input
 * switches to a new IntroState. The timers drive three independent cycles held in fields: the
 * prompt blinks every 0.9 s, the footer credit changes every 10 s, and the demonstration changes
 * first after 5 s, then every 10 s. footerStatus and hintsStatus record the cycle positions and go
 * back to 1 at each wrap.
 */
#include "MenuState.hpp"

#include "IntroState.hpp"
#include "MusicSwitch.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/gamepad/KrGamepad.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/input/mouse/KrMouse.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/text/KrTextFormat.hpp"
#include "kestrel/ui/KrButton.hpp"
#include "kestrel/util/KrDestroyUtil.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"

#include <optional>

KIT_DEFINE_CLASS(MenuState, "MenuState")

using kestrel::KrButton;
using kestrel::KrDestroyUtil;
using kestrel::KrG;
using kestrel::KrKey;
using kestrel::KrSprite;
using kestrel::KrText;
using kestrel::KrTextFormat;
using kestrel::KrTimer;
using kestrel::make;

namespace {

constexpr const char* FONT_ARCADE = "assets/fonts/arcade.ttf";
constexpr const char* GAMEPAD_ON = "assets/images/gamepadON.png";
constexpr const char* GAMEPAD_OFF = "assets/images/gamepadOFF.png";

// The title's and the handle line's three colour runs: colour, white, colour again.
void addColourRuns(KrText& text, std::uint32_t colour) {
    // The last two numbers of each format are fixed, the same for the title and the handle
    // whatever the length of their text.
    text.addFormat(make<KrTextFormat>(colour, std::nullopt, std::nullopt, 0xFFFFFFu, 0, 8));
    text.addFormat(make<KrTextFormat>(0xFFFFFFu, std::nullopt, std::nullopt, std::nullopt, 8, 14));
    text.addFormat(make<KrTextFormat>(colour, std::nullopt, std::nullopt, 0xFFFFFFu, 14, 30));
}

} // namespace

void MenuState::create() {
    KrState::create();

    add(make<KrSprite>(0, 0, "assets/images/bg-mainmenu.png"));

    auto title = make<KrText>(0, 30, KrG::width, TITLE);
    title->setFormat(std::nullopt, 48, 0xFF000000u, "center");
    title->setBorderStyle(KrText::BORDER_OUTLINE, 0xFFFFFFFFu, 2, 1);
    addColourRuns(*title, 0xF2192Au);
    add(title);

    auto jam = make<KrText>(0, 164, 640, "for Quillmoot 30");
    jam->setFormat(std::nullopt, 12, 0xFFFFFFFFu, "center");
    add(jam);

    auto handle = make<KrText>(0, 30, KrG::width, HANDLE);
    handle->setFormat(std::nullopt, 13, 0xFF000000u, "center");
    handle->setBorderStyle(KrText::BORDER_OUTLINE, 0xFFFFFFFFu, 1, 1);
    addColourRuns(*handle, 0x226122u);
    // Built at (0, 30) and then moved to (264, 450), the same row as the footer text.
    handle->setPosition(264, 450);
    add(handle);

    footerText = make<KrText>(28, 450, 600);
    footerText->setFormat(std::string(FONT_ARCADE), 20, 0xFFFFFFFFu, "center");
    footerText->set_text(FOOTER_MAKER);
    // Starts the credit cycle at 1 to match FOOTER_MAKER, so the first timer step, to 2, shows the
    // music credit.
    footerStatus = 1;
    add(footerText);

    auto dates = make<KrText>(0, 189, 640, "23rd/24th/25th August, 2014");
    dates->setFormat(std::nullopt, 12, 0xFFFFFFFFu, "center");
    add(dates);

    // The play button is built but never added to the screen: neither drawn nor clickable.
    // Its callback holds the state weakly, so the two do not keep each other alive.
    std::weak_ptr<MenuState> self = std::static_pointer_cast<MenuState>(shared_from_this());
    // shared_from_this needs this state to be held by a shared_ptr already when create runs.
    _btnPlay = make<KrButton>(0, 0, " PLAY ", [self] {
        if (auto state = self.lock()) {
            state->clickPlay();
        }
    });
    _btnPlay->label->setFormat(std::nullopt, 12, 0x333333, "center");
    _btnPlay->setGraphicSize(120, 45);
    // Half the width plus 40 minus 70: with a width of 640 the button's x is 290.
    _btnPlay->x = KrG::width * 0.5 + 80 * 0.5 - 70;
    _btnPlay->y = 270;

    _gamePad = KrG::gamepads->lastActive;
    // Chosen once here from the gamepad active at start; later only updateGamepadIcon changes it,
    // and only to ON.
    gamepadIcon = make<KrSprite>(0, 360, _gamePad ? GAMEPAD_ON : GAMEPAD_OFF);
    gamepadIcon->setGraphicSize(45, 45);
    add(gamepadIcon);

    auto hero = make<KrSprite>(455, 150, "assets/images/big-DrOmbrel.png");
    hero->setGraphicSize(157, 180);
    add(hero);
    auto heroAgain = make<KrSprite>(14, 150, "assets/images/big-DrOmbrel.png");
    heroAgain->setGraphicSize(157, 180);
    add(heroAgain);

    auto maker = make<KrSprite>(385, 220, "assets/images/tarnwellPixel.png");
    maker->setGraphicSize(45, 45);
    add(maker);

    _flashtext = PROMPT;
    flashtext = make<KrText>(28, 250, 600);
    flashtext->setFormat(std::string(FONT_ARCADE), 25, 0xFFFFFFFFu, "center");
    flashtext->set_text(_flashtext);
    add(flashtext);

    demoComponent = make<KrSprite>(320, 340, "assets/tiled/coin.png");
    add(demoComponent);

    demoOnce = 0;
    _demoText = DEMO_COMPONENTS;
    // 30 below the component: 340 + 30 puts the caption at y 370.
    demoText = make<KrText>(28, demoComponent->y + 30, 600);
    demoText->setFormat(std::string(FONT_ARCADE), 20, 0xFFFFFFFFu, "center");
    demoText->set_text(_demoText);
    add(demoText);

    KrG::mouse->set_visible(false);
    startFlashText();
    // The timer objects are not kept; each callback schedules the next one itself.
    make<KrTimer>(10.0, [this](KrTimer*) { updateFooterStatus(); });
    // Set before the first demonstration step, so the 5 s timer moves the cycle to 2.
    hintsStatus = 1;
    make<KrTimer>(5.0, [this](KrTimer*) { showHints(); });
}

void MenuState::update() {
    KrState::update();
    if (KrG::keys->checkStatus(KrKey::SPACE, KrKey::PRESSED) ||
        KrG::keys->checkStatus(KrKey::ENTER, KrKey::PRESSED) ||
        KrG::keys->checkStatus(KrKey::A, KrKey::PRESSED)) {
        startGame();
    }
    updateMusicSwitch();
    // Refreshed each frame; gamepadControls uses _gamePad without a null test, so it is called
    // only when one is active.
    _gamePad = KrG::gamepads->lastActive;
    if (_gamePad) {
        gamepadControls();
    }
}

void MenuState::destroy() {
    KrState::destroy();
    // Base teardown first, then the button, which was never added to the state and is released
    // here; the returned value replaces the pointer.
    _btnPlay = KrDestroyUtil::destroy(_btnPlay);
}

void MenuState::updateGamepadIcon() {
    _gamePad = KrG::gamepads->lastActive;
    if (_gamePad) {
        gamepadIcon->loadGraphic(GAMEPAD_ON);
    }
}

void MenuState::clickPlay() {
    startGame();
}

void MenuState::startFlashText() {
    make<KrTimer>(0.9, [this](KrTimer*) { flashTheText(); });
}

void MenuState::flashTheText() {
    // Toggles between the stored prompt and an empty string, so one full blink takes 1.8 s; with
    // an empty _flashtext it stays blank.
    flashtext->set_text(flashtext->get_text().empty() ? _flashtext : std::string());
    startFlashText();
}

void MenuState::updateFooterStatus() {
    footerStatus += 1;
    // Values 2 and 3 both show the music credit, so it stays 20 s; maker, music and closing
    // together take 40 s.
    switch (footerStatus) {
    case 2:
    case 3:
        footerText->set_text(FOOTER_MUSIC);
        break;
    case 4:
        footerText->set_text(FOOTER_CLOSING);
        break;
    case 5:
        footerText->set_text(FOOTER_MAKER);
        // Back to 1, so the next step reaches 2 and the music credit again.
        footerStatus = 1;
        break;
    default:
        break;
    }
    make<KrTimer>(10.0, [this](KrTimer*) { updateFooterStatus(); });
}

void MenuState::showHints() {
    hintsStatus += 1;
    const auto show = [this](const char* caption, const char* picture, double x, double y) {
        demoText->set_text(caption);
        demoComponent->loadGraphic(picture);
        demoComponent->set_y(y);
        demoComponent->set_x(x);
    };
    // Steps 2 and 3 swap caption and picture; step 4 restores the opening caption, coin and (320,
    // 340) and resets to 1, so one cycle spans 30 s.
    switch (hintsStatus) {
    case 2:
        show(DEMO_SAVE, "assets/images/clock.png", 310, 320);
        break;
    case 3:
        show(DEMO_TRAVEL, "assets/images/coil.png", 320, 325);
        break;
    case 4:
        show(_demoText.c_str(), "assets/tiled/coin.png", 320, 340);
        hintsStatus = 1;
        break;
    default:
        break;
    }
    // Rescheduled after every step, unknown values included, so this chain of timers never ends
    // from here.
    make<KrTimer>(10.0, [this](KrTimer*) { showHints(); });
}

void MenuState::startGame() {
    // A new IntroState on each call, so a key and button 10 in the same frame call switchState
    // twice.
    KrG::switchState(make<IntroState>());
}

void MenuState::gamepadControls() {
    if (_gamePad->pressed(10)) {
        startGame();
    }
    // Runs every frame a gamepad is active, so the ON image is loaded again each frame.
    updateGamepadIcon();
}
