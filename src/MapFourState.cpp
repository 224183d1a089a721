/*
 * Runs mission four: a MissionRules table and a mission-won hook, with every method but destroy
 * calling into MissionPlay<MapFourState>. The template works on this state's members through *this
 * and reads the mission's settings from RULES. The timer and overlap callbacks ignore their
 * arguments, so only the state and the table reach the template.
 */
#include "MapFourState.hpp"

#include "MissionPlay.hpp"
#include "MissionRules.hpp"
#include "Reg.hpp"
#include "TiledLevelFour.hpp"

#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"


KIT_DEFINE_CLASS(MapFourState, "MapFourState")

namespace {

using Play = MissionPlay<MapFourState>;

void recordWin() {
    // Opens mission five; winning mission five later sets this back to 4.
    Reg::availableMap = 5;
    Reg::mapFourStatus = 1;
}

} // namespace

// Its third and fourth numbers, 580 and 30, and the true after them set it apart from mission
// three's otherwise matching table.
const MissionRules MapFourState::RULES = {
    "assets/tiled/mapfour.tmx",
    "assets/images/bg-yellow.png",
    "Eridani  B",
    "FIND  THE  COMPONENTS",
    "BE  SURE  TO  GET  THEM  ALL",
    114,
    144,
    580,
    30,
    true,
    "Find   the   components",
    "Find  the  portal",
    "Find   the   components",
    "CONNECTING  TO  HOMEWORLD",
    "SUCCESS",
    4.0,
    &recordWin,
    false,
};

// Static, so a value set before a restart survives into the instance the restart creates.
bool MapFourState::youDied = false;

void MapFourState::destroy() {
    KrState::destroy();
}

void MapFourState::update() {
    Play::update(*this);
}

void MapFourState::create() {
    KrState::create();
    Play::create(*this, RULES);
}

void MapFourState::gamepadControls() {
    Play::gamepadControls(*this, RULES);
}

void MapFourState::keyboardControls() {
    Play::keyboardControls(*this, RULES);
}

void MapFourState::youDiedTimer(kestrel::KrTimer*) {
    Play::youDiedTimer();
}

void MapFourState::setFacing() {
    Play::setFacing(*this);
}

void MapFourState::setStatusFromTimer(kestrel::KrTimer*) {
    Play::setStatusFromTimer(*this, RULES);
}

void MapFourState::hideHintText(kestrel::KrTimer*) {
    Play::hideHintText(*this, RULES);
}

void MapFourState::backToUMap(kestrel::KrTimer*) {
    Play::backToUMap(RULES);
}

void MapFourState::win(const std::shared_ptr<kestrel::KrObject>&, const std::shared_ptr<kestrel::KrObject>&) {
    Play::win(*this, RULES);
}

void MapFourState::getCoin(const std::shared_ptr<kestrel::KrObject>& coin, const std::shared_ptr<kestrel::KrObject>&) {
    // A null component is dropped here, since Play::getCoin takes a reference.
    if (coin) {
        Play::getCoin(*this, RULES, *coin);
    }
}
