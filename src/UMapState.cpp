/*
 * Runs the world map screen. create builds the icons, the moving label, the blinking prompt and
 * the information panel, then selects the newest opened mission. Each step reads the music switch,
 * the start and back keys, the gamepad and the arrows. Every change of selection goes through
 * updateMenu, which clamps it and redraws the screen from PLANETS and Reg's win flags. The arrows
 * and the stick share selectedMapDontTouch: the stick raises it, and a timer clears it 0.5 s
 * later.
 */
#include "UMapState.hpp"

#include "IntroState.hpp"
#include "MapFiveState.hpp"
#include "MapFourState.hpp"
#include "MapOneState.hpp"
#include "MapThreeState.hpp"
#include "MapTwoState.hpp"
#include "MusicSwitch.hpp"
#include "Reg.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/KrMake.hpp"
#include "kestrel/KrSprite.hpp"
#include "kestrel/input/gamepad/KrGamepad.hpp"
#include "kestrel/input/gamepad/KrGamepadManager.hpp"
#include "kestrel/input/keyboard/KrKey.hpp"
#include "kestrel/input/keyboard/KrKeyboard.hpp"
#include "kestrel/system/KrSound.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kestrel/text/KrText.hpp"
#include "kestrel/util/KrPoint.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"

#include <algorithm>

KIT_DEFINE_CLASS(UMapState, "UMapState")

using kestrel::KrG;
using kestrel::KrKey;
using kestrel::KrSprite;
using kestrel::KrText;
using kestrel::KrTimer;
using kestrel::make;

// A planet's x and y place its icon and, while it is selected, the label and number; heading goes
// to the top line, name and description to the panel.
const UMapState::Planet UMapState::PLANETS[5] = {
    {70, 70, "Earth", "Get  your  feet  wet  with  the  first  level  tutorial", "MISSION  ONE", "1"},
    {110, 275, "Methuselah",
     "One  of  the  oldest  planets  in  the  galaxy  over  13  billion  years   old", "MISSION  TWO", "2"},
    {240, 100, "EUROPA", "The  beauty  that  is  the  moon  of  Jupiter", "MISSION  THREE", "3"},
    {400, 210, "Eridani  B", "The  twin  planets  of  Eridani  known  for  their  trading", "MISSION  FOUR", "4"},
    {540, 140, "Final Level", "Go  on  save  the  universe", "MISSION  FIVE", "5"},
};

namespace {

constexpr const char* FONT_ARCADE = "assets/fonts/arcade.ttf";
constexpr const char* CROSS_ON = "assets/images/crossON.png";
constexpr const char* CROSS_OFF = "assets/images/crossOFF.png";
constexpr const char* CROSS_NA = "assets/images/crossNA.png";

// Mission one, and any number outside 2 to 5, counts as won, so its unselected icon shows the off
// cross rather than the unavailable one.
bool won(std::int32_t mission) {
    switch (mission) {
    case 2:
        return Reg::mapTwoStatus != 0;
    case 3:
        return Reg::mapThreeStatus != 0;
    case 4:
        return Reg::mapFourStatus != 0;
    case 5:
        return Reg::mapFiveStatus != 0;
    default:
        return true;
    }
}

} // namespace

