/*
 * Registers the nine game state classes with the engine so each can be made from its class, then
 * runs Reg's static setup and clears each mission's youDied flag.
 */
#include "GameStatics.hpp"

#include "IntroState.hpp"
#include "MapFiveState.hpp"
#include "MapFourState.hpp"
#include "MapOneState.hpp"
#include "MapThreeState.hpp"
#include "MapTwoState.hpp"
#include "MenuState.hpp"
#include "MusicState.hpp"
#include "Reg.hpp"
#include "UMapState.hpp"

#include "kestrel/KrMake.hpp"

void GameStatics::init() {
    kestrel::registerClass<MenuState>();
    kestrel::registerClass<MusicState>();
    kestrel::registerClass<IntroState>();
    kestrel::registerClass<UMapState>();
    kestrel::registerClass<MapOneState>();
    kestrel::registerClass<MapTwoState>();
    kestrel::registerClass<MapThreeState>();
    kestrel::registerClass<MapFourState>();
    kestrel::registerClass<MapFiveState>();
    Reg::staticInit();
    // These flags are cleared here as well as where they are declared, so running init a second
    // time starts all five missions' flags afresh.
    MapOneState::youDied = false;
    MapTwoState::youDied = false;
    MapThreeState::youDied = false;
    MapFourState::youDied = false;
    MapFiveState::youDied = false;
}
