/*
 * Runs mission five: a MissionRules table and a mission-won hook, with every method but destroy
 * handing its work to MissionPlay<MapFiveState>. The state owns the members and the shared
 * template acts on them through *this, taking RULES wherever a mission setting is needed. Timer
 * and overlap callbacks drop their own arguments, so the template sees only the state and the
 * table.
 */
#include "MapFiveState.hpp"

#include "MissionPlay.hpp"
#include "MissionRules.hpp"
#include "Reg.hpp"
#include "TiledLevelFive.hpp"

#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"


KIT_DEFINE_CLASS(MapFiveState, "MapFiveState")

namespace {

using Play = MissionPlay<MapFiveState>;

void recordWin() {
    // Mission five cannot be chosen again until mission four is won again.
    Reg::availableMap = 4;
    Reg::mapFiveStatus = 1;
}

} // namespace

// Unlike the tables of missions one to four, this one has its own closing texts, 10.0 instead of
// 4.0, and true as its last field.
const MissionRules MapFiveState::RULES = {
    "assets/tiled/mapfive.tmx",
    "assets/images/bg-red.png",
    "EARTH",
    "THIS  IS  IT",
    "NOW  OR  NEVER",
    114,
    144,
    120,
    30,
    false,
    "Find   the   last component",
    "connect  it  up",
    "Find   the   last  component",
    "YOU  HAVE  SAVED  EARTH  AND  THE  UNIVERSE",
    "WINNER",
    10.0,
    &recordWin,
    true,
};

// Static, so its value is still there for the new instance that a restart creates.
bool MapFiveState::youDied = false;

void MapFiveState::destroy() {
    KrState::destroy();
}

void MapFiveState::update() {
    Play::update(*this);
}

void MapFiveState::create() {
    KrState::create();
    Play::create(*this, RULES);
}

void MapFiveState::gamepadControls() {
    Play::gamepadControls(*this, RULES);
}

void MapFiveState::keyboardControls() {
    Play::keyboardControls(*this, RULES);
}

void MapFiveState::setFacing() {
    Play::setFacing(*this);
}

void MapFiveState::setStatusFromTimer(kestrel::KrTimer*) {
    Play::setStatusFromTimer(*this, RULES);
}

void MapFiveState::hideHintText(kestrel::KrTimer*) {
    Play::hideHintText(*this, RULES);
}

void MapFiveState::youDiedTimer(kestrel::KrTimer*) {
    Play::youDiedTimer();
}

void MapFiveState::backToUMap(kestrel::KrTimer*) {
    Play::backToUMap(RULES);
}

void MapFiveState::win(const std::shared_ptr<kestrel::KrObject>&, const std::shared_ptr<kestrel::KrObject>&) {
    Play::win(*this, RULES);
}

void MapFiveState::getCoin(const std::shared_ptr<kestrel::KrObject>& coin, const std::shared_ptr<kestrel::KrObject>&) {
    // Play::getCoin takes a reference, so a null component is dropped here instead of
    // dereferenced.
    if (coin) {
        Play::getCoin(*this, RULES, *coin);
    }
}