void UMapState::create() {
    KrState::create();
    warpSound = KrG::sound->load("assets/sounds/warp2.wav");
    tickSound = KrG::sound->load("assets/sounds/hit.wav");
    // Provisional: replaced by Reg::availableMap at the end, once the texts that updateMenu writes
    // to exist.
    selectedMap = 1;
    selectedMapDontTouch = 0;

    add(make<KrSprite>(0, 0, "assets/images/umapbg.png"));
    auto panel = make<KrSprite>(320, 300, "assets/images/glass.png");
    add(panel);

    map1 = make<KrSprite>(PLANETS[0].x, PLANETS[0].y, CROSS_ON);
    add(map1);
    map1label = make<KrSprite>(map1->x - 18, map1->y + 45, "assets/images/label.png");
    add(map1label);
    map1text = make<KrText>();
    map1text->set_text("1");
    map1text->setFormat(std::string(FONT_ARCADE), 26, 0xFFFFFFFFu, "center");
    map1text->setPosition(map1->x + 6, map1label->y - 2);
    add(map1text);

    map2 = make<KrSprite>(PLANETS[1].x, PLANETS[1].y, CROSS_NA);
    add(map2);
    map3 = make<KrSprite>(PLANETS[2].x, PLANETS[2].y, CROSS_NA);
    add(map3);
    map4 = make<KrSprite>(PLANETS[3].x, PLANETS[3].y, CROSS_NA);
    add(map4);
    map5 = make<KrSprite>(PLANETS[4].x, PLANETS[4].y, CROSS_NA);
    add(map5);

    debugText = make<KrText>(25, 15, 600);
    debugText->scrollFactor->set(0, 0);
    debugText->setFormat(std::string(FONT_ARCADE), 40, 0xFFFFFFFFu, "center");
    add(debugText);

    _flashtext = PROMPT;
    flashtext = make<KrText>(28, 420, 600);
    flashtext->setFormat(std::string(FONT_ARCADE), 35, 0xFFFFFFFFu, "center");
    flashtext->set_text(_flashtext);
    add(flashtext);
    startFlashText();

    mapextraHeading = make<KrText>(panel->x + 14, panel->y + 3, 250);
    mapextraHeading->setFormat(std::string(FONT_ARCADE), 25, 0x17ED0Fu, "left");
    mapextraHeading->set_text("");
    add(mapextraHeading);

    mapextraInfo = make<KrText>(mapextraHeading->x, mapextraHeading->y + 24, 250);
    mapextraInfo->setFormat(std::string(FONT_ARCADE), 15, 0xFFFFFFFFu, "left");
    mapextraInfo->set_text("");
    add(mapextraInfo);

    // Opens on the newest mission; updateMenu clamps it, e.g. availableMap 7 gives 5 and 0 gives
    // 1.
    selectedMap = Reg::availableMap;
    updateMenu();
}

void UMapState::update() {
    KrState::update();
    updateMusicSwitch();
    if (KrG::keys->checkStatus(KrKey::SPACE, KrKey::PRESSED) || KrG::keys->checkStatus(KrKey::ENTER, KrKey::PRESSED)) {
        startGame();
    }
    if (KrG::keys->checkStatus(KrKey::ESCAPE, KrKey::PRESSED)) {
        backToMenu();
    }
    // The gamepad is read before the arrows, so a stick move in this step raises
    // selectedMapDontTouch and the arrows are ignored until its timer clears it.
    _gamePad = KrG::gamepads->lastActive;
    if (_gamePad) {
        gamepadControls();
    }
    // The flag is raised only around updateMenu and cleared in the same step, so an arrow key
    // never blocks later moves; each release moves the selection by one before clamping.
    if (KrG::keys->checkStatus(KrKey::RIGHT, KrKey::JUST_RELEASED) && selectedMapDontTouch == 0) {
        selectedMap += 1;
        selectedMapDontTouch = 1;
        updateMenu();
        selectedMapDontTouch = 0;
    }
    if (KrG::keys->checkStatus(KrKey::LEFT, KrKey::JUST_RELEASED) && selectedMapDontTouch == 0) {
        selectedMap -= 1;
        selectedMapDontTouch = 1;
        updateMenu();
        selectedMapDontTouch = 0;
    }
    // updateMenu keeps the selection within 1 to 5.
    debugText->set_text(PLANETS[std::clamp(selectedMap, 1, 5) - 1].heading);
}

void UMapState::destroy() {
    KrState::destroy();
}

// Each tick toggles the prompt and schedules the next, so it blinks, 0.9 s shown and 0.9 s blank.
void UMapState::startFlashText() {
    make<KrTimer>(0.9, [this](KrTimer*) { flashTheText(); });
}

