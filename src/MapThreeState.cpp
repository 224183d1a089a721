/*
 * Runs mission three: a MissionRules table and a mission-won hook, with every method but destroy
 * calling into MissionPlay<MapThreeState>. The template acts on this state's members through *this
 * and takes the mission's settings from RULES. Callbacks ignore their timer and overlap arguments,
 * so only the state and the table pass through.
 */
#include "MapThreeState.hpp"

#include "MissionPlay.hpp"
#include "MissionRules.hpp"
#include "Reg.hpp"
#include "TiledLevelThree.hpp"

#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"


KIT_DEFINE_CLASS(MapThreeState, "MapThreeState")

namespace {

using Play = MissionPlay<MapThreeState>;

void recordWin() {
    // Assigned outright: with availableMap at 5 after mission four, winning this mission again
    // sets it to 4.
    Reg::availableMap = 4;
    Reg::mapThreeStatus = 1;
}

} // namespace

// Its numbers and flag match mission five's, 114, 144, 120 and 30, but it is true here where
// mission five's is false.
const MissionRules MapThreeState::RULES = {
    "assets/tiled/mapthree.tmx",
    "assets/images/bg-green.png",
    "EUROPA",
    "FIND  THE  COMPONENTS",
    "YOU  CAN  FALL  FROM  GREAT  DISTANCES",
    114,
    144,
    120,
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

// Static, so a restart's new instance still sees the value set before it.
bool MapThreeState::youDied = false;

void MapThreeState::destroy() {
    KrState::destroy();
}

void MapThreeState::update() {
    Play::update(*this);
}

void MapThreeState::create() {
    KrState::create();
    Play::create(*this, RULES);
}

void MapThreeState::gamepadControls() {
    Play::gamepadControls(*this, RULES);
}

void MapThreeState::keyboardControls() {
    Play::keyboardControls(*this, RULES);
}

void MapThreeState::setFacing() {
    Play::setFacing(*this);
}

void MapThreeState::setStatusFromTimer(kestrel::KrTimer*) {
    Play::setStatusFromTimer(*this, RULES);
}

void MapThreeState::hideHintText(kestrel::KrTimer*) {
    Play::hideHintText(*this, RULES);
}

void MapThreeState::backToUMap(kestrel::KrTimer*) {
    Play::backToUMap(RULES);
}

void MapThreeState::youDiedTimer(kestrel::KrTimer*) {
    Play::youDiedTimer();
}

void MapThreeState::win(const std::shared_ptr<kestrel::KrObject>&, const std::shared_ptr<kestrel::KrObject>&) {
    Play::win(*this, RULES);
}

void MapThreeState::getCoin(const std::shared_ptr<kestrel::KrObject>& coin, const std::shared_ptr<kestrel::KrObject>&) {
    // A null component is dropped, since Play::getCoin takes a reference.
    if (coin) {
        Play::getCoin(*this, RULES, *coin);
    }
}
