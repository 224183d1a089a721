/*
 * Runs mission one: a MissionRules table and a mission-won hook, with every method but destroy
 * calling into MissionPlay<MapOneState>. The template acts on the members declared in the header
 * through *this, and takes RULES where it needs the mission's settings. Callbacks drop their timer
 * and overlap arguments, so the template sees only the state and the table.
 */
#include "MapOneState.hpp"

#include "MissionPlay.hpp"
#include "MissionRules.hpp"
#include "Reg.hpp"
#include "TiledLevel.hpp"

#include "kestrel/KrObject.hpp"
#include "kestrel/util/KrTimer.hpp"
#include "kit/Class.hpp"

#include <algorithm>

KIT_DEFINE_CLASS(MapOneState, "MapOneState")

namespace {

using Play = MissionPlay<MapOneState>;

void recordWin() {
    // Opens the next mission and never skips one, however often this one is won.
    Reg::availableMap = std::max(Reg::availableMap, 2);
    Reg::mapOneStatus = 1;
}

} // namespace

// Unlike the other four tables, its third and fourth numbers are both 0; its first two, 64 and 94,
// match only mission two.
const MissionRules MapOneState::RULES = {
    "assets/tiled/mapone.tmx",
    "assets/images/bg-night.png",
    "EARTH",
    "FIND  THE  COMPONENTS",
    "  SAVE  THE  UNIVERSE",
    64,
    94,
    0,
    0,
    false,
    "Find   the   component",
    "Find  the  portal",
    "Find   the   component",
    "CONNECTING  TO  HOMEWORLD",
    "SUCCESS",
    4.0,
    &recordWin,
    false,
};

// Static, so it carries a value across the restart that replaces this instance with a new one.
bool MapOneState::youDied = false;

void MapOneState::destroy() {
    KrState::destroy();
}

void MapOneState::update() {
    Play::update(*this);
}

void MapOneState::create() {
    // The base state is created first, then the shared template builds the mission onto it.
    KrState::create();
    Play::create(*this, RULES);
}

void MapOneState::gamepadControls() {
    Play::gamepadControls(*this, RULES);
}

void MapOneState::keyboardControls() {
    Play::keyboardControls(*this, RULES);
}

void MapOneState::setFacing() {
    Play::setFacing(*this);
}

void MapOneState::setStatusFromTimer(kestrel::KrTimer*) {
    Play::setStatusFromTimer(*this, RULES);
}

void MapOneState::hideHintText(kestrel::KrTimer*) {
    Play::hideHintText(*this, RULES);
}

void MapOneState::backToUMap(kestrel::KrTimer*) {
    Play::backToUMap(RULES);
}

void MapOneState::youDiedTimer(kestrel::KrTimer*) {
    Play::youDiedTimer();
}

void MapOneState::win(const std::shared_ptr<kestrel::KrObject>&, const std::shared_ptr<kestrel::KrObject>&) {
    Play::win(*this, RULES);
}

void MapOneState::getCoin(const std::shared_ptr<kestrel::KrObject>& coin, const std::shared_ptr<kestrel::KrObject>&) {
    // Play::getCoin takes a reference, so a null component is ignored.
    if (coin) {
        Play::getCoin(*this, RULES, *coin);
    }
}
