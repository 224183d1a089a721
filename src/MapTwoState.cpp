/*
 * Runs mission two: a MissionRules table and a mission-won hook, with every method but destroy
 * calling into MissionPlay<MapTwoState>. The template works on the members through *this and reads
 * the mission's settings from RULES. Callbacks drop their timer and overlap arguments, so the
 * template gets only the state and the table.
 */
#include "MapTwoState.hpp"

#include "MissionPlay.hpp"
#include "MissionRules.hpp"
#include "Reg.hpp"
#include "TiledLevelTwo.hpp"

#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"


KIT_DEFINE_CLASS(MapTwoState, "MapTwoState")

namespace {

using Play = MissionPlay<MapTwoState>;

void recordWin() {
    // Assigned outright, unlike mission one's std::max: winning this mission again when
    // availableMap is 4 or 5 sets it back to 3.
    Reg::availableMap = 3;
    Reg::mapTwoStatus = 1;
}

} // namespace

// Its first two numbers, 64 and 94, match only mission one's; its third, 440, is its own.
const MissionRules MapTwoState::RULES = {
    "assets/tiled/maptwo.tmx",
    "assets/images/bg-purple.png",
    "Methuselah",
    "FIND  THE  COMPONENTS",
    "USE  THE  TELEPORTOR",
    64,
    94,
    440,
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

// Static, so it keeps its value across the restart that replaces this instance.
bool MapTwoState::youDied = false;

void MapTwoState::destroy() {
    KrState::destroy();
}

void MapTwoState::update() {
    Play::update(*this);
}

void MapTwoState::create() {
    KrState::create();
    Play::create(*this, RULES);
}

void MapTwoState::gamepadControls() {
    Play::gamepadControls(*this, RULES);
}

void MapTwoState::keyboardControls() {
    Play::keyboardControls(*this, RULES);
}

void MapTwoState::setFacing() {
    Play::setFacing(*this);
}

void MapTwoState::setStatusFromTimer(kestrel::KrTimer*) {
    Play::setStatusFromTimer(*this, RULES);
}

void MapTwoState::hideHintText(kestrel::KrTimer*) {
    Play::hideHintText(*this, RULES);
}

void MapTwoState::backToUMap(kestrel::KrTimer*) {
    Play::backToUMap(RULES);
}

void MapTwoState::youDiedTimer(kestrel::KrTimer*) {
    Play::youDiedTimer();
}

void MapTwoState::win(const std::shared_ptr<kestrel::KrObject>&, const std::shared_ptr<kestrel::KrObject>&) {
    Play::win(*this, RULES);
}

void MapTwoState::getCoin(const std::shared_ptr<kestrel::KrObject>& coin, const std::shared_ptr<kestrel::KrObject>&) {
    // Play::getCoin takes a reference, so a null component is ignored.
    if (coin) {
        Play::getCoin(*this, RULES, *coin);
    }
}