void UMapState::flashTheText() {
    flashtext->set_text(flashtext->get_text().empty() ? _flashtext : std::string());
    startFlashText();
}

// Clamp order: the available limit, then 1, then 5, so the result is always 1 to 5 even when
// Reg::availableMap is 0 or above 5; e.g. availableMap 3 and selection 4 gives 3.
void UMapState::updateMenu() {
    selectedMap = std::min(selectedMap, Reg::availableMap);
    selectedMap = std::max(selectedMap, 1);
    selectedMap = std::min(selectedMap, 5);

    const Planet& planet = PLANETS[selectedMap - 1];
    mapextraHeading->set_text(planet.name);
    mapextraInfo->set_text(planet.description);

    // Plays on every call once a second mission is open, including the call from create and a
    // press at either end that leaves the selection unchanged.
    if (Reg::availableMap > 1) {
        tickSound->play(true);
    }

    // The label sits 18 left of and 45 below the planet's point; the number sits 6 right of the
    // point and 2 above the label's y.
    map1label->setPosition(planet.x - 18, planet.y + 45);
    map1text->set_text(planet.number);
    map1text->setPosition(planet.x + 6, map1label->y - 2);

    for (std::int32_t mission = 1; mission <= 5; ++mission) {
        // Selected shows the on cross, otherwise a won mission the off cross, else the unavailable
        // one; every icon is reloaded on each call.
        const char* picture = mission == selectedMap ? CROSS_ON : won(mission) ? CROSS_OFF : CROSS_NA;
        icon(mission)->loadGraphic(picture);
    }
}

void UMapState::clickPlay() {
    startGame();
}

void UMapState::backToMenu() {
    KrG::switchState(make<IntroState>());
}

void UMapState::startGame() {
    warpSound->play(true);
    // The switch waits on a 0.7 s timer, so the warp sound starts while the map is still shown;
    // each call adds its own timer.
    make<KrTimer>(0.7, [this](KrTimer*) { startGameFromTimer(); });
}

void UMapState::startGameFromTimer() {
    // A value outside 1 to 5 switches nowhere; updateMenu keeps the selection inside that range
    // after each change.
    switch (selectedMap) {
    case 1:
        KrG::switchState(make<MapOneState>());
        break;
    case 2:
        KrG::switchState(make<MapTwoState>());
        break;
    case 3:
        KrG::switchState(make<MapThreeState>());
        break;
    case 4:
        KrG::switchState(make<MapFourState>());
        break;
    case 5:
        KrG::switchState(make<MapFiveState>());
        break;
    default:
        break;
    }
}

void UMapState::gamepadControls() {
    // The buttons act on every step they report pressed; the stick moves the selection only while
    // selectedMapDontTouch is 0.
    if (_gamePad->pressed(10)) {
        startGame();
    }
    if (_gamePad->pressed(11)) {
        backToMenu();
    }
    if (_gamePad->getAxisValue(0) < 0 && selectedMapDontTouch == 0) {
        moveSelectionByStick(-1);
    }
    if (_gamePad->getAxisValue(0) > 0 && selectedMapDontTouch == 0) {
        moveSelectionByStick(1);
    }
}

void UMapState::resetMapDontTouch() {
    selectedMapDontTouch = 0;
}

std::shared_ptr<KrSprite> UMapState::icon(std::int32_t mission) const {
    switch (mission) {
    case 1:
        return map1;
    case 2:
        return map2;
    case 3:
        return map3;
    case 4:
        return map4;
    default:
        return map5;
    }
}

// Example: with selection 2, the stick left gives 1 and raises the flag; for the next 0.5 s
// neither the stick nor the arrows move it, until resetMapDontTouch clears it.
void UMapState::moveSelectionByStick(std::int32_t delta) {
    selectedMap += delta;
    selectedMapDontTouch = 1;
    updateMenu();
    make<KrTimer>(0.5, [this](KrTimer*) { resetMapDontTouch(); });
}
