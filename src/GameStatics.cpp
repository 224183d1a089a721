#include "GameStatics.hpp"

#include "MenuState.hpp"
#include "MusicState.hpp"
#include "Reg.hpp"

#include "kestrel/KrMake.hpp"

void GameStatics::init() {
    kestrel::registerClass<MenuState>();
    kestrel::registerClass<MusicState>();
    Reg::staticInit();
}
