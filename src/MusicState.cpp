/*
 * Plays and pauses the one music track through the global sound front end; create resets bgmusic
 * to 0, and destroy and update only call the base state.
 */
#include "MusicState.hpp"

#include "kestrel/KrG.hpp"
#include "kestrel/system/frontEnds/SoundFrontEnd.hpp"
#include "kit/Class.hpp"

#include <string>
KIT_DEFINE_CLASS(MusicState, "MusicState")

void MusicState::destroy() {
    KrState::destroy();
}

void MusicState::update() {
    KrState::update();
}

void MusicState::create() {
    KrState::create();
    bgmusic = 0;
}

void MusicState::start() {
    kestrel::KrG::sound->playMusic(std::string(TRACK), 1.0, true);
}

void MusicState::play() {
    pause();
}

void MusicState::pause() {
    kestrel::KrG::sound->pause();
}
